#include "ui/SymbolGlyphs.h"

#include <QFontDatabase>
#include <QHash>

namespace tarnwick {

QString SymbolGlyphs::loadFont() {
    static const QString loaded = [] {
        int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontResource));
        QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return loaded;
}

namespace {

// The one table from the interface's symbol names to Material Icons glyphs.
const QHash<QString, QString>& glyphTable() {
    static const QHash<QString, QString> table{
        {"app.badge.fill", "apps"},
        {"cube.box.fill", "view_in_ar"},
        {"shippingbox.fill", "inventory_2"},
        {"shippingbox", "archive"},
        {"terminal.fill", "terminal"},
        {"trash.slash.fill", "delete_forever"},
        {"doc.on.doc", "content_copy"},
        {"arrow.clockwise", "refresh"},
        {"cube.transparent", "token"},
        {"shippingbox.and.arrow.backward", "unarchive"},
        {"exclamationmark.triangle", "warning_amber"},
        {"exclamationmark.triangle.fill", "warning"},
        {"checkmark.square.fill", "check_box"},
        {"square", "check_box_outline_blank"},
        {"minus.square", "indeterminate_check_box"},
        {"internaldrive.fill", "storage"},
        {"trash.fill", "delete"},
        {"trash", "delete_outline"},
        {"stop.fill", "stop"},
        {"square.stack.3d.up.fill", "layers"},
        {"checkmark.circle.fill", "check_circle"},
        {"exclamationmark.circle", "error_outline"},
        {"xmark.circle", "highlight_off"},
        {"questionmark.circle", "help_outline"},
        {"circle.grid.3x3.fill", "apps"},
        {"bubble.left.fill", "chat_bubble"},
        {"message.and.waveform.fill", "graphic_eq"},
        {"chevron.left.forwardslash.chevron.right", "code"},
        {"cpu", "memory"},
        {"code.square.fill", "code"},
        {"brain.head.profile", "psychology"},
        {"network", "hub"},
        {"lightbulb.fill", "lightbulb"},
        {"bolt.shield.fill", "bolt"},
        {"curlybraces", "data_object"},
        {"folder", "folder_open"},
        {"magnifyingglass", "search"},
        {"arrow.uturn.backward", "restore_from_trash"},
    };
    return table;
}

}  // namespace

QString SymbolGlyphs::glyph(const QString& symbolName) const {
    return glyphTable().value(symbolName, QStringLiteral("help"));
}

QStringList SymbolGlyphs::symbolNames() { return glyphTable().keys(); }

}  // namespace tarnwick
