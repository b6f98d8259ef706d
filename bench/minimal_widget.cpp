// The start-up reference: the least a Qt Widgets program does to show a window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Reference");
    window.resize(400, 300);
    window.show();
    return application.exec();
}
