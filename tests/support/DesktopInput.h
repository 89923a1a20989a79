// For the tests and the benchmark on a real desktop (tests/support/with-desktop.sh): the
// pointer and the keys through the compositor's own input injection, as a person's mouse
// and keyboard reach it, and where the program's windows landed on the screen.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

// evdev codes, which every one of the compositors takes.
constexpr int LeftButton = 272;
constexpr int RightButton = 273;
constexpr int EscapeKey = 1;

class DesktopInput {
public:
    virtual ~DesktopInput() = default;
    // The injection is set up and working.
    virtual bool ready() const = 0;
    // The pointer to a point of the screen.
    virtual bool move(QPoint to) = 0;
    virtual bool button(int code, bool pressed) = 0;
    // Esc pressed and released.
    virtual bool escape() = 0;

    bool click(int code) { return button(code, true) && button(code, false); }
};

// A client of the compositor's own input protocol, told what to do line by line: KWin's
// fake input (tests/support/KWinFakeInput.cpp), wlroots' virtual pointer and keyboard
// (tests/support/WlrootsVirtualInput.cpp).
class ClientInput : public DesktopInput {
public:
    ClientInput(const QString &program, const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        m_ready = answer() == "ready";
    }
    ~ClientInput() override
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    bool ready() const override { return m_ready; }
    bool move(QPoint to) override
    {
        return command("move " + QByteArray::number(to.x()) + ' ' + QByteArray::number(to.y()));
    }
    bool button(int code, bool pressed) override
    {
        return command("button " + QByteArray::number(code) + (pressed ? " 1" : " 0"));
    }
    bool escape() override
    {
        return command("key " + QByteArray::number(EscapeKey) + " 1")
            && command("key " + QByteArray::number(EscapeKey) + " 0");
    }

private:
    bool command(const QByteArray &line)
    {
        m_process.write(line + '\n');
        return answer() == "ok";
    }
    QByteArray answer()
    {
        const QDeadlineTimer deadline(10000);
        while (!m_process.canReadLine() && !deadline.hasExpired()
            && m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(100);
        return m_process.readLine().trimmed();
    }

    QProcess m_process;
    bool m_ready = false;
};

// GNOME: mutter's RemoteDesktop interface on the session bus, with a screen cast of the
// monitor, which mutter needs for moves to a place of the screen (through PipeWire).
class MutterInput : public DesktopInput {
public:
    MutterInput()
    {
        const QDBusMessage created
            = call(RemoteDesktop, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), RemoteDesktop,
                QStringLiteral("CreateSession"), {});
        if (created.type() != QDBusMessage::ReplyMessage)
            return;
        m_session = created.arguments().value(0).value<QDBusObjectPath>().path();
        const QDBusMessage id
            = call(RemoteDesktop, m_session, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"), { Session, QStringLiteral("SessionId") });
        const QString sessionId
            = id.arguments().value(0).value<QDBusVariant>().variant().toString();
        const QDBusMessage cast = call(ScreenCast, QStringLiteral("/org/gnome/Mutter/ScreenCast"),
            ScreenCast, QStringLiteral("CreateSession"),
            { QVariantMap { { QStringLiteral("remote-desktop-session-id"), sessionId } } });
        if (cast.type() != QDBusMessage::ReplyMessage)
            return;
        const QString castSession = cast.arguments().value(0).value<QDBusObjectPath>().path();
        // The primary monitor, named by no connector.
        const QDBusMessage stream
            = call(ScreenCast, castSession, QStringLiteral("org.gnome.Mutter.ScreenCast.Session"),
                QStringLiteral("RecordMonitor"), { QString(), QVariantMap() });
        if (stream.type() != QDBusMessage::ReplyMessage)
            return;
        m_stream = stream.arguments().value(0).value<QDBusObjectPath>().path();
        m_ready = sessionCall(QStringLiteral("Start"), {});
    }
    ~MutterInput() override
    {
        if (!m_session.isEmpty())
            sessionCall(QStringLiteral("Stop"), {});
    }
    bool ready() const override { return m_ready; }
    bool move(QPoint to) override
    {
        return sessionCall(QStringLiteral("NotifyPointerMotionAbsolute"),
            { m_stream, double(to.x()), double(to.y()) });
    }
    bool button(int code, bool pressed) override
    {
        return sessionCall(QStringLiteral("NotifyPointerButton"), { code, pressed });
    }
    bool escape() override
    {
        return sessionCall(QStringLiteral("NotifyKeyboardKeycode"), { uint(EscapeKey), true })
            && sessionCall(QStringLiteral("NotifyKeyboardKeycode"), { uint(EscapeKey), false });
    }

private:
    static inline const QString RemoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
    static inline const QString Session = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
    static inline const QString ScreenCast = QStringLiteral("org.gnome.Mutter.ScreenCast");

    static QDBusMessage call(const QString &service, const QString &path, const QString &interface,
        const QString &method, const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(message);
        if (reply.type() != QDBusMessage::ReplyMessage)
            qWarning("%s: %s", qPrintable(method), qPrintable(reply.errorMessage()));
        return reply;
    }
    bool sessionCall(const QString &method, const QVariantList &arguments)
    {
        return call(RemoteDesktop, m_session, Session, method, arguments).type()
            == QDBusMessage::ReplyMessage;
    }

    QString m_session;
    QString m_stream;
    bool m_ready = false;
};

// The injection of the desktop with-desktop.sh started; the two clients are the programs
// built from KWinFakeInput.cpp and WlrootsVirtualInput.cpp.
inline std::unique_ptr<DesktopInput> desktopInput(
    const QString &kwinInputProgram, const QString &wlrootsInputProgram)
{
    const QByteArray desktop = qgetenv("TINTORA_DESKTOP");
    if (desktop == "kde")
        return std::make_unique<ClientInput>(kwinInputProgram, QStringList());
    if (desktop == "gnome")
        return std::make_unique<MutterInput>();
    if (desktop == "sway") {
        // The layout of the outputs, which the virtual pointer's moves span.
        const QRect layout = QGuiApplication::primaryScreen()->virtualGeometry();
        return std::make_unique<ClientInput>(wlrootsInputProgram,
            QStringList {
                QString::number(layout.right() + 1), QString::number(layout.bottom() + 1) });
    }
    return nullptr;
}

// Where the pointer last showed in each of the program's windows, as the compositor told it.
class PointerWatch : public QObject {
public:
    PointerWatch() { qApp->installEventFilter(this); }

    struct Seen {
        QPointer<QWindow> window;
        QPoint at; // in the window
        int events = 0;
    };
    Seen seen() const { return m_seen; }
    void forget() { m_seen = Seen(); }
    // The window the pointer is over, as far as the program knows; null over none of its.
    QWindow *under() const { return m_under; }

    // Moves the pointer to `to` and waits a little for the window beneath to hear of it.
    Seen moveAndSee(DesktopInput &input, QPoint to, int patience = 25)
    {
        forget();
        if (!input.move(to))
            return Seen();
        const QDeadlineTimer deadline(patience);
        while (m_seen.events == 0 && !deadline.hasExpired())
            QTest::qWait(2);
        // The last event is the one for this point.
        QTest::qWait(2);
        return m_seen;
    }

    // The screen point of `window`'s top left corner: the pointer is moved over the screen
    // until the window hears of it, and the place checked at a second point. A compositor may
    // move a window a moment after it first shows it (sway floats one of a fixed size), so
    // the screen is searched again until `patience` (ms) has passed. Null if never.
    std::optional<QPoint> locate(DesktopInput &input, QWindow *window, int patience = 20000)
    {
        const QDeadlineTimer deadline(patience);
        do {
            if (const auto found = searchScreen(input, window))
                return found;
        } while (!deadline.hasExpired());
        return std::nullopt;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWindow *>(watched);
        if (!window)
            return false;
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
            m_seen.window = window;
            m_seen.at = static_cast<QSinglePointEvent *>(event)->position().toPoint();
            ++m_seen.events;
        }
        if (event->type() == QEvent::Enter)
            m_under = window;
        else if (event->type() == QEvent::Leave && m_under == window)
            m_under = nullptr;
        return false;
    }

private:
    // One search of the screen for locate().
    std::optional<QPoint> searchScreen(DesktopInput &input, QWindow *window)
    {
        const QRect screen = window->screen()->geometry();
        const int step = std::max(10, std::min(window->width(), window->height()) / 3);
        QList<QPoint> points;
        for (int y = screen.top() + step / 2; y < screen.bottom(); y += step) {
            for (int x = screen.left() + step / 2; x < screen.right(); x += step)
                points << QPoint(x, y);
        }
        // Compositors put new windows at the middle more often than not.
        const QPoint middle = screen.center();
        std::stable_sort(points.begin(), points.end(), [middle](QPoint a, QPoint b) {
            return (a - middle).manhattanLength() < (b - middle).manhattanLength();
        });
        for (const QPoint point : points) {
            const Seen first = moveAndSee(input, point);
            if (first.window != window)
                continue;
            // A few pixels further in, where another window is less likely to cover it.
            const QPoint further(first.at.x() < window->width() / 2 ? 3 : -3,
                first.at.y() < window->height() / 2 ? 3 : -3);
            const Seen check = moveAndSee(input, point + further, 200);
            if (check.window == window && check.at == first.at + further)
                return point - first.at;
        }
        return std::nullopt;
    }

    Seen m_seen;
    QPointer<QWindow> m_under;
};
