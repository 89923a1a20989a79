// A slider that notifies every user scroll action once, and code changes only when they move it.
#pragma once

#include <QSlider>

// changed() comes once for each user action (drag, track click, arrow and page keys,
// wheel) even when the position stays, and once for each setPosition() that moves the
// slider. QSlider's valueChanged alone misses the unchanged user steps.
class TrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TrackBar(QWidget *parent = nullptr);

    int position() const { return value(); }
    // Clamps to the range; notifies only when the position changes.
    void setPosition(int position) { setValue(position); }

Q_SIGNALS:
    void changed();

private:
    void onUserAction();
};
