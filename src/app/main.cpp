// Optiloom: initialise the application, create the main window, run the event loop.
#include "main_window.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The desktop entry's name: Wayland matches the window to its menu entry and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.optiloom.Optiloom"));
    optiloom::TfrmMain frmMain;
    frmMain.show();
    return QApplication::exec();
}
