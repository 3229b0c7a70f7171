#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trash/TrashJournal.h"

namespace tarnwick {

/// One record's text, read with every field's type checked. A record is a header line, then one
/// line per change of an entry (the entry whole, as it stands after the change), then a line that
/// says it finished. Records of older versions are one JSON document; they read as `legacy`.
struct RecordReading {
    /// The record, when all of it read.
    std::optional<TrashOperation> operation;
    /// Why it did not read; then `partial` holds the entries read before the fault.
    std::string error;
    std::vector<TrashedEntry> partial;
};

/// Reads the text of record `number`. A last line without its newline (an append cut short) is
/// not counted.
[[nodiscard]] RecordReading readJournalRecord(std::string_view text, int number);

/// The lines a record is made of, each ending in "\n".
[[nodiscard]] std::string journalHeaderLine(const TrashOperation& operation);
[[nodiscard]] std::string journalEntryLine(const TrashedEntry& entry);
[[nodiscard]] std::string journalFinishedLine();

}  // namespace tarnwick
