#pragma once

#include <optional>
#include <string>

namespace tarnwick {

/// What `takeRootArgument` found.
struct RootArgument {
    /// The folder of the last "--root DIR" or "--root=DIR"; none when there was none.
    std::optional<std::string> folder;
    /// Set when "--root" had no value.
    std::optional<std::string> error;
};

/// Takes every "--root DIR" and "--root=DIR" out of `argv` and leaves the other arguments, in their
/// order, for a parser that does not know it (the window's toolkit). Nothing after "--" is taken.
/// `argv[argc]` stays a null pointer.
[[nodiscard]] RootArgument takeRootArgument(int& argc, char** argv);

/// One paragraph on what --root does, for every --help.
extern const char* const kRootOptionHelp;

}  // namespace tarnwick
