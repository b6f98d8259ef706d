/*
 * Keeps the answer's bytes and shows them in a text view and its hex pane, with menu actions for
 * encoding, continued reading and saving. Show replaces the bytes that selection, byte tips and
 * Save then work from, and Clear drops them along with both displays. Places in the text are
 * translated through the answer offsets, while the hex pane takes byte offsets directly. The
 * settings are static, so every pane shares them.
 */
#include "answerpane.h"

#include "answeroffsets.h"
#include "answerview.h"
#include "filechooser.h"
#include "hexpane.h"
#include "hexview.h"
#include "messages.h"
#include "panesetting.h"
#include "settings.h"
#include "textview.h"
#include "wholefile.h"
#include <QCoreApplication>

#include <algorithm>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeySequence>
#include <QToolTip>

namespace {

// The reading the pane shows the answer by.
AnswerRenderOptions ShownOptions() {
    // Read afresh on each call, so a lookup follows the current toggles. Positions are right only
    // while the view's text was made with these same options.
    return {PaneSetting::LineEnds().On(),
            AnswerPane::EucKrSetting().On() ? AnswerEncoding::Cp949 : AnswerEncoding::Utf8};
}

} // namespace

// The view is the pane's parent and so deletes it, which lets the pane hold the view by reference.
// Both viewports get this event filter, because tooltip events arrive there.
AnswerPane::AnswerPane(TextView& view) : QObject(&view), m_view(view) {
    PaneSetting& eucKr = EucKrSetting();
    eucKr.SetLabel(QCoreApplication::translate("AnswerPane", "EUC-KR로 보기"));
    view.addAction(eucKr.MakeToggle(&view));
    connect(&eucKr, &PaneSetting::Changed, this, [this] { m_view.RemakeText(); });
    PaneSetting& keepReading = KeepReadingSetting();
    keepReading.SetLabel(QCoreApplication::translate("AnswerPane", "답이 끝나도 계속 읽기"));
    view.addAction(keepReading.MakeToggle(&view));
    HexPaneOf(view).viewport()->installEventFilter(this);

    m_save = new QAction(QCoreApplication::translate("AnswerPane", "응답 저장..."), &view);
    m_save->setEnabled(false);
    connect(m_save, &QAction::triggered, this, [this] { Save(); });
    view.addAction(m_save);
    view.viewport()->installEventFilter(this);
}

// Clamps both ends to the answer: with 10 bytes, offset 8 and count 5 select bytes 8 to 10.
void AnswerPane::SelectBytes(std::int64_t offset, std::int64_t count) {
    const std::string_view bytes = m_answer.View();
    const auto begin = static_cast<size_t>(std::clamp<std::int64_t>(offset, 0, bytes.size()));
    const auto end = static_cast<size_t>(std::clamp<std::int64_t>(offset + count, 0, bytes.size()));
    if (PaneSetting::Hex().On()) {
        HexView& hex = HexPaneOf(m_view);
        hex.GoToOffset(static_cast<long long>(begin));
        hex.Select(static_cast<long long>(begin), static_cast<long long>(end));
        return;
    }
    const TextRange text = AnswerTextOf(bytes, begin, end, ShownOptions());
    // The end is brought into view first and the start last, so that the start wins when the range
    // doesn't fit the view.
    m_view.EnsureVisible(text.start + text.length);
    m_view.EnsureVisible(text.start);
    m_view.Select(text.start, text.start + text.length);
}

// Gives -1 for an empty answer, for a point on no character and for a position past the last byte,
// so a caller needs just one check.
std::int64_t AnswerPane::OffsetAt(QPoint point) const {
    const std::string_view bytes = m_answer.View();
    const int position = m_view.CharacterAt(point);
    if (bytes.empty() || position < 0) {
        return -1;
    }
    const size_t offset = AnswerOffsetAt(bytes, position, ShownOptions());
    return offset < bytes.size() ? static_cast<std::int64_t>(offset) : -1;
}

bool AnswerPane::eventFilter(QObject* watched, QEvent* event) {
    // Without a tip function, tooltip events take their default course.
    if (event->type() != QEvent::ToolTip || !m_byteTip) {
        return QObject::eventFilter(watched, event);
    }
    auto* help = static_cast<QHelpEvent*>(event);
    HexView& hex = HexPaneOf(m_view);
    const bool overHex = watched == hex.viewport();
    const std::int64_t offset = overHex ? hex.ByteAt(help->pos()) : OffsetAt(help->pos());
    const QString tip = offset >= 0 ? m_byteTip(offset) : QString();
    if (tip.isEmpty()) {
        QToolTip::hideText();
    } else {
        // The cast holds because the filter is installed here on viewports alone, which are
        // widgets.
        QToolTip::showText(help->globalPos(), tip, static_cast<QWidget*>(watched));
    }
    // Consumes the event even when there is no tip, so the view doesn't put up one of its own.
    return true;
}

PaneSetting& AnswerPane::EucKrSetting() {
    static PaneSetting setting;
    return setting;
}

PaneSetting& AnswerPane::KeepReadingSetting() {
    static PaneSetting setting;
    return setting;
}

void AnswerPane::ShowSaveKeys(const QKeySequence& keys) {
    // A menu shows what follows a tab as the item's keys; the item itself takes none, so that
    // they never match twice.
    m_save->setText(QCoreApplication::translate("AnswerPane", "응답 저장...") + QLatin1Char('\t') +
                    keys.toString(QKeySequence::NativeText));
}

void AnswerPane::Show(SharedBytes bytes) {
    m_answer = std::move(bytes);
    // Asks m_answer, as bytes has been moved from.
    m_save->setEnabled(!m_answer.View().empty());
    // The encoding goes in as a function, not a value, so it can be asked again when the text is
    // remade after a toggle.
    ShowAnswerBytes(m_view, m_answer, [] {
        return EucKrSetting().On() ? AnswerEncoding::Cp949 : AnswerEncoding::Utf8;
    });
}

void AnswerPane::Clear() {
    m_answer = {};
    m_save->setEnabled(false);
    m_view.SetText({});
    HexPaneOf(m_view).SetBytes({});
}

// Returns true only once the file is written; an empty answer, a cancelled choice and a failed
// write all give false, and only the last shows a message.
bool AnswerPane::Save() {
    if (m_answer.View().empty()) {
        return false;
    }
    const QString folder = LastFolder(QStringLiteral("answer"));
    const QString suggested =
        QDir(folder).filePath(QCoreApplication::translate("AnswerPane", "응답.txt"));
    QWidget* parent = m_view.window();
    const QString path = ChooseFile(
        {parent, FileUse::Save,
         QCoreApplication::translate("AnswerPane", "응답 저장...").remove(QStringLiteral("...")),
         suggested});
    if (path.isEmpty()) {
        return false;
    }
    const std::string problem = WriteWholeFile(path, m_answer.View());
    if (!problem.empty()) {
        ShowMessage(parent,
                    QCoreApplication::translate("AnswerPane", "응답을 저장하지 못했습니다: ") +
                        QString::fromStdString(problem));
        return false;
    }
    // Reached only after a successful write, so a failed one leaves the remembered folder as it
    // was.
    KeepFolderOf(QStringLiteral("answer"), path);
    return true;
}
