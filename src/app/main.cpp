// Optiloom: initialise the application, create the main window, run the event loop.
#include "main_window.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    optiloom::TfrmMain frmMain;
    frmMain.show();
    return QApplication::exec();
}
