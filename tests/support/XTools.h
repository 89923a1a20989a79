// For the tests under a real X server: helper programs (xdotool, xclip, xwininfo, xprop) and
// the main window shown and active.
#pragma once

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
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

inline QString windowId(const QWidget &window)
{
    return QString::number(window.winId());
}

// A property as xprop prints it without its type ("0x400006, 0x40000e", "\"Tintora\"");
// empty when the window ("-root" for the root window) has none.
inline QString windowProperty(const QString &window, const QString &property)
{
    const QStringList target = window == QLatin1String("-root")
        ? QStringList { window }
        : QStringList { QStringLiteral("-id"), window };
    const ToolRun run = runTool(
        QStringLiteral("xprop"), target + QStringList { QStringLiteral("-notype"), property });
    const auto value = QRegularExpression(QStringLiteral("^[^:=]+(?: = |: window id # )(.*)$"))
                           .match(QString::fromUtf8(run.output).trimmed());
    return run.ok ? value.captured(1) : QString();
}

// Where the X server shows a window, asked of the server: with frame, the outermost window
// below the root that holds it, which is the window manager's frame when there is one.
inline QRect serverGeometry(const QString &window, bool withFrame)
{
    QString outer = window;
    while (withFrame) {
        const ToolRun tree = runTool(
            QStringLiteral("xwininfo"), { QStringLiteral("-tree"), QStringLiteral("-id"), outer });
        const auto parent = QRegularExpression(
            QStringLiteral("Parent window id: (0x[0-9a-f]+)( \\(the root window\\))?"))
                                .match(QString::fromLatin1(tree.output));
        if (!tree.ok || !parent.hasMatch())
            return {};
        if (!parent.captured(2).isEmpty())
            break;
        outer = parent.captured(1);
    }
    const ToolRun info = runTool(QStringLiteral("xwininfo"), { QStringLiteral("-id"), outer });
    const QString text = QString::fromLatin1(info.output);
    const auto number = [&](const char *label) {
        return QRegularExpression(QLatin1String(label) + QStringLiteral(":\\s+(-?\\d+)"))
            .match(text)
            .captured(1)
            .toInt();
    };
    if (!info.ok)
        return {};
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
        number("Height"));
}
