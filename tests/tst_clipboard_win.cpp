// The copy onto Windows' clipboard: the text in the ANSI and Unicode formats alone, and the
// failure when another program holds the clipboard open, on Qt's windows platform.
#include "codes/Failure.h"
#include "controls/Clipboard.h"
#include "controls/ErrorBox.h"
#include "tests/support/ModalAnswerer.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QTest>

#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

// What the clipboard holds, read as another program reads it.
struct ClipboardContent {
    bool read = false;
    QList<UINT> formats;
    QString unicode;
    QByteArray ansi;
};

ClipboardContent clipboardContent()
{
    ClipboardContent content;
    // The program's own copy ends with the clipboard closed, but Wine's bridge to the X
    // clipboard opens it for a moment after every change.
    if (!QTest::qWaitFor([] { return OpenClipboard(nullptr) != FALSE; }))
        return content;
    content.read = true;
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format))
        content.formats << format;
    if (const HANDLE unicode = GetClipboardData(CF_UNICODETEXT)) {
        content.unicode
            = QString::fromWCharArray(static_cast<const wchar_t *>(GlobalLock(unicode)));
        GlobalUnlock(unicode);
    }
    if (const HANDLE ansi = GetClipboardData(CF_TEXT)) {
        content.ansi = QByteArray(static_cast<const char *>(GlobalLock(ansi)));
        GlobalUnlock(ansi);
    }
    CloseClipboard();
    return content;
}

QByteArray inAnsiCodePage(const QString &text)
{
    const std::wstring wide = text.toStdWString();
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    QByteArray ansi(size, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), size, nullptr, nullptr);
    return QByteArray(ansi.constData());
}

// Another program that holds the clipboard open while it lives.
class ClipboardHolder {
public:
    bool start()
    {
        m_process.start(QStringLiteral(TINTORA_CLIPBOARD_HOLDER), {});
        return m_process.waitForStarted() && m_process.waitForReadyRead(20000)
            && m_process.readLine().trimmed() == "held";
    }
    bool letGo()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(20000) && m_process.exitCode() == 0;
    }
    ~ClipboardHolder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
};

// The failure's message, or an empty text when the copy went through.
QString copyFailure(const QString &text)
{
    try {
        copyPlainText(text);
    } catch (const Failure &failure) {
        return failure.message();
    }
    return {};
}

} // namespace

class tst_ClipboardWin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void copyReplacesEveryFormat_data();
    void copyReplacesEveryFormat();
    void heldByAnotherProgram_data();
    void heldByAnotherProgram();
};

void tst_ClipboardWin::initTestCase()
{
    QCoreApplication::setApplicationName(u"Tintora"_s);
    QCOMPARE(QGuiApplication::platformName(), u"windows"_s);
}

void tst_ClipboardWin::copyReplacesEveryFormat_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("code") << u"FF80C0"_s;
    QTest::newRow("code with #") << u"#FF80C0"_s;
    QTest::newRow("lower case, incomplete") << u"ff8"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("# alone") << u"#"_s;
    // Typed into the field: the ANSI text has what the code page has of it, the Unicode text
    // all of it.
    QTest::newRow("Cyrillic") << u"#жёлт"_s;
}

void tst_ClipboardWin::copyReplacesEveryFormat()
{
    QFETCH(QString, text);

    // What another program put there: rich text, plain text and a format of its own.
    auto *before = new QMimeData;
    before->setHtml(u"<b>old</b>"_s);
    before->setText(u"old"_s);
    before->setData(u"application/x-tintora-test"_s, "old");
    QGuiApplication::clipboard()->setMimeData(before);
    QTRY_VERIFY(clipboardContent().formats.size() > 3);

    QCOMPARE(copyFailure(text), QString());

    const ClipboardContent content = clipboardContent();
    QVERIFY(content.read);
    // Windows adds the OEM text and the locale from the two given.
    for (const UINT format : content.formats)
        QVERIFY2(format == CF_TEXT || format == CF_UNICODETEXT || format == CF_OEMTEXT
                || format == CF_LOCALE,
            qPrintable(QString::number(format)));
    QVERIFY(content.formats.contains(CF_TEXT));
    QVERIFY(content.formats.contains(CF_UNICODETEXT));
    QCOMPARE(content.unicode, text);
    QCOMPARE(content.ansi, inAnsiCodePage(text));
    // What a paste into the code field takes.
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

void tst_ClipboardWin::heldByAnotherProgram_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("copy") << u"FF80C0"_s;
    QTest::newRow("copy with #") << u"#FF80C0"_s;
}

void tst_ClipboardWin::heldByAnotherProgram()
{
    QFETCH(QString, text);
    QCOMPARE(copyFailure(u"C0FFEE"_s), QString());
    const ClipboardContent kept = clipboardContent();
    QCOMPARE(kept.unicode, u"C0FFEE"_s);

    ClipboardHolder holder;
    QVERIFY(holder.start());
    QCOMPARE(copyFailure(text), u"Cannot open clipboard"_s);
    {
        // Reported in the standard error box.
        const ModalAnswerer answerer;
        runGuarded([&] { copyPlainText(text); });
        QCOMPARE(answerer.boxes().size(), 1);
        QCOMPARE(answerer.boxes().at(0).text, u"Cannot open clipboard."_s);
        QCOMPARE(answerer.boxes().at(0).title, u"Tintora"_s);
        QCOMPARE(answerer.boxes().at(0).icon, QMessageBox::Critical);
    }
    QVERIFY(holder.letGo());

    // The clipboard keeps what it held.
    const ClipboardContent after = clipboardContent();
    QCOMPARE(after.formats, kept.formats);
    QCOMPARE(after.unicode, u"C0FFEE"_s);
    QCOMPARE(after.ansi, QByteArray("C0FFEE"));

    // Let go, it takes the copy again.
    QCOMPARE(copyFailure(text), QString());
    QCOMPARE(clipboardContent().unicode, text);
}

QTEST_MAIN(tst_ClipboardWin)
#include "tst_clipboard_win.moc"
