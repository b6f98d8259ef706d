#include "historyexport.h"

#include "exchangehistory.h"
#include "filechooser.h"
#include "har.h"
#include "messagebox.h"
#include "resource.h"
#include "resourcescript.h"
#include "wholefile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The folder of the last export, offered again while the program runs.
QString g_lastFolder;

} // namespace

int ExportHistory(const ExchangeHistory& history, const std::vector<uint64_t>& selected,
                  QWidget* parent) {
    // In the order they started, which the history keeps.
    std::vector<const ExchangeRecord*> records;
    for (const ExchangeHistory::Entry& entry : history.Entries()) {
        if (selected.empty() ||
            std::find(selected.begin(), selected.end(), entry.id) != selected.end()) {
            records.push_back(&entry.record);
        }
    }
    if (records.empty()) {
        AfxShowMessageBox(parent, AfxLoadString(IDS_EXPORT_NOTHING), {}, MB_OK | MB_ICONWARNING);
        return 0;
    }
    const QString folder = g_lastFolder.isEmpty() ? QDir::homePath() : g_lastFolder;
    const QString path =
        ChooseFile({parent, FileUse::Save, QString::fromStdString(AfxLoadString(IDS_EXPORT_TITLE)),
                    QDir(folder).filePath(QString::fromStdString(AfxLoadString(IDS_EXPORT_FILE)))});
    if (path.isEmpty()) {
        return 0;
    }
    const std::string problem =
        WriteWholeFileBy(path, [&records](QIODevice& file) { return WriteHarLog(file, records); });
    if (!problem.empty()) {
        AfxShowMessageBox(parent, AfxLoadString(IDS_EXPORT_FAILED) + problem, {},
                          MB_OK | MB_ICONWARNING);
        return 0;
    }
    g_lastFolder = QFileInfo(path).absolutePath();
    return 1;
}
