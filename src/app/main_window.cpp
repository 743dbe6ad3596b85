#include "main_window.h"

namespace optiloom {

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Optiloom"));
}

} // namespace optiloom
