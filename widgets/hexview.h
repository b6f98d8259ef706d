// The read-only hex view of a pane's bytes: the lines of `hexdump -C -v`, made and drawn only
// where they are in sight, so that a large answer costs no more than a small one. The selection
// is a range of bytes, shown in the hex pairs and the ASCII column alike, whichever of the two the
// mouse drags in. Copying gives whole lines.
#pragma once

#include "hexlines.h"
#include "viewinput.h"

#include <QAbstractScrollArea>
#include <QRawFont>

#include <array>
#include <optional>

#include <memory>
#include <string_view>

class HexView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Owned by the pane it shows the bytes of; its context menu offers the pane's items too.
    explicit HexView(QWidget& pane);
    ~HexView() override;

    // The bytes stay valid while keeper lives; the view keeps it.
    void SetBytes(std::string_view bytes, std::shared_ptr<const void> keeper = {});
    std::string_view Bytes() const { return m_bytes; }
    long long LineCount() const { return hexlines::LineCount(Size()); }
    // Every line, each with its line break.
    QString Text() const;

    // Anchor and position are byte boundaries, 0 up to the size; the bytes between them are
    // selected.
    void Select(long long anchor, long long position);
    void SelectAll();
    long long SelectionStart() const { return std::min(m_anchor, m_position); }
    long long SelectionEnd() const { return std::max(m_anchor, m_position); }
    std::string_view SelectedBytes() const;
    // The lines that hold a selected byte, whole.
    QString SelectedText() const;
    void Copy() const;

    // Brings the byte's line to the top, as near as the end allows, and selects the byte; false
    // when there is no byte at offset.
    bool GoToOffset(long long offset);
    int TopLine() const;
    // Scrolls as little as brings the column of the line into sight.
    void EnsureVisible(long long line, int column);

    // Viewport coordinates: the top left of a byte's cell in one of the columns, and the byte
    // boundary nearest to a point, with the column it fell in.
    QPointF PointOf(long long byte, hexlines::Side side) const;
    long long BoundaryAt(QPoint point, hexlines::Side* side = nullptr) const;
    // The byte whose hex pair or ASCII character is under the point; -1 for none.
    long long ByteAt(QPoint point) const;
    int LineHeight() const { return m_lineHeight; }
    qreal CharWidth() const { return m_charWidth; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The pane's font changes the size of the view's.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    long long Size() const { return static_cast<long long>(m_bytes.size()); }
    qreal Left() const;
    int VisibleLines() const;
    void ApplyFont();
    void UpdateScrollBars();
    void PaintLine(QPainter& painter, long long line, qreal top, char* text) const;
    void OfferSelection() const;
    // Every change of the selection goes through here, so that screen readers hear of it.
    void SetSelection(long long anchor, long long position);

    QWidget& m_pane;
    std::string_view m_bytes;
    std::shared_ptr<const void> m_keeper;
    long long m_anchor = 0;
    long long m_position = 0;
    bool m_selecting = false;
    DragScroller m_drag;

    qreal m_charWidth = 1;
    qreal m_ascent = 0;
    int m_lineHeight = 1;
    // The glyph of each printable ASCII character, when the font has them all.
    QRawFont m_rawFont;
    std::optional<std::array<quint32, 128>> m_glyphs;
};
