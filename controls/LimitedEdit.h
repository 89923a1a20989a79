// A single-line edit whose length limit binds the user only, and which notifies every change.
#pragma once

#include <QLineEdit>

class QMenu;

// QLineEdit::setMaxLength would also cut text set from code; here the limit applies to what
// the user types, pastes or commits through an input method, and setText() is never cut.
// Pasted and committed text loses its control characters (below 32, and 127) before the
// limit applies: a one-line field cannot show them, and in the code field's text a line
// break or byte 26 would not read back from the base file as the entry it was saved as.
// changed() is emitted synchronously, once per real change of the text, whether the change
// comes from the user or from setText().
class LimitedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LimitedEdit(QWidget *parent = nullptr);

    // Hides QLineEdit::setText(), which given the text the edit already holds still moves the
    // caret to the end, drops the selection and clears the undo history; here it does nothing.
    // Every caller goes through LimitedEdit, so this is the only way text is set from code.
    void setText(const QString &text);

    int lengthLimit() const { return m_lengthLimit; }
    // 0 means no limit.
    void setLengthLimit(int limit) { m_lengthLimit = limit; }

    // The edit's paste command: clipboard text without its control characters replaces the
    // selection, cut to the limit.
    void pasteWithinLimit();

    // The menu a context menu request shows in place of the edit's own stock menu: from the
    // mouse at the pointer, once the edit has the focus and, when it had not had it before the
    // right press, its whole text selected; from the keyboard at the edit's top left corner.
    // None (the default) keeps the stock menu. The edit does not own the menu.
    void setPopupMenu(QMenu *menu) { m_popupMenu = menu; }

Q_SIGNALS:
    void changed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Whether QLineEdit would insert the key's text.
    static bool insertsText(const QKeyEvent *event);
    // How many characters may replace `replaced` characters of the current text.
    int room(int replaced) const;
    void insertWithinLimit(const QString &text);
    void showStockMenu(const QContextMenuEvent *event);
    void showPopupMenu(const QContextMenuEvent *event);

    int m_lengthLimit = 0;
    QMenu *m_popupMenu = nullptr;
    // The focus came with the right press that is now opening the menu: the press gives the
    // focus before the menu is asked for, and what counts is where the focus was before.
    bool m_focusedByRightPress = false;
};
