// The per-user installer under Windows Installer (msiexec, quiet): what an install puts where,
// the program it installed at work, a repair, the uninstall, and the colour base, which no
// install ever overwrites and no uninstall removes.
#include "tests/support/ProgramWin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <windows.h>

#include <msi.h>
#include <msidefs.h>
#include <msiquery.h>
#include <shlobj.h>

using namespace Qt::StringLiterals;

namespace {

QString knownFolder(REFKNOWNFOLDERID id)
{
    wchar_t *path = nullptr;
    QString folder;
    if (SHGetKnownFolderPath(id, 0, nullptr, &path) == S_OK)
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return folder;
}

// The exit code of msiexec, quiet, for the action on the package, with these properties.
int msiexec(const QString &action, const QStringList &properties = {})
{
    QProcess installer;
    installer.start(u"msiexec.exe"_s,
        QStringList { action, QDir::toNativeSeparators(QStringLiteral(TINTORA_MSI)) } + properties
            + QStringList { u"/qn"_s });
    if (!installer.waitForFinished(120000))
        return -1;
    return installer.exitCode();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The first field of the first record a query of the package gives, as text; null when none.
QString fromPackage(const QString &query)
{
    MSIHANDLE database = 0;
    MSIHANDLE view = 0;
    MSIHANDLE record = 0;
    QString value;
    const std::wstring path = QDir::toNativeSeparators(QStringLiteral(TINTORA_MSI)).toStdWString();
    if (MsiOpenDatabaseW(path.c_str(), MSIDBOPEN_READONLY, &database) == ERROR_SUCCESS
        && MsiDatabaseOpenViewW(database, query.toStdWString().c_str(), &view) == ERROR_SUCCESS
        && MsiViewExecute(view, 0) == ERROR_SUCCESS
        && MsiViewFetch(view, &record) == ERROR_SUCCESS) {
        wchar_t text[256];
        DWORD length = 256;
        if (MsiRecordGetStringW(record, 1, text, &length) == ERROR_SUCCESS)
            value = QString::fromWCharArray(text, int(length));
    }
    for (const MSIHANDLE handle : { record, view, database }) {
        if (handle)
            MsiCloseHandle(handle);
    }
    return value;
}

// The uninstall entries named Tintora: their product codes.
QStringList uninstallEntries()
{
    QStringList found;
    // Windows keeps a per-user product's entry with the user's settings; Wine with the
    // machine's: both are looked at, and the entry must be in one of them.
    for (const QString &root : { u"HKEY_CURRENT_USER"_s, u"HKEY_LOCAL_MACHINE"_s }) {
        QSettings entries(root + u"\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"_s,
            QSettings::NativeFormat);
        for (const QString &entry : entries.childGroups()) {
            if (entries.value(entry + u"/DisplayName"_s).toString() == u"Tintora"
                && entries.value(entry + u"/UninstallString"_s).toString().contains(u"MsiExec"))
                found.append(entry);
        }
    }
    return found;
}

} // namespace

class tst_InstallerWin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void colourBaseIsNeverOverwrittenNorRemoved();
    void installPutsTheProgramInTheUsersOwnFolder();
    void installedProgramKeepsItsColourBase();
    void repairRestoresTheProgramAndKeepsTheBase();
    void uninstallLeavesOnlyTheColourBase();
    void installOverAColourBaseKeepsIt();
    void cleanupTestCase();

private:
    QString m_folder;   // %LOCALAPPDATA%\Programs\Tintora
    QString m_shortcut; // in the user's Start menu
};

void tst_InstallerWin::initTestCase()
{
    // The user's own programs folder (FOLDERID_UserProgramFiles, which Wine does not know).
    m_folder = knownFolder(FOLDERID_LocalAppData) + u"/Programs/Tintora"_s;
    m_shortcut = knownFolder(FOLDERID_Programs) + u"/Tintora.lnk"_s;
    QVERIFY(!knownFolder(FOLDERID_Programs).isEmpty());
    // What an earlier run left.
    msiexec(u"/x"_s);
    QVERIFY(QDir(m_folder).removeRecursively());
}

// Read from the package itself, as well as seen at work below: Wine leaves base.txt at an
// uninstall whether the package says so or not.
void tst_InstallerWin::colourBaseIsNeverOverwrittenNorRemoved()
{
    const int attributes
        = fromPackage(u"SELECT `Attributes` FROM `Component` WHERE `Component` = 'ColorBase'"_s)
              .toInt();
    QVERIFY(attributes & msidbComponentAttributesPermanent);
    QVERIFY(attributes & msidbComponentAttributesNeverOverwrite);
    // The shortcut starts the program itself, not Windows Installer's check of the feature.
    QCOMPARE(fromPackage(u"SELECT `Target` FROM `Shortcut` WHERE `Shortcut` = 'StartMenu'"_s),
        u"[#tintora.exe]"_s);
}

void tst_InstallerWin::installPutsTheProgramInTheUsersOwnFolder()
{
    QCOMPARE(msiexec(u"/i"_s), 0);
    for (const QString &file : { u"tintora.exe"_s, u"Qt6Core.dll"_s, u"Qt6Gui.dll"_s,
             u"Qt6Widgets.dll"_s, u"libstdc++-6.dll"_s, u"libwinpthread-1.dll"_s, u"qt.conf"_s,
             u"plugins/platforms/qwindows.dll"_s, u"plugins/styles/qwindowsvistastyle.dll"_s,
             u"translations/qtbase_ru.qm"_s })
        QVERIFY2(QFileInfo(m_folder + u'/' + file).isFile(), qPrintable(file));
    QCOMPARE(readAll(m_folder + u"/base.txt"_s), QByteArray());
    QVERIFY(QFileInfo(m_shortcut).isFile());
    QCOMPARE(uninstallEntries().size(), 1);
}

void tst_InstallerWin::installedProgramKeepsItsColourBase()
{
    Program program(m_folder + u"/tintora.exe"_s);
    QVERIFY(program.started());
    const HWND main = program.window(u"Tintora 1.6"_s);
    QVERIFY(main);
    QVERIFY(bringToFront(main));
    pressKey('A', { VK_CONTROL });
    typeText(u"abcdef"_s);
    pressKey('D', { VK_CONTROL });
    pressKey(VK_F2);
    QVERIFY(program.finished());
    QCOMPARE(program.exitCode(), 0u);
    QCOMPARE(readAll(m_folder + u"/base.txt"_s), QByteArray("ABCDEF\r\n"));
}

void tst_InstallerWin::repairRestoresTheProgramAndKeepsTheBase()
{
    QVERIFY(QFile::remove(m_folder + u"/Qt6Gui.dll"_s));
    // What /fa stands for, every file again: Wine's msiexec has no /f ("not implemented").
    QCOMPARE(msiexec(u"/i"_s, { u"REINSTALL=ALL"_s, u"REINSTALLMODE=amus"_s }), 0);
    QVERIFY(QFileInfo(m_folder + u"/Qt6Gui.dll"_s).isFile());
    QCOMPARE(readAll(m_folder + u"/base.txt"_s), QByteArray("ABCDEF\r\n"));
}

void tst_InstallerWin::uninstallLeavesOnlyTheColourBase()
{
    QCOMPARE(msiexec(u"/x"_s), 0);
    const QStringList left
        = QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // The lock the program's saves take stays with the base it guards.
    QCOMPARE(left, QStringList({ u"base.txt"_s, u"base.txt.lock"_s }));
    QCOMPARE(readAll(m_folder + u"/base.txt"_s), QByteArray("ABCDEF\r\n"));
    QVERIFY(!QFileInfo::exists(m_shortcut));
    QCOMPARE(uninstallEntries(), QStringList());
}

// A colour base brought from elsewhere, older than its copy: Windows Installer's own rules
// would take it for an unchanged file of its own and write the empty one over it.
void tst_InstallerWin::installOverAColourBaseKeepsIt()
{
    QVERIFY(QDir(m_folder).removeRecursively());
    QVERIFY(QDir().mkpath(m_folder));
    const QString base = m_folder + u"/base.txt"_s;
    QVERIFY(writeAll(base, "FF0000\r\n00FF00\r\n"));
    QFile file(base);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(
        QDateTime(QDate(2020, 1, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
    file.close();

    QCOMPARE(msiexec(u"/i"_s), 0);
    QVERIFY(QFileInfo(m_folder + u"/tintora.exe"_s).isFile());
    QCOMPARE(readAll(base), QByteArray("FF0000\r\n00FF00\r\n"));
    QCOMPARE(msiexec(u"/x"_s), 0);
    QCOMPARE(readAll(base), QByteArray("FF0000\r\n00FF00\r\n"));
}

void tst_InstallerWin::cleanupTestCase()
{
    msiexec(u"/x"_s);
    QDir(m_folder).removeRecursively();
}

QTEST_GUILESS_MAIN(tst_InstallerWin)
#include "tst_installer_win.moc"
