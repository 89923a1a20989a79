/*
 * Lets a window see and rewrite every character typed into its widgets before the focused widget
 * gets it. An application-wide filter passes each key press or input-method commit in that window
 * to the preview, one character at a time. If any character changes, a copy carrying the new text
 * goes to the same widget and the original is swallowed. If none changes, the original goes on
 * untouched.
 */
#include "controls/KeyPreview.h"

#include "controls/ErrorBox.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

KeyPreview::KeyPreview(QWidget *window, Preview preview)
    : QObject(window)
    , m_window(window)
    , m_preview(std::move(preview))
{
    // The focused control receives the key first; only the application sees it before.
    QCoreApplication::instance()->installEventFilter(this);
}

bool KeyPreview::previewCharacters(QString &typed) const
{
    bool changed = false;
    // Every character goes through the preview, even after an earlier one has changed. An
    // exception is reported, and the character keeps whatever the preview had written to it.
    for (QChar &character : typed) {
        const QChar before = character;
        runGuarded([&] { m_preview(character); });
        changed = changed || character != before;
    }
    return changed;
}

bool KeyPreview::previewKeyPress(QObject *target, QKeyEvent *event)
{
    QString text = event->text();
    if (!previewCharacters(text))
        return false;
    // With a preview that turns 'a' into 'A', typing a gives a copy whose text is "A" but whose
    // key code, modifiers and native codes are the typed ones.
    QKeyEvent replacement(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
        event->nativeVirtualKey(), event->nativeModifiers(), text, event->isAutoRepeat(),
        quint16(event->count()), event->device());
    deliver(target, &replacement);
    // The replacement has been delivered and passed up the parents; the typed one is done.
    event->accept();
    return true;
}

bool KeyPreview::previewInputMethod(QObject *target, QInputMethodEvent *event)
{
    // Characters typed through an input method arrive as its commit string.
    QString commit = event->commitString();
    if (!previewCharacters(commit))
        return false;
    QInputMethodEvent replacement(event->preeditString(), event->attributes());
    replacement.setCommitString(commit, event->replacementStart(), event->replacementLength());
    deliver(target, &replacement);
    event->accept();
    return true;
}

void KeyPreview::deliver(QObject *target, QEvent *replacement)
{
    // The replacement passes the application filter again, and marking it lets eventFilter() wave
    // it through. Restoring the outer mark keeps nested deliveries apart.
    const QEvent *outer = m_replacement;
    m_replacement = replacement;
    QCoreApplication::sendEvent(target, replacement);
    m_replacement = outer;
}

bool KeyPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (event == m_replacement)
        return false;
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::InputMethod) || !watched->isWidgetType()
        || static_cast<QWidget *>(watched)->window() != m_window)
        return false;
    if (type == QEvent::KeyPress)
        return previewKeyPress(watched, static_cast<QKeyEvent *>(event));
    return previewInputMethod(watched, static_cast<QInputMethodEvent *>(event));
}
