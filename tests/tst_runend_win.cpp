// The end of a run on Windows: a console's control event reaches the event loop, which runs
// the action on the GUI thread and ends with 128 + the event's C runtime signal.
#include "controls/RunEnd.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <windows.h>

#include <csignal>
#include <thread>

namespace {

// Whatever comes after the catcher has gone (a late event) must not end the suite.
BOOL WINAPI keepRunning(DWORD)
{
    return TRUE;
}

} // namespace

class tst_RunEndWin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A console of the suite's own, so that it can send itself Ctrl+C; the one Wine gives
        // a program started without a terminal takes no events.
        FreeConsole();
        QVERIFY(AllocConsole());
        QVERIFY(SetConsoleCtrlHandler(&keepRunning, TRUE));
    }

    void ctrlCRunsTheActionOnTheGuiThreadAndEndsTheLoop()
    {
        int runs = 0;
        std::thread::id ranOn;
        const TerminationSignals signals([&] {
            ++runs;
            ranOn = std::this_thread::get_id();
        });
        QTimer::singleShot(0, [] { GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0); });
        // A loop that ends no other way within the time.
        QTimer::singleShot(20000, [] { QCoreApplication::exit(-1); });
        QCOMPARE(QCoreApplication::exec(), 128 + SIGINT);
        QCOMPARE(runs, 1);
        QCOMPARE(ranOn, std::this_thread::get_id());

        // A second one is ignored: the loop runs on until it is ended. (The first left a
        // queued end for a loop that had not started yet.)
        QCoreApplication::processEvents();
        QTimer::singleShot(0, [] { GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0); });
        QTimer::singleShot(1000, [] { QCoreApplication::exit(0); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(runs, 1);
    }
};

QTEST_GUILESS_MAIN(tst_RunEndWin)
#include "tst_runend_win.moc"
