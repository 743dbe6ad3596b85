// The destination settings dialog and the dialog that shows a page being sent.
#pragma once

#include "publish/publish_settings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace optiloom {

// frmPublishSettings: the target and its fields, the public address and the login. A web server (SFTP, FTP over
// TLS): host, port, user and folder. S3-compatible storage: bucket, prefix, endpoint, region, path-style,
// access key ID, profile and public read. A git repository: its address, the branch and the folder in it. Only
// the chosen target's rows show. The password (secret access key, token) typed here is handed to the keyring by
// the window and never written to publish.ini.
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
    enum class Target { Sftp, FtpTls, S3, Git };
    Target target() const;
    void targetChanged();
    void protocolChanged();
    void loginChanged();
    void tryAccept();
    void browseKeyFile();

    QFormLayout* m_form = nullptr;
    QComboBox* cbxPublishProtocol = nullptr;
    QLineEdit* edtPublishHost = nullptr;
    QLineEdit* edtPublishBucket = nullptr;
    QLineEdit* edtPublishEndpoint = nullptr;
    QLineEdit* edtPublishRegion = nullptr;
    QCheckBox* chkPublishPathStyle = nullptr;
    QLineEdit* edtPublishProfile = nullptr;
    QCheckBox* chkPublishPublicRead = nullptr;
    QLineEdit* edtPublishRemote = nullptr;
    QLineEdit* edtPublishBranch = nullptr;
    QLabel* lblPublishBucketProblem = nullptr;
    QLabel* lblPublishEndpointProblem = nullptr;
    QLabel* lblPublishRegionProblem = nullptr;
    QLabel* lblPublishRemoteProblem = nullptr;
    QLabel* lblPublishBranchProblem = nullptr;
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
