// Optiloom: initialise the application, create the main window, run the event loop.
#include "command_line.h"
#include "main_window.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[]) {
    // Before the toolkit: --help and --version need no display.
    if (const auto status = optiloom::HandleInfoOptions(std::vector<std::string>(argv + 1, argv + argc), std::cout)) {
        return *status;
    }
    QApplication application(argc, argv);
    // The desktop entry's name: Wayland matches the window to its menu entry and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.optiloom.Optiloom"));
    optiloom::TfrmMain frmMain;
    frmMain.show();
    return QApplication::exec();
}
