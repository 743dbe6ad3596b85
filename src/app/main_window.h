// The main window of the wizard.
#pragma once

#include <QWidget>

namespace optiloom {

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
};

} // namespace optiloom
