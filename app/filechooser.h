// The file the user picks to open or to save to: the desktop's own dialog, or a chooser that
// stands in for it (the tests').
#pragma once

#include <QString>

#include <functional>

class QWidget;

enum class FileUse { Open, Save };

struct FileQuestion {
    QWidget* parent = nullptr;
    FileUse use = FileUse::Save;
    QString title;
    // The path offered: for a save a folder and a name, for an open a folder.
    QString suggested;
};

// Gives the file picked, or an empty name when the user gave none.
using FileChooser = std::function<QString(const FileQuestion& question)>;

// Installs a chooser instead of the desktop's dialogs (an empty one restores them) and returns
// the previous one.
FileChooser SetFileChooser(FileChooser chooser);

QString ChooseFile(const FileQuestion& question);
