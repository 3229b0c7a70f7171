#pragma once

#include <QString>

namespace tarnwick {

/// The Material Icons ligature that stands for a system symbol name of the interface, so that the
/// symbol is drawn by typing that word in the Material Icons font. Unknown names map to "help".
[[nodiscard]] QString materialGlyph(const QString& symbolName);

}  // namespace tarnwick
