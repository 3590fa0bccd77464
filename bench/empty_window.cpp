// empty-window: a Qt window, green all over, that stays until it is killed. The start of a program that shows
// nothing, to measure the reader against.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    const QApplication application(argc, argv);
    QWidget window;
    window.setStyleSheet("background: rgb(51, 153, 76)");
    window.setAttribute(Qt::WA_StyledBackground);
    window.showMaximized();
    return QApplication::exec();
}
