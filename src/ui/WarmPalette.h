#pragma once

#include <qqmlintegration.h>
#include <QColor>
#include <QObject>

namespace tarnwick {

/// The warm dark palette every view uses, each colour sRGB and opaque.
class WarmPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor canvas MEMBER canvas CONSTANT)
    Q_PROPERTY(QColor sidebar MEMBER sidebar CONSTANT)
    Q_PROPERTY(QColor row MEMBER row CONSTANT)
    Q_PROPERTY(QColor selected MEMBER selected CONSTANT)
    Q_PROPERTY(QColor paper MEMBER paper CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor tertiary MEMBER tertiary CONSTANT)
    Q_PROPERTY(QColor copper MEMBER copper CONSTANT)
    Q_PROPERTY(QColor action MEMBER action CONSTANT)
    Q_PROPERTY(QColor danger MEMBER danger CONSTANT)
    Q_PROPERTY(QColor systemGreen MEMBER systemGreen CONSTANT)

public:
    using QObject::QObject;

    /// `color` at the given opacity.
    Q_INVOKABLE QColor alpha(const QColor& color, double opacity) const {
        QColor result = color;
        result.setAlphaF(static_cast<float>(opacity));
        return result;
    }

    const QColor canvas{23, 23, 21};
    const QColor sidebar{34, 33, 30};
    const QColor row{37, 36, 32};
    const QColor selected{52, 48, 41};
    const QColor paper{243, 238, 229};
    const QColor secondary{201, 194, 184};
    const QColor tertiary{169, 161, 150};
    const QColor copper{216, 172, 119};
    const QColor action{187, 134, 85};
    const QColor danger{241, 173, 164};
    const QColor systemGreen{50, 215, 75};
};

}  // namespace tarnwick
