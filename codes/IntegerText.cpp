#include "codes/IntegerText.h"

#include "codes/Failure.h"

namespace {

// Only ASCII counts: QChar::isDigit and digitValue also accept digits of other scripts,
// which the conversion must reject.
int digitValue(QChar c, std::uint32_t base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (base == 16) {
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
    }
    return -1;
}

} // namespace

std::int32_t parseInteger(const QString &text)
{
    const auto failure = [&text] {
        return ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    };

    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && text[i] == u' ')
        ++i;

    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    std::uint32_t base = 10;
    if (i < size && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < size && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == size)
        throw failure();

    // Decimal is range-checked on its magnitude (2^31 only with "-"); hexadecimal may fill
    // all 32 bits and is reinterpreted as two's complement afterwards.
    const std::uint32_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    std::uint32_t magnitude = 0;
    for (; i < size; ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            throw failure();
        const auto d = static_cast<std::uint32_t>(digit);
        if (magnitude > (limit - d) / base)
            throw failure();
        magnitude = magnitude * base + d;
    }
    // Unsigned negation wraps, so "-$80000000" and "-2147483648" need no special case.
    if (negative)
        magnitude = 0u - magnitude;
    return static_cast<std::int32_t>(magnitude);
}

QString integerToHex(std::int32_t value, int minDigits)
{
    return QString::number(static_cast<std::uint32_t>(value), 16)
        .toUpper()
        .rightJustified(minDigits, u'0');
}
