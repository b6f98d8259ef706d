// The program-wide "show line ends" setting that every text pane offers in its context menu:
// off at start, kept while the program runs, and one for all panes.
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;

class LineEndSetting : public QObject {
    Q_OBJECT

public:
    static LineEndSetting& Instance();

    bool Shown() const { return m_shown; }
    void SetShown(bool shown);

    // The toggle's menu text, from the program's strings. Until it has one, no menu offers it.
    void SetLabel(const QString& label) { m_label = label; }
    // Appends a checkable toggle bound to the setting, after a separator.
    void AddToggle(QMenu& menu);

signals:
    void Changed(bool shown);

private:
    LineEndSetting() = default;

    bool m_shown = false;
    QString m_label;
};
