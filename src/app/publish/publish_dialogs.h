// The destination settings dialog and the dialog that shows a page being sent.
#pragma once

#include "publish/publish_settings.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace optiloom {

// frmPublishSettings: protocol, host, port, user, folder, public address and the login. The password typed here
// is handed to the keyring by the window and never written to publish.ini.
class PublishSettingsDialog : public QDialog {
    Q_OBJECT
public:
    PublishSettingsDialog(const PublishSettings& settings, QWidget* parent);

    PublishSettings settings() const;
    QString password() const;
    // A certificate fingerprint the user trusted during "Test connection"; saved with the settings.
    void setPinnedCertificate(std::string fingerprint) { m_pinnedCertificate = std::move(fingerprint); }
    // The outcome of "Test connection", in plain words.
    void showTestResult(const QString& text);
    // Shows what is wrong next to each field; true when the settings can be used.
    bool checkFields();

signals:
    void testRequested();

private:
    void protocolChanged();
    void loginChanged();
    void tryAccept();
    void browseKeyFile();

    QComboBox* cbxPublishProtocol = nullptr;
    QLineEdit* edtPublishHost = nullptr;
    QSpinBox* spnPublishPort = nullptr;
    QLineEdit* edtPublishUser = nullptr;
    QLineEdit* edtPublishFolder = nullptr;
    QLineEdit* edtPublishAddress = nullptr;
    QRadioButton* rbtPublishPassword = nullptr;
    QRadioButton* rbtPublishKeyFile = nullptr;
    QRadioButton* rbtPublishAgent = nullptr;
    QLineEdit* edtPublishPassword = nullptr;
    QLineEdit* edtPublishKeyFile = nullptr;
    QPushButton* btnPublishBrowseKey = nullptr;
    QLabel* lblPublishHostProblem = nullptr;
    QLabel* lblPublishUserProblem = nullptr;
    QLabel* lblPublishFolderProblem = nullptr;
    QLabel* lblPublishKeyFileProblem = nullptr;
    QPushButton* btnPublishTest = nullptr;
    QLabel* lblPublishTestResult = nullptr;
    QPushButton* btnPublishOk = nullptr;
    QPushButton* btnPublishCancel = nullptr;
    std::string m_pinnedCertificate;
};

// dlgPublish: where the page goes (the middle of a long address elided, the dialog no wider than the window), the
// bytes sent so far, Settings... and Cancel.
class PublishProgressDialog : public QDialog {
    Q_OBJECT
public:
    PublishProgressDialog(const QString& target, QWidget* parent);
    void setProgress(qint64 sent, qint64 total);

signals:
    void cancelRequested();
    void settingsRequested();

private:
    QString m_target;
    QLabel* lblPublishTarget = nullptr;
    QLabel* lblPublishBytes = nullptr;
    QProgressBar* prgPublish = nullptr;
    QPushButton* btnPublishSettings = nullptr;
    QPushButton* btnPublishCancel = nullptr;
};

} // namespace optiloom
