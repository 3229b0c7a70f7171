#include "trash/JournalRecord.h"

#include <nlohmann/json.hpp>

#include "platform/Text.h"
#include "trash/TrashInfo.h"

namespace tarnwick {

namespace {

using nlohmann::json;

constexpr int kFormat = 2;

const char* stateName(TrashedEntry::State state) {
    switch (state) {
        case TrashedEntry::State::pending: return "pending";
        case TrashedEntry::State::moved: return "moved";
        case TrashedEntry::State::restored: return "restored";
        case TrashedEntry::State::emptied: return "emptied";
    }
    return "pending";
}

std::optional<TrashedEntry::State> stateNamed(const std::string& name) {
    for (auto state : {TrashedEntry::State::pending, TrashedEntry::State::moved,
                       TrashedEntry::State::restored, TrashedEntry::State::emptied}) {
        if (name == stateName(state)) return state;
    }
    return std::nullopt;
}

// The fields of one JSON object, each read with its type checked; the first fault is kept.
class Fields {
public:
    explicit Fields(const json& object) : object_(object) {
        if (!object.is_object()) error_ = "a line is not an object";
    }

    [[nodiscard]] const std::string& error() const { return error_; }

    bool has(const char* key) const { return error_.empty() && object_.contains(key); }

    std::string text(const char* key, bool required = true) {
        const json* value = find(key, required);
        if (value == nullptr) return {};
        if (!value->is_string()) return fault(key, "is not text"), std::string();
        return value->get<std::string>();
    }

    std::string path(const char* key, bool required = true) {
        std::string encoded = text(key, required);
        auto bytes = percentDecoded(encoded);
        if (!bytes) fault(key, "is not percent-encoded");
        return bytes.value_or(std::string());
    }

    bool flag(const char* key, bool required = true) {
        const json* value = find(key, required);
        if (value == nullptr) return false;
        if (!value->is_boolean()) return fault(key, "is not true or false"), false;
        return value->get<bool>();
    }

    std::uint64_t count(const char* key, bool required = true) {
        const json* value = find(key, required);
        if (value == nullptr) return 0;
        if (!value->is_number_unsigned()) return fault(key, "is not a whole number of at least 0"), 0;
        return value->get<std::uint64_t>();
    }

private:
    const json* find(const char* key, bool required) {
        if (!error_.empty()) return nullptr;
        auto found = object_.find(key);
        if (found != object_.end()) return &*found;
        if (required) fault(key, "is missing");
        return nullptr;
    }

    void fault(const char* key, const char* what) {
        if (error_.empty()) error_ = std::string("\"") + key + "\" " + what;
    }

    const json& object_;
    std::string error_;
};

std::optional<TrashedEntry> entryFrom(const json& item, std::string& error) {
    Fields fields(item);
    TrashedEntry entry;
    entry.original = fields.path("original");
    entry.trash = fields.path("trash");
    entry.topdir = fields.path("topdir");
    entry.name = fields.path("name");
    entry.size = static_cast<std::int64_t>(fields.count("size"));
    entry.mirrored = fields.flag("mirrored");
    std::string state = fields.text("state");
    if (fields.has("device") || fields.has("inode")) {
        TargetIdentity identity;
        identity.device = fields.count("device");
        identity.inode = fields.count("inode");
        identity.type = static_cast<std::uint32_t>(fields.count("type"));
        entry.identity = identity;
        entry.changed = static_cast<std::int64_t>(fields.count("changed", false));
    }
    if (!fields.error().empty()) {
        error = fields.error();
        return std::nullopt;
    }
    auto known = stateNamed(state);
    if (!known) {
        error = "\"state\" is \"" + state + "\", not a state";
        return std::nullopt;
    }
    entry.state = *known;
    if (entry.original.empty() || entry.trash.empty()) {
        error = "an entry names no original path or no trash";
        return std::nullopt;
    }
    return entry;
}

// Entries that never reached the trash do not belong in a record once read.
void dropEntriesNotMoved(std::vector<TrashedEntry>& entries) {
    std::erase_if(entries,
                  [](const TrashedEntry& entry) { return entry.state == TrashedEntry::State::emptied; });
}

// An older version's record, one document rewritten whole.
RecordReading readLegacyRecord(std::string_view text, int number) {
    RecordReading reading;
    std::vector<json> complete;
    json::parser_callback_t collect = [&complete](int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_end && depth == 2) complete.push_back(parsed);
        return true;
    };
    json document = json::parse(text.begin(), text.end(), collect, false);
    std::string error;
    if (document.is_discarded()) {
        error = "it is cut short or is not JSON";
    } else if (Fields fields(document); fields.count("operation") != static_cast<std::uint64_t>(number)) {
        error = fields.error().empty() ? "it names another operation" : fields.error();
    } else {
        TrashOperation operation;
        operation.number = number;
        operation.legacy = true;
        operation.date = fields.text("date");
        operation.description = fields.path("description");
        operation.finished = fields.flag("finished");
        error = fields.error();
        auto entries = document.find("entries");
        if (error.empty() && (entries == document.end() || !entries->is_array()))
            error = "\"entries\" is not a list";
        for (size_t i = 0; error.empty() && i < entries->size(); ++i) {
            auto entry = entryFrom((*entries)[i], error);
            if (!entry) break;
            entry->index = i;
            operation.entries.push_back(std::move(*entry));
        }
        if (error.empty()) {
            dropEntriesNotMoved(operation.entries);
            reading.operation = std::move(operation);
            return reading;
        }
    }
    reading.error = error;
    for (size_t i = 0; i < complete.size(); ++i) {
        std::string ignored;
        if (auto entry = entryFrom(complete[i], ignored)) reading.partial.push_back(std::move(*entry));
    }
    dropEntriesNotMoved(reading.partial);
    return reading;
}

}  // namespace

RecordReading readJournalRecord(std::string_view text, int number) {
    // An append cut short leaves a last line without its newline: it never happened.
    size_t lastNewline = text.rfind('\n');
    std::string_view whole =
        lastNewline == std::string_view::npos ? std::string_view() : text.substr(0, lastNewline + 1);
    auto lines = splitLines(whole);
    json header = json::parse(lines.empty() ? std::string() : lines.front(), nullptr, false);
    if (!header.is_object() || !header.contains("journal")) return readLegacyRecord(text, number);

    RecordReading reading;
    TrashOperation operation;
    Fields fields(header);
    std::string error;
    if (fields.count("journal") != kFormat) {
        error = fields.error().empty() ? "it is of another format" : fields.error();
    } else if (fields.count("operation") != static_cast<std::uint64_t>(number)) {
        error = fields.error().empty() ? "it names another operation" : fields.error();
    } else {
        operation.number = number;
        operation.date = fields.text("date");
        operation.description = fields.path("description");
        error = fields.error();
    }
    for (size_t line = 2; error.empty() && line <= lines.size(); ++line) {
        json item = json::parse(lines[line - 1], nullptr, false);
        std::string fault;
        if (item.is_discarded()) {
            fault = "it is not JSON";
        } else if (item.is_object() && item.contains("finished")) {
            Fields finished(item);
            operation.finished = finished.flag("finished");
            fault = finished.error();
        } else if (Fields position(item); position.has("entry")) {
            auto index = position.count("entry");
            auto entry = entryFrom(item, fault);
            if (entry && index > operation.entries.size())
                fault = "an entry comes before the one ahead of it";
            if (fault.empty()) {
                entry->index = index;
                if (index == operation.entries.size()) {
                    operation.entries.push_back(std::move(*entry));
                } else {
                    operation.entries[index] = std::move(*entry);
                }
            }
        } else {
            fault = position.error().empty() ? "a line is neither an entry nor the end" : position.error();
        }
        if (!fault.empty()) error = "line " + std::to_string(line) + ": " + fault;
    }
    if (error.empty()) {
        dropEntriesNotMoved(operation.entries);
        reading.operation = std::move(operation);
        return reading;
    }
    reading.error = error;
    reading.partial = std::move(operation.entries);
    dropEntriesNotMoved(reading.partial);
    return reading;
}

std::string journalHeaderLine(const TrashOperation& operation) {
    return json{{"journal", kFormat},
                {"operation", operation.number},
                {"date", operation.date},
                {"description", percentEncodedPath(operation.description)}}
               .dump() +
           "\n";
}

std::string journalEntryLine(const TrashedEntry& entry) {
    json line{{"entry", entry.index},
              {"original", percentEncodedPath(entry.original)},
              {"trash", percentEncodedPath(entry.trash)},
              {"topdir", percentEncodedPath(entry.topdir)},
              {"name", percentEncodedPath(entry.name)},
              {"size", static_cast<std::uint64_t>(std::max<std::int64_t>(entry.size, 0))},
              {"mirrored", entry.mirrored},
              {"state", stateName(entry.state)}};
    if (entry.identity) {
        line["device"] = entry.identity->device;
        line["inode"] = entry.identity->inode;
        line["type"] = entry.identity->type;
        line["changed"] = static_cast<std::uint64_t>(std::max<std::int64_t>(entry.changed, 0));
    }
    return line.dump() + "\n";
}

std::string journalFinishedLine() { return json{{"finished", true}}.dump() + "\n"; }

}  // namespace tarnwick
