// The copy commands and what each puts on the clipboard, whatever the code field holds.
#pragma once

#include <QTest>

// Fills the table of a data-driven QTest, so it is called from a test's _data() function. Rows
// with N6 and BitBtn1 expect the text copied as it stands. Rows with N7 and BitBtn2 expect it with
// a '#' in front.
inline void addCopyCases()
{
    // Each row below streams its values in this column order: command, then text, then copied.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("copied");

    QTest::newRow("N6 code") << "N6"
                             << "FF80C0"
                             << "FF80C0";
    QTest::newRow("N7 code") << "N7"
                             << "FF80C0"
                             << "#FF80C0";
    // The text is copied with its case kept, and nothing is checked for completeness, so three
    // lower-case digits pass through unchanged.
    QTest::newRow("N6 lower case, incomplete") << "N6"
                                               << "ff8"
                                               << "ff8";
    QTest::newRow("N7 lower case, incomplete") << "N7"
                                               << "ff8"
                                               << "#ff8";
    QTest::newRow("N6 empty") << "N6"
                              << ""
                              << "";
    // Even an empty field gets the '#', so the clipboard holds "#" alone.
    QTest::newRow("N7 empty") << "N7"
                              << ""
                              << "#";
    QTest::newRow("BitBtn1") << "BitBtn1"
                             << "123456"
                             << "123456";
    QTest::newRow("BitBtn2") << "BitBtn2"
                             << "123456"
                             << "#123456";
    // Seven characters still get the '#', so the length of the text is not checked before copying.
    QTest::newRow("BitBtn2 longer than a code") << "BitBtn2"
                                                << "1234567"
                                                << "#1234567";
}
