#pragma once

#include <QString>
#include <cstdint>
#include <ctime>
#include <optional>

#include "platform/TimeAgo.h"
#include "ui/ShownText.h"

namespace tarnwick {

/// "Last used: 3 days ago" for `label` "Last used"; "Last used: unknown" when the time is not known,
/// in the command line's words.
[[nodiscard]] inline QString lastUseText(const QString& label, std::optional<std::int64_t> then) {
    return label + QStringLiteral(": ") +
           plainText(timeAgo(then, static_cast<std::int64_t>(std::time(nullptr))));
}

}  // namespace tarnwick
