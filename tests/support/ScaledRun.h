#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

// Runs test functions of this same suite again in a child process at a scale, which Qt
// takes only at a program's start; their failures become the caller's.
inline void runOwnCasesAtScale(const QString &scale, const QStringList &testFunctions)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), testFunctions);
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForFinished(120000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
        child.readAll().constData());
}
