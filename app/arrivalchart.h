// The arrival record drawn with QPainter: the exchange's steps as a waterfall on one time axis,
// and under it the bytes received over time, a step and a mark at each read, with the span of
// each message the answer was cut into.
#pragma once

#include "arrivals.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

// A message's bytes in the answer, [begin, end).
struct ByteSpan {
    std::int64_t begin = 0;
    std::int64_t end = 0;
};

struct ArrivalChartTexts {
    QString steps[6]; // look-up, connect, handshake, sending, waiting, receiving
    QString ms;
    QString bytes;
    QString message; // %1: its number
    QString hover;   // %1: ms, %2: bytes
};

class ArrivalChart : public QWidget {
public:
    ArrivalChart(ArrivalChartTexts texts, QWidget* parent);

    void SetTimeline(ArrivalTimeline timeline, std::vector<ByteSpan> messages);
    // A click near a read: its entry.
    void SetReadClicked(std::function<void(int entry)> clicked) { m_clicked = std::move(clicked); }
    void SetCurrent(int entry);

    // Draws the whole picture into a box of that size: the screen's and the saved pictures'.
    void Draw(QPainter& painter, QSize size) const;
    // The entry whose mark is nearest a point, within a few pixels; -1 when none is.
    int EntryAt(QPointF point) const;
    // The tooltip's text for a point over the chart, empty outside it.
    QString HoverText(QPointF point) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Frame;
    Frame FrameOf(QSize size) const;
    void DrawWaterfall(QPainter& painter, const Frame& frame) const;
    void DrawBytes(QPainter& painter, const Frame& frame) const;

    ArrivalChartTexts m_texts;
    ArrivalTimeline m_timeline;
    std::vector<ByteSpan> m_messages;
    std::function<void(int)> m_clicked;
    int m_current = -1;
};
