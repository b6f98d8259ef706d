// What the program keeps from one run to the next, through QSettings in the user's settings
// folder ($XDG_CONFIG_HOME/Quorvin/Quorvin.conf): where each window was, the pane split, the view
// settings and the last folder of each file dialog. The request fields are never kept.
#pragma once

#include <QByteArray>
#include <QString>

class QSettings;
class QWidget;

// The program's settings store; the same file whatever the application object names.
QSettings ProgramSettings();

// A window's size and place under its name; false, with the window as it was, when none was
// kept or the kept one cannot be used.
bool RestoreWindowPlace(QWidget& window, const QString& name);
void KeepWindowPlace(const QWidget& window, const QString& name);

// Any other state a window keeps (a splitter's, a table's columns), empty when none was kept.
QByteArray KeptState(const QString& key);
void KeepState(const QString& key, const QByteArray& state);

// The folder a file dialog opens in: the one its last file was in, else the home folder.
QString LastFolder(const QString& dialog);
void KeepFolderOf(const QString& dialog, const QString& file);

// Reads the view settings (line ends, fixed-width font, EUC-KR, hex, keep reading) and keeps
// every later change of them.
void KeepViewSettings();
