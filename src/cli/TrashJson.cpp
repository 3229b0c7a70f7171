#include "cli/TrashJson.h"

#include "cli/JsonDocument.h"
#include "platform/TimeOfDay.h"
#include "trash/TrashInfo.h"

namespace tarnwick {

namespace {

using json = JsonDocument;

json entryJson(const TrashedEntry& entry) {
    return {{"originalPath", entry.original},
            {"trashPath", entry.trashPath()},
            {"sizeBytes", entry.size},
            {"mirrored", entry.mirrored}};
}

// The journal holds the local time, as the Trash's info files do; null when it does not read.
json utcDate(const std::string& localDate) {
    auto time = parsedDeletionDate(localDate);
    return time ? json(utcTimestamp(*time)) : json(nullptr);
}

}  // namespace

std::string trashOperationsJson(const std::vector<TrashOperation>& operations,
                                const std::vector<TrashedEntry>& notInJournal) {
    json list = json::array();
    for (const auto& operation : operations) {
        json entries = json::array();
        for (const auto& entry : operation.entries) {
            if (entry.state == TrashedEntry::State::moved) entries.push_back(entryJson(entry));
        }
        list.push_back({{"operation", operation.number},
                        {"date", utcDate(operation.date)},
                        {"description", operation.description},
                        {"sizeBytes", operation.sizeInTrash()},
                        {"entries", entries}});
    }
    json loose = json::array();
    for (const auto& entry : notInJournal) loose.push_back(entryJson(entry));
    json out = jsonDocument("trashList");
    out["trashOperations"] = std::move(list);
    out["notInJournal"] = std::move(loose);
    return dumpedJson(out);
}

}  // namespace tarnwick
