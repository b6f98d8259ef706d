// The program's part of the body pane for RAW: the pane's text read as request bytes, bytes put
// into it as text, each put one undo step, both by the raw text language; and a request file
// opened into it or saved from it.
#pragma once

#include <QObject>

#include <string>
#include <string_view>

class EditPane;
enum class FileUse;
enum class LengthFit;

class RequestPane : public QObject {
public:
    // A larger file is not opened: its text would be up to four times as long.
    static constexpr long long kMostFileBytes = 16LL * 1024 * 1024;

    // Owned by the pane.
    explicit RequestPane(EditPane& pane);

    // The pane's text by the raw reading: its line breaks go as CR LF. Unedited since a Put,
    // the bytes put.
    std::string Bytes() const;
    // The pane's text by the raw reading, always read from the text.
    std::string TextBytes() const;
    bool IsEmpty() const;
    // Puts the bytes, by the raw writing, in place of the pane's text as one undo step, the
    // caret at the start.
    void Put(std::string_view bytes);
    // Sets the Content-Length of the one request in the pane to its body's byte length, as one
    // undo step; otherwise the pane stays as it was and the result says why (see
    // ContentLengthFitOf).
    LengthFit FitLength();

    // true when a file's bytes are in the pane; false when the user chose none, or when it could
    // not be read or is over kMostFileBytes (the message box says why) and the pane is as it was.
    bool Open();
    // true when the pane's bytes went to a file, written whole; false when the user chose none or
    // the writing failed (the message box says why).
    bool Save();

private:
    // The pane's text as the raw reading takes it, line breaks as LF.
    std::string Text() const;
    QString Ask(FileUse use, const QString& suggested) const;
    // The box with the lead and why; returns false.
    bool Warn(const QString& lead, const std::string& problem) const;

    EditPane& m_pane;
    // The bytes last put, while the pane still holds exactly their text: reading a large
    // opened file back costs far more than sending it.
    std::string m_put;
    bool m_holdsPut = false;
};
