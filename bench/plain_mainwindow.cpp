// The start-up and memory reference: a plain QMainWindow holding what the main window holds
// (its menus with their items, keys and checkable settings; the grid of labels, fields, buttons
// and the TLS box; the two panes in a vertical splitter; the status line in a status bar), at
// the size given, idle. Qt's own widgets only, nothing of the program.
//
//   plain_mainwindow [WIDTH HEIGHT]
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// Each pair is an item's text and its shortcut. A null text makes a separator, and a null shortcut
// leaves the item without a key, so {nullptr, nullptr} is a dividing line.
void AddItems(QMenu* menu, std::initializer_list<std::pair<const char*, const char*>> items) {
    for (const auto& [text, keys] : items) {
        // Tested before the keys, so a pair with a null text adds no item and its keys are
        // ignored.
        if (text == nullptr) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(QString::fromUtf8(text));
        if (keys != nullptr) {
            item->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        }
    }
}

// With a buddy set, the ampersand in the text becomes a shortcut: Alt+A on "&Address:" moves the
// focus to the address field. The label has no parent until a layout with a widget takes it in.
QLabel* Label(const char* text, QWidget* buddy) {
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setBuddy(buddy);
    return label;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Reference main window");

    QMenuBar* bar = window.menuBar();
    AddItems(bar->addMenu("파일(&F)"), {{"요청 열기(&O)...", "Ctrl+O"},
                                        {"요청 저장(&S)...", nullptr},
                                        {"보낸 요청 넣기(&I)", nullptr},
                                        {nullptr, nullptr},
                                        {"응답 저장(&A)...", "Ctrl+S"},
                                        {"기록 내보내기(&E)...", nullptr},
                                        {nullptr, nullptr},
                                        {"끝내기(&X)", "Ctrl+Q"}});
    QMenu* view = bar->addMenu("보기(&V)");
    AddItems(view, {{"보낸 요청(&R)...", nullptr},
                    {"인증서(&C)...", nullptr},
                    {"기록(&H)...", "Ctrl+H"},
                    {"수신 기록(&T)...", nullptr},
                    {nullptr, nullptr}});
    // AddItems returns no actions to make checkable, so these are added here, below the separator
    // that ends the list above.
    for (const char* setting :
         {"줄 끝 표시(&L)", "고정폭 글꼴(&F)", "EUC-KR로 보기(&E)", "16진수(&X)"}) {
        view->addAction(QString::fromUtf8(setting))->setCheckable(true);
    }
    AddItems(bar->addMenu("도움말(&H)"), {{"Quorvin 정보(&A)...", nullptr}});

    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    // Made without a parent; its widgets get central as theirs once column, which is central's
    // layout, takes the grid in.
    auto* grid = new QGridLayout;
    auto* address = new QLineEdit;
    auto* port = new QLineEdit("80");
    auto* parameter = new QLineEdit;
    grid->addWidget(Label("&Address:", address), 0, 0);
    grid->addWidget(address, 0, 1);
    // The mnemonic is the "o", since "&Parameter:" takes Alt+P.
    grid->addWidget(Label("P&ort:", port), 0, 2);
    grid->addWidget(port, 0, 3);
    auto* buttons = new QHBoxLayout;
    for (const char* name : {"GET", "POST", "RAW"}) {
        buttons->addWidget(new QPushButton(QString::fromLatin1(name)));
    }
    buttons->addWidget(new QCheckBox("TLS"));
    grid->addLayout(buttons, 0, 4);
    grid->addWidget(Label("&Parameter:", parameter), 1, 0);
    // One row high and four columns wide, so the field runs from column 1 through the buttons in
    // column 4.
    grid->addWidget(parameter, 1, 1, 1, 4);
    column->addLayout(grid);
    auto* panes = new QSplitter(Qt::Vertical);
    panes->addWidget(new QPlainTextEdit);
    auto* answer = new QPlainTextEdit;
    answer->setReadOnly(true);
    panes->addWidget(answer);
    column->addWidget(panes);
    // The window now owns central and, through it, the fields, buttons and panes, so nothing here
    // is deleted by hand.
    window.setCentralWidget(central);

    auto* status = new QLineEdit;
    status->setReadOnly(true);
    status->setFrame(false);
    // Stretch 1 lets the line take the bar's spare width.
    window.statusBar()->addWidget(status, 1);

    // A size counts only when both numbers are given; otherwise Qt picks it from the layout.
    if (argc == 3) {
        window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    }
    window.show();
    return application.exec();
}
