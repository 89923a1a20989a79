// A menu's shortcut keys belong to the menu, also while their item is disabled.
#pragma once

#include <QObject>

class QKeyEvent;
class QMenuBar;

// Qt hands the shortcut of a disabled item on to the focused control, where Ctrl+D would
// delete a character. While it lives (it is the menu bar's child), a key press that goes to a
// widget of the menu bar's window and matches the shortcut of any item of its menus, at any
// depth, enabled or not, is swallowed. An enabled item has taken its key before this sees it.
class MenuShortcuts : public QObject {
public:
    explicit MenuShortcuts(QMenuBar *menuBar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isMenuShortcut(const QKeyEvent *event) const;

    QMenuBar *m_menuBar;
};
