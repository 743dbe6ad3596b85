// The dialog that shows an unexpected error: the message, details to expand, and a button that copies the report.
#pragma once

#include "error_reporter.h"

#include <QDialog>

class QPlainTextEdit;

namespace optiloom {

class ErrorDialog : public QDialog {
    Q_OBJECT
public:
    ErrorDialog(const ErrorReport& report, QWidget* parent);

private:
    ErrorReport m_report;
    QPlainTextEdit* m_details;
};

} // namespace optiloom
