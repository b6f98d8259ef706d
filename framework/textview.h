// The read-only multi-line pane: a view of a large plain text that lays out only what is in
// sight.
//
// A QPlainTextEdit keeps a text block per line and lays a block out whole as soon as any of it
// shows. Building the blocks costs a few microseconds a line, and a single long line is
// itemised and shaped from end to end, so 1 MiB on one line takes seconds to appear. This view
// keeps the text flat with an index of line starts, measures the lines in sight from cached
// character advances (kerning off, so measured and drawn widths agree), and shapes only the
// runs on screen. Selection, copying and scrolling work as in a read-only edit; there is no caret.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>
#include <QHash>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

class TextView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TextView(QWidget* parent = nullptr);

    // Lines are separated by '\n'.
    void setPlainText(const QString& text);
    const QString& toPlainText() const { return m_text; }

    int lineCount() const { return static_cast<int>(m_lineStarts.size()); }
    QString selectedText() const;
    // Positions are indexes into the text; the selection is the range between the two.
    void select(int anchor, int position);
    void selectAll();
    void copy() const;

    int selectionStart() const { return std::min(m_anchor, m_position); }
    int selectionEnd() const { return std::max(m_anchor, m_position); }

    // Viewport coordinates: the position nearest to a point, and the top left of a position's
    // character cell.
    int positionAt(QPoint point) const;
    QPointF pointOf(int position) const;
    int lineHeight() const { return m_lineHeight; }
    // Scrolls as little as needed to bring the position into sight.
    void ensureVisible(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // x of the character at index, every kCheckpointSpacing characters of a long line.
    struct Checkpoint {
        int index;
        qreal x;
    };
    static constexpr int kCheckpointSpacing = 256;
    // Lines whose characters join, combine or run right to left are laid out by Qt as a whole
    // when no longer than this; longer ones are measured character by character like the rest.
    static constexpr int kShapedLineLimit = 8192;
    static constexpr int kShapedCharactersKept = 256 * 1024;

    int LineOf(int position) const;
    int LineEnd(int line) const;
    // Width of one code point (surrogate pairs count as one) at index, 0 for the second half.
    qreal AdvanceAt(int index) const;
    qreal TabStop(qreal x) const;
    // The last checkpoint at or before index, or before x; the line's start when there is none.
    Checkpoint CheckpointBefore(int line, int index) const;
    Checkpoint CheckpointLeftOf(int line, qreal x) const;
    qreal XOf(int line, int index) const;
    int IndexAtX(int line, qreal x) const;
    qreal Left() const;
    int VisibleLines() const;

    void ApplyFont();
    void ForgetMeasures();
    // A line is measured the first time it is shown or hit, so that only characters in sight
    // are ever looked up in the fonts.
    void Measure(int line) const;
    bool LineNeedsShaping(int start, int end) const;
    // Lines measured since the scroll range was made may be wider than it.
    void WidenRangeToMeasures();
    // The line's own layout when it is laid out whole, else null.
    const QTextLayout* Shaped(int line) const;
    void PaintShapedLine(QPainter& painter, const QTextLayout& layout, int line, qreal top) const;
    const std::vector<Checkpoint>& Checkpoints(int line) const;
    void UpdateScrollBars();
    void MoveSelectionEnd(QPoint point);
    void OfferSelection() const;
    void PaintLine(QPainter& painter, int line, qreal top) const;

    QString m_text;
    std::vector<int> m_lineStarts{0};
    // Per line: its width, negative until measured; checkpoints only for the long lines.
    mutable std::vector<float> m_widths;
    mutable std::unordered_map<int, std::vector<Checkpoint>> m_checkpoints;
    mutable std::vector<bool> m_shapedLines;
    mutable std::unordered_map<int, std::unique_ptr<QTextLayout>> m_layouts;
    mutable int m_layoutCharacters = 0;
    mutable qreal m_widest = 0;
    // The width the horizontal scroll range was last made for.
    qreal m_rangeWidest = 0;

    QFont m_font;
    qreal m_ascent = 0;
    int m_lineHeight = 1;
    std::array<qreal, 128> m_asciiAdvances{};
    mutable QHash<char32_t, qreal> m_advances;

    int m_anchor = 0;
    int m_position = 0;
    bool m_selecting = false;
    // While a drag holds the pointer outside the view, this keeps scrolling towards it.
    QBasicTimer m_dragScroll;
    QPoint m_dragPoint;
};
