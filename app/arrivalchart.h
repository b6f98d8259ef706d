// The arrival record drawn with QPainter: the exchange's steps as a waterfall on one time axis,
// and under it the bytes received over time, a step and a mark at each read, with the span of
// each message the answer was cut into.
#pragma once

#include "arrivals.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

// A message's bytes in the answer, [begin, end).
struct ByteSpan {
    std::int64_t begin = 0;
    std::int64_t end = 0;
};

class ArrivalChart : public QWidget {
    Q_OBJECT

public:
    explicit ArrivalChart(QWidget* parent = nullptr);

    // Also the accessible description, which says in words what the chart draws.
    void SetTimeline(ArrivalTimeline timeline, std::vector<ByteSpan> messages);
    void SetCurrent(int entry);

    // Draws the whole picture into a box of that size: the screen's and the saved pictures'.
    void Draw(QPainter& painter, QSize size) const;
    // The entry whose mark is nearest a point, within a few pixels; -1 when none is.
    int EntryAt(QPointF point) const;
    // The tooltip's text for a point over the chart, empty outside it.
    QString HoverText(QPointF point) const;

    // "읽기 5번, 26바이트, 120.3 ms 동안. 연결 0.2 ms, ...": the reads, then each step reached.
    QString Description() const;

    QSize sizeHint() const override;

signals:
    // A click near a read's mark.
    void readClicked(int entry);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Frame;
    struct Step;
    Frame FrameOf(QSize size) const;
    // The latest time the record names, in µs since the exchange began.
    std::int64_t LastUs() const;
    // Each step from its own mark to the next one reached, until nowUs while it lasts; a step
    // not reached starts at -1.
    std::vector<Step> Steps(std::int64_t nowUs) const;
    void DrawWaterfall(QPainter& painter, const Frame& frame) const;
    void DrawBytes(QPainter& painter, const Frame& frame) const;

    ArrivalTimeline m_timeline;
    std::vector<ByteSpan> m_messages;
    int m_current = -1;
};
