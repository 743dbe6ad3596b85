#include "publish_dialogs.h"

#include "qt_text.h"

#include <algorithm>

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace optiloom {

namespace {

template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The problem of a field, shown under it while there is one.
QLabel* problemLabel(const char* name) {
    auto* label = named(new QLabel, name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #b00000"));
    label->hide();
    return label;
}

QLineEdit* lineEdit(const char* name, const std::string& text) {
    auto* edit = named(new QLineEdit, name);
    edit->setText(ToQString(text));
    return edit;
}

} // namespace

PublishSettingsDialog::PublishSettingsDialog(const PublishSettings& settings, QWidget* parent)
    : QDialog(parent), m_pinnedCertificate(settings.pinnedCertificate) {
    setObjectName(QStringLiteral("frmPublishSettings"));
    setAttribute(Qt::WA_WindowPropagation); // the window's font, not the desktop's
    setWindowTitle(QStringLiteral("Web host"));
    cbxPublishProtocol = named(new QComboBox, "cbxPublishProtocol");
    cbxPublishProtocol->addItems({QStringLiteral("SFTP"), QStringLiteral("FTP over TLS")});
    cbxPublishProtocol->setCurrentIndex(settings.protocol == PublishProtocol::FtpTls ? 1 : 0);
    edtPublishHost = lineEdit("edtPublishHost", settings.host);
    spnPublishPort = named(new QSpinBox, "spnPublishPort");
    spnPublishPort->setRange(1, 65535);
    spnPublishPort->setValue(settings.port);
    edtPublishUser = lineEdit("edtPublishUser", settings.user);
    edtPublishFolder = lineEdit("edtPublishFolder", settings.folder);
    edtPublishFolder->setPlaceholderText(QStringLiteral("public_html/offer (inside the login folder) or /var/www"));
    edtPublishAddress = lineEdit("edtPublishAddress", settings.publicAddress);
    edtPublishAddress->setPlaceholderText(QStringLiteral("https://example.com/offer/"));
    rbtPublishPassword =
        named(new QRadioButton(QStringLiteral("Password (kept in the desktop's keyring)")), "rbtPublishPassword");
    rbtPublishKeyFile = named(new QRadioButton(QStringLiteral("Key file")), "rbtPublishKeyFile");
    rbtPublishAgent = named(new QRadioButton(QStringLiteral("ssh-agent")), "rbtPublishAgent");
    auto* logins = new QButtonGroup(this);
    for (QRadioButton* button : {rbtPublishPassword, rbtPublishKeyFile, rbtPublishAgent}) {
        logins->addButton(button);
    }
    (settings.login == PublishLogin::KeyFile ? rbtPublishKeyFile
     : settings.login == PublishLogin::Agent ? rbtPublishAgent
                                             : rbtPublishPassword)
        ->setChecked(true);
    edtPublishPassword = named(new QLineEdit, "edtPublishPassword");
    edtPublishPassword->setEchoMode(QLineEdit::Password);
    edtPublishPassword->setPlaceholderText(QStringLiteral("leave empty to keep the one kept, or to be asked"));
    // The boxes under the login choices have no label of their own: screen readers name them by their choice.
    edtPublishPassword->setAccessibleName(QStringLiteral("Password"));
    edtPublishKeyFile = lineEdit("edtPublishKeyFile", settings.keyFile);
    edtPublishKeyFile->setPlaceholderText(QStringLiteral("~/.ssh/id_ed25519"));
    edtPublishKeyFile->setAccessibleName(QStringLiteral("Key file"));
    btnPublishBrowseKey = named(new QPushButton(QStringLiteral("Browse...")), "btnPublishBrowseKey");
    btnPublishBrowseKey->setAccessibleName(QStringLiteral("Browse for the key file"));
    lblPublishHostProblem = problemLabel("lblPublishHostProblem");
    lblPublishUserProblem = problemLabel("lblPublishUserProblem");
    lblPublishFolderProblem = problemLabel("lblPublishFolderProblem");
    lblPublishKeyFileProblem = problemLabel("lblPublishKeyFileProblem");
    btnPublishTest = named(new QPushButton(QStringLiteral("Test connection")), "btnPublishTest");
    lblPublishTestResult = named(new QLabel, "lblPublishTestResult");
    lblPublishTestResult->setTextFormat(Qt::PlainText);
    lblPublishTestResult->setWordWrap(true);
    btnPublishOk = named(new QPushButton(QStringLiteral("OK")), "btnPublishOk");
    btnPublishOk->setDefault(true);
    btnPublishCancel = named(new QPushButton(QStringLiteral("Cancel")), "btnPublishCancel");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Protocol:"), cbxPublishProtocol);
    form->addRow(QStringLiteral("&Host:"), edtPublishHost);
    form->addRow(QString(), lblPublishHostProblem);
    form->addRow(QStringLiteral("Po&rt:"), spnPublishPort);
    form->addRow(QStringLiteral("&User name:"), edtPublishUser);
    form->addRow(QString(), lblPublishUserProblem);
    form->addRow(QStringLiteral("Remote &folder:"), edtPublishFolder);
    form->addRow(QString(), lblPublishFolderProblem);
    form->addRow(QStringLiteral("Public &address:"), edtPublishAddress);
    form->addRow(QStringLiteral("Log in with:"), rbtPublishPassword);
    form->addRow(QString(), edtPublishPassword);
    form->addRow(QString(), rbtPublishKeyFile);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(edtPublishKeyFile);
    keyRow->addWidget(btnPublishBrowseKey);
    form->addRow(QString(), keyRow);
    form->addRow(QString(), lblPublishKeyFileProblem);
    form->addRow(QString(), rbtPublishAgent);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnPublishTest);
    buttons->addStretch();
    buttons->addWidget(btnPublishOk);
    buttons->addWidget(btnPublishCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblPublishTestResult);
    layout->addLayout(buttons);

    connect(cbxPublishProtocol, &QComboBox::currentIndexChanged, this, &PublishSettingsDialog::protocolChanged);
    connect(logins, &QButtonGroup::buttonToggled, this, &PublishSettingsDialog::loginChanged);
    connect(btnPublishTest, &QPushButton::clicked, this, &PublishSettingsDialog::testRequested);
    connect(btnPublishOk, &QPushButton::clicked, this, &PublishSettingsDialog::tryAccept);
    connect(btnPublishBrowseKey, &QPushButton::clicked, this, &PublishSettingsDialog::browseKeyFile);
    connect(btnPublishCancel, &QPushButton::clicked, this, &QDialog::reject);
    loginChanged();
    protocolChanged();
}

PublishSettings PublishSettingsDialog::settings() const {
    PublishSettings settings;
    settings.protocol = cbxPublishProtocol->currentIndex() == 1 ? PublishProtocol::FtpTls : PublishProtocol::Sftp;
    settings.host = ToBytes(edtPublishHost->text().trimmed());
    settings.port = static_cast<std::uint16_t>(spnPublishPort->value());
    settings.user = ToBytes(edtPublishUser->text().trimmed());
    settings.folder = ToBytes(edtPublishFolder->text().trimmed());
    settings.publicAddress = ToBytes(edtPublishAddress->text().trimmed());
    settings.login = settings.protocol == PublishProtocol::FtpTls ? PublishLogin::Password
                     : rbtPublishKeyFile->isChecked()             ? PublishLogin::KeyFile
                     : rbtPublishAgent->isChecked()               ? PublishLogin::Agent
                                                                  : PublishLogin::Password;
    settings.keyFile = ToBytes(edtPublishKeyFile->text().trimmed());
    // A pin belongs to the server it was made for.
    settings.pinnedCertificate = settings.protocol == PublishProtocol::FtpTls ? m_pinnedCertificate : std::string();
    return settings;
}

QString PublishSettingsDialog::password() const {
    return rbtPublishPassword->isChecked() || cbxPublishProtocol->currentIndex() == 1 ? edtPublishPassword->text()
                                                                                      : QString();
}

void PublishSettingsDialog::showTestResult(const QString& text) {
    lblPublishTestResult->setText(text);
}

void PublishSettingsDialog::protocolChanged() {
    const bool ftp = cbxPublishProtocol->currentIndex() == 1;
    // The other protocol's default port follows the protocol; a port the user typed stays.
    if (ftp && spnPublishPort->value() == kDefaultSftpPort) {
        spnPublishPort->setValue(kDefaultFtpPort);
    } else if (!ftp && spnPublishPort->value() == kDefaultFtpPort) {
        spnPublishPort->setValue(kDefaultSftpPort);
    }
    rbtPublishKeyFile->setEnabled(!ftp);
    rbtPublishAgent->setEnabled(!ftp);
    if (ftp) {
        rbtPublishPassword->setChecked(true);
    }
    loginChanged();
}

void PublishSettingsDialog::loginChanged() {
    edtPublishPassword->setEnabled(rbtPublishPassword->isChecked());
    edtPublishKeyFile->setEnabled(rbtPublishKeyFile->isChecked());
    btnPublishBrowseKey->setEnabled(rbtPublishKeyFile->isChecked());
}

void PublishSettingsDialog::browseKeyFile() {
    auto* chooser = new QFileDialog(this, QStringLiteral("Key file"), QDir::homePath() + QStringLiteral("/.ssh"));
    chooser->setObjectName(QStringLiteral("dlgPublishKeyFile"));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::ExistingFile);
    // Key files are hidden in ~/.ssh and have no extension of their own.
    chooser->setFilter(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    connect(chooser, &QFileDialog::fileSelected, this,
            [this](const QString& file) { edtPublishKeyFile->setText(file); });
    chooser->open();
}

bool PublishSettingsDialog::checkFields() {
    const PublishSettingsProblems problems = CheckPublishSettings(settings());
    const struct {
        QWidget* field;
        QLabel* label;
        const std::string& problem;
    } rows[] = {{edtPublishHost, lblPublishHostProblem, problems.host},
                {edtPublishUser, lblPublishUserProblem, problems.user},
                {edtPublishFolder, lblPublishFolderProblem, problems.folder},
                {edtPublishKeyFile, lblPublishKeyFileProblem, problems.keyFile}};
    QWidget* firstToMend = nullptr;
    for (const auto& row : rows) {
        row.label->setText(ToQString(row.problem));
        row.label->setVisible(!row.problem.empty());
        // A screen reader reads the problem with its field.
        row.field->setAccessibleDescription(ToQString(row.problem));
        if (firstToMend == nullptr && !row.problem.empty()) {
            firstToMend = row.field;
        }
    }
    // The keyboard goes to the first field to mend.
    if (firstToMend != nullptr) {
        firstToMend->setFocus(Qt::OtherFocusReason);
    }
    return !problems.any();
}

void PublishSettingsDialog::tryAccept() {
    const PublishSettings chosen = settings();
    if (!checkFields()) {
        return;
    }
    try {
        DestinationOf(chosen);
    } catch (const PublishError& error) {
        showTestResult(ToQString(error.what()));
        return;
    }
    accept();
}

PublishProgressDialog::PublishProgressDialog(const QString& target, QWidget* parent)
    : QDialog(parent), m_target(target) {
    setObjectName(QStringLiteral("dlgPublish"));
    setAttribute(Qt::WA_WindowPropagation); // the window's font, not the desktop's
    setWindowTitle(QStringLiteral("Publishing"));
    lblPublishTarget = named(new QLabel, "lblPublishTarget");
    lblPublishTarget->setTextFormat(Qt::PlainText);
    lblPublishTarget->setToolTip(target);
    lblPublishTarget->setAccessibleName(target);
    lblPublishBytes = named(new QLabel(QStringLiteral("Connecting...")), "lblPublishBytes");
    prgPublish = named(new QProgressBar, "prgPublish");
    prgPublish->setRange(0, 0);
    prgPublish->setAccessibleName(QStringLiteral("Publishing progress"));
    btnPublishSettings = named(new QPushButton(QStringLiteral("Settings...")), "btnPublishSettings");
    btnPublishCancel = named(new QPushButton(QStringLiteral("Cancel")), "btnPublishCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnPublishSettings);
    buttons->addStretch();
    buttons->addWidget(btnPublishCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPublishTarget);
    layout->addWidget(prgPublish);
    layout->addWidget(lblPublishBytes);
    layout->addLayout(buttons);
    connect(btnPublishCancel, &QPushButton::clicked, this, &PublishProgressDialog::cancelRequested);
    connect(btnPublishSettings, &QPushButton::clicked, this, &PublishProgressDialog::settingsRequested);
    // As wide as the window, never wider: a long address loses its middle instead.
    const int width = parent != nullptr ? std::min(parent->width(), 560) : 420;
    setFixedWidth(width);
    const QMargins margins = layout->contentsMargins();
    lblPublishTarget->setText(
        lblPublishTarget->fontMetrics().elidedText(target, Qt::ElideMiddle, width - margins.left() - margins.right()));
}

void PublishProgressDialog::setProgress(qint64 sent, qint64 total) {
    const QLocale locale;
    lblPublishBytes->setText(QStringLiteral("%1 of %2 bytes sent").arg(locale.toString(sent), locale.toString(total)));
    prgPublish->setRange(0, 1000);
    prgPublish->setValue(total > 0 ? static_cast<int>(sent * 1000 / total) : 0);
}

} // namespace optiloom
