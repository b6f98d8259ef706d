/*
 * Draws the timing of one exchange on a shared time axis: a waterfall of its steps above a plot of
 * the bytes received so far. SetTimeline stores the data and asks for a repaint; Draw has FrameOf
 * lay out the box and hands that Frame to DrawWaterfall and DrawBytes. EntryAt and HoverText build
 * the same Frame from the widget's size, so picking and tips agree with what was painted. Marks
 * count from the start of the exchange but reads count from the Sent mark, so read times are
 * shifted by Sent before they are placed.
 */
#include "arrivalchart.h"

#include "exchangestatus.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStringList>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 8;
constexpr int kAxisLeft = 70; // at least: room for the byte counts
constexpr int kAxisBottom = 34;
constexpr int kStepRow = 16;
// The names, the colours in DrawWaterfall and the starts in Steps share one index, so a step added
// or moved has to change in all three.
constexpr int kStepCount = 6;
constexpr double kPickPixels = 6;

// In the order of the marks that start them; waiting ends at the first byte, receiving at the
// last.
const char* const kStepNames[kStepCount] = {
    QT_TRANSLATE_NOOP("ArrivalChart", "이름 조회"),
    QT_TRANSLATE_NOOP("ArrivalChart", "연결"),
    QT_TRANSLATE_NOOP("ArrivalChart", "TLS 핸드셰이크"),
    QT_TRANSLATE_NOOP("ArrivalChart", "보내기"),
    QT_TRANSLATE_NOOP("ArrivalChart", "첫 바이트 대기"),
    QT_TRANSLATE_NOOP("ArrivalChart", "받기"),
};

double Ms(std::int64_t us) {
    return static_cast<double>(us) / 1000.0;
}

// A round step for about count ticks over range: 1, 2 or 5 times a power of ten.
double TickStep(double range, int count) {
    // An empty range has no finite logarithm, so it gets a step of 1.
    if (range <= 0) {
        return 1;
    }
    const double rough = range / count;
    // The power of ten at or below the rough step. A range of 100 with count 6 gives 16.7, so the
    // power is 10; 10 is too small and 20 is returned, for ticks at 0, 20, up to 100.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= rough) {
            return factor * power;
        }
    }
    // Reached when the rough step is above five times the power: 510 over 6 is 85, which passes
    // 50, so the step is 100.
    return 10 * power;
}

QString Number(double value) {
    return QString::fromStdString(GroupedNumber(std::llround(value)));
}

// A tick's label with as many decimals as its step needs: 0.2 ms steps read 0.2, 0.4, ...
QString TickLabel(double value, double step) {
    if (step >= 1) {
        return Number(value);
    }
    // A step of 0.2 gives 0.7, rounded up to one decimal; 0.05 gives 1.3, so two. The small
    // subtraction keeps a step of 0.1 from getting a second decimal when its logarithm comes out a
    // hair past -1.
    const int decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return QString::number(value, 'f', decimals);
}

} // namespace

// A step's span in microseconds since the exchange began. A startUs below 0 means the step did not
// happen, and callers skip it.
struct ArrivalChart::Step {
    std::int64_t startUs = -1;
    std::int64_t stopUs = -1;
};

// Where things go in a box of one size: the waterfall's rows, then the chart's plot area;
// times in ms since the exchange began, on one axis for both.
struct ArrivalChart::Frame {
    double left = kAxisLeft;
    QRectF waterfall;
    QRectF plot;
    // FrameOf keeps this and mostBytes at 1 or more, because X and Y divide by them.
    double endMs = 1;
    double sentMs = 0;
    double mostBytes = 1;

    // With the plot's left at 70, a width of 500 and endMs 200, 50 ms lands at 195. HoverText does
    // the reverse, so the two must change together.
    double X(double ms) const { return plot.left() + plot.width() * ms / endMs; }
    double Y(double bytes) const { return plot.bottom() - plot.height() * bytes / mostBytes; }
};

ArrivalChart::ArrivalChart(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setMinimumHeight(220);
    setAccessibleDescription(Description());
}

QSize ArrivalChart::sizeHint() const {
    return {640, 340};
}

void ArrivalChart::SetTimeline(ArrivalTimeline timeline, std::vector<ByteSpan> messages) {
    m_timeline = std::move(timeline);
    m_messages = std::move(messages);
    setAccessibleDescription(Description());
    update();
}

void ArrivalChart::SetCurrent(int entry) {
    m_current = entry;
    update();
}

// Measures everything anew from the size, the font and the timeline on each call, so no stored
// layout has to be kept in step with them.
ArrivalChart::Frame ArrivalChart::FrameOf(QSize size) const {
    Frame frame;
    // The step names and the largest count set the left edge, a step's duration the right.
    const QFontMetricsF metrics(font());
    for (const char* step : kStepNames) {
        frame.left = std::max(frame.left, metrics.horizontalAdvance(tr(step)) + 2 * kMargin);
    }
    frame.left = std::max(frame.left,
                          metrics.horizontalAdvance(Number(static_cast<double>(m_timeline.bytes))) +
                              2 * kMargin);
    const double right = metrics.horizontalAdvance(QStringLiteral("00,000.0 ms")) + kMargin;
    // The floor of 10 here and for the plot's height keeps both positive in a box smaller than its
    // labels; HoverText divides by the width.
    const double width = std::max(size.width() - frame.left - right, 10.0);
    const double rows = kStepRow * kStepCount;
    frame.waterfall = QRectF(frame.left, kMargin, width, rows);
    const double top = frame.waterfall.bottom() + 2 * kMargin;
    frame.plot = QRectF(frame.left, top, width, std::max(size.height() - top - kAxisBottom, 10.0));
    // An absent Sent mark is negative and becomes 0, which places the reads from the start of the
    // axis.
    frame.sentMs = std::max<double>(Ms(m_timeline.Mark(ArrivalMark::Sent)), 0);
    // Two percent of room keeps the last mark off the right edge: 500 ms makes an axis of 510.
    frame.endMs = std::max(Ms(LastUs()) * 1.02, 1.0);
    frame.mostBytes = std::max<double>(static_cast<double>(m_timeline.bytes), 1);
    return frame;
}

// The latest moment known, never below 0. With Sent at 30,000 and a last read ending at 120,000
// after it, the result is at least 150,000. It relies on the reads being in time order, and the
// callers of Steps pass it as the present time.
std::int64_t ArrivalChart::LastUs() const {
    const std::int64_t sent = std::max<std::int64_t>(m_timeline.Mark(ArrivalMark::Sent), 0);
    std::int64_t last = std::max<std::int64_t>(m_timeline.Mark(ArrivalMark::End), 0);
    if (!m_timeline.reads.empty()) {
        last = std::max(last, sent + m_timeline.reads.back().lastUs);
    }
    for (const std::int64_t mark : m_timeline.marksUs) {
        last = std::max(last, mark);
    }
    return last;
}

// Gives one entry per step, absent ones included, so an index here matches kStepNames. A step
// stops where the next step that did happen starts: with Connect at 5,000, no Handshake and Send
// at 20,000, connecting runs from 5,000 to 20,000.
std::vector<ArrivalChart::Step> ArrivalChart::Steps(std::int64_t nowUs) const {
    const auto mark = [this](ArrivalMark which) { return m_timeline.Mark(which); };
    const std::int64_t firstRead =
        m_timeline.reads.empty() ? -1 : mark(ArrivalMark::Sent) + m_timeline.reads.front().firstUs;
    const std::int64_t lastRead =
        m_timeline.reads.empty() ? -1 : mark(ArrivalMark::Sent) + m_timeline.reads.back().lastUs;
    const std::int64_t end = mark(ArrivalMark::End);
    const std::int64_t starts[kStepCount] = {
        mark(ArrivalMark::Lookup), mark(ArrivalMark::Connect), mark(ArrivalMark::Handshake),
        mark(ArrivalMark::Send),   mark(ArrivalMark::Sent),    firstRead};
    std::vector<Step> steps(kStepCount);
    for (int step = 0; step < kStepCount; ++step) {
        const std::int64_t start = starts[step];
        if (start < 0) {
            continue;
        }
        std::int64_t stop = -1;
        for (int later = step + 1; later < kStepCount && stop < 0; ++later) {
            stop = starts[later];
        }
        // Receiving has no later step to stop it, so it ends at the last read even if the End mark
        // comes later.
        if (step == kStepCount - 1) {
            stop = lastRead;
        }
        // Nothing followed this step: it lasted until the exchange ended or, without an End mark,
        // is measured up to nowUs.
        if (stop < 0) {
            stop = end >= 0 ? end : nowUs;
        }
        steps[static_cast<size_t>(step)] = {start, stop};
    }
    return steps;
}

// Puts the chart into words as the widget's accessible description. Steps that did not happen are
// left out, and without reads the time given is 0.
QString ArrivalChart::Description() const {
    // Merged entries hold several reads each.
    const int reads = std::max(m_timeline.readCount, static_cast<int>(m_timeline.reads.size()));
    const std::int64_t lastUs = m_timeline.reads.empty() ? 0 : m_timeline.reads.back().lastUs;
    QString text = tr("읽기 %1번, %2바이트, 보낸 뒤 %3 ms까지.")
                       .arg(QString::fromStdString(GroupedNumber(reads)),
                            QString::fromStdString(GroupedNumber(m_timeline.bytes)),
                            QString::fromStdString(TenthsOfMs(lastUs)));
    const std::vector<Step> steps = Steps(LastUs());
    QStringList times;
    for (int step = 0; step < kStepCount; ++step) {
        const Step& span = steps[static_cast<size_t>(step)];
        if (span.startUs >= 0) {
            times << tr("%1 %2 ms")
                         .arg(tr(kStepNames[step]),
                              QString::fromStdString(TenthsOfMs(span.stopUs - span.startUs)));
        }
    }
    if (!times.isEmpty()) {
        text += QLatin1Char(' ') + times.join(tr(", ")) + QLatin1Char('.');
    }
    return text;
}

void ArrivalChart::DrawWaterfall(QPainter& painter, const Frame& frame) const {
    const std::vector<Step> steps = Steps(LastUs());
    const QColor colours[kStepCount] = {QColor(0x8e, 0x6c, 0xc0), QColor(0xe0, 0x8a, 0x1e),
                                        QColor(0xc0, 0x39, 0x2b), QColor(0x27, 0xae, 0x60),
                                        QColor(0xa0, 0xa0, 0xa0), QColor(0x29, 0x80, 0xb9)};
    painter.setPen(palette().color(QPalette::WindowText));
    for (int step = 0; step < kStepCount; ++step) {
        const double top = frame.waterfall.top() + step * kStepRow;
        painter.drawText(QRectF(0, top, frame.left - kMargin, kStepRow),
                         Qt::AlignRight | Qt::AlignVCenter, tr(kStepNames[step]));
        const auto [start, stop] = steps[static_cast<size_t>(step)];
        // The name is already drawn, so an absent step keeps its row and the others stay in place.
        if (start < 0) {
            continue;
        }
        const double left = frame.X(Ms(start));
        // A step too short to see still gets a bar one pixel wide; the label beside it is taken
        // from the times, not from the widened bar.
        const double right = std::max(frame.X(Ms(stop)), left + 1);
        painter.fillRect(QRectF(left, top + 3, right - left, kStepRow - 6), colours[step]);
        painter.drawText(QRectF(right + 3, top, 120, kStepRow), Qt::AlignLeft | Qt::AlignVCenter,
                         tr("%1 ms").arg(QString::fromStdString(TenthsOfMs(stop - start))));
    }
}

// Paints from back to front: message bands, axes, the curve, the reads' marks, and the current
// read over them all.
void ArrivalChart::DrawBytes(QPainter& painter, const Frame& frame) const {
    const QColor text = palette().color(QPalette::WindowText);
    const QRectF& plot = frame.plot;
    // The messages' spans: bands across the chart at the heights of their bytes.
    for (size_t i = 0; i < m_messages.size(); ++i) {
        const ByteSpan& span = m_messages[i];
        // Y shrinks as bytes grow, so the band's top comes from span.end. In a plot 200 high with
        // its bottom at 260 and 1,000 bytes in all, bytes 250 to 500 fill 160 to 210.
        const QRectF band(plot.left(), frame.Y(static_cast<double>(span.end)), plot.width(),
                          frame.Y(static_cast<double>(span.begin)) -
                              frame.Y(static_cast<double>(span.end)));
        painter.fillRect(band,
                         i % 2 == 0 ? QColor(0x29, 0x80, 0xb9, 28) : QColor(0xe0, 0x8a, 0x1e, 28));
        painter.setPen(QColor(0x55, 0x55, 0x55));
        painter.drawText(band.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignBottom,
                         tr("메시지 %1").arg(i + 1));
    }
    // Axes with round ticks, in ms and bytes.
    painter.setPen(text);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    const double timeStep = TickStep(frame.endMs, 6);
    for (double ms = 0; ms <= frame.endMs; ms += timeStep) {
        const double x = frame.X(ms);
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
        painter.drawText(QRectF(x - 40, plot.bottom() + 4, 80, 14), Qt::AlignHCenter | Qt::AlignTop,
                         TickLabel(ms, timeStep));
    }
    painter.drawText(QRectF(plot.left(), plot.bottom() + 18, plot.width(), 14),
                     Qt::AlignHCenter | Qt::AlignTop, tr("ms"));
    // Bytes are whole: for an answer of 2 bytes TickStep gives 0.5, and Number would label the
    // ticks at 0.5 and 1 alike.
    const double byteStep = std::max(1.0, TickStep(frame.mostBytes, 4));
    for (double bytes = 0; bytes <= frame.mostBytes; bytes += byteStep) {
        const double y = frame.Y(bytes);
        painter.drawLine(QPointF(plot.left() - 4, y), QPointF(plot.left(), y));
        painter.drawText(QRectF(0, y - 7, frame.left - kMargin, 14),
                         Qt::AlignRight | Qt::AlignVCenter, Number(bytes));
    }
    painter.drawText(QRectF(0, plot.top() - 16, frame.left - kMargin, 14), Qt::AlignRight,
                     tr("바이트"));
    if (m_timeline.reads.empty()) {
        return;
    }
    // The cumulative count steps up at each read; a merged entry rises over its span.
    // Reads that fall on the pixel of the one before add nothing to see: with thousands of
    // them the steps and marks are drawn once a pixel, which keeps a repaint within a frame.
    QPolygonF steps;
    // The curve leaves the axis at the moment of sending. This first point also gives steps.back()
    // something to return in the loop.
    steps << QPointF(frame.X(frame.sentMs), frame.Y(0));
    QPolygonF marks;
    // Lies outside the plot, so the first read's mark is kept.
    QPoint lastMark(-1, -1);
    for (const Arrival& read : m_timeline.reads) {
        const double before = static_cast<double>(read.offset);
        // An entry of 500 bytes at offset 1,000 climbs from 1,000 at firstUs to 1,500 at lastUs;
        // when both times are equal the line goes straight up.
        const QPointF rise(frame.X(frame.sentMs + Ms(read.firstUs)), frame.Y(before));
        const QPointF top(frame.X(frame.sentMs + Ms(read.lastUs)),
                          frame.Y(before + static_cast<double>(read.bytes)));
        // Compared with the last point kept, not with the read before, so many moves smaller than
        // a pixel still add a point once they reach another pixel.
        if (rise.toPoint() != steps.back().toPoint()) {
            steps << rise;
        }
        if (top.toPoint() != steps.back().toPoint()) {
            steps << top;
        }
        if (top.toPoint() != lastMark) {
            marks << top;
            lastMark = top.toPoint();
        }
    }
    painter.setPen(QPen(QColor(0x29, 0x80, 0xb9), 1.5));
    painter.drawPolyline(steps);
    painter.setBrush(QColor(0x29, 0x80, 0xb9));
    painter.setPen(Qt::NoPen);
    for (const QPointF& mark : marks) {
        painter.drawEllipse(mark, 2.5, 2.5);
    }
    // SetCurrent stores its index as given and SetTimeline leaves it alone, so it is checked here
    // against the reads now shown; -1 marks none.
    if (m_current >= 0 && m_current < static_cast<int>(m_timeline.reads.size())) {
        const Arrival& read = m_timeline.reads[static_cast<size_t>(m_current)];
        painter.setBrush(QColor(0xc0, 0x39, 0x2b));
        painter.drawEllipse(QPointF(frame.X(frame.sentMs + Ms(read.lastUs)),
                                    frame.Y(static_cast<double>(read.offset + read.bytes))),
                            4.5, 4.5);
    }
}

void ArrivalChart::Draw(QPainter& painter, QSize size) const {
    painter.setRenderHint(QPainter::Antialiasing);
    // FrameOf measures the labels with the widget's font, so the painter must use that font for
    // them to fit.
    painter.setFont(font());
    painter.fillRect(QRect(QPoint(0, 0), size), palette().color(QPalette::Base));
    const Frame frame = FrameOf(size);
    DrawWaterfall(painter, frame);
    DrawBytes(painter, frame);
}

int ArrivalChart::EntryAt(QPointF point) const {
    const Frame frame = FrameOf(size());
    int nearest = -1;
    // Serves as both the limit and the best distance so far: a mark farther than this is never
    // picked, and each hit narrows the search.
    double best = kPickPixels;
    for (size_t i = 0; i < m_timeline.reads.size(); ++i) {
        const Arrival& read = m_timeline.reads[i];
        const double x = frame.X(frame.sentMs + Ms(read.lastUs));
        const double y = frame.Y(static_cast<double>(read.offset + read.bytes));
        const double distance = std::hypot(point.x() - x, point.y() - y);
        // Equal distances go to the later read, so of several reads on one spot the last is
        // picked.
        if (distance <= best) {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

QString ArrivalChart::HoverText(QPointF point) const {
    const Frame frame = FrameOf(size());
    // As far around the plot as a mark can be picked.
    if (!frame.plot.adjusted(-kPickPixels, -kPickPixels, kPickPixels, kPickPixels)
             .contains(point)) {
        return {};
    }
    // Left of the plot counts as 0 ms. At x 195, with the plot's left at 70, a width of 500 and
    // endMs 200, this gives 50 ms; with sentMs 30 that is 20,000 microseconds after sending.
    const double ms =
        std::max(point.x() - frame.plot.left(), 0.0) / frame.plot.width() * frame.endMs;
    // The bytes that had come by then: those of every read up to that time.
    const std::int64_t us = std::llround((ms - frame.sentMs) * 1000);
    std::int64_t bytes = 0;
    for (const Arrival& read : m_timeline.reads) {
        // Stopping here needs the reads in time order. A merged entry counts only once its last
        // read has come, so the tip can show fewer bytes than the rising line does at that point.
        if (read.lastUs > us) {
            break;
        }
        bytes = read.offset + read.bytes;
    }
    return tr("%1 ms · %2바이트")
        .arg(QString::number(ms, 'f', 1), Number(static_cast<double>(bytes)));
}

void ArrivalChart::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    Draw(painter, size());
}

void ArrivalChart::mousePressEvent(QMouseEvent* event) {
    const int entry = EntryAt(event->position());
    // A press away from the marks does nothing. The current mark does not move by itself; that
    // takes a call to SetCurrent.
    if (entry >= 0) {
        emit readClicked(entry);
    }
}

bool ArrivalChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = HoverText(help->pos());
        // An empty text takes down a tip still showing from an earlier spot.
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}
