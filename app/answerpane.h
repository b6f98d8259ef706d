// The program's part of the response pane: the answer it shows, kept as received, as text or
// hex; program-wide settings that read it as EUC-KR instead of UTF-8 and that read RAW's answers
// on past their end; and saving the received bytes to a file the user picks, from the pane's
// context menu or from a window's command.
#pragma once

#include "sharedbytes.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class PaneSetting;
class QAction;
class QKeySequence;
class QPoint;
class QWidget;
class TextView;

class AnswerPane : public QObject {
public:
    // Owned by the view. Builds the items from the program's strings.
    explicit AnswerPane(TextView& view);

    // Off at start, kept while the program runs.
    static PaneSetting& EucKrSetting();
    // RAW's answers read by the usual rule alone, past the end of their last answer; off at
    // start, kept while the program runs.
    static PaneSetting& KeepReadingSetting();

    // Shows the bytes and keeps them for saving; saving is offered when there are some.
    void Show(SharedBytes bytes);
    // Empties the pane: nothing to save until the next answer is shown.
    void Clear();

    // true when the answer went to a file, false when there was none, the user chose no file, or
    // writing failed (the message box says why).
    bool Save();
    QAction* SaveAction() const { return m_save; }
    // The pane's item shows the keys that save from anywhere in the window.
    void ShowSaveKeys(const QKeySequence& keys);

    // Selects the answer's bytes [offset, offset + count) and scrolls to them.
    void SelectBytes(std::int64_t offset, std::int64_t count);
    // The offset of the byte shown at a point of the view's viewport, -1 past the answer.
    std::int64_t OffsetAt(QPoint point) const;
    // Hovering over a byte shows the tip's text for its offset; an empty text shows none.
    void SetByteTip(std::function<QString(std::int64_t offset)> tip) { m_byteTip = std::move(tip); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TextView& m_view;
    std::function<QString(std::int64_t)> m_byteTip;
    // Shared with the view, which renders it again when a setting changes.
    SharedBytes m_answer;
    QAction* m_save; // owned by the view
};
