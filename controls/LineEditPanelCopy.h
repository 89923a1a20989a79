// A line edit's panel (its background and frame) painted once and copied after.
#pragma once

#include <QImage>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionFrame>

class QLineEdit;

// Each time its text changes, a line edit repaints its panel: the style draws the frame anew,
// smoothing its rounded corners, which costs more than the text. Given to one edit as its
// style, this draws everything as the application's style does, and keeps the panel as that
// draws it, with what lies beneath, to copy the same pixels in later; it paints anew once the
// panel's look changes (size, place, scale, style, palette, state).
class LineEditPanelCopy : public QProxyStyle {
    Q_OBJECT
public:
    // Takes `edit` where the copies match the application's style (copiesMatch), which is
    // made a second time for it; belongs to the edit.
    static void keepFor(QLineEdit &edit);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;

private:
    LineEditPanelCopy(QStyle *base, QLineEdit &edit);

    // What the panel is drawn from, and what lies beneath it.
    struct Look {
        QStyleOptionFrame option;
        qreal ratio = 1;
        QPoint place;
        QSize parentSize;
        qint64 parentPalette = 0;
        QBrush background;
    };
    Look lookOf(const QStyleOptionFrame &option) const;
    static bool same(const Look &one, const Look &other);
    bool copyable(const Look &look) const;
    void keepLook();

    QPointer<QLineEdit> m_edit;
    mutable QImage m_kept;
    mutable Look m_keptLook;
    mutable Look m_toKeep;
    mutable bool m_keepPending = false;
};
