#include "requestpane.h"

#include "filechooser.h"
#include "messagebox.h"
#include "messagecut.h"
#include "rawtext.h"
#include "resource.h"
#include "resourcescript.h"
#include "wholefile.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>

namespace {

// The folder of the last request file opened or saved, offered again while the program runs.
QString g_lastFolder;

QString Folder() {
    return g_lastFolder.isEmpty() ? QDir::homePath() : g_lastFolder;
}

} // namespace

RequestPane::RequestPane(QPlainTextEdit& pane) : QObject(&pane), m_pane(pane) {}

std::string RequestPane::Bytes() const {
    // The raw text keeps every character as typed, no-break spaces included; Enter and
    // Shift+Enter both break the line.
    QString text = m_pane.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return ReadRawText(text.toStdString());
}

bool RequestPane::IsEmpty() const {
    return m_pane.document()->isEmpty();
}

void RequestPane::Put(std::string_view bytes) {
    QTextCursor cursor(m_pane.document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(QString::fromStdString(WriteRawText(bytes)));
    cursor.endEditBlock();
    m_pane.moveCursor(QTextCursor::Start);
}

bool RequestPane::FitLength() {
    const std::string bytes = Bytes();
    const std::optional<std::string> fitted = FitContentLength(bytes);
    if (!fitted) {
        return false;
    }
    if (*fitted != bytes) {
        const int caret = m_pane.textCursor().position();
        Put(*fitted);
        QTextCursor back = m_pane.textCursor();
        back.setPosition(std::min(caret, m_pane.document()->characterCount() - 1));
        m_pane.setTextCursor(back);
    }
    return true;
}

QString RequestPane::Ask(FileUse use, const QString& suggested) const {
    const int title = use == FileUse::Open ? IDS_OPEN_REQUEST : IDS_SAVE_REQUEST;
    return ChooseFile(
        {m_pane.window(), use, QString::fromStdString(AfxLoadString(title)), suggested});
}

int RequestPane::Warn(int lead, const std::string& problem) const {
    AfxShowMessageBox(m_pane.window(), AfxLoadString(lead) + problem, {}, MB_OK | MB_ICONWARNING);
    return 0;
}

int RequestPane::Open() {
    const QString path = Ask(FileUse::Open, Folder());
    if (path.isEmpty()) {
        return 0;
    }
    std::string bytes;
    const std::string problem = ReadWholeFile(path, kMostFileBytes, bytes);
    if (!problem.empty()) {
        return Warn(IDS_OPEN_FAILED, problem);
    }
    Put(bytes);
    g_lastFolder = QFileInfo(path).absolutePath();
    return 1;
}

int RequestPane::Save() {
    const QString suggested =
        QDir(Folder()).filePath(QString::fromStdString(AfxLoadString(IDS_REQUEST_FILE)));
    const QString path = Ask(FileUse::Save, suggested);
    if (path.isEmpty()) {
        return 0;
    }
    const std::string problem = WriteWholeFile(path, Bytes());
    if (!problem.empty()) {
        return Warn(IDS_SAVE_REQUEST_FAILED, problem);
    }
    g_lastFolder = QFileInfo(path).absolutePath();
    return 1;
}
