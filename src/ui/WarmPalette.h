#pragma once

#include <qqmlintegration.h>
#include <QColor>
#include <QObject>
#include <algorithm>
#include <cmath>
#include <vector>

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
    Q_PROPERTY(QColor focusRing MEMBER focusRing CONSTANT)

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
    /// Drawn outside a control, on the ground it stands on (canvas, sidebar, row or selected).
    const QColor focusRing{216, 172, 119};

    /// The grounds a focus ring may lie on.
    [[nodiscard]] std::vector<QColor> focusGrounds() const { return {canvas, sidebar, row, selected}; }

    /// The WCAG contrast ratio of two opaque sRGB colours, from 1 to 21.
    [[nodiscard]] static double contrastRatio(const QColor& a, const QColor& b) {
        auto channel = [](double value) {
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        auto luminance = [&](const QColor& c) {
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }
};

}  // namespace tarnwick
