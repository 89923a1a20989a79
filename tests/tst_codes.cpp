/*
 * Runs QTest tables through the integer text conversion, the hex writer, the colour-code writer
 * and the pair readers. parseInteger is fed decimal and hex texts with optional leading blanks, a
 * sign and a prefix, up to the 32-bit bounds, and each reject is checked by its ConversionError
 * message. integerToHex output is read back through parseInteger with a "$" in front, so writing
 * and reading must agree. The pair-reader failures carry the same message wording as
 * parseInteger's rejects, with the pair shown after a "$". IsHexCode and IsComponentText are
 * checked as yes-or-no tests on whole texts.
 */
#include "codes/Failure.h"
#include "codes/IntegerText.h"
#include "codes/unitColor2Hex.h"
#include "codes/unitHEX2Color.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The 32-bit bounds, used as expected values where a text reads to an extreme.
constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

// Selects one of the three pair readers; data rows store it as an int, because the QTest column is
// an int.
enum Pair { Red, Green, Blue };

// Maps a Pair value to its reader; Blue and any other value fall to the default branch.
int readPair(int pair, const QString &code)
{
    switch (pair) {
    case Red:
        return HEX2Red(code);
    case Green:
        return HEX2Green(code);
    default:
        return HEX2Blue(code);
    }
}

// The message of the ConversionError the call raises, or a null text when it raises none.
template <typename Call> QString conversionMessage(Call call)
{
    // Only ConversionError is caught, so any other exception escapes and fails the test function.
    try {
        call();
    } catch (const ConversionError &error) {
        return error.message();
    }
    // A null text is returned here; every expected message is non-empty, so a call that raises
    // nothing fails the comparison.
    return {};
}

} // namespace

// Each test slot is fed row by row from the _data slot of the same name.
class tst_Codes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseAccepts_data();
    void parseAccepts();
    void parseRejects_data();
    void parseRejects();
    void hexText_data();
    void hexText();
    void color2Hex_data();
    void color2Hex();
    void hexToComponents_data();
    void hexToComponents();
    void hexPairAtEnd_data();
    void hexPairAtEnd();
    void hexPairFails_data();
    void hexPairFails();
    void isHexCode_data();
    void isHexCode();
    void isComponentText_data();
    void isComponentText();
};

// Each row pairs a text with the int it must read as; hex rows take a prefix after the optional
// sign.
void tst_Codes::parseAccepts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("zero") << u"0"_s << 0;
    QTest::newRow("decimal") << u"1234"_s << 1234;
    QTest::newRow("leading zeros") << u"000123"_s << 123;
    QTest::newRow("only zeros") << u"0000"_s << 0;
    QTest::newRow("plus") << u"+7"_s << 7;
    QTest::newRow("minus") << u"-7"_s << -7;
    QTest::newRow("minus zero") << u"-0"_s << 0;
    QTest::newRow("largest") << u"2147483647"_s << Max32;
    QTest::newRow("smallest") << u"-2147483648"_s << Min32;
    // Leading zeros do not count towards overflow: nine of them before 2147483648 still give the
    // smallest value.
    QTest::newRow("smallest, leading zeros") << u"-0000000002147483648"_s << Min32;
    // Spaces may come before the sign; tabs and other blanks are rejected in parseRejects.
    QTest::newRow("leading blanks") << u"   42"_s << 42;
    QTest::newRow("blanks before sign") << u"  -42"_s << -42;

    // Five hex prefixes are accepted: "$", "x", "X", "0x" and "0X".
    QTest::newRow("dollar") << u"$1F"_s << 31;
    QTest::newRow("x") << u"x1F"_s << 31;
    QTest::newRow("X") << u"X1F"_s << 31;
    QTest::newRow("0x") << u"0x1F"_s << 31;
    QTest::newRow("0X") << u"0X1F"_s << 31;
    QTest::newRow("hex lower case") << u"$abcdef"_s << 0xABCDEF;
    QTest::newRow("hex mixed case") << u"0xAbCd"_s << 0xABCD;
    QTest::newRow("hex zero") << u"$0"_s << 0;
    QTest::newRow("0x zero") << u"0x0"_s << 0;
    QTest::newRow("hex minus") << u"-$1F"_s << -31;
    QTest::newRow("hex plus") << u"+0x1F"_s << 31;
    QTest::newRow("hex blanks and sign") << u"  -0Xff"_s << -255;
    QTest::newRow("hex minus zero") << u"-x0"_s << 0;

    // Eight significant digits fill 32 bits, read as two's complement.
    QTest::newRow("hex all ones") << u"$FFFFFFFF"_s << -1;
    // The bit pattern 0x80000000 is the smallest 32-bit value.
    QTest::newRow("hex top bit") << u"$80000000"_s << Min32;
    QTest::newRow("hex largest positive") << u"$7FFFFFFF"_s << Max32;
    // Only significant digits count: the eight zeros in front leave eight digits, which read as
    // -1.
    QTest::newRow("hex leading zeros not counted") << u"$00000000FFFFFFFF"_s << -1;
    // "$FFFFFFFF" reads as -1, and the minus turns that into 1.
    QTest::newRow("hex minus all ones") << u"-$FFFFFFFF"_s << 1;
    // Negating the smallest value gives no positive 32-bit int, and the expected result is the
    // smallest value itself.
    QTest::newRow("hex minus top bit") << u"-$80000000"_s << Min32;
    QTest::newRow("hex minus largest positive") << u"-0x7FFFFFFF"_s << -Max32;
}

// parseInteger returns an int, which is compared directly with the row's value.
void tst_Codes::parseAccepts()
{
    QFETCH(QString, text);
    QFETCH(int, value);

    QCOMPARE(parseInteger(text), value);
}

// Each row is a text that parseInteger must refuse with a ConversionError.
void tst_Codes::parseRejects_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QString();
    QTest::newRow("blanks only") << u"   "_s;
    QTest::newRow("plus alone") << u"+"_s;
    QTest::newRow("minus alone") << u"-"_s;
    QTest::newRow("blank and sign") << u"  -"_s;
    QTest::newRow("two signs") << u"+-1"_s;
    QTest::newRow("double minus") << u"--1"_s;
    QTest::newRow("sign after digit") << u"1-"_s;

    // Only the space character counts as a blank, and only before the sign.
    QTest::newRow("leading tab") << u"\t1"_s;
    QTest::newRow("trailing blank") << u"1 "_s;
    QTest::newRow("trailing tab") << u"1\t"_s;
    QTest::newRow("blank inside") << u"1 2"_s;
    QTest::newRow("blank after sign") << u"- 1"_s;
    QTest::newRow("blank after prefix") << u"$ 1"_s;
    QTest::newRow("blank inside 0x") << u"0 x1"_s;
    QTest::newRow("no-break space") << u"\u00A01"_s;

    QTest::newRow("dollar alone") << u"$"_s;
    QTest::newRow("x alone") << u"x"_s;
    QTest::newRow("X alone") << u"X"_s;
    QTest::newRow("0x alone") << u"0x"_s;
    QTest::newRow("0X alone") << u"0X"_s;
    QTest::newRow("sign and prefix alone") << u"-$"_s;
    QTest::newRow("blanks, sign and 0x alone") << u"  +0x"_s;

    // "0x" is a prefix only at the start of the digits, so a zero in front of it makes the text
    // invalid.
    QTest::newRow("0x after a zero") << u"00x1"_s;
    QTest::newRow("x after a digit") << u"1x1"_s;
    QTest::newRow("0x after dollar") << u"$0x1"_s;
    QTest::newRow("dollar after zero") << u"0$1"_s;
    QTest::newRow("two prefixes") << u"$$1"_s;
    QTest::newRow("x then dollar") << u"x$1"_s;
    QTest::newRow("sign after prefix") << u"$-1"_s;
    QTest::newRow("prefix after digits") << u"1$"_s;

    // One past the largest value.
    QTest::newRow("decimal above range") << u"2147483648"_s;
    QTest::newRow("decimal plus above range") << u"+2147483648"_s;
    QTest::newRow("decimal below range") << u"-2147483649"_s;
    QTest::newRow("decimal far out") << u"99999999999999999999999"_s;
    // Nine significant hex digits are more than 32 bits hold. Compare the accepted
    // "$00000000FFFFFFFF", whose extra digits are zeros.
    QTest::newRow("hex nine digits") << u"$100000000"_s;
    QTest::newRow("hex minus nine digits") << u"-$100000000"_s;
    QTest::newRow("0x nine digits") << u"0x123456789"_s;

    // A hex letter needs a prefix. Without one, the text is read as decimal.
    QTest::newRow("hex without prefix") << u"FF"_s;
    QTest::newRow("hex letter in decimal") << u"12a"_s;
    QTest::newRow("letter beyond F") << u"$FG"_s;
    QTest::newRow("letter beyond f") << u"0xfg"_s;
    QTest::newRow("decimal point") << u"1.0"_s;
    QTest::newRow("exponent") << u"1e3"_s;
    // '#' is not among the accepted prefixes.
    QTest::newRow("hash prefix") << u"#FF"_s;
    // The NUL does not end the text: the characters after it are still checked, and the whole text
    // is refused.
    QTest::newRow("NUL inside") << QString(u'1') + QChar(0) + u'2';
    QTest::newRow("percent") << u"%1"_s;

    // Digits of other scripts are digits to QChar, not to the conversion.
    QTest::newRow("Arabic-Indic digits") << u"\u0661\u0662"_s;
    // Non-ASCII digits fail, though QChar classes them as digits.
    QTest::newRow("fullwidth digits") << u"\uFF11\uFF12"_s;
    QTest::newRow("superscript two") << u"\u00B2"_s;
    QTest::newRow("fullwidth hex letter") << u"$\uFF26"_s;
    QTest::newRow("minus sign character") << u"\u22121"_s;
}

void tst_Codes::parseRejects()
{
    QFETCH(QString, text);

    // The message quotes the whole input. For example, "1 " gives "'1 ' is not a valid integer
    // value".
    QCOMPARE(conversionMessage([&] { parseInteger(text); }),
        u"'"_s + text + u"' is not a valid integer value"_s);
}

// minDigits pads with zeros on the left; a value needing more digits is not cut.
void tst_Codes::hexText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("minDigits");
    QTest::addColumn<QString>("hex");

    // Even zero is padded: with a minimum of two it gives "00".
    QTest::newRow("zero padded") << 0 << 2 << u"00"_s;
    QTest::newRow("one digit padded") << 10 << 2 << u"0A"_s;
    QTest::newRow("two digits") << 255 << 2 << u"FF"_s;
    QTest::newRow("more than minimum") << 300 << 2 << u"12C"_s;
    QTest::newRow("upper case") << 0xabcdef << 2 << u"ABCDEF"_s;
    QTest::newRow("wider minimum") << 5 << 4 << u"0005"_s;
    // With a minimum of zero, 5 still takes its one digit.
    QTest::newRow("no minimum") << 5 << 0 << u"5"_s;
    // A negative value is written as its 32-bit pattern. -1 gives "FFFFFFFF", which reads back as
    // -1 by the two's complement rule of parseInteger.
    QTest::newRow("minus one") << -1 << 2 << u"FFFFFFFF"_s;
    QTest::newRow("smallest") << Min32 << 2 << u"80000000"_s;
    QTest::newRow("largest") << Max32 << 2 << u"7FFFFFFF"_s;
}

void tst_Codes::hexText()
{
    QFETCH(int, value);
    QFETCH(int, minDigits);
    QFETCH(QString, hex);

    // Upper-case hex digits are expected, as the "upper case" row shows.
    QCOMPARE(integerToHex(value, minDigits), hex);
    // What is written can be read back.
    QCOMPARE(parseInteger(u"$"_s + hex), value);
}

// Each component is written as at least two upper-case hex digits with no clamping. Red comes
// first, and an out-of-range component widens the code.
void tst_Codes::color2Hex_data()
{
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<QString>("code");

    QTest::newRow("black") << 0 << 0 << 0 << u"000000"_s;
    QTest::newRow("white") << 255 << 255 << 255 << u"FFFFFF"_s;
    QTest::newRow("orange") << 255 << 128 << 0 << u"FF8000"_s;
    QTest::newRow("single digits padded") << 10 << 11 << 12 << u"0A0B0C"_s;
    QTest::newRow("red first") << 1 << 2 << 3 << u"010203"_s;
    // 300 is written "12C", followed by "00" and "00", so the code has seven characters.
    QTest::newRow("red above range") << 300 << 0 << 0 << u"12C0000"_s;
    // -1 is written as "FFFFFFFF", which makes a code of twelve characters.
    QTest::newRow("red negative") << -1 << 0 << 0 << u"FFFFFFFF0000"_s;
    QTest::newRow("blue negative") << 0 << 0 << -5 << u"0000FFFFFFFB"_s;
    // 4096 is written "1000" between the two "00" pairs.
    QTest::newRow("green above range") << 0 << 4096 << 0 << u"00100000"_s;
}

void tst_Codes::color2Hex()
{
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(QString, code);

    QCOMPARE(Color2Hex(red, green, blue), code);
}

// The pairs are red, green and blue, read at characters 0–1, 2–3 and 4–5, in either letter case.
void tst_Codes::hexToComponents_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    QTest::newRow("black") << u"000000"_s << 0 << 0 << 0;
    QTest::newRow("white") << u"FFFFFF"_s << 255 << 255 << 255;
    QTest::newRow("upper case") << u"FF8000"_s << 255 << 128 << 0;
    QTest::newRow("lower case") << u"ff8000"_s << 255 << 128 << 0;
    QTest::newRow("mixed case") << u"aBcDeF"_s << 0xAB << 0xCD << 0xEF;
    QTest::newRow("pairs in order") << u"1F40C0"_s << 31 << 64 << 192;
    // Only the first six characters are read; "78" is ignored.
    QTest::newRow("characters beyond six ignored") << u"12345678"_s << 0x12 << 0x34 << 0x56;
}

void tst_Codes::hexToComponents()
{
    QFETCH(QString, code);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);

    QCOMPARE(HEX2Red(code), red);
    QCOMPARE(HEX2Green(code), green);
    QCOMPARE(HEX2Blue(code), blue);
}

// The row's pair value picks the reader, and the expected value is what that reader gives for the
// text.
void tst_Codes::hexPairAtEnd_data()
{
    QTest::addColumn<int>("pair");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("value");

    // The text ends inside the pair: the one character left is read alone.
    QTest::newRow("blue of five characters") << int(Blue) << u"FF800"_s << 0;
    // Green starts at index 2, and "FF8" has only "8" there, which reads as 8.
    QTest::newRow("green of three characters") << int(Green) << u"FF8"_s << 8;
    // Red of "F" reads the one character "F", which gives 15.
    QTest::newRow("red of one character") << int(Red) << u"F"_s << 15;
}

void tst_Codes::hexPairAtEnd()
{
    QFETCH(int, pair);
    QFETCH(QString, code);
    QFETCH(int, value);

    QCOMPARE(readPair(pair, code), value);
}

// Each row expects the full message text, so it shows exactly which characters reached the
// conversion.
void tst_Codes::hexPairFails_data()
{
    QTest::addColumn<int>("pair");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    // When a pair starts at or past the end of the text, nothing is taken, and the conversion sees
    // "$" alone.
    const QString dollarAlone = u"'$' is not a valid integer value"_s;
    // "FF80" has four characters, so blue starts at index 4, just at the end.
    QTest::newRow("blue right after the end") << int(Blue) << u"FF80"_s << dollarAlone;
    // Green starts at index 2, beyond the one-character text.
    QTest::newRow("green past the end") << int(Green) << u"F"_s << dollarAlone;
    QTest::newRow("red of empty text") << int(Red) << QString() << dollarAlone;
    // A '#' is not skipped: red of "#F0000" reads "#F", so codes must come without it.
    QTest::newRow("hash") << int(Red) << u"#F0000"_s << u"'$#F' is not a valid integer value"_s;
    QTest::newRow("not hex") << int(Green) << u"FFGG00"_s
                             << u"'$GG' is not a valid integer value"_s;
    QTest::newRow("blank") << int(Blue) << u"FF80 0"_s << u"'$ 0' is not a valid integer value"_s;
    // After the "$", a minus is a sign after the prefix, which parseInteger refuses.
    QTest::newRow("sign") << int(Red) << u"-10000"_s << u"'$-1' is not a valid integer value"_s;
    // The first two characters, "0x", form a second prefix after the "$".
    QTest::newRow("second prefix")
        << int(Red) << u"0x1234"_s << u"'$0x' is not a valid integer value"_s;
    // Fullwidth letters pass into the pair unchanged and are refused as hex digits.
    QTest::newRow("fullwidth") << int(Red) << u"\uFF26\uFF260000"_s
                               << u"'$\uFF26\uFF26' is not a valid integer value"_s;
}

void tst_Codes::hexPairFails()
{
    QFETCH(int, pair);
    QFETCH(QString, code);
    QFETCH(QString, message);

    // The reader's result is discarded; only the message of the failure it raises is compared.
    QCOMPARE(conversionMessage([&] { readPair(pair, code); }), message);
}

// The expected answer is true only for exactly six ASCII hex digits, in either letter case.
void tst_Codes::isHexCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("complete");

    QTest::newRow("upper case") << u"FF8000"_s << true;
    QTest::newRow("lower case") << u"ff8000"_s << true;
    QTest::newRow("every digit kind") << u"09afAF"_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("five characters") << u"FF800"_s << false;
    QTest::newRow("seven characters") << u"FF80000"_s << false;
    // A '#' with five digits also makes six characters, yet the answer is false.
    QTest::newRow("hash and five") << u"#FF800"_s << false;
    QTest::newRow("letters beyond F") << u"GG0000"_s << false;
    QTest::newRow("blank inside") << u"FF 800"_s << false;
    // A trailing NUL makes the text six characters long, yet it is still not a code.
    QTest::newRow("NUL") << u"FF800"_s + QChar(0) << false;
    QTest::newRow("fullwidth letters") << u"\uFF26\uFF268000"_s << false;
}

void tst_Codes::isHexCode()
{
    QFETCH(QString, text);
    QFETCH(bool, complete);

    QCOMPARE(IsHexCode(text), complete);
}

// The expected answer is true only for one to three ASCII decimal digits with a value of at most
// 255.
void tst_Codes::isComponentText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("zero") << u"0"_s << true;
    QTest::newRow("one digit") << u"7"_s << true;
    QTest::newRow("leading zeros") << u"007"_s << true;
    QTest::newRow("three zeros") << u"000"_s << true;
    QTest::newRow("largest") << u"255"_s << true;
    QTest::newRow("above range") << u"256"_s << false;
    QTest::newRow("largest three digits") << u"999"_s << false;
    QTest::newRow("four digits") << u"1000"_s << false;
    // Four characters are refused even when the value is in range.
    QTest::newRow("four digits in range") << u"0255"_s << false;
    QTest::newRow("empty") << QString() << false;
    // Signs are refused, unlike in parseInteger.
    QTest::newRow("minus") << u"-1"_s << false;
    QTest::newRow("plus") << u"+1"_s << false;
    QTest::newRow("leading blank") << u" 1"_s << false;
    QTest::newRow("trailing blank") << u"1 "_s << false;
    // A "$" prefix is refused, so this check takes no hex.
    QTest::newRow("hex") << u"$FF"_s << false;
    QTest::newRow("Arabic-Indic digit") << u"\u0663"_s << false;
    QTest::newRow("superscript two") << u"\u00B2"_s << false;
}

void tst_Codes::isComponentText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);

    QCOMPARE(IsComponentText(text), valid);
}

// No application object is created; only functions on text are tested.
QTEST_APPLESS_MAIN(tst_Codes)
#include "tst_codes.moc"
