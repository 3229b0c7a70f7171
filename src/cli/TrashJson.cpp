#include "cli/TrashJson.h"

#include <nlohmann/json.hpp>

#include "cli/InventoryJson.h"

namespace tarnwick {

namespace {

nlohmann::json entryJson(const TrashedEntry& entry) {
    return {{"originalPath", entry.original},
            {"trashPath", entry.trashPath()},
            {"sizeBytes", entry.size},
            {"mirrored", entry.mirrored}};
}

}  // namespace

std::string trashOperationsJson(const std::vector<TrashOperation>& operations,
                                const std::vector<TrashedEntry>& notInJournal) {
    using nlohmann::json;
    json list = json::array();
    for (const auto& operation : operations) {
        json entries = json::array();
        for (const auto& entry : operation.entries) {
            if (entry.state == TrashedEntry::State::moved) entries.push_back(entryJson(entry));
        }
        list.push_back({{"operation", operation.number},
                        {"date", operation.date},
                        {"description", operation.description},
                        {"sizeBytes", operation.sizeInTrash()},
                        {"entries", entries}});
    }
    json loose = json::array();
    for (const auto& entry : notInJournal) loose.push_back(entryJson(entry));
    return json{{"trashOperations", list}, {"notInJournal", loose}}.dump(2, ' ', false,
                                                                         json::error_handler_t::replace);
}

}  // namespace tarnwick
