#include "codes/unitHEX2Color.h"

#include "codes/IntegerText.h"

#include <string_view>

namespace {

// mid() gives a shorter pair at the end of the text and an empty one past it; both are left
// for the conversion to accept or reject, so the error names exactly what was converted.
int pairValue(const QString &code, qsizetype position)
{
    return parseInteger(QStringLiteral("$") + code.mid(position, 2));
}

} // namespace

int HEX2Red(const QString &code)
{
    return pairValue(code, 0);
}

int HEX2Green(const QString &code)
{
    return pairValue(code, 2);
}

int HEX2Blue(const QString &code)
{
    return pairValue(code, 4);
}

bool IsHexCode(const QString &text)
{
    if (text.size() != 6)
        return false;
    // The view stops before the array's terminating NUL, so U+0000 is no member.
    constexpr std::u16string_view digits(HexDigits);
    for (const QChar c : text) {
        if (digits.find(c.unicode()) == std::u16string_view::npos)
            return false;
    }
    return true;
}

bool IsComponentText(const QString &text)
{
    if (text.isEmpty() || text.size() > 3)
        return false;
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    return parseInteger(text) <= 255;
}
