// Text <-> integer conversions with the rules the editor relies on.
#pragma once

#include <QString>
#include <cstdint>

// Reads a 32-bit integer: leading spaces (not tabs), one optional sign, then decimal digits,
// or hexadecimal digits after "$", "x", "X", "0x" or "0X". Hex reads as two's complement
// ("$FFFFFFFF" is -1). Throws ConversionError naming the whole text on anything else.
std::int32_t parseInteger(const QString &text);

// Upper-case hexadecimal of the value taken as unsigned 32-bit, at least minDigits digits.
QString integerToHex(std::int32_t value, int minDigits);
