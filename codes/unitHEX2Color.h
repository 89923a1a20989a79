// Reading components out of a colour code, and the checks applied to user text.
#pragma once

#include <QString>

// The 22 characters a colour code is made of.
inline constexpr char16_t HexDigits[] = u"0123456789ABCDEFabcdef";

// Components from the character pairs at positions 1, 3 and 5 (counting from 1), each read
// as "$" + pair. Throw ConversionError when the pair is missing or not hexadecimal.
int HEX2Red(const QString &code);
int HEX2Green(const QString &code);
int HEX2Blue(const QString &code);

// True for exactly six characters from HexDigits.
bool IsHexCode(const QString &text);

// True for one to three decimal digits with a value of at most 255.
bool IsComponentText(const QString &text);
