// A window's key preview: every character typed in any of its controls passes through one
// function first, which may change it.
#pragma once

#include <QObject>

#include <functional>

class QInputMethodEvent;
class QKeyEvent;
class QWidget;

// While it lives (it is the window's child), each character of a key press and of an input
// method's commit that goes to a widget of `window` is given to `preview` before the widget
// receives it. Qt's events cannot be changed, so when a character comes back changed the
// widget receives a new event in place of the typed one: the same key, with the changed text,
// which the preview does not see again.
// The function runs inside runGuarded(): a failure shows the error box and leaves that
// character as the function left it. Other windows of the application are not touched.
class KeyPreview : public QObject {
public:
    using Preview = std::function<void(QChar &key)>;

    KeyPreview(QWidget *window, Preview preview);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs the preview over each character; true when any was changed.
    bool previewCharacters(QString &typed) const;
    bool previewKeyPress(QObject *target, QKeyEvent *event);
    bool previewInputMethod(QObject *target, QInputMethodEvent *event);
    // Delivers the event that takes the place of a typed one, past this filter.
    void deliver(QObject *target, QEvent *replacement);

    QWidget *m_window;
    Preview m_preview;
    const QEvent *m_replacement = nullptr;
};
