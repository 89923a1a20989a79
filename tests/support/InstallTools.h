// For the install tests: this build installed into a staging folder (DESTDIR), the installed
// desktop entry read, and the outside programs that check the result.
#pragma once

#include "editor/Version.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStringList>

inline const QString AppId = QStringLiteral(TINTORA_APP_ID);
// Set by tests/CMakeLists.txt.
inline const QString BuildDir = QStringLiteral(TINTORA_BUILD_DIR);
inline const QString BinDir = QStringLiteral(TINTORA_BINDIR);
inline const QString DataDir = QStringLiteral(TINTORA_DATADIR);

struct ProgramRun {
    bool ok = false;   // ran and exited with 0
    QByteArray output; // standard output and error
};

inline ProgramRun runProgram(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    ProgramRun result;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        result.output
            = program.toLocal8Bit() + " did not start (scripts/setup.sh --test installs it)";
        return result;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(120000))
        process.kill();
    result.output = process.readAll();
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}

// `cmake --install` of this build with `prefix` into the folder `stage`, as a user whose home
// folder is `home`. Only the component "tintora": its manifest is install_manifest_tintora.txt,
// so install_manifest.txt, which a user's removal reads, stays as it was.
inline ProgramRun installInto(const QString &stage, const QString &prefix, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), stage);
    environment.insert(QStringLiteral("HOME"), home);
    return runProgram(QStringLiteral(TINTORA_CMAKE),
        { QStringLiteral("--install"), BuildDir, QStringLiteral("--prefix"), prefix,
            QStringLiteral("--component"), QStringLiteral("tintora") },
        environment);
}

// The folder of the executable that the launcher in an install below `root` (stage and
// prefix) leads to.
inline QString programFolderIn(const QString &root)
{
    return QFileInfo(root + u'/' + BinDir + QStringLiteral("/tintora")).canonicalPath();
}

inline QString manifestPath()
{
    return BuildDir + QStringLiteral("/install_manifest_tintora.txt");
}

// The keys of the [Desktop Entry] group, with their locale suffixes ("Comment[ru]").
inline QHash<QString, QString> readDesktopEntry(const QString &path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inEntry = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
        } else if (inEntry && line.contains('=')) {
            const qsizetype equals = line.indexOf('=');
            keys.insert(
                QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
        }
    }
    return keys;
}
