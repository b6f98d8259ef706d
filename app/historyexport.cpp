/*
 * Turns a choice of history ids into one HAR file at a path the user picks. Pointers to the chosen
 * records are gathered first, so an empty choice ends with a message before any file dialog opens.
 * The file is then written by a callback that WriteWholeFileBy runs, and only a successful write
 * makes its folder the one offered next time.
 */
#include "historyexport.h"

#include "exchangehistory.h"
#include "filechooser.h"
#include "har.h"
#include "messages.h"
#include "settings.h"
#include "wholefile.h"
#include <QCoreApplication>

#include <QDir>
#include <QFileInfo>

namespace {

// The folder of the last export, offered again while the program runs.

} // namespace

bool ExportHistory(const ExchangeHistory& history, const std::vector<uint64_t>& selected,
                   QWidget* parent) {
    // In the order they started, which the history keeps.
    std::vector<const ExchangeRecord*> records;
    for (const ExchangeHistory::Entry& entry : history.Entries()) {
        // An empty selection stands for the whole history. An id with no entry left in the history
        // adds nothing.
        if (selected.empty() ||
            std::find(selected.begin(), selected.end(), entry.id) != selected.end()) {
            records.push_back(&entry.record);
        }
    }
    if (records.empty()) {
        ShowMessage(parent, QCoreApplication::translate("HistoryExport", "내보낼 기록이 없습니다"));
        return false;
    }
    const QString folder = LastFolder(QStringLiteral("history"));
    const QString path = ChooseFile(
        {parent, FileUse::Save, QCoreApplication::translate("HistoryExport", "기록 내보내기"),
         QDir(folder).filePath(QCoreApplication::translate("HistoryExport", "기록.har"))});
    if (path.isEmpty()) {
        return false;
    }
    // An empty string means success; anything else is the reason shown to the user.
    const std::string problem =
        WriteWholeFileBy(path, [&records](QIODevice& file) { return WriteHarLog(file, records); });
    if (!problem.empty()) {
        ShowMessage(parent,
                    QCoreApplication::translate("HistoryExport", "기록을 내보내지 못했습니다: ") +
                        QString::fromStdString(problem));
        return false;
    }
    KeepFolderOf(QStringLiteral("history"), path);
    return true;
}
