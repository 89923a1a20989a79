// Checks the integer conversion against a second, independently written reader, and the colour
// code readers and checks against the conversion they are built on.
#include "codes/Failure.h"
#include "codes/IntegerText.h"
#include "codes/unitHEX2Color.h"

#include <QString>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

constexpr std::u16string_view AsciiHexDigits = u"0123456789abcdefABCDEF";
constexpr auto npos = std::u16string_view::npos;

// The reference splits the text with string_view searches and leaves the arithmetic to
// std::from_chars in 64 bits, so it shares no code or method with parseInteger.
std::optional<std::int32_t> referenceParse(std::u16string_view s)
{
    const auto start = s.find_first_not_of(u' ');
    if (start == npos)
        return std::nullopt;
    s.remove_prefix(start);

    bool negative = false;
    if (s.front() == u'+' || s.front() == u'-') {
        negative = s.front() == u'-';
        s.remove_prefix(1);
    }

    int base = 10;
    for (const std::u16string_view prefix : { u"0x", u"0X", u"$", u"x", u"X" }) {
        if (s.starts_with(prefix)) {
            base = 16;
            s.remove_prefix(prefix.size());
            break;
        }
    }
    if (s.empty() || s.find_first_not_of(AsciiHexDigits.substr(0, base == 16 ? 22 : 10)) != npos)
        return std::nullopt;

    const auto significant = s.find_first_not_of(u'0');
    s = significant == npos ? u"0" : s.substr(significant);
    if (s.size() > (base == 16 ? 8u : 10u))
        return std::nullopt;

    std::string digits;
    for (const char16_t c : s)
        digits.push_back(static_cast<char>(c));
    std::int64_t value = 0;
    const auto [end, error]
        = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (error != std::errc() || end != digits.data() + digits.size())
        std::abort();
    if (negative)
        value = -value;

    if (base == 16)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFF));
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

struct Outcome {
    std::optional<std::int32_t> value;
    QString message;
};

template <typename Call> Outcome run(Call call)
{
    try {
        return { call(), {} };
    } catch (const ConversionError &error) {
        return { std::nullopt, error.message() };
    }
}

// Built from pointer and size: the text may hold NUL characters.
std::u16string_view view(const QString &text)
{
    return { QStringView(text).utf16(), static_cast<std::size_t>(text.size()) };
}

void require(bool condition, const char *what, const QString &text)
{
    if (condition)
        return;
    std::fprintf(stderr, "%s for text '%s'\n", what, text.toUtf8().constData());
    std::abort();
}

void checkText(const QString &text)
{
    const Outcome parsed = run([&] { return parseInteger(text); });
    const std::optional<std::int32_t> expected = referenceParse(view(text));
    require(parsed.value == expected, "parseInteger disagrees with the reference", text);
    if (!parsed.value)
        require(parsed.message == u"'"_s + text + u"' is not a valid integer value"_s,
            "wrong conversion message", text);
    else
        require(parseInteger(u"$"_s + integerToHex(*parsed.value, 2)) == *parsed.value,
            "integerToHex does not read back", text);

    using Reader = int (*)(const QString &);
    bool allPairsRead = true;
    qsizetype position = 0;
    for (const Reader reader : { Reader(HEX2Red), Reader(HEX2Green), Reader(HEX2Blue) }) {
        const Outcome pair = run([&] { return reader(text); });
        const Outcome direct = run([&] { return parseInteger(u"$"_s + text.mid(position, 2)); });
        require(pair.value == direct.value && pair.message == direct.message,
            "HEX2 reader disagrees with the conversion of its pair", text);
        require(!pair.value || (*pair.value >= 0 && *pair.value <= 255), "HEX2 reader out of range",
            text);
        allPairsRead = allPairsRead && pair.value.has_value();
        position += 2;
    }

    const std::u16string_view chars = view(text);
    const bool hexCode = chars.size() == 6 && chars.find_first_not_of(AsciiHexDigits) == npos;
    require(IsHexCode(text) == hexCode, "IsHexCode wrong", text);
    require(!hexCode || allPairsRead, "a complete code does not read", text);

    const bool componentText = !chars.empty() && chars.size() <= 3
        && chars.find_first_not_of(AsciiHexDigits.substr(0, 10)) == npos && *expected <= 255;
    require(IsComponentText(text) == componentText, "IsComponentText wrong", text);
}

// Blind mutation rarely spells the limits of the ranges, so every input is also tried with
// each of these digit runs appended.
constexpr std::u16string_view RangeLimits[] = {
    u"2147483647",
    u"2147483648",
    u"2147483649",
    u"7FFFFFFF",
    u"80000000",
    u"FFFFFFFF",
    u"100000000",
};

void checkWithLimits(const QString &text)
{
    checkText(text);
    for (const std::u16string_view limit : RangeLimits)
        checkText(QString(text).append(QStringView(limit)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto bytes = reinterpret_cast<const char *>(data);
    const auto length = static_cast<qsizetype>(size);
    // Latin-1 reaches every code point up to U+00FF (no-break space, superscripts),
    // UTF-8 the digits and letters of other scripts.
    checkWithLimits(QString::fromLatin1(bytes, length));
    checkWithLimits(QString::fromUtf8(bytes, length));
    return 0;
}
