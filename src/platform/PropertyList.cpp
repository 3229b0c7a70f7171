#include "platform/PropertyList.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>

namespace tarnwick {

std::optional<std::string> propertyListString(const std::string& bytes, const std::string& key) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (root == nullptr) return std::nullopt;
    std::optional<std::string> result;
    if (plist_get_node_type(root) == PLIST_DICT) {
        plist_t item = plist_dict_get_item(root, key.c_str());
        if (item != nullptr && plist_get_node_type(item) == PLIST_STRING) {
            char* text = nullptr;
            plist_get_string_val(item, &text);
            if (text != nullptr) {
                result = text;
                std::free(text);
            }
        }
    }
    plist_free(root);
    return result;
}

}  // namespace tarnwick
