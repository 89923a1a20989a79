// Runs inside the portable folder (installed around it), with nothing on its DLL path but the
// folder itself: what a Widgets program of ours needs is there, and is what it uses.
#include "controls/QtStartup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStyle>
#include <QTest>
#include <QTranslator>
#include <QWidget>

#include <windows.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The folder a loaded DLL came from, or an empty text when none of that name is loaded.
QString loadedFrom(const wchar_t *dll)
{
    const HMODULE module = GetModuleHandleW(dll);
    wchar_t path[MAX_PATH];
    const DWORD length = module ? GetModuleFileNameW(module, path, MAX_PATH) : 0;
    if (length == 0 || length == MAX_PATH)
        return {};
    return QFileInfo(QString::fromWCharArray(path, int(length))).absolutePath();
}

QString folder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace

class tst_PortableWin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // First: the platform plugin comes with the application, the style with the first window.
    void windowOnTheWindowsPlatformInTheSystemStyle()
    {
        QCOMPARE(QGuiApplication::platformName(), u"windows"_s);
        QCOMPARE(QApplication::style()->name(), u"windowsvista"_s);
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    void dllsComeFromTheFolder_data()
    {
        QTest::addColumn<QString>("dll");
        // libgcc's DLL is named for its unwinder: DWARF on 32-bit, SEH on 64-bit.
        const char *libgcc = sizeof(void *) == 4 ? "libgcc_s_dw2-1.dll" : "libgcc_s_seh-1.dll";
        for (const char *dll : { "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "libstdc++-6.dll",
                 libgcc, "libwinpthread-1.dll", "qwindows.dll", "qwindowsvistastyle.dll" })
            QTest::newRow(dll) << QString::fromLatin1(dll);
    }

    void dllsComeFromTheFolder()
    {
        QFETCH(QString, dll);
        const QString from = loadedFrom(reinterpret_cast<const wchar_t *>(dll.utf16()));
        QVERIFY2(!from.isEmpty(), "not loaded");
        QVERIFY2(from == folder() || from.startsWith(folder() + u"/plugins/"_s), qPrintable(from));
    }

    void qtTextsInRussian()
    {
        const std::unique_ptr<QTranslator> translation(loadQtTranslations(QLocale(u"ru_RU"_s)));
        QVERIFY(translation);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Отмена"_s);
    }

    void emptyColourBaseBesideTheProgram()
    {
        const QFileInfo base(QDir(folder()).filePath(u"base.txt"_s));
        QVERIFY(base.isFile());
        QCOMPARE(base.size(), 0);
    }
};

QTEST_MAIN(tst_PortableWin)
#include "tst_portable_win.moc"
