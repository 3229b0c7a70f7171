#pragma once

#include <string>
#include <variant>

#include "platform/UniqueFd.h"

namespace tarnwick {

/// The directory that holds a target, opened component by component from "/" without following
/// any symbolic link but the system aliases. Everything done to the target goes through `directory`,
/// so the check and the deletion see the same directory however the path changes meanwhile.
struct OpenedParent {
    UniqueFd directory;
    std::string name;  // the target's name inside `directory`
};
struct RefusedAncestor {
    std::string ancestor;  // the first ancestor that is a symbolic link, as written in the path
};
struct MissingAncestor {};
struct AncestorFailure {
    int error;
};

using ParentLookup = std::variant<OpenedParent, RefusedAncestor, MissingAncestor, AncestorFailure>;

/// Opens the parent of `standardized` (an absolute standardised path other than "/").
[[nodiscard]] ParentLookup openParent(const std::string& standardized);

}  // namespace tarnwick
