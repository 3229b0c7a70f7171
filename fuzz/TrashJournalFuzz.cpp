// libFuzzer target: any journal record text reads as a record or as a reason, never a crash; a
// record that reads writes back to lines that read the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "trash/JournalRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto reading =
        tarnwick::readJournalRecord(std::string_view(reinterpret_cast<const char*>(data), size), 1);
    if (reading.operation && !reading.error.empty()) __builtin_trap();
    if (!reading.operation && reading.error.empty()) __builtin_trap();
    bool contiguous = reading.operation.has_value();
    for (size_t i = 0; contiguous && i < reading.operation->entries.size(); ++i)
        contiguous = reading.operation->entries[i].index == i;
    if (contiguous && !reading.operation->legacy) {
        std::string text = tarnwick::journalHeaderLine(*reading.operation);
        for (const auto& entry : reading.operation->entries) text += tarnwick::journalEntryLine(entry);
        if (reading.operation->finished) text += tarnwick::journalFinishedLine();
        auto again = tarnwick::readJournalRecord(text, 1);
        if (!again.operation || again.operation->entries != reading.operation->entries) __builtin_trap();
    }
    return 0;
}
