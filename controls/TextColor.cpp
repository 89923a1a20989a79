/*
 * Keeps one text role of a widget readable. A watcher living as the widget's child sets that role,
 * in every colour group, to textColorOn() of the designed colour and that group's background. It
 * does so again on each palette change. setReadableTextColor() reuses a watcher already kept for
 * the role.
 */
#include "controls/TextColor.h"

#include "controls/ColorContrast.h"

#include <QEvent>
#include <QWidget>

namespace {

// Lives as the widget's child and watches its palette.
class ReadableTextColor : public QObject {
    Q_OBJECT
public:
    ReadableTextColor(QWidget *widget, QPalette::ColorRole role, const QColor &designed)
        : QObject(widget)
        , m_widget(widget)
        , m_role(role)
        , m_designed(designed)
    {
        // Watching starts before the first apply(), so every later palette change reaches the
        // filter.
        widget->installEventFilter(this);
        apply();
    }

    QPalette::ColorRole role() const { return m_role; }
    void setDesigned(const QColor &designed)
    {
        m_designed = designed;
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Setting our own colour changes the palette once more; the second pass finds
        // nothing to change, and setPalette() then sends no event.
        if (watched == m_widget && event->type() == QEvent::PaletteChange)
            apply();
        // Returns false, so the widget still gets every event itself.
        return false;
    }

private:
    void apply()
    {
        QPalette palette = m_widget->palette();
        // Each group reads its own background, since the active, inactive and disabled backgrounds
        // may differ.
        for (QPalette::ColorGroup group :
            { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
            const QColor background = palette.color(group, m_widget->backgroundRole());
            palette.setColor(group, m_role, textColorOn(m_designed, background));
        }
        m_widget->setPalette(palette);
    }

    QWidget *m_widget;
    QPalette::ColorRole m_role;
    QColor m_designed;
};

} // namespace

void setReadableTextColor(QWidget *widget, QPalette::ColorRole role, const QColor &designed)
{
    // A second call for the same role updates that watcher instead of adding another one.
    for (auto *existing : widget->findChildren<ReadableTextColor *>(Qt::FindDirectChildrenOnly)) {
        if (existing->role() == role) {
            existing->setDesigned(designed);
            return;
        }
    }
    new ReadableTextColor(widget, role, designed);
}

#include "TextColor.moc"
