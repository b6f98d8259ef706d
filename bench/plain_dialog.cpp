// The memory and start-up reference: a plain QDialog with the main window's menu bar and controls
// (three fields and the status line, GET and POST, the TLS box, the body and answer panes, the
// labels), at the size given, idle. Qt's own widgets only, nothing of the program.
//
//   plain_dialog [WIDTH HEIGHT]
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("Reference dialog");
    auto* grid = new QGridLayout(&dialog);
    // The main window's menus, items, keys and checkable settings.
    auto* bar = new QMenuBar;
    QMenu* file = bar->addMenu("파일(&F)");
    file->addAction("응답 저장(&A)...")->setShortcut(QKeySequence("Ctrl+S"));
    file->addSeparator();
    file->addAction("끝내기(&X)")->setShortcut(QKeySequence("Ctrl+Q"));
    QMenu* view = bar->addMenu("보기(&V)");
    view->addAction("보낸 요청(&R)...");
    view->addAction("인증서(&C)...");
    view->addSeparator();
    for (const char* setting : {"줄 끝 표시(&L)", "고정폭 글꼴(&F)", "EUC-KR로 보기(&E)"}) {
        view->addAction(setting)->setCheckable(true);
    }
    bar->addMenu("도움말(&H)")->addAction("Quorvin 정보(&A)...");
    grid->setMenuBar(bar);
    grid->addWidget(new QLabel("Address:"), 0, 0);
    grid->addWidget(new QLineEdit, 0, 1);
    grid->addWidget(new QLabel("Port:"), 0, 2);
    grid->addWidget(new QLineEdit("80"), 0, 3);
    grid->addWidget(new QPushButton("GET"), 0, 4);
    grid->addWidget(new QPushButton("POST"), 0, 5);
    grid->addWidget(new QCheckBox("TLS"), 0, 6);
    auto* status = new QLineEdit;
    status->setReadOnly(true);
    grid->addWidget(status, 0, 7);
    grid->addWidget(new QLabel("Parameter:"), 1, 0);
    grid->addWidget(new QLineEdit, 1, 1, 1, 7);
    grid->addWidget(new QPlainTextEdit, 2, 0, 1, 8);
    auto* answer = new QPlainTextEdit;
    answer->setReadOnly(true);
    grid->addWidget(answer, 3, 0, 1, 8);
    if (argc == 3) {
        dialog.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    }
    dialog.show();
    return application.exec();
}
