/*
 * Stores and fetches small values under string keys, opening the store afresh through
 * ProgramSettings for each access, so no settings object is shared. Window places and dialog
 * folders get a key prefix, while KeptState and KeepState use the key as given. KeepViewSettings
 * also links the view settings to the store, so later changes are written as they happen.
 */
#include "settings.h"

#include "answerpane.h"
#include "panesetting.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QWidget>

#include <utility>

namespace {

const QString kWindows = QStringLiteral("windows/");
const QString kFolders = QStringLiteral("folders/");

} // namespace

QSettings ProgramSettings() {
    // QSettings can't be copied; returning it works because the object is built directly in the
    // caller's place.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvin"),
                     QStringLiteral("Quorvin"));
}

bool RestoreWindowPlace(QWidget& window, const QString& name) {
    const QByteArray kept = ProgramSettings().value(kWindows + name).toByteArray();
    // restoreGeometry moves a window that would land off every screen back onto one.
    return !kept.isEmpty() && window.restoreGeometry(kept);
}

void KeepWindowPlace(const QWidget& window, const QString& name) {
    ProgramSettings().setValue(kWindows + name, window.saveGeometry());
}

QByteArray KeptState(const QString& key) {
    return ProgramSettings().value(key).toByteArray();
}

void KeepState(const QString& key, const QByteArray& state) {
    ProgramSettings().setValue(key, state);
}

QString LastFolder(const QString& dialog) {
    const QString folder = ProgramSettings().value(kFolders + dialog).toString();
    // A kept folder may since have been deleted, so it is checked each time.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void KeepFolderOf(const QString& dialog, const QString& file) {
    // The folder alone is kept: /a/b.txt gives /a.
    ProgramSettings().setValue(kFolders + dialog, QFileInfo(file).absolutePath());
}

void KeepViewSettings() {
    const std::pair<PaneSetting*, QString> kept[] = {
        {&PaneSetting::LineEnds(), QStringLiteral("view/lineEnds")},
        {&PaneSetting::FixedFont(), QStringLiteral("view/fixedFont")},
        {&AnswerPane::EucKrSetting(), QStringLiteral("view/eucKr")},
        {&PaneSetting::Hex(), QStringLiteral("view/hex")},
        {&AnswerPane::KeepReadingSetting(), QStringLiteral("view/keepReading")},
    };
    // Kept from the first call on, once, whatever calls come after it.
    static bool keeping = false;
    for (auto [setting, key] : kept) {
        // On the first call this comes before the connect, so loading a value doesn't write it
        // back.
        setting->SetOn(ProgramSettings().value(key, false).toBool());
        if (!keeping) {
            // The key is copied into the lambda, which outlives the local array.
            QObject::connect(setting, &PaneSetting::Changed,
                             [key = key](bool on) { ProgramSettings().setValue(key, on); });
        }
    }
    keeping = true;
}
