#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnwick {

/// Whether the property list in `bytes` (binary when it starts with "bplist00", XML otherwise)
/// nests arrays, dictionaries and sets at most `limit` levels deep, and, for a binary list, holds
/// no reference cycle and expands to at most `nodeLimit` objects once shared references are
/// copied. Decided without recursion, before a parser that recurses once per level sees the
/// bytes. A binary list whose tables cannot be followed answers false. The XML scan errs on the
/// side of refusing: every opening tag counts, but only closing tags outside comments, CDATA,
/// declarations and other tags do.
[[nodiscard]] bool propertyListNestingWithin(std::string_view bytes, size_t limit, uint64_t nodeLimit);

}  // namespace tarnwick
