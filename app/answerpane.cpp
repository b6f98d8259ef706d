#include "answerpane.h"

#include "answerview.h"
#include "filechooser.h"
#include "hexpane.h"
#include "hexview.h"
#include "messagebox.h"
#include "panesetting.h"
#include "resource.h"
#include "resourcescript.h"
#include "textview.h"
#include "wholefile.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>

namespace {

// The folder of the last file saved to, offered again while the program runs.
QString g_lastFolder;

QString Label(int id) {
    return QString::fromStdString(AfxLoadString(id));
}

} // namespace

AnswerPane::AnswerPane(TextView& view) : QObject(&view), m_view(view) {
    PaneSetting& eucKr = EucKrSetting();
    eucKr.SetLabel(Label(IDS_SHOW_EUC_KR));
    view.addAction(eucKr.MakeToggle(&view));
    connect(&eucKr, &PaneSetting::Changed, this, [this] { m_view.RemakeText(); });
    PaneSetting& keepReading = KeepReadingSetting();
    keepReading.SetLabel(Label(IDS_KEEP_READING));
    view.addAction(keepReading.MakeToggle(&view));
    HexPaneOf(view);

    m_save = new QAction(Label(IDS_SAVE_ANSWER), &view);
    m_save->setEnabled(false);
    connect(m_save, &QAction::triggered, this, [this] { Save(); });
    view.addAction(m_save);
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
    m_save->setText(Label(IDS_SAVE_ANSWER) + QLatin1Char('\t') +
                    keys.toString(QKeySequence::NativeText));
}

void AnswerPane::Show(SharedBytes bytes) {
    m_answer = std::move(bytes);
    m_save->setEnabled(!m_answer.View().empty());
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

int AnswerPane::Save() {
    if (m_answer.View().empty()) {
        return 0;
    }
    const QString folder = g_lastFolder.isEmpty() ? QDir::homePath() : g_lastFolder;
    const QString suggested = QDir(folder).filePath(Label(IDS_ANSWER_FILE));
    QWidget* parent = m_view.window();
    const QString path = ChooseFile(
        {parent, FileUse::Save, Label(IDS_SAVE_ANSWER).remove(QStringLiteral("...")), suggested});
    if (path.isEmpty()) {
        return 0;
    }
    const std::string problem = WriteWholeFile(path, m_answer.View());
    if (!problem.empty()) {
        AfxShowMessageBox(parent, AfxLoadString(IDS_SAVE_FAILED) + problem, {},
                          MB_OK | MB_ICONWARNING);
        return 0;
    }
    g_lastFolder = QFileInfo(path).absolutePath();
    return 1;
}
