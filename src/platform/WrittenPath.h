#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

/// How the kernel, reading a path as written ("x/link/.." is the parent of wherever link leads),
/// resolves it compared with the lexical form the engine works on.
enum class WrittenResolution {
    same,       // the same directory holds the target either way
    elsewhere,  // a ".." leads somewhere else than it reads
    missing,    // nothing is there as written
    failed,     // the written form could not be resolved; see the error
};

/// Whether `path` has a ".." component, the only way the two forms can part below a link-free
/// lexical parent.
[[nodiscard]] bool hasParentComponent(std::string_view path);

/// Compares the written form of the absolute `path` with its lexical one: the target `name` in the
/// open directory `lexicalParent`. `error` receives the errno when the answer is `failed`.
[[nodiscard]] WrittenResolution resolveAsWritten(const std::string& path, int lexicalParent,
                                                 const std::string& name, int& error);

}  // namespace tarnwick
