// The window's one-line status field: read-only and selectable, with the whole line as a
// tooltip when the field is too narrow for it.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class LineEdit;

class StatusLine : public QObject {
public:
    explicit StatusLine(LineEdit* field);

    // Shown when the window next handles its events: a burst of changes costs one layout, and
    // a quick exchange is not slowed by the text's shaping.
    void Set(const QString& text);
    // The text the field shows, or will show once events have been handled.
    const QString& Text() const { return m_text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();

    LineEdit* m_field;
    QString m_text;
    QTimer m_apply;
};
