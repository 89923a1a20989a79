// The display's end on Qt's wayland platform.
#include "controls/RunEnd.h"

#include <QString>

#include <atomic>

namespace {

// Atomic: a thread of Qt's may print while the handler is put in.
std::atomic<QtMessageHandler> previousHandler = nullptr;

} // namespace

// When the compositor goes, the thread of Qt's wayland plugin that finds out (qtwayland 6.4,
// src/client/qwaylanddisplay.cpp, checkWaylandError: the GUI thread or the plugin's frame
// event thread) says "The Wayland connection broke. Did the Wayland compositor die?", or that
// the connection "experienced a fatal error", and then calls _exit(1). Its words come through
// the message handler first, on that thread, which is held there until the action has run.
// Where warnings are turned off (QT_LOGGING_RULES) they never come, nor the action.
void ExitHook::watchDisplay(bool watch)
{
    if (!watch) {
        qInstallMessageHandler(previousHandler.load());
        return;
    }
    previousHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context,
                                                 const QString &text) {
        if (const QtMessageHandler previous = previousHandler.load())
            previous(type, context, text);
        if (type == QtWarningMsg && text.startsWith(QLatin1StringView("The Wayland connection ")))
            displayGone();
    });
}
