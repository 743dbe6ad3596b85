/*
 * Builds the error dialog from an ErrorReport: a critical icon beside the wrapped message, a
 * hidden read-only box with the full report text, and OK, Details and Copy report buttons. The
 * report is copied into m_report, so Copy report still has its text after the constructor's
 * argument is gone.
 */
#include "error_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace optiloom {

ErrorDialog::ErrorDialog(const ErrorReport& report, QWidget* parent)
    : QDialog(parent), m_report(report), m_details(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("dlgError"));
    setAttribute(Qt::WA_WindowPropagation); // the window's font, not the desktop's
    setWindowTitle(QStringLiteral("Error"));
    setModal(true);

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);

    auto* message = new QLabel(report.message, this);
    message->setObjectName(QStringLiteral("lblErrorMessage"));
    // Plain text, so characters in the message that look like markup are shown as they are.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_details->setObjectName(QStringLiteral("memErrorDetails"));
    m_details->setReadOnly(true);
    m_details->setPlainText(report.text());
    m_details->setVisible(false);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* details = buttons->addButton(QStringLiteral("Details"), QDialogButtonBox::ActionRole);
    QPushButton* copy = buttons->addButton(QStringLiteral("Copy report"), QDialogButtonBox::ActionRole);
    ok->setObjectName(QStringLiteral("btnErrorOk"));
    details->setObjectName(QStringLiteral("btnErrorDetails"));
    copy->setObjectName(QStringLiteral("btnErrorCopy"));
    ok->setDefault(true);
    details->setCheckable(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Details is checkable: each toggle shows or hides the report box, and adjustSize lets the
    // dialog grow or shrink to fit.
    connect(details, &QPushButton::toggled, this, [this](bool shown) {
        m_details->setVisible(shown);
        adjustSize();
    });
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(m_report.text()); });

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(message, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_details, 1);
    layout->addWidget(buttons);
    // The dialog's minimum size follows the layout, so it cannot be made smaller than what it
    // shows.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // 460 pixels wide, and as tall as the layout with the details still hidden.
    resize(460, sizeHint().height());
}

} // namespace optiloom
