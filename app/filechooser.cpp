/*
 * Picking a file goes through one replaceable function, with the desktop's dialogs used while it
 * is empty.
 */
#include "filechooser.h"

#include <QFileDialog>

#include <utility>

namespace {

FileChooser g_chooser;

// A portal dialog where xdg-desktop-portal runs, Qt's otherwise.
QString AskTheDesktop(const FileQuestion& question) {
    return question.use == FileUse::Open
               ? QFileDialog::getOpenFileName(question.parent, question.title, question.suggested)
               : QFileDialog::getSaveFileName(question.parent, question.title, question.suggested);
}

} // namespace

FileChooser SetFileChooser(FileChooser chooser) {
    // After the swap the parameter holds the previous chooser, which the caller can install again
    // later.
    std::swap(g_chooser, chooser);
    return chooser;
}

QString ChooseFile(const FileQuestion& question) {
    return g_chooser ? g_chooser(question) : AskTheDesktop(question);
}
