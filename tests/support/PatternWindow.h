// For the tests that read the real screen: a window whose every physical pixel has a colour
// of its own that names its place in the window.
#pragma once

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

class PatternWindow : public QWidget {
public:
    PatternWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint)
    {
    }

    // Red counts the column, green the row, and blue holds their higher bits.
    static QRgb at(int column, int row)
    {
        return qRgb(column & 0xFF, row & 0xFF, (column >> 8 & 0xF) << 4 | (row >> 8 & 0xF));
    }
    static QRgb at(QPoint physical) { return at(physical.x(), physical.y()); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const qreal ratio = devicePixelRatioF();
        const QSize size(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
        if (m_pattern.size() != size) {
            m_pattern = QImage(size, QImage::Format_RGB32);
            for (int row = 0; row < size.height(); ++row) {
                auto *line = reinterpret_cast<QRgb *>(m_pattern.scanLine(row));
                for (int column = 0; column < size.width(); ++column)
                    line[column] = at(column, row);
            }
            m_pattern.setDevicePixelRatio(ratio);
        }
        // Only what was exposed: the magnifier uncovers a strip of it on every move.
        QPainter painter(this);
        painter.setClipRegion(event->region());
        painter.drawImage(QPointF(0, 0), m_pattern);
    }

private:
    QImage m_pattern;
};
