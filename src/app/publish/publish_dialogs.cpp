/*
 * Builds the two publishing dialogs. PublishSettingsDialog shows one PublishSettings as a form
 * whose visible rows and labels follow the chosen target (server, S3 bucket or git remote) and the
 * git remote's scheme; settings() reads the form back into a fresh PublishSettings, and tryAccept
 * closes the dialog only after CheckPublishSettings finds no problem and DestinationOf accepts the
 * result. The pinned certificate is kept aside in the dialog, because no field shows it, and
 * handed back only for TLS targets. PublishProgressDialog shows the target's address, a progress
 * bar and a byte count, and relays its two buttons as cancelRequested and settingsRequested.
 */
#include "publish_dialogs.h"

#include "qt_text.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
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

// Returns the widget it was given, so a control can be made and named in one expression.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The problem of a field, shown under it while there is one.
QLabel* problemLabel(const char* name) {
    // Made without a parent: adding it to the form layout later gives it the dialog as parent.
    auto* label = named(new QLabel, name);
    // Plain text, so a problem that contains markup characters is shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #b00000"));
    // Stays hidden until checkFields finds a problem for its field.
    label->hide();
    return label;
}

QLineEdit* lineEdit(const char* name, const std::string& text) {
    auto* edit = named(new QLineEdit, name);
    edit->setText(ToQString(text));
    return edit;
}

} // namespace

// The pin is copied out of settings here, because no field shows it and settings() must still
// return it.
PublishSettingsDialog::PublishSettingsDialog(const PublishSettings& settings, QWidget* parent)
    : QDialog(parent), m_pinnedCertificate(settings.pinnedCertificate) {
    setObjectName(QStringLiteral("frmPublishSettings"));
    setAttribute(Qt::WA_WindowPropagation); // the window's font, not the desktop's
    setWindowTitle(QStringLiteral("Web host"));
    cbxPublishProtocol = named(new QComboBox, "cbxPublishProtocol");
    // The item order has to follow Target's values: the constructor casts a Target to an index and
    // target() casts the index back.
    cbxPublishProtocol->addItems({QStringLiteral("SFTP"), QStringLiteral("FTP over TLS"),
                                  QStringLiteral("S3-compatible object storage"), QStringLiteral("Git repository")});
    // FTP over TLS and S3 follow the saved protocol, a git setup is recognised by IsGitSettings,
    // and everything else opens as SFTP.
    const Target chosen = settings.protocol == PublishProtocol::FtpTls ? Target::FtpTls
                          : settings.protocol == PublishProtocol::S3   ? Target::S3
                          : IsGitSettings(settings)                    ? Target::Git
                                                                       : Target::Sftp;
    cbxPublishProtocol->setCurrentIndex(static_cast<int>(chosen));
    const bool s3 = chosen == Target::S3;
    // For S3, settings.host holds the bucket, so it fills the bucket box and leaves the host box
    // empty; settings() maps it back the same way.
    edtPublishHost = lineEdit("edtPublishHost", s3 ? std::string() : settings.host);
    spnPublishPort = named(new QSpinBox, "spnPublishPort");
    // A saved port outside this range is clamped by the spin box. Example: port 0 shows as 1.
    spnPublishPort->setRange(1, 65535);
    spnPublishPort->setValue(settings.port);
    edtPublishBucket = lineEdit("edtPublishBucket", s3 ? settings.host : std::string());
    edtPublishBucket->setPlaceholderText(QStringLiteral("my-offer-pages"));
    edtPublishEndpoint = lineEdit("edtPublishEndpoint", settings.endpoint);
    edtPublishEndpoint->setPlaceholderText(QStringLiteral("empty for Amazon S3; https://host[:port] for the others"));
    edtPublishRegion = lineEdit("edtPublishRegion", settings.region);
    edtPublishRegion->setPlaceholderText(QStringLiteral("us-east-1"));
    chkPublishPathStyle = named(new QCheckBox(QStringLiteral("The storage needs the bucket in the path (MinIO, Ceph)")),
                                "chkPublishPathStyle");
    chkPublishPathStyle->setChecked(settings.pathStyle);
    edtPublishProfile = lineEdit("edtPublishProfile", settings.profile);
    edtPublishProfile->setPlaceholderText(QStringLiteral("a profile of ~/.aws/credentials (optional)"));
    chkPublishPublicRead = named(
        new QCheckBox(QStringLiteral("Make each file readable by anyone (for a bucket not public by its policy)")),
        "chkPublishPublicRead");
    chkPublishPublicRead->setChecked(settings.publicRead);
    edtPublishRemote = lineEdit("edtPublishRemote", settings.remote);
    edtPublishRemote->setPlaceholderText(QStringLiteral("git+https://me@github.com/me/site.git"));
    edtPublishBranch = lineEdit("edtPublishBranch", settings.branch);
    edtPublishBranch->setPlaceholderText(QStringLiteral("gh-pages (pages on Codeberg)"));
    edtPublishUser = lineEdit("edtPublishUser", settings.user);
    edtPublishFolder = lineEdit("edtPublishFolder", settings.folder);
    edtPublishAddress = lineEdit("edtPublishAddress", settings.publicAddress);
    rbtPublishPassword =
        named(new QRadioButton(QStringLiteral("Password (kept in the desktop's keyring)")), "rbtPublishPassword");
    rbtPublishKeyFile = named(new QRadioButton(QStringLiteral("Key file")), "rbtPublishKeyFile");
    rbtPublishAgent = named(new QRadioButton(QStringLiteral("ssh-agent")), "rbtPublishAgent");
    // An exclusive group with this dialog as its parent: checking one login unchecks the others.
    auto* logins = new QButtonGroup(this);
    for (QRadioButton* button : {rbtPublishPassword, rbtPublishKeyFile, rbtPublishAgent}) {
        logins->addButton(button);
    }
    (settings.login == PublishLogin::KeyFile ? rbtPublishKeyFile
     : settings.login == PublishLogin::Agent ? rbtPublishAgent
                                             : rbtPublishPassword)
        ->setChecked(true);
    // The password box is never filled from the settings; it starts empty each time the dialog
    // opens.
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
    lblPublishBucketProblem = problemLabel("lblPublishBucketProblem");
    lblPublishEndpointProblem = problemLabel("lblPublishEndpointProblem");
    lblPublishRegionProblem = problemLabel("lblPublishRegionProblem");
    lblPublishRemoteProblem = problemLabel("lblPublishRemoteProblem");
    lblPublishBranchProblem = problemLabel("lblPublishBranchProblem");
    lblPublishUserProblem = problemLabel("lblPublishUserProblem");
    lblPublishFolderProblem = problemLabel("lblPublishFolderProblem");
    lblPublishKeyFileProblem = problemLabel("lblPublishKeyFileProblem");
    // The test itself runs elsewhere: the button only raises testRequested, and the outcome comes
    // back through showTestResult.
    btnPublishTest = named(new QPushButton(QStringLiteral("Test connection")), "btnPublishTest");
    lblPublishTestResult = named(new QLabel, "lblPublishTestResult");
    lblPublishTestResult->setTextFormat(Qt::PlainText);
    lblPublishTestResult->setWordWrap(true);
    btnPublishOk = named(new QPushButton(QStringLiteral("OK")), "btnPublishOk");
    // Enter in any field runs tryAccept, which checks the fields before closing.
    btnPublishOk->setDefault(true);
    btnPublishCancel = named(new QPushButton(QStringLiteral("Cancel")), "btnPublishCancel");

    // Kept as a member because targetChanged shows and hides its rows and relabels them after
    // construction.
    m_form = new QFormLayout;
    QFormLayout* form = m_form;
    form->addRow(QStringLiteral("Protocol:"), cbxPublishProtocol);
    form->addRow(QStringLiteral("&Host:"), edtPublishHost);
    form->addRow(QString(), lblPublishHostProblem);
    form->addRow(QStringLiteral("Po&rt:"), spnPublishPort);
    form->addRow(QStringLiteral("&Bucket:"), edtPublishBucket);
    form->addRow(QString(), lblPublishBucketProblem);
    form->addRow(QStringLiteral("&Endpoint:"), edtPublishEndpoint);
    form->addRow(QString(), lblPublishEndpointProblem);
    form->addRow(QStringLiteral("Re&gion:"), edtPublishRegion);
    form->addRow(QString(), lblPublishRegionProblem);
    form->addRow(QString(), chkPublishPathStyle);
    form->addRow(QStringLiteral("&Repository:"), edtPublishRemote);
    form->addRow(QString(), lblPublishRemoteProblem);
    form->addRow(QStringLiteral("Bra&nch:"), edtPublishBranch);
    form->addRow(QString(), lblPublishBranchProblem);
    form->addRow(QStringLiteral("&User name:"), edtPublishUser);
    form->addRow(QString(), lblPublishUserProblem);
    form->addRow(QStringLiteral("Remote &folder:"), edtPublishFolder);
    form->addRow(QString(), lblPublishFolderProblem);
    form->addRow(QStringLiteral("Pro&file:"), edtPublishProfile);
    form->addRow(QString(), chkPublishPublicRead);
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
    // The remote's scheme decides the git protocol, and with it the logins offered, so editing the
    // remote reruns targetChanged.
    connect(edtPublishRemote, &QLineEdit::textChanged, this, &PublishSettingsDialog::targetChanged);
    // buttonToggled fires for the button unchecked and for the one checked; loginChanged only
    // reads the buttons' states, so running it twice does no harm.
    connect(logins, &QButtonGroup::buttonToggled, this, &PublishSettingsDialog::loginChanged);
    connect(btnPublishTest, &QPushButton::clicked, this, &PublishSettingsDialog::testRequested);
    connect(btnPublishOk, &QPushButton::clicked, this, &PublishSettingsDialog::tryAccept);
    connect(btnPublishBrowseKey, &QPushButton::clicked, this, &PublishSettingsDialog::browseKeyFile);
    connect(btnPublishCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the enabled boxes for the loaded login; protocolChanged then shows the target's rows
    // and may also move the port. Example: an FTP target loaded with the SFTP default port shows
    // the FTP default.
    loginChanged();
    protocolChanged();
}

PublishSettingsDialog::Target PublishSettingsDialog::target() const {
    // An empty selection (-1) reads as the first target, SFTP; an index past the last reads as the
    // last.
    return static_cast<Target>(std::clamp(cbxPublishProtocol->currentIndex(), 0, 3));
}

PublishSettings PublishSettingsDialog::settings() const {
    // Starts from a default-constructed PublishSettings; for Target::Sftp the protocol keeps the
    // value it is constructed with.
    PublishSettings settings;
    const Target chosen = target();
    switch (chosen) {
    case Target::FtpTls:
        settings.protocol = PublishProtocol::FtpTls;
        break;
    case Target::S3:
        settings.protocol = PublishProtocol::S3;
        break;
    case Target::Git:
        // For git the protocol comes from the remote's text through GitProtocolOf, the same call
        // targetChanged makes.
        settings.protocol = GitProtocolOf(ToBytes(edtPublishRemote->text().trimmed()));
        break;
    case Target::Sftp:
        break;
    }
    // The S3 bucket goes into host, mirroring how the constructor filled the bucket box.
    settings.host = ToBytes((chosen == Target::S3 ? edtPublishBucket : edtPublishHost)->text().trimmed());
    // The spin box's range keeps the value within std::uint16_t.
    settings.port = static_cast<std::uint16_t>(spnPublishPort->value());
    settings.user = ToBytes(edtPublishUser->text().trimmed());
    settings.folder = ToBytes(edtPublishFolder->text().trimmed());
    settings.publicAddress = ToBytes(edtPublishAddress->text().trimmed());
    // Only SFTP and git over SSH log in with a key.
    const bool ssh = settings.protocol == PublishProtocol::Sftp || settings.protocol == PublishProtocol::GitSsh;
    // Targets without SSH always get Password, whatever button is checked. Example: a key file
    // chosen under SFTP and then FTP over TLS selected gives Password.
    settings.login = !ssh                             ? PublishLogin::Password
                     : rbtPublishKeyFile->isChecked() ? PublishLogin::KeyFile
                     : rbtPublishAgent->isChecked()   ? PublishLogin::Agent
                                                      : PublishLogin::Password;
    // The key file's text is saved even when another login is chosen, so it returns when key login
    // is picked again.
    settings.keyFile = ToBytes(edtPublishKeyFile->text().trimmed());
    settings.endpoint = ToBytes(edtPublishEndpoint->text().trimmed());
    settings.region = ToBytes(edtPublishRegion->text().trimmed());
    settings.pathStyle = chkPublishPathStyle->isChecked();
    settings.profile = ToBytes(edtPublishProfile->text().trimmed());
    settings.publicRead = chkPublishPublicRead->isChecked();
    settings.remote = ToBytes(edtPublishRemote->text().trimmed());
    settings.branch = ToBytes(edtPublishBranch->text().trimmed());
    // A pin belongs to the server it was made for: the TLS targets keep it.
    const bool tls = settings.protocol == PublishProtocol::FtpTls || settings.protocol == PublishProtocol::S3 ||
                     settings.protocol == PublishProtocol::GitHttps;
    // m_pinnedCertificate itself is left untouched, so moving from a TLS target to SFTP and back
    // within one dialog still returns the pin.
    settings.pinnedCertificate = tls ? m_pinnedCertificate : std::string();
    return settings;
}

QString PublishSettingsDialog::password() const {
    // Reads the whole form again to decide: the password box counts only for a password login on a
    // target other than a git file remote.
    const PublishSettings chosen = settings();
    const bool keyLogin = chosen.login != PublishLogin::Password;
    return keyLogin || chosen.protocol == PublishProtocol::GitFile ? QString() : edtPublishPassword->text();
}

void PublishSettingsDialog::showTestResult(const QString& text) {
    lblPublishTestResult->setText(text);
}

void PublishSettingsDialog::protocolChanged() {
    // The two checks compare with the other protocol's default only, so a typed port such as 2222
    // stays when the protocol changes.
    const bool ftp = target() == Target::FtpTls;
    // The other protocol's default port follows the protocol; a port the user typed stays.
    if (ftp && spnPublishPort->value() == kDefaultSftpPort) {
        spnPublishPort->setValue(kDefaultFtpPort);
    } else if (target() == Target::Sftp && spnPublishPort->value() == kDefaultFtpPort) {
        spnPublishPort->setValue(kDefaultSftpPort);
    }
    // What was wrong with another target's fields is no longer shown.
    for (QLabel* label : {lblPublishHostProblem, lblPublishBucketProblem, lblPublishEndpointProblem,
                          lblPublishRegionProblem, lblPublishRemoteProblem, lblPublishBranchProblem,
                          lblPublishUserProblem, lblPublishFolderProblem, lblPublishKeyFileProblem}) {
        label->hide();
    }
    // targetChanged runs on its own for remote edits; a protocol change also clears the problems
    // and the port first.
    targetChanged();
}

// Shows the rows of the chosen target, named in its own words, and the logins it takes.
void PublishSettingsDialog::targetChanged() {
    const Target chosen = target();
    const bool server = chosen == Target::Sftp || chosen == Target::FtpTls;
    const bool s3 = chosen == Target::S3;
    const bool git = chosen == Target::Git;
    // The remote is read even when git isn't chosen; its protocol is then only used through the
    // git test.
    const PublishProtocol gitProtocol = GitProtocolOf(ToBytes(edtPublishRemote->text().trimmed()));
    // SSH logins apply to SFTP and to a git remote over SSH; a git remote on the local file system
    // needs no login at all.
    const bool ssh = chosen == Target::Sftp || (git && gitProtocol == PublishProtocol::GitSsh);
    const bool noLogin = git && gitProtocol == PublishProtocol::GitFile;
    // The casts give the braced list one element type, since the fields are of different classes.
    for (QWidget* field : {static_cast<QWidget*>(edtPublishHost), static_cast<QWidget*>(spnPublishPort)}) {
        m_form->setRowVisible(field, server);
    }
    for (QWidget* field : {static_cast<QWidget*>(edtPublishBucket), static_cast<QWidget*>(edtPublishEndpoint),
                           static_cast<QWidget*>(edtPublishRegion), static_cast<QWidget*>(chkPublishPathStyle),
                           static_cast<QWidget*>(edtPublishProfile), static_cast<QWidget*>(chkPublishPublicRead)}) {
        m_form->setRowVisible(field, s3);
    }
    for (QWidget* field : {edtPublishRemote, edtPublishBranch}) {
        m_form->setRowVisible(field, git);
    }
    // The user row is hidden only for git; settings() still reads the box for every target.
    m_form->setRowVisible(edtPublishUser, !git);
    m_form->setRowVisible(rbtPublishPassword, !noLogin);
    m_form->setRowVisible(edtPublishPassword, !noLogin);
    m_form->setRowVisible(rbtPublishKeyFile, ssh);
    m_form->setRowVisible(edtPublishKeyFile, ssh);
    m_form->setRowVisible(rbtPublishAgent, ssh);
    // Disabled as well as hidden, so a keyboard user can't check a login the target doesn't take.
    rbtPublishKeyFile->setEnabled(ssh);
    rbtPublishAgent->setEnabled(ssh);
    // qobject_cast returns null when the row has no QLabel, and then nothing is relabelled.
    const auto labelFor = [this](QWidget* field, const QString& text) {
        if (auto* label = qobject_cast<QLabel*>(m_form->labelForField(field))) {
            label->setText(text);
        }
    };
    labelFor(edtPublishUser, s3 ? QStringLiteral("Access &key ID:") : QStringLiteral("&User name:"));
    labelFor(edtPublishFolder, s3    ? QStringLiteral("&Prefix:")
                               : git ? QStringLiteral("&Folder in the branch:")
                                     : QStringLiteral("Remote &folder:"));
    edtPublishFolder->setPlaceholderText(
        s3    ? QStringLiteral("offer (the keys start with it; empty for the bucket's top)")
        : git ? QStringLiteral("docs (empty for the top of the branch)")
              : QStringLiteral("public_html/offer (inside the login folder) or /var/www"));
    edtPublishUser->setPlaceholderText(s3 ? QStringLiteral("empty when the profile or AWS_ACCESS_KEY_ID names it")
                                          : QString());
    edtPublishAddress->setPlaceholderText(
        s3    ? QStringLiteral("the bucket's website endpoint or CDN address, such as https://d111.cloudfront.net/")
        : git ? QStringLiteral("worked out for GitHub, GitLab and Codeberg Pages; your own domain otherwise")
              : QStringLiteral("https://example.com/offer/"));
    // The secret's name follows the target. Example: a git remote over HTTPS gives "Access token",
    // S3 gives "Secret access key".
    const QString secret = s3                                                ? QStringLiteral("Secret access key")
                           : git && gitProtocol == PublishProtocol::GitHttps ? QStringLiteral("Access token")
                                                                             : QStringLiteral("Password");
    rbtPublishPassword->setText(secret + QStringLiteral(" (kept in the desktop's keyring)"));
    edtPublishPassword->setAccessibleName(secret);
    // Moves a key-file or agent choice back to the password, so a target without SSH never keeps a
    // hidden login checked.
    if (!ssh) {
        rbtPublishPassword->setChecked(true);
    }
    // Called again because the checks above may not have toggled any button, and the enabled boxes
    // must still match.
    loginChanged();
}

void PublishSettingsDialog::loginChanged() {
    // Only the box of the checked login takes input; the others keep their text.
    edtPublishPassword->setEnabled(rbtPublishPassword->isChecked());
    edtPublishKeyFile->setEnabled(rbtPublishKeyFile->isChecked());
    btnPublishBrowseKey->setEnabled(rbtPublishKeyFile->isChecked());
}

void PublishSettingsDialog::browseKeyFile() {
    // The chooser opens in the home folder's .ssh folder, with this dialog as its parent.
    auto* chooser = new QFileDialog(this, QStringLiteral("Key file"), QDir::homePath() + QStringLiteral("/.ssh"));
    chooser->setObjectName(QStringLiteral("dlgPublishKeyFile"));
    // Deleted once closed, so each Browse... leaves no dialog behind.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::ExistingFile);
    // Key files are hidden in ~/.ssh and have no extension of their own.
    chooser->setFilter(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    connect(chooser, &QFileDialog::fileSelected, this,
            [this](const QString& file) { edtPublishKeyFile->setText(file); });
    // open() shows the chooser window-modal and returns at once; the choice arrives through
    // fileSelected.
    chooser->open();
}

bool PublishSettingsDialog::checkFields() {
    // The host problem is shown under the bucket box for S3 and under the host box otherwise,
    // matching where settings() took host from.
    const PublishSettingsProblems problems = CheckPublishSettings(settings());
    const struct {
        QWidget* field;
        QLabel* label;
        std::string problem;
    } rows[] = {{edtPublishHost, lblPublishHostProblem, target() == Target::S3 ? std::string() : problems.host},
                {edtPublishBucket, lblPublishBucketProblem, target() == Target::S3 ? problems.host : std::string()},
                {edtPublishEndpoint, lblPublishEndpointProblem, problems.endpoint},
                {edtPublishRegion, lblPublishRegionProblem, problems.region},
                {edtPublishRemote, lblPublishRemoteProblem, problems.remote},
                {edtPublishBranch, lblPublishBranchProblem, problems.branch},
                {edtPublishUser, lblPublishUserProblem, problems.user},
                {edtPublishFolder, lblPublishFolderProblem, problems.folder},
                {edtPublishKeyFile, lblPublishKeyFileProblem, problems.keyFile}};
    QWidget* firstToMend = nullptr;
    for (const auto& row : rows) {
        // An empty problem clears the label's text and the field's description, so a mended field
        // loses its old message.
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
        // Focus goes to the first problem in the rows' order, host to key file, not to the one
        // typed last.
        firstToMend->setFocus(Qt::OtherFocusReason);
    }
    // The result comes from problems.any(), not from the rows shown above.
    return !problems.any();
}

void PublishSettingsDialog::tryAccept() {
    const PublishSettings chosen = settings();
    if (!checkFields()) {
        return;
    }
    try {
        // Only called to see whether it throws: its result is dropped, and an error is shown in
        // the test result line while the dialog stays open.
        DestinationOf(chosen);
    } catch (const PublishError& error) {
        showTestResult(ToQString(error.what()));
        return;
    }
    // accept() runs only after both checks passed.
    accept();
}

PublishProgressDialog::PublishProgressDialog(const QString& target, QWidget* parent)
    : QDialog(parent), m_target(target) {
    setObjectName(QStringLiteral("dlgPublish"));
    setAttribute(Qt::WA_WindowPropagation); // the window's font, not the desktop's
    setWindowTitle(QStringLiteral("Publishing"));
    lblPublishTarget = named(new QLabel, "lblPublishTarget");
    lblPublishTarget->setTextFormat(Qt::PlainText);
    // The shown text is cut to the dialog's width, so the full address is kept in the tool tip and
    // the accessible name.
    lblPublishTarget->setToolTip(target);
    lblPublishTarget->setAccessibleName(target);
    lblPublishBytes = named(new QLabel(QStringLiteral("Connecting...")), "lblPublishBytes");
    prgPublish = named(new QProgressBar, "prgPublish");
    // A range of 0 to 0 shows a busy bar until the first setProgress gives real numbers.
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
    // Enter cancels, which leaves the page on the server as it was; Settings... takes a deliberate choice.
    btnPublishSettings->setAutoDefault(false);
    // Made the default so Enter presses Cancel, and given the focus at once.
    btnPublishCancel->setDefault(true);
    btnPublishCancel->setFocus(Qt::OtherFocusReason);
    connect(btnPublishCancel, &QPushButton::clicked, this, &PublishProgressDialog::cancelRequested);
    connect(btnPublishSettings, &QPushButton::clicked, this, &PublishProgressDialog::settingsRequested);
    // As wide as the window, never wider: a long address loses its middle instead.
    const int width = parent != nullptr ? std::min(parent->width(), 560) : 420;
    setFixedWidth(width);
    const QMargins margins = layout->contentsMargins();
    // The address is elided to the width left inside the layout's margins. Example: with 560 and
    // margins of 11 each side, 538 pixels remain.
    lblPublishTarget->setText(
        lblPublishTarget->fontMetrics().elidedText(target, Qt::ElideMiddle, width - margins.left() - margins.right()));
}

void PublishProgressDialog::setProgress(qint64 sent, qint64 total) {
    const QLocale locale;
    // The byte counts are formatted with the locale's digit grouping.
    lblPublishBytes->setText(QStringLiteral("%1 of %2 bytes sent").arg(locale.toString(sent), locale.toString(total)));
    // The bar counts in tenths of a percent, so it moves smoothly even for large uploads.
    prgPublish->setRange(0, 1000);
    // Example: 250 of 1000 bytes gives 250; a total of 0 gives 0 instead of a division by zero.
    prgPublish->setValue(total > 0 ? static_cast<int>(sent * 1000 / total) : 0);
}

} // namespace optiloom
