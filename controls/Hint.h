// A control's hint with fixed timing: shown once the pointer has rested over the control
// for a pause, hidden after a while.
#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

class QWidget;

// Qt's own tooltip waits for the style's wake-up delay and stays about ten seconds. This
// takes the widget's toolTip() and shows it with the pause and display time given here;
// the hint comes once per visit of the pointer, as long as it stays on the control.
class Hint : public QObject {
    Q_OBJECT
public:
    Hint(QWidget *widget, int pauseMs, int displayMs);

    int pause() const { return m_pause.interval(); }
    int displayTime() const { return m_displayTime; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show();
    void cancel();

    QWidget *m_widget;
    QTimer m_pause;
    int m_displayTime;
    bool m_shownThisVisit = false;
};
