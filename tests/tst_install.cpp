// The install: where the files go, the launcher link, the colour base an install creates and
// keeps, the desktop entry and metainfo as the desktop's own tools check them, and icon files
// that show the window icon.
#include "editor/Glyphs.h"
#include "tests/support/InstallTools.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

// These are the home folder and per-user prefix the install is told about. Files land under a
// temporary stage, with these paths appended to it.
const QString Home = u"/home/tester"_s;
const QString UserPrefix = Home + u"/.local"_s;

// The function returns an empty array when the file cannot be opened, so a missing file compares
// like an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The result is true only when the file opens and every byte is written. Opening with WriteOnly
// truncates an existing file.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lines of a validator's report that say something is wrong.
QByteArray complaints(const QByteArray &report)
{
    QByteArray found;
    // A line counts when it holds "error:" or "warning:" anywhere. For a report of three lines,
    // one with a warning, the result is that line and its newline.
    for (const QByteArray &line : report.split('\n')) {
        if (line.contains("error:") || line.contains("warning:"))
            found += line + '\n';
    }
    return found;
}

} // namespace

// One install runs in initTestCase into the shared stage, and most slots read what it left. The
// rows that need another prefix or home install again into their own temporary folders.
class tst_Install : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void launcherLinksToTheProgramFolder();
    void colorBaseOnlyInTheHomeFolder_data();
    void colorBaseOnlyInTheHomeFolder();
    void reinstallKeepsTheColorBase();
    void removalKeepsTheColorBase();
    void desktopEntryIsValid();
    void desktopEntryQuotesTheCommand_data();
    void desktopEntryQuotesTheCommand();
    void metainfoIsValid();
    void iconsShowTheProgramIcon_data();
    void iconsShowTheProgramIcon();
    void scalableIconDrawsLikeThePngs_data();
    void scalableIconDrawsLikeThePngs();

private:
    // The stage path, UserPrefix and the relative path are joined, e.g. BinDir + "/tintora"
    // becomes <stage>/home/tester/.local/<BinDir>/tintora.
    QString installed(const QString &path) const { return stage.path() + UserPrefix + u'/' + path; }
    QString programFolder() const;

    // The stage lives as long as the test object, so every slot sees the same install.
    QTemporaryDir stage;
};

void tst_Install::initTestCase()
{
    QVERIFY(stage.isValid());
    const ProgramRun install = installInto(stage.path(), UserPrefix, Home);
    // On failure the installer's output becomes the message.
    QVERIFY2(install.ok, install.output.constData());
}

QString tst_Install::programFolder() const
{
    return programFolderIn(stage.path() + UserPrefix);
}

void tst_Install::launcherLinksToTheProgramFolder()
{
    // A relative link, so the whole tree can move (DESTDIR); the program finds its folder,
    // and with it base.txt, through the link.
    const std::filesystem::path launcher = installed(BinDir + u"/tintora"_s).toStdString();
    QVERIFY(std::filesystem::is_symlink(launcher));
    QVERIFY(std::filesystem::read_symlink(launcher).is_relative());
    const QFileInfo program(installed(BinDir + u"/tintora"_s));
    QVERIFY(program.exists());
    QVERIFY(program.isExecutable());
    QVERIFY(QFileInfo(programFolder()).isDir());
    // The program folder is compared by canonical path, so a link to the bin folder itself would
    // not pass.
    QVERIFY(programFolder() != QFileInfo(installed(BinDir)).canonicalFilePath());
    // Exactly these two files, in this order, with no others beside them.
    QCOMPARE(QDir(programFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot),
        QStringList({ u"base.txt"_s, u"tintora"_s }));
}

void tst_Install::colorBaseOnlyInTheHomeFolder_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("created");

    // The base is created only when the prefix lies inside the home folder. A trailing slash on
    // home still counts. /root, a home of "/" and a sibling folder whose name merely begins with
    // the home path do not.
    QTest::newRow("per user") << UserPrefix << Home << true;
    QTest::newRow("home with a slash") << UserPrefix << Home + u'/' << true;
    QTest::newRow("system-wide /usr") << u"/usr"_s << Home << false;
    QTest::newRow("system-wide by root") << u"/usr/local"_s << u"/root"_s << false;
    QTest::newRow("home is the root folder") << u"/usr/local"_s << u"/"_s << false;
    QTest::newRow("beside the home folder") << u"/home/tester2"_s << Home << false;
}

void tst_Install::colorBaseOnlyInTheHomeFolder()
{
    QFETCH(QString, prefix);
    QFETCH(QString, home);
    QFETCH(bool, created);

    // Each row installs into its own temporary folder, so the shared stage is left untouched.
    QTemporaryDir other;
    const ProgramRun install = installInto(other.path(), prefix, home);
    QVERIFY2(install.ok, install.output.constData());
    const QString folder = programFolderIn(other.path() + prefix);
    QVERIFY(QFileInfo(folder).isDir());
    const QFileInfo base(folder + u"/base.txt"_s);
    QCOMPARE(base.exists(), created);
    // A newly created base is empty.
    if (created)
        QCOMPARE(base.size(), 0);
}

void tst_Install::reinstallKeepsTheColorBase()
{
    const QString base = programFolder() + u"/base.txt"_s;
    // Three codes with CRLF line ends; the comparison after the reinstall checks that these bytes
    // are unchanged.
    const QByteArray codes = "FF0000\r\n00FF00\r\n0000FF\r\n";
    QVERIFY(writeAll(base, codes));
    // The reinstall goes into the same stage, over the base just written.
    const ProgramRun install = installInto(stage.path(), UserPrefix, Home);
    QVERIFY2(install.ok, install.output.constData());
    QCOMPARE(readAll(base), codes);
}

void tst_Install::removalKeepsTheColorBase()
{
    // The removal the README gives: every file the manifest lists.
    QTemporaryDir other;
    const ProgramRun install = installInto(other.path(), UserPrefix, Home);
    QVERIFY2(install.ok, install.output.constData());
    const QString folder = programFolderIn(other.path() + UserPrefix);
    QVERIFY(writeAll(folder + u"/base.txt"_s, "C0FFEE\r\n"));

    // The manifest holds one installed path per line, starting with a slash, so each is appended
    // to the temporary folder.
    const QList<QByteArray> listed = readAll(manifestPath()).trimmed().split('\n');
    // More than ten entries keeps an empty or cut-short manifest from passing the loop trivially.
    QVERIFY(listed.size() > 10);
    for (const QByteArray &path : listed) {
        // No line may name base.txt, so this removal never deletes the base.
        QVERIFY2(!path.endsWith("/base.txt"), path.constData());
        QVERIFY2(QFile::remove(other.path() + QString::fromLocal8Bit(path)), path.constData());
    }

    QStringList left;
    // Hidden and system files are listed too, so nothing left over escapes the check; folders
    // themselves are not counted.
    QDirIterator files(
        other.path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        left << files.next();
    QCOMPARE(left, QStringList({ folder + u"/base.txt"_s }));
    QCOMPARE(readAll(folder + u"/base.txt"_s), QByteArray("C0FFEE\r\n"));
}

void tst_Install::desktopEntryIsValid()
{
    const QString path = installed(DataDir + u"/applications/"_s + AppId + u".desktop"_s);
    QVERIFY(QFileInfo::exists(path));
    // desktop-file-validate exits with 0 whatever it finds.
    const ProgramRun validate = runProgram(u"desktop-file-validate"_s, { path });
    QVERIFY2(validate.ok, validate.output.constData());
    // The report is therefore searched for error and warning lines instead of relying on the exit
    // code.
    QVERIFY2(complaints(validate.output).isEmpty(), validate.output.constData());

    const QHash<QString, QString> entry = readDesktopEntry(path);
    QCOMPARE(entry.value(u"Name"_s), u"Tintora"_s);
    // The command by its full path: the prefix's bin folder need not be on PATH.
    QCOMPARE(entry.value(u"Exec"_s), UserPrefix + u'/' + BinDir + u"/tintora"_s);
    QCOMPARE(entry.value(u"Icon"_s), AppId);
    QCOMPARE(entry.value(u"Categories"_s), u"Graphics;Qt;"_s);
    QCOMPARE(entry.value(u"StartupWMClass"_s), u"Tintora"_s);
    // Each of these keys, plain and localized for [ru], is present and not empty.
    for (const QString &key : { u"Comment"_s, u"Comment[ru]"_s, u"Keywords"_s, u"Keywords[ru]"_s })
        QVERIFY2(!entry.value(key).isEmpty(), qPrintable(key));
    // What the entry names is installed: the command on the path, the icon in the theme.
    QVERIFY(QFileInfo(stage.path() + entry.value(u"Exec"_s)).isExecutable());
    QVERIFY(QFileInfo::exists(installed(
        DataDir + u"/icons/hicolor/scalable/apps/"_s + entry.value(u"Icon"_s) + u".svg"_s)));
}

void tst_Install::desktopEntryQuotesTheCommand_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("exec"); // as the file holds it

    // bin is the part after the prefix. A path with a blank is quoted; $ inside the quotes is
    // written with two backslashes before it; % is doubled and needs no quotes.
    const QString bin = u'/' + BinDir + u"/tintora"_s;
    QTest::newRow("plain") << u"/opt/tintora"_s << u"/opt/tintora"_s + bin;
    QTest::newRow("a blank") << u"/opt/my apps"_s << u"\"/opt/my apps"_s + bin + u'"';
    QTest::newRow("$") << u"/opt/a$b"_s << u"\"/opt/a\\\\$b"_s + bin + u'"';
    QTest::newRow("%") << u"/opt/100%"_s << u"/opt/100%%"_s + bin;
}

void tst_Install::desktopEntryQuotesTheCommand()
{
    QFETCH(QString, prefix);
    QFETCH(QString, exec);
    QTemporaryDir other;
    // The entry is read at its staged path, while its Exec names the command under the prefix.
    const ProgramRun install = installInto(other.path(), prefix, Home);
    QVERIFY2(install.ok, install.output.constData());
    const QString path
        = other.path() + prefix + u'/' + DataDir + u"/applications/"_s + AppId + u".desktop"_s;
    const ProgramRun validate = runProgram(u"desktop-file-validate"_s, { path });
    // The validator accepts the quoted and escaped forms as well as the plain one.
    QVERIFY2(validate.ok && complaints(validate.output).isEmpty(), validate.output.constData());
    QCOMPARE(readDesktopEntry(path).value(u"Exec"_s), exec);
}

void tst_Install::metainfoIsValid()
{
    const QString path = installed(DataDir + u"/metainfo/"_s + AppId + u".metainfo.xml"_s);
    QVERIFY(QFileInfo::exists(path));
    const ProgramRun validate
        = runProgram(u"appstreamcli"_s, { u"validate"_s, u"--no-net"_s, u"--strict"_s, path });
    QVERIFY2(validate.ok, validate.output.constData());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList releases;
    QStringList screenshots;
    QString id;
    QString launchable;
    // The XML is walked once, taking the text of id, launchable and each image, and the version
    // attribute of each release; other elements are skipped.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"id")
            id = xml.readElementText();
        else if (xml.name() == u"launchable")
            launchable = xml.readElementText();
        else if (xml.name() == u"release")
            releases << xml.attributes().value(u"version"_s).toString();
        else if (xml.name() == u"image")
            screenshots << xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(id, AppId);
    QCOMPARE(launchable, AppId + u".desktop"_s);
    QVERIFY(QFileInfo::exists(installed(DataDir + u"/applications/"_s + launchable)));
    // There is exactly one release, the version the build was configured with.
    QCOMPARE(releases, QStringList({ QStringLiteral(TINTORA_VERSION) }));
    // The pictures are the ones in docs/, published on the home page.
    QCOMPARE(screenshots.size(), 3);
    for (const QString &url : screenshots) {
        QVERIFY2(url.startsWith(u"https://"_s), qPrintable(url));
        // The part after the last slash of the URL is the file name looked for in docs/.
        const QString name = url.section(u'/', -1);
        QVERIFY2(QFileInfo::exists(QStringLiteral(TINTORA_SOURCE_DIR) + u"/docs/"_s + name),
            qPrintable(url));
    }
}

void tst_Install::iconsShowTheProgramIcon_data()
{
    QTest::addColumn<int>("side");
    for (const int side : { 16, 22, 24, 32, 48, 64, 128, 256 })
        QTest::addRow("%d", side) << side;
}

void tst_Install::iconsShowTheProgramIcon()
{
    QFETCH(int, side);

    const QImage png(
        installed(DataDir + u"/icons/hicolor/%1x%1/apps/"_s.arg(side) + AppId + u".png"_s));
    // Each PNG is square at the size its folder names.
    QCOMPARE(png.size(), QSize(side, side));
    const QImage drawn = programIconImage(side);
    // The PNG is converted to the drawn image's format before the comparison, so both sides hold
    // pixels in one layout.
    QCOMPARE(png.convertToFormat(drawn.format()), drawn);
    // The window icon has the sizes 16 and 32.
    if (side == 16 || side == 32) {
        // Only these two sizes are checked against the window icon, at the same side.
        const QImage window = programIcon().pixmap(side, side).toImage();
        QCOMPARE(png.convertToFormat(window.format()), window);
    }
}

void tst_Install::scalableIconDrawsLikeThePngs_data()
{
    // At whole multiples of 16 every edge of the drawing falls on a pixel; at 22 and 24 the
    // PNGs move the edges to whole pixels, and the SVG cannot.
    QTest::addColumn<int>("side");
    for (const int side : { 16, 32, 48, 64, 128, 256 })
        QTest::addRow("%d", side) << side;
}

void tst_Install::scalableIconDrawsLikeThePngs()
{
    QFETCH(int, side);

    QSvgRenderer svg(installed(DataDir + u"/icons/hicolor/scalable/apps/"_s + AppId + u".svg"_s));
    QVERIFY(svg.isValid());
    // The view box is 16 by 16, so at a side of 16n each drawing unit covers n by n pixels, e.g. 3
    // by 3 at 48.
    QCOMPARE(svg.viewBox(), QRect(0, 0, 16, 16));
    // White shows wherever the drawing does not cover the picture.
    QImage rendered(side, side, QImage::Format_RGB32);
    // The image is filled with white before rendering, because a new QImage holds undefined
    // pixels.
    rendered.fill(Qt::white);
    QPainter painter(&rendered);
    svg.render(&painter);
    // The painter is ended before the comparison, so all painting has been applied to the image.
    painter.end();
    QCOMPARE(rendered, programIconImage(side));
}

QTEST_MAIN(tst_Install)
#include "tst_install.moc"
