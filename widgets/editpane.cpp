#include "editpane.h"

#include "panefont.h"
#include "panemenu.h"
#include "panesetting.h"
#include "textview.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>

EditPane::EditPane(QWidget* parent) : QPlainTextEdit(parent) {
    connect(&PaneSetting::LineEnds(), &PaneSetting::Changed, viewport(),
            [this] { viewport()->update(); });
    FollowFixedFontSetting(*this);
}

const QString& EditPane::LineEndMark() {
    static const QString mark = QStringLiteral("\\r\\n");
    return mark;
}

void EditPane::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    if (!PaneSetting::LineEnds().On()) {
        return;
    }
    QPainter painter(viewport());
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const QSizeF markSize(metrics.horizontalAdvance(LineEndMark()), metrics.height());
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && block.next().isValid();
         block = block.next()) {
        const QRectF bounds = blockBoundingGeometry(block).translated(offset);
        if (bounds.top() > viewport()->height()) {
            break;
        }
        QTextCursor end(block);
        end.movePosition(QTextCursor::EndOfBlock);
        const QRect caret = cursorRect(end);
        // One pixel past the caret, so that the mark never covers it.
        const QRectF box(QPointF(caret.left() + 1, caret.top()), markSize);
        TextView::PaintMarkBox(painter, palette(), box);
        painter.setPen(TextView::MarkColor(palette()));
        painter.drawText(QPointF(box.left(), box.top() + metrics.ascent()), LineEndMark());
    }
}

// Shown without waiting for it, as the other panes' menus are.
void EditPane::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    AddPaneItems(*menu, *this);
    menu->popup(event->globalPos());
}
