// The floor Optiloom's start-up is measured against: a Qt Widgets program showing an empty window of the
// main window's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(800, 556);
    window.show();
    return QApplication::exec();
}
