// The floor Optiloom's start-up is measured against: a Qt Widgets program showing an empty window of the
// main window's size. With --text it also shows a caption and a button, so it reads the font configuration
// and draws text as any window with words on it must: a reference, not the floor.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(800, 556);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        auto* caption = new QLabel(QStringLiteral("Build your opt-in page in a minute"), &window);
        caption->move(16, 16);
        caption->adjustSize();
        auto* button = new QPushButton(QStringLiteral("Start Wizard"), &window);
        button->setGeometry(39, 127, 97, 25);
    }
    window.show();
    return QApplication::exec();
}
