#include "platform/PropertyList.h"

#include <plist/plist.h>

#include <limits>

#include "platform/PropertyListNesting.h"

namespace tarnwick {

std::optional<std::string> propertyListString(const std::string& bytes, const std::string& key) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    // Checked before parsing: the parser and its free recurse once per level of nesting.
    if (!propertyListNestingWithin(bytes, kPropertyListNestingLimit, kPropertyListNodeLimit)) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (root == nullptr) return std::nullopt;
    std::optional<std::string> result;
    if (plist_get_node_type(root) == PLIST_DICT) {
        plist_t item = plist_dict_get_item(root, key.c_str());
        if (item != nullptr && plist_get_node_type(item) == PLIST_STRING) {
            // Read by pointer and length: the copying reader asserts (and so aborts) on a string
            // holding a NUL character, which a crafted property list can carry.
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(item, &length);
            if (text != nullptr) result = std::string(text, static_cast<size_t>(length));
        }
    }
    plist_free(root);
    return result;
}

}  // namespace tarnwick
