/*
 * Brings the program up in one pass. InitInstance sets the names, version and icon, then installs
 * the translations for the system's locale, and only after that builds and shows the main window,
 * so texts looked up during its construction are already in that language. The two installed
 * translators sit in globals, which InstallTranslations swaps as a pair.
 */
#include "app.h"

#include "quorvindlg.h"
#include "settings.h"
#include "texttranslation.h"
#include "version.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <array>

namespace {

constexpr std::array kIconFiles{QUORVIN_ICON_PATHS};

// The translators installed, one pair at a time; they live as long as the application.
QTranslator* g_programTranslator = nullptr;
QTranslator* g_qtTranslator = nullptr;

// Takes ownership of next, which may be null to leave the slot empty. The old translator is
// removed from the application before it is deleted, so no lookup can reach a freed one.
void Replace(QTranslator*& slot, QTranslator* next) {
    if (slot != nullptr) {
        QCoreApplication::removeTranslator(slot);
        delete slot;
    }
    slot = next;
    if (slot != nullptr) {
        QCoreApplication::installTranslator(slot);
    }
}

} // namespace

CQuorvinApp::CQuorvinApp() = default;

CQuorvinApp::~CQuorvinApp() = default;

QLocale::Language CQuorvinApp::LanguageFor(const QLocale& desktop) {
    const QLocale::Language language = desktop.language();
    return language == QLocale::Korean || language == QLocale::C ? QLocale::Korean
                                                                 : QLocale::English;
}

bool CQuorvinApp::InstallTranslations(QLocale::Language language) {
    const QLocale locale(language);
    bool loaded = true;
    auto* qt = new QTranslator;
    // A failed load leaves qt null, and Replace then still drops the previous language's
    // translator; the program's own is tried regardless.
    if (!qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        qt = nullptr;
        loaded = false;
    }
    Replace(g_qtTranslator, qt);
    QTranslator* program = nullptr;
    if (language != QLocale::Korean) {
        program = new QTranslator;
        if (!program->load(locale, QStringLiteral("quorvin"), QStringLiteral("_"),
                           QStringLiteral(":/i18n"))) {
            delete program;
            program = nullptr;
            loaded = false;
        }
    }
    Replace(g_programTranslator, program);
    // The exchange's texts, which have no Qt, ask the same translator; in Korean they stay as
    // written.
    if (program != nullptr) {
        // Looks the text up through the application and holds no pointer to program, so it stays
        // valid when a later call deletes that translator.
        SetTextTranslator([](const char* context, const char* source) {
            return QCoreApplication::translate(context, source).toStdString();
        });
    } else {
        // Also reached when the program's translation failed to load.
        SetTextTranslator({});
    }
    return loaded;
}

bool CQuorvinApp::InitInstance() {
    QApplication::setApplicationName(QStringLiteral("Quorvin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvin"));
    QApplication::setOrganizationName(QStringLiteral("Quorvin"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVIN_VERSION));
    // Lets Wayland compositors match the window to the installed desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUORVIN_APP_ID));
    QIcon icon;
    for (const char* file : kIconFiles) {
        icon.addFile(QString::fromUtf8(file));
    }
    QApplication::setWindowIcon(icon);
    InstallTranslations(LanguageFor(QLocale::system()));
    KeepViewSettings();

    m_mainWindow = std::make_unique<CQuorvinDlg>();
    m_mainWindow->show();
    return true;
}
