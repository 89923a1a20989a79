// A group box that paints its frame and caption once and copies them after.
#pragma once

#include <QGroupBox>
#include <QImage>
#include <QStyleOptionGroupBox>

// Each time a control inside it repaints, a group box repaints behind it: the style draws the
// whole frame and caption again, clipped to the control. This one keeps what it painted, with
// the window's background beneath, and copies the part asked for, the same pixels; it paints
// anew once its look changes (size, scale, style, palette, font, caption, state), and always
// in a style whose looks it cannot copy (copiesMatch).
class CachedGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit CachedGroupBox(const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What the style draws from, and the scale it is drawn at.
    struct Look {
        QStyleOptionGroupBox option;
        const QStyle *style = nullptr;
        qreal ratio = 1;
        QFont font;
        QBrush background;
    };
    Look lookNow();
    static bool same(const Look &one, const Look &other);
    void keepLater();
    void keepLook();

    QImage m_kept;
    Look m_keptLook;
    bool m_keeping = false;
    bool m_keepPending = false;
};
