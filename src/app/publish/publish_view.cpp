/*
 * Connects a PublishFlow's signals to dialogs over the window, and the dialogs' buttons back to
 * the flow. Both dialogs delete themselves on close, and their QPointer members become null then.
 * As a result, the lambdas that forward progress, test results and trusted certificates do nothing
 * while no dialog is open. closeWanted closes the window directly.
 */
#include "publish_view.h"

#include "error_reporter.h"
#include "publish_dialogs.h"
#include "publish_flow.h"

#include <QWidget>

namespace optiloom {

// As a child of window, the view is destroyed with it.
PublishView::PublishView(PublishFlow& flow, QWidget* window) : QObject(window), m_flow(flow), m_window(window) {
    connect(&flow, &PublishFlow::progressShown, this, &PublishView::showProgress);
    connect(&flow, &PublishFlow::progressed, this, [this](qint64 sent, qint64 total) {
        if (m_progress != nullptr) {
            m_progress->setProgress(sent, total);
        }
    });
    connect(&flow, &PublishFlow::progressClosed, this, &PublishView::closeProgress);
    connect(&flow, &PublishFlow::settingsWanted, this, &PublishView::openSettings);
    connect(&flow, &PublishFlow::testResult, this, [this](const QString& text) {
        if (m_settings != nullptr) {
            m_settings->showTestResult(text);
        }
    });
    connect(&flow, &PublishFlow::certificateTrusted, this, [this](const std::string& fingerprint) {
        if (m_settings != nullptr) {
            m_settings->setPinnedCertificate(fingerprint);
        }
    });
    connect(&flow, &PublishFlow::closeWanted, window, &QWidget::close);
}

void PublishView::showProgress(const QString& target) {
    // Only one progress dialog exists at a time; a progressShown while it is open keeps the first
    // target.
    if (m_progress != nullptr) {
        return;
    }
    m_progress = new PublishProgressDialog(target, m_window);
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    m_progress->setWindowModality(Qt::WindowModal);
    connect(m_progress, &PublishProgressDialog::cancelRequested, &m_flow, &PublishFlow::cancel);
    connect(m_progress, &PublishProgressDialog::settingsRequested, &m_flow, &PublishFlow::cancelToSettings);
    // Closing the dialog (Escape, the title bar) cancels too.
    connect(m_progress, &QDialog::rejected, &m_flow, &PublishFlow::cancel);
    m_progress->show();
}

void PublishView::closeProgress() {
    if (m_progress != nullptr) {
        // Closing a visible QDialog rejects it. Disconnecting from the flow first keeps that
        // rejection from calling PublishFlow::cancel when the flow itself ended the run.
        m_progress->disconnect(&m_flow);
        m_progress->close();
        m_progress = nullptr;
    }
}

void PublishView::openSettings(const PublishSettings& settings, bool publishAfter) {
    // Each call makes a new dialog, and m_settings follows the newest one.
    auto* dialog = new PublishSettingsDialog(settings, m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    m_settings = dialog;
    connect(dialog, &PublishSettingsDialog::testRequested, this, [this, dialog] {
        RunGuarded(m_window, "btnPublishTestClick", [&] {
            // The test only starts when the dialog's own field check passes.
            if (dialog->checkFields()) {
                m_flow.testConnection(dialog->settings(), dialog->password());
            }
        });
    });
    // finished comes on OK and on Cancel alike, so a running test is stopped whichever way the
    // dialog closes.
    connect(dialog, &QDialog::finished, &m_flow, &PublishFlow::endTest);
    // publishAfter is captured from the settingsWanted that opened this dialog.
    connect(dialog, &QDialog::accepted, this, [this, dialog, publishAfter] {
        RunGuarded(m_window, "btnPublishOkClick",
                   [&] { m_flow.settingsAccepted(dialog->settings(), dialog->password(), publishAfter); });
    });
    dialog->open();
}

} // namespace optiloom
