/*
 * Keeps a request in two forms: the text in the edit pane and, in m_put, the bytes that text was
 * written from. Put sets both, and a Changed signal from the pane drops the bytes, after which
 * Bytes reads them back from the text. Open ends in Put, Save starts from Bytes, and FitLength
 * uses both, so the order of pane edits and updates to m_put matters throughout.
 */
#include "requestpane.h"

#include "editpane.h"
#include "filechooser.h"
#include "messagecut.h"
#include "messages.h"
#include "rawtext.h"
#include "settings.h"
#include "wholefile.h"
#include <QCoreApplication>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The folder of the last request file opened or saved, offered again while the program runs.
QString Folder() {
    // Open and Save share this one key, so KeepFolderOf after either moves the start folder of
    // both.
    return LastFolder(QStringLiteral("request"));
}

} // namespace

RequestPane::RequestPane(EditPane& pane) : QObject(&pane), m_pane(pane) {
    QObject::connect(&pane, &EditPane::Changed, this, [this] {
        // m_put is good only for the text it was written as, so a change to the pane ends its use.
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
    // Set after the edit: a Changed raised by Edit clears m_put and m_holdsPut.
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
    // Nothing to change, so no undo step is made.
    if (*fitted == bytes) {
        return LengthFit::Fitted;
    }
    // Only the values' characters change: the rest of the text stays as typed, its escapes
    // too. The edits stand in the head, where every byte has characters of its own.
    const std::string text = Text();
    const auto position = [&text](size_t byte) -> std::optional<int> {
        const std::optional<size_t> at = RawTextAt(text, byte);
        // RawTextAt counts UTF-8 bytes, the pane counts QString units: "é" before the place is two
        // bytes but one unit.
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
    // Read before the edit, since Changed resets the flag.
    const bool held = m_holdsPut;
    // The loop stopped at a place inside an escape or line break, so the whole text is written
    // anew. Put moves the caret to 0, hence the caret kept around it.
    if (places.size() != edits->size()) {
        const int caret = m_pane.CaretPosition();
        Put(*fitted);
        m_pane.SetCaretPosition(caret);
        return LengthFit::Fitted;
    }
    m_pane.Edit(places);
    // The edited text now stands for the fitted bytes, so they can be held again without reading
    // the text.
    if (held) {
        m_put = *fitted;
        m_holdsPut = true;
    }
    return LengthFit::Fitted;
}

QString RequestPane::Ask(FileUse use, const QString& suggested) const {
    const QString title = use == FileUse::Open
                              ? QCoreApplication::translate("RequestPane", "요청 열기")
                              : QCoreApplication::translate("RequestPane", "요청 저장");
    return ChooseFile({m_pane.window(), use, title, suggested});
}

bool RequestPane::Warn(const QString& lead, const std::string& problem) const {
    ShowMessage(m_pane.window(), lead + QString::fromStdString(problem));
    return false;
}

bool RequestPane::Open() {
    const QString path = Ask(FileUse::Open, Folder());
    if (path.isEmpty()) {
        return false;
    }
    std::string bytes;
    const std::string problem = ReadWholeFile(path, kMostFileBytes, bytes);
    // Checked before Put, so a failed read leaves both the pane and the kept folder alone.
    if (!problem.empty()) {
        return Warn(QCoreApplication::translate("RequestPane", "요청을 열지 못했습니다: "),
                    problem);
    }
    Put(bytes);
    KeepFolderOf(QStringLiteral("request"), path);
    return true;
}

bool RequestPane::Save() {
    const QString suggested =
        QDir(Folder()).filePath(QCoreApplication::translate("RequestPane", "요청.txt"));
    const QString path = Ask(FileUse::Save, suggested);
    if (path.isEmpty()) {
        return false;
    }
    const std::string problem = WriteWholeFile(path, Bytes());
    if (!problem.empty()) {
        return Warn(QCoreApplication::translate("RequestPane", "요청을 저장하지 못했습니다: "),
                    problem);
    }
    KeepFolderOf(QStringLiteral("request"), path);
    return true;
}
