/*
 * Delays the field's text and decides when its tooltip shows. Set only stores the text and starts
 * a zero-length timer; Apply then moves the latest text into the field, so several calls in a row
 * cost one update.
 */
#include "statusline.h"

#include <QCoreApplication>

#include "lineedit.h"
#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>

StatusLine::StatusLine(LineEdit* field) : QObject(field), m_field(field) {
    m_field->setAccessibleName(QCoreApplication::translate("StatusLine", "상태"));
    m_field->installEventFilter(this);
    m_apply.setSingleShot(true);
    m_apply.setInterval(0);
    connect(&m_apply, &QTimer::timeout, this, &StatusLine::Apply);
}

void StatusLine::Set(const QString& text) {
    m_text = text;
    m_apply.start();
}

void StatusLine::Apply() {
    m_field->setText(m_text);
    // The start of the line is what matters most.
    m_field->setCursorPosition(0);
}

bool StatusLine::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // One average character is left free at each side: 200 pixels with 7-pixel characters
        // leave 186.
        const int room =
            m_field->contentsRect().width() - 2 * m_field->fontMetrics().averageCharWidth();
        if (m_field->fontMetrics().horizontalAdvance(m_field->text()) > room) {
            // Plain text is not wrapped: the tooltip is as wide as the line.
            QToolTip::showText(help->globalPos(), m_field->text(), m_field);
        } else {
            QToolTip::hideText();
        }
        // Handled here in both cases, so the field's own tooltip handling doesn't run.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
