// The read-only multi-line pane: a view of a large plain text that lays out only what is in
// sight.
//
// A QPlainTextEdit keeps a text block per line and lays a block out whole as soon as any of it
// shows. Building the blocks costs a few microseconds a line, and a single long line is
// itemised and shaped from end to end, so 1 MiB on one line takes seconds to appear. This view
// keeps the text flat in a TextModel, which measures only the lines in sight, and shapes only
// the runs on screen. Selection, copying and scrolling work as in a read-only edit; there is no
// caret.
#pragma once

#include "markedtext.h"
#include "textrange.h"
#include "viewinput.h"

#include <QAbstractScrollArea>
#include <QColor>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPalette;
class QRectF;
class TextModel;

class TextView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    // Lines are separated by '\n'. Marked runs (in order, not overlapping) are drawn in a
    // style of their own, for text the program wrote rather than found; they copy as text.
    // Marks() gives them back with runs that touch joined.
    void SetText(const QString& text, const std::vector<TextRange>& marks = {});
    QString Text() const;
    // Characters shown, and a piece of them: an escaped byte is the four characters of \xHH.
    int Size() const;
    QString Mid(int position, int length) const;
    std::vector<TextRange> Marks() const;
    // Text made from something else by a rule that can show line ends: made now, and again
    // whenever the program's line-end setting changes, until the next SetText.
    void SetTextSource(std::function<MarkedText(bool showLineEnds)> source);
    // Makes the text again from its source, for a rule that changed; the top line stays.
    void RemakeText();
    // Backgrounds behind the text, as a pane that compares shows what differs: runs of whole
    // lines, and runs of characters over them. Each list is in order, none overlapping; they
    // stay until the next text.
    struct LineTint {
        int first;
        int count;
        QColor color;
    };
    struct RunTint {
        TextRange range;
        QColor color;
    };
    void SetTints(std::vector<LineTint> lines, std::vector<RunTint> runs);
    const std::vector<LineTint>& LineTints() const { return m_lineTints; }
    const std::vector<RunTint>& RunTints() const { return m_runTints; }
    // While held, a new or changed source is kept but not made, and the view is empty: a pane
    // covered by another face of the same bytes spares the work. Letting go makes it.
    void HoldText(bool hold);
    // The style of marked runs, for other panes to draw their marks alike.
    static QColor MarkColor(const QPalette& palette);
    static void PaintMarkBox(QPainter& painter, const QPalette& palette, const QRectF& box);

    int LineCount() const;
    QString SelectedText() const;
    // Positions are indexes into the text; the selection is the range between the two.
    void Select(int anchor, int position);
    void SelectAll();
    void Copy() const;

    int SelectionStart() const { return std::min(m_anchor, m_position); }
    int SelectionEnd() const { return std::max(m_anchor, m_position); }

    // Viewport coordinates: the position nearest to a point, and the top left of a position's
    // character cell.
    int PositionAt(QPoint point) const;
    // The position of the character drawn under a point; -1 off them all: in the margins, past a
    // line's end, below the last line.
    int CharacterAt(QPoint point) const;
    QPointF PointOf(int position) const;
    int LineHeight() const;
    // Scrolls as little as needed to bring the position into sight.
    void EnsureVisible(int position);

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

    // For an editable view built on this one.
    // Space around the text, as a text document leaves it.
    static constexpr int kMargin = 4;
    const TextModel& Model() const { return *m_model; }
    TextModel& Model() { return *m_model; }
    int Anchor() const { return m_anchor; }
    int Position() const { return m_position; }
    // Puts a changed text in, the selection and the scroll bars' values kept as far as they
    // still fit; the caller selects what the change leaves selected.
    void ReplaceText(const QString& text);
    // The room above the first line; kMargin unless set.
    void SetTopMargin(int top) { m_top = top; }
    qreal Left() const;
    int VisibleLines() const;
    void UpdateScrollBars();
    void OfferSelection() const;

private:
    void ApplyFont();
    void ApplyText(MarkedText text);
    void MeasureLinesInSight() const;
    // Lines measured since the scroll range was made may be wider than it.
    void WidenRangeToMeasures();
    void PaintLine(QPainter& painter, int line, qreal top) const;
    void PaintTints(QPainter& painter, int line, qreal top) const;
    void PaintShapedLine(QPainter& painter, int line, qreal top) const;
    // A line whose text needs no shaping: its selection's box, then its pieces of one colour,
    // cut from what is in sight, and drawn.
    struct Run;
    struct LinePieces;
    class RunCutter;
    void PaintPlainSelection(QPainter& painter, int line, qreal top) const;
    LinePieces CutPlainLine(int line) const;
    void DrawPieces(QPainter& painter, const LinePieces& pieces, qreal top) const;
    // The selection is not empty and reaches into the line from start to end (the end included:
    // a selection that goes on past it covers the line break).
    bool SelectionMeets(int start, int end) const;

    std::unique_ptr<TextModel> m_model;
    std::function<MarkedText(bool showLineEnds)> m_source;
    std::vector<LineTint> m_lineTints;
    std::vector<RunTint> m_runTints;
    bool m_held = false;
    // The source has not been made since it was set or its rule changed.
    bool m_stale = false;
    // The width the horizontal scroll range was last made for.
    qreal m_rangeWidest = 0;

    int m_top = kMargin;
    int m_anchor = 0;
    int m_position = 0;
    bool m_selecting = false;
    DragScroller m_drag;
};
