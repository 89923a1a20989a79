// The platform's 32-bit colour: red in the low byte, then green, then blue.
#pragma once

#include <QColor>
#include <cstdint>

using ColorValue = std::uint32_t;

constexpr ColorValue RGB(int red, int green, int blue)
{
    return ColorValue(red & 0xFF) | ColorValue(green & 0xFF) << 8 | ColorValue(blue & 0xFF) << 16;
}

constexpr int redOf(ColorValue value)
{
    return int(value & 0xFF);
}
constexpr int greenOf(ColorValue value)
{
    return int(value >> 8 & 0xFF);
}
constexpr int blueOf(ColorValue value)
{
    return int(value >> 16 & 0xFF);
}

inline QColor toQColor(ColorValue value)
{
    return QColor(redOf(value), greenOf(value), blueOf(value));
}
