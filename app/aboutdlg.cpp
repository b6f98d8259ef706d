/*
 * Sets up the about box from its generated form and puts the application's window icon into it.
 */
#include "aboutdlg.h"

#include "ui_aboutdlg.h"

#include <QApplication>

namespace {

constexpr int kIconSize = 32;

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::CAboutDlg>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->iconLabel->setPixmap(QApplication::windowIcon().pixmap(kIconSize));
}

// Defined here because unique_ptr needs the complete Ui::CAboutDlg to delete it.
CAboutDlg::~CAboutDlg() = default;
