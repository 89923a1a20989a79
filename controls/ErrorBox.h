// The standard error box, and the guard that brings failures to it.
#pragma once

#include <QString>
#include <exception>

// The box's text: a full stop is added unless the message is empty or already ends in a
// character of code 46 or less (".", " ", "!", ")" and the like).
QString errorBoxText(const QString &message);

// Modal box with the application's title, the error icon and OK. Releases any mouse grab
// first, so a failure during sampling ends the sampling.
void showErrorBox(const QString &message);

// Reports whatever the current exception is; call only inside a catch block.
void reportCurrentFailure() noexcept;

// Writes the box's text for `message` to standard error, after the application's title, for
// where no window can be shown.
void printFailure(const QString &message) noexcept;

// printFailure() of the current exception's message; call only inside a catch block.
void printCurrentFailure() noexcept;

// Exceptions must not cross Qt's signal and event machinery (Qt is built without exception
// support): every handler entered from a signal or an event runs inside this guard.
template <typename Handler> void runGuarded(Handler &&handler) noexcept
{
    try {
        handler();
    } catch (...) {
        reportCurrentFailure();
    }
}

// A slot that runs object->handler(arguments...) inside the guard, taking the signal's
// arguments as the handler does.
template <typename Object, typename... Arguments>
auto guarded(Object *object, void (Object::*handler)(Arguments...))
{
    return [object, handler](
               Arguments... arguments) { runGuarded([&] { (object->*handler)(arguments...); }); };
}
