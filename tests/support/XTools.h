// For the tests under a real X server: helper programs (xdotool, xclip, xwininfo) and the
// main window shown and active.
#pragma once

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

struct ToolRun {
    bool ok = false;
    QByteArray output;
};

// Runs a helper program while the event loop goes on, so that this program can answer the
// X server (and the helper: a program reading the clipboard waits for this one) meanwhile.
inline ToolRun runTool(
    const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    ToolRun result;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return result;
    if (!input.isNull())
        process.write(input);
    process.closeWriteChannel();
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 20000)
        QTest::qWait(5);
    result.output = process.readAllStandardOutput();
    result.ok = process.state() == QProcess::NotRunning
        && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}

inline bool xdotool(const QStringList &arguments)
{
    return runTool(QStringLiteral("xdotool"), arguments).ok;
}

// Moves the real pointer, in the X server's (physical) pixels.
inline bool movePointerTo(QPoint position)
{
    return xdotool({ QStringLiteral("mousemove"), QString::number(position.x()),
        QString::number(position.y()) });
}

// Shows a window and makes it active; there is no window manager to do the latter.
inline bool showActive(QWidget *window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}
