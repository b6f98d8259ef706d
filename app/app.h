// The application: its names, icon, language and settings, then the main window, which runs
// until it closes.
#pragma once

#include <QLocale>
#include <QString>

#include <memory>

class CQuorvinDlg;
class QTranslator;

class CQuorvinApp {
public:
    // Over the QApplication that must already exist.
    CQuorvinApp();
    ~CQuorvinApp();

    // Names the application, installs the translations for the desktop's language and shows the
    // main window; the caller then runs the event loop.
    bool InitInstance();
    CQuorvinDlg* MainWindow() const { return m_mainWindow.get(); }

    // The language the program speaks for a desktop locale: its own Korean for Korean and for
    // the C or POSIX locale, English for every other.
    static QLocale::Language LanguageFor(const QLocale& desktop);
    // Installs the program's and Qt's own translations for the language; Korean needs none of
    // the program's, whose texts are Korean. False when a translation could not be loaded.
    static bool InstallTranslations(QLocale::Language language);

private:
    std::unique_ptr<CQuorvinDlg> m_mainWindow;
};
