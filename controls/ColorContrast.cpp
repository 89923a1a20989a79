/*
 * Computes WCAG 2 relative luminance and contrast from sRGB channels, and uses them to choose
 * readable text colours. isDarkBackground weighs a background's contrast with white against black,
 * and both textColorOn and blackOrWhiteAgainst build on it.
 */
#include "controls/ColorContrast.h"

#include <algorithm>
#include <cmath>

namespace {

double linearChannel(double value)
{
    // The sRGB curve: linear up to 0.04045, a 2.4 power above, so 0.5 gives about 0.214.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF())
        + 0.0722 * linearChannel(rgb.blueF());
}

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool isDarkBackground(const QColor &background)
{
    return contrastRatio(background, Qt::white) > contrastRatio(background, Qt::black);
}

QColor textColorOn(const QColor &designed, const QColor &background)
{
    if (!isDarkBackground(background))
        return designed;
    const QColor hsl = designed.toHsl();
    // Lightness only grows from here, and luminance with it.
    for (int lightness = 255 - hsl.lightness(); lightness < 255; ++lightness) {
        const QColor candidate
            = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness).toRgb();
        if (contrastRatio(candidate, background) >= ReadableContrast)
            return candidate;
    }
    return QColor(Qt::white);
}

QColor blackOrWhiteAgainst(const QColor &color)
{
    return isDarkBackground(color) ? QColor(Qt::white) : QColor(Qt::black);
}
