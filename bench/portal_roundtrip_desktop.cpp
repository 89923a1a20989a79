// A pick through a real desktop portal, timed in parts: GNOME's, KDE's or sway's
// xdg-desktop-portal backend on its compositor running headless (tests/support/with-desktop.sh),
// the input through the compositor's own injection, as in tests/tst_desktop_portals.cpp. Each pick
// is a right click on the preview, then a left click on a pixel of a pattern window once the picker
// has taken the pointer. Timed, all on the system's real-time clock:
//   release:  the right button's release reaching the preview, where PickColor is sent;
//   picker:   the pointer leaving the program's windows, as the picker takes it;
//   click:    just before the left click is injected, the pointer already on the pixel;
//   response: the portal's Response signal reaching the GUI thread (a receiver of its own,
//             called in the same pass as the program's);
//   commit:   the main window's next wl_surface.commit, read from libwayland's WAYLAND_DEBUG
//             log, which this program keeps for itself.
//
//   sh tests/support/with-desktop.sh gnome|kde|sway build/portal_roundtrip [PICKS]
// WAYLAND_DEBUG prints every request and event, which slows each a little.
#include "bench/WaylandLog.h"
#include "controls/ColorPickPortal.h"
#include "controls/ColorSwatch.h"
#include "controls/LimitedEdit.h"
#include "controls/QtStartup.h"
#include "editor/Unit1.h"
#include "tests/support/DesktopInput.h"
#include "tests/support/PatternWindow.h"
#include "tests/support/Windows.h"

#include <QApplication>
#include <QDBusConnection>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// Notes when each Response signal of the portal arrives.
class ResponseClock : public QObject {
    Q_OBJECT
public:
    std::vector<quint64> stamps;

public Q_SLOTS:
    void arrived() { stamps.push_back(stampNow()); }
};

// Notes the right button's release on the preview and the pointer leaving the program's
// windows.
class EventClock : public QObject {
public:
    explicit EventClock(QWidget *preview)
        : m_preview(preview)
    {
        qApp->installEventFilter(this);
    }
    quint64 release = 0;
    quint64 left = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_preview && event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
            release = stampNow();
        // The first time after the release.
        if (release != 0 && left == 0 && qobject_cast<QWindow *>(watched)
            && event->type() == QEvent::Leave)
            left = stampNow();
        return false;
    }

private:
    QWidget *m_preview;
};

struct Statistics {
    std::vector<double> values; // ms

    void add(quint64 microseconds) { values.push_back(double(microseconds) / 1000.0); }
    void print(const char *what)
    {
        if (values.empty()) {
            std::printf("%-34s none\n", what);
            return;
        }
        std::sort(values.begin(), values.end());
        const auto at = [this](double share) {
            return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
        };
        std::printf("%-34s median %8.2f ms  p90 %8.2f ms  min %8.2f ms  max %8.2f ms  (%zu)\n",
            what, at(0.5), at(0.9), values.front(), values.back(), values.size());
    }
};

} // namespace

int main(int argc, char **argv)
{
    const int picks = argc > 1 ? std::atoi(argv[1]) : 20;
    WaylandLog waylandLog("portal_roundtrip");
    if (!waylandLog.start())
        return 1;
    auto complain = [&waylandLog](const char *text) { return waylandLog.complain(text); };

    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tintora"));
    keepQtSettingsOffDisk();
    if (QGuiApplication::platformName() != QStringLiteral("wayland"))
        return complain("run it through tests/support/with-desktop.sh gnome|kde|sway");
    // Qt has connected: the helpers this program starts keep no log.
    qunsetenv("WAYLAND_DEBUG");
    const std::unique_ptr<DesktopInput> input
        = desktopInput(QStringLiteral(TINTORA_KWIN_INPUT), QStringLiteral(TINTORA_WLROOTS_INPUT));
    if (!input || !input->ready())
        return complain("no input injection: run it through tests/support/with-desktop.sh");
    ResponseClock responses;
    if (!QDBusConnection::sessionBus().connect(QString(), QString(),
            QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
            &responses, SLOT(arrived())))
        return complain("no session bus");
    PointerWatch watch;

    PatternWindow pattern;
    pattern.setFixedSize(600, 400);
    pattern.show();
    if (!QTest::qWaitForWindowExposed(&pattern))
        return complain("the pattern did not show");
    Windows windows;
    if (!windows.show())
        return complain("the main window did not show");
    TForm1 &form = windows.form1;
    auto *portal = form.findChild<ColorPickPortal *>();
    for (int tries = 0; tries < 2000 && portal->support() != ColorPickPortal::Support::Available;
         ++tries)
        QTest::qWait(10);
    if (portal->support() != ColorPickPortal::Support::Available)
        return complain("the portal was not taken as available");
    const std::optional<QPoint> formOrigin = watch.locate(*input, form.windowHandle());
    const std::optional<QPoint> patternOrigin = watch.locate(*input, pattern.windowHandle());
    if (!formOrigin || !patternOrigin)
        return complain("the pointer never came over the windows");
    const QPoint preview = *formOrigin + form.Memo1->mapTo(&form, form.Memo1->rect().center());
    std::optional<QPoint> target;
    for (const QPoint candidate : { QPoint(37, 29), QPoint(563, 29), QPoint(37, 371),
             QPoint(563, 371), QPoint(300, 29), QPoint(300, 371) }) {
        const PointerWatch::Seen seen = watch.moveAndSee(*input, *patternOrigin + candidate, 200);
        if (seen.window == pattern.windowHandle() && seen.at == candidate) {
            target = *patternOrigin + candidate;
            break;
        }
    }
    if (!target)
        return complain("the main window covers the pattern");

    EventClock events(form.Memo1);
    Statistics releaseToPicker, clickToResponse, responseToCommit;
    std::vector<quint64> responseStamps;
    for (int pick = 0; pick < picks; ++pick) {
        // Another colour first, so that the pick changes every view.
        form.color->setText(QStringLiteral("123456"));
        QTest::qWait(100);
        watch.moveAndSee(*input, preview, 200);
        const std::size_t answered = responses.stamps.size();
        events.release = 0;
        events.left = 0;
        if (!input->click(RightButton))
            return complain("the right click was not taken");
        QDeadlineTimer deadline(20000);
        while (!portal->requestOpen() && !deadline.hasExpired())
            QTest::qWait(1);
        // The picker has the pointer once the program's windows have lost it for 100 ms.
        QElapsedTimer away;
        while (!deadline.hasExpired() && !(away.isValid() && away.elapsed() >= 100)) {
            if (watch.under())
                away.invalidate();
            else if (!away.isValid())
                away.start();
            QTest::qWait(2);
        }
        if (deadline.hasExpired() || events.release == 0 || events.left == 0)
            return complain("the picker never came up");
        const quint64 release = events.release;
        const quint64 picker = events.left;
        input->move(*target);
        QTest::qWait(50);
        const quint64 click = stampNow();
        if (!input->click(LeftButton))
            return complain("the left click was not taken");
        while (portal->requestOpen() && !deadline.hasExpired())
            QTest::qWait(1);
        if (responses.stamps.size() != answered + 1
            || form.color->text() == QStringLiteral("123456"))
            return complain("the pick did not come back with the pixel");
        const quint64 response = responses.stamps.back();
        releaseToPicker.add(between(release, picker));
        clickToResponse.add(between(click, response));
        responseStamps.push_back(response);
        QTest::qWait(100);
    }

    const std::vector<quint64> commits = commitStamps(waylandLog.read(), form.windowTitle());
    for (const quint64 response : responseStamps) {
        for (const quint64 commit : commits) {
            const quint64 after = between(response, commit);
            if (after < 1000000) {
                responseToCommit.add(after);
                break;
            }
        }
    }
    std::printf("%s, %d picks\n", qgetenv("TINTORA_DESKTOP").constData(), picks);
    releaseToPicker.print("release to the picker's grab");
    clickToResponse.print("click to the Response");
    responseToCommit.print("Response to the preview's commit");
    return 0;
}

#include "portal_roundtrip_desktop.moc"
