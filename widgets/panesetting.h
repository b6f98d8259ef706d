// Program-wide settings that every text pane offers in its context menu: off at start, kept
// while the program runs, and one for all panes.
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;

class PaneSetting : public QObject {
    Q_OBJECT

public:
    // The kit's own: line ends shown, and the desktop's fixed-width font.
    static PaneSetting& LineEnds();
    static PaneSetting& FixedFont();
    // Panes that show bytes show them as hex; offered only by those panes (see HexFace).
    static PaneSetting& Hex();
    // Separator, then a toggle for each of the kit's own settings that has a label.
    static void AddToggles(QMenu& menu);

    // The program makes settings of its own for the items it adds to its panes.
    PaneSetting() = default;

    bool On() const { return m_on; }
    void SetOn(bool on);

    // The toggle's menu text, from the program's strings. Until it has one, no menu offers it.
    void SetLabel(const QString& label) { m_label = label; }
    const QString& Label() const { return m_label; }
    // A checkable item bound to the setting while owner lives, for a pane's own actions.
    QAction* MakeToggle(QObject* owner);
    // Makes an item of another menu checkable and keeps it in step with the setting.
    QAction* Bind(QAction* toggle);

signals:
    void Changed(bool on);

private:
    bool m_on = false;
    QString m_label;
};
