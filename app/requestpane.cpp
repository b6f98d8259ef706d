#include "requestpane.h"

#include "editpane.h"
#include "filechooser.h"
#include "messagebox.h"
#include "messagecut.h"
#include "rawtext.h"
#include "resource.h"
#include "resourcescript.h"
#include "wholefile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The folder of the last request file opened or saved, offered again while the program runs.
QString g_lastFolder;

QString Folder() {
    return g_lastFolder.isEmpty() ? QDir::homePath() : g_lastFolder;
}

} // namespace

RequestPane::RequestPane(EditPane& pane) : QObject(&pane), m_pane(pane) {
    QObject::connect(&pane, &EditPane::Changed, this, [this] {
        m_holdsPut = false;
        m_put.clear();
    });
}

std::string RequestPane::Bytes() const {
    return m_holdsPut ? m_put : TextBytes();
}

std::string RequestPane::Text() const {
    return m_pane.Text().toStdString();
}

std::string RequestPane::TextBytes() const {
    return ReadRawText(Text());
}

bool RequestPane::IsEmpty() const {
    return m_pane.IsEmpty();
}

void RequestPane::Put(std::string_view bytes) {
    m_pane.Edit({{0, m_pane.Size(), QString::fromStdString(WriteRawText(bytes))}});
    m_pane.SetCaretPosition(0);
    m_put.assign(bytes);
    m_holdsPut = true;
}

LengthFit RequestPane::FitLength() {
    const std::string bytes = Bytes();
    const std::optional<std::vector<ByteEdit>> edits = ContentLengthEdits(bytes);
    const std::optional<std::string> fitted = FitContentLength(bytes);
    if (!edits || !fitted) {
        return ContentLengthFitOf(bytes);
    }
    if (*fitted == bytes) {
        return LengthFit::Fitted;
    }
    // Only the values' characters change: the rest of the text stays as typed, its escapes
    // too. The edits stand in the head, where every byte has characters of its own.
    const std::string text = Text();
    const auto position = [&text](size_t byte) -> std::optional<int> {
        const std::optional<size_t> at = RawTextAt(text, byte);
        return at ? std::optional(static_cast<int>(QString::fromUtf8(text.data(), *at).size()))
                  : std::nullopt;
    };
    std::vector<EditPane::Change> places;
    for (const ByteEdit& edit : *edits) {
        const std::optional<int> from = position(edit.at);
        const std::optional<int> to = position(edit.at + edit.size);
        if (!from || !to) {
            break;
        }
        places.push_back({*from, *to, QString::fromStdString(WriteRawText(edit.bytes))});
    }
    const bool held = m_holdsPut;
    if (places.size() != edits->size()) {
        const int caret = m_pane.CaretPosition();
        Put(*fitted);
        m_pane.SetCaretPosition(caret);
        return LengthFit::Fitted;
    }
    m_pane.Edit(places);
    if (held) {
        m_put = *fitted;
        m_holdsPut = true;
    }
    return LengthFit::Fitted;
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
