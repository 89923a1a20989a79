// In a Wayland session: from the desktop portal's answer to the repainted preview. Each pick is
// a right click on the preview, answered by the tests' fake portal after a pause; the answer's
// time is when the Response signal reaches this program (a receiver of its own, handed it in
// the same pass of the event loop as the program's), and the repaint's the next
// wl_surface.commit the program sends (libwayland's WAYLAND_DEBUG log, which this program keeps
// for itself). Both are read on the system's real-time clock.
//
//   dbus-run-session --config-file=tests/support/session-bus.conf --
//       sh tests/support/with-weston.sh env QT_QPA_PLATFORM=wayland build/portal_latency [PICKS]
// (one command line). WAYLAND_DEBUG prints every request and event, which slows each a little.
#include "controls/ColorPickPortal.h"
#include "controls/ColorSwatch.h"
#include "controls/LimitedEdit.h"
#include "editor/Unit1.h"
#include "tests/support/PortalTools.h"
#include "tests/support/Windows.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

// libwayland stamps each line with the real-time clock in microseconds, kept to 32 bits.
constexpr quint64 StampRange = quint64(1) << 32;

// The commits' stamps, in microseconds modulo StampRange.
std::vector<quint64> commitStamps(const QByteArray &log)
{
    std::vector<quint64> stamps;
    static const QRegularExpression commit(
        QStringLiteral(R"(^\[\s*(\d+)\.(\d{3})\]\s+->\s+wl_surface@\d+\.commit\(\))"),
        QRegularExpression::MultilineOption);
    for (const auto &match : commit.globalMatch(QString::fromUtf8(log)))
        stamps.push_back(match.captured(1).toULongLong() * 1000 + match.captured(2).toULongLong());
    return stamps;
}

// The real-time clock in microseconds, as libwayland stamps its lines.
quint64 stampNow()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return (quint64(now.tv_sec) * 1000000 + quint64(now.tv_nsec) / 1000) % StampRange;
}

// Notes when each Response signal of the portal arrives.
class ResponseClock : public QObject {
    Q_OBJECT
public:
    std::vector<quint64> stamps;

public Q_SLOTS:
    void arrived() { stamps.push_back(stampNow()); }
};

void settle(int milliseconds)
{
    QTest::qWait(milliseconds);
}

} // namespace

int main(int argc, char **argv)
{
    const int picks = argc > 1 ? std::atoi(argv[1]) : 50;
    // The log goes to standard error, which from here on is a file of this program's.
    QTemporaryFile waylandLog;
    if (!waylandLog.open())
        return 1;
    const int console = dup(STDERR_FILENO);
    dup2(waylandLog.handle(), STDERR_FILENO);
    qputenv("WAYLAND_DEBUG", "client");
    auto complain = [console](const char *text) {
        dprintf(console, "portal_latency: %s\n", text);
        return 1;
    };

    QApplication application(argc, argv);
    if (QGuiApplication::platformName() != QStringLiteral("wayland"))
        return complain("run it on Qt's wayland platform (tests/support/with-weston.sh)");
    // Any sender, any path: before the program's own receiver of the one it waits for.
    ResponseClock responses;
    if (!QDBusConnection::sessionBus().connect(QString(), QString(),
            QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
            &responses, SLOT(arrived())))
        return complain("no session bus");
    FakePortal fake({ QStringLiteral("--answer"), QStringLiteral("color=1,0.5,0"),
                        QStringLiteral("--delay"), QStringLiteral("30") },
        QStringLiteral(TINTORA_FAKE_PORTAL));
    if (!fake.ready())
        return complain("the fake portal did not start: run it under dbus-run-session");

    Windows windows;
    if (!windows.show())
        return complain("the main window did not show");
    TForm1 &form = windows.form1;
    auto *portal = form.findChild<ColorPickPortal *>();
    for (int tries = 0; tries < 200 && portal->support() == ColorPickPortal::Support::Asking;
         ++tries)
        settle(10);
    if (portal->support() != ColorPickPortal::Support::Available)
        return complain("the fake portal was not taken as available");
    settle(300);

    const QPoint onPreview = form.Memo1->mapTo(&form, QPoint(20, 20));
    for (int pick = 0; pick < picks; ++pick) {
        // Another colour first, so that the answer changes every view.
        form.color->setText(QStringLiteral("123456"));
        settle(60);
        // The portal is asked on the right button's release, and answers after its pause.
        QTest::mousePress(form.windowHandle(), Qt::RightButton, {}, onPreview);
        settle(20);
        QTest::mouseRelease(form.windowHandle(), Qt::RightButton, {}, onPreview);
        for (int tries = 0; tries < 500 && form.color->text() != QStringLiteral("FF8000"); ++tries)
            settle(1);
        settle(60);
        if (form.color->text() != QStringLiteral("FF8000"))
            return complain("the code did not take the portal's colour");
    }
    settle(100);

    waylandLog.seek(0);
    const std::vector<quint64> commits = commitStamps(waylandLog.readAll());
    std::vector<double> latencies;
    for (quint64 response : responses.stamps) {
        for (quint64 commit : commits) {
            const quint64 after = (commit + StampRange - response) % StampRange;
            if (after < 1000000) {
                latencies.push_back(after / 1000.0);
                break;
            }
        }
    }
    if (latencies.empty())
        return complain("no Response followed by a commit in the logs");
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double share) {
        return latencies[std::min(latencies.size() - 1, size_t(share * double(latencies.size())))];
    };
    std::printf("portal's Response to the repainted preview's commit, %zu of %d picks: median "
                "%.3f ms, p90 %.3f ms, min %.3f ms, max %.3f ms\n",
        latencies.size(), picks, at(0.5), at(0.9), latencies.front(), latencies.back());
    return 0;
}

#include "portal_latency_wayland.moc"
