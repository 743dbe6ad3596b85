// Publish: the page Finish would write, sent to the user's web host by the publishing helper (optiloom-cli) in a
// process of its own, with the progress dialog, the questions about trust and passwords, and the confirmation.
#include "compose/page_output.h"
#include "desktop/launcher.h"
#include "main_window.h"
#include "message_box.h"
#include "publish/paths.h"
#include "publish_dialogs.h"
#include "publish_job.h"
#include "qt_text.h"
#include "utils/file_io.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>

namespace optiloom {

namespace {

QString text(std::string_view bytes) {
    return ToQString(bytes);
}

QString pathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

std::filesystem::path TfrmMain::publishSettingsFile() const {
    return m_folders.userDir / kPublishSettingsFileName;
}

void TfrmMain::showPublishDestination() {
    // The final page is built when first needed, and shows the destination then.
    if (lblPublishDestination == nullptr) {
        return;
    }
    std::string line(kNoWebHostText);
    try {
        line = DestinationLine(LoadPublishSettings(publishSettingsFile()), ToBytes(edtFilename->text()));
    } catch (const Error&) {
        // An unreadable publish.ini is reported when Publish is pressed.
    }
    lblPublishDestination->setText(text(line));
}

PublishJob& TfrmMain::publishJob() {
    if (m_publishJob == nullptr) {
        m_publishJob = new PublishJob(pathText(m_publishProgram), this);
        connect(m_publishJob, &PublishJob::progress, this, [this](qint64 sent, qint64 total) {
            if (m_publishDialog != nullptr) {
                m_publishDialog->setProgress(sent, total);
            }
        });
        connect(m_publishJob, &PublishJob::finished, this, [this](const PublishOutcome& outcome) {
            guarded("btnPublishClick", [&] { publishFinished(outcome); });
        });
        connect(m_publishJob, &PublishJob::secretNeeded, this, [this](bool passphrase) {
            guarded("btnPublishClick", [&] {
                answerSecret(*m_publishJob, m_publishSettings, passphrase, m_sessionPassword);
                m_sessionPassword.clear();
            });
        });
    }
    return *m_publishJob;
}

// The helper waits for a secret: the password typed in the settings for this run, else one asked for now. No
// answer cancels the run.
void TfrmMain::answerSecret(PublishJob& job, const PublishSettings& settings, bool passphrase, const QString& typed) {
    if (!passphrase && !typed.isEmpty()) {
        job.answer(typed);
        return;
    }
    QString question = passphrase ? QStringLiteral("Passphrase of the key file %1:").arg(text(settings.keyFile))
                                  : QStringLiteral("Password of %1 on %2:")
                                        .arg(text(settings.user), text(ServerName(DestinationOf(settings))));
    if (!passphrase && m_keyringMissing && !m_toldNoKeyring) {
        m_toldNoKeyring = true;
        question += QStringLiteral("\n\nNo keyring is available on this desktop, so your password is asked for each "
                                   "time you publish and is never stored.");
    }
    const std::optional<QString> secret = msgMain->askPassword(question);
    if (secret && !secret->isEmpty()) {
        job.answer(*secret);
    } else {
        job.cancel();
    }
}

// The helper's options for logging in and trusting the server, the same for a test and a publish. Secrets are
// asked for on its standard input; host keys go to the known-hosts file optiloom-cli uses, which first takes in
// the hosts trusted in the file the window kept beside publish.ini before.
QStringList TfrmMain::publishLoginArgs(const PublishSettings& settings) const {
    AdoptKnownHosts(m_folders.userDir / kPublishKnownHostsFileName, DefaultOwnKnownHosts());
    QStringList args = {QStringLiteral("--machine-readable"), QStringLiteral("--ask-stdin")};
    switch (settings.login) {
    case PublishLogin::KeyFile:
        args << QStringLiteral("--identity") << text(settings.keyFile);
        break;
    case PublishLogin::Agent:
        args << QStringLiteral("--agent");
        break;
    case PublishLogin::Password:
        break;
    }
    if (!settings.pinnedCertificate.empty()) {
        args << QStringLiteral("--pin-cert") << text(settings.pinnedCertificate);
    }
    return args;
}

void TfrmMain::btnPublishClick() {
    if (m_publishJob != nullptr && m_publishJob->running()) {
        return;
    }
    if (!confirmPublishDespiteFindings()) {
        return;
    }
    const PublishSettings settings = LoadPublishSettings(publishSettingsFile());
    if (!settings.configured() || CheckPublishSettings(settings).any()) {
        openPublishSettings(true);
        return;
    }
    startPublish(settings, {});
}

void TfrmMain::btnPublishChangeClick() {
    openPublishSettings(false);
}

bool TfrmMain::closeDuringPublish(QCloseEvent* event) {
    if (m_publishJob == nullptr || !m_publishJob->running()) {
        return false;
    }
    event->ignore();
    if (msgMain->ask(MessageBox::Kind::Information,
                     QStringLiteral("Your page is being published. Cancel publishing and close Optiloom? The page on "
                                    "the server stays as it was."),
                     {QStringLiteral("Cancel publishing"), QStringLiteral("Keep publishing")}) == 0) {
        // The window closes once the helper has stopped and removed its temporary file.
        m_closeAfterPublish = true;
        m_publishJob->cancel();
    }
    return true;
}

void TfrmMain::startPublish(const PublishSettings& settings, const QStringList& extraArgs) {
    // Whatever the output choice: the page file's bytes, never the Output folder or the clipboard.
    const TPageSettings page = readSettings();
    if (IsBlankFileName(page.edtFilename)) {
        msgMain->show(MessageBox::Kind::Information, text(kMsgBlankFileName));
        return;
    }
    std::string name;
    try {
        name = CheckRemoteName(page.edtFilename);
    } catch (const PublishError& error) {
        msgMain->show(MessageBox::Kind::Error, text(error.what()));
        return;
    }
    const std::string bytes = PageFileFromFolder(TemplatesOf(m_folders), page);
    if (bytes.empty()) {
        msgMain->show(MessageBox::Kind::Information, text(EmptyPageMessage(page.cbxTemplates)));
        return;
    }
    const PublishDestination destination = DestinationOf(settings);
    // The page reaches the helper through a private temporary folder that lives as long as the window.
    if (!m_publishFolder) {
        m_publishFolder = std::make_unique<QTemporaryDir>();
    }
    const std::filesystem::path pageFile = std::filesystem::path(m_publishFolder->path().toStdString()) / "page";
    WriteFileAtomic(pageFile, bytes);

    m_publishSettings = settings;
    m_publishName = name;
    m_publishToSettings = false;
    QStringList args = {QStringLiteral("publish"), pathText(pageFile),
                        QStringLiteral("--to"),    text(DestinationAddress(destination)),
                        QStringLiteral("--name"),  text(name)};
    args << publishLoginArgs(settings) << extraArgs;
    if (settings.login == PublishLogin::Password && !m_keyringMissing) {
        args << QStringLiteral("--save-password");
    }
    publishJob().start(args, settings.login == PublishLogin::Agent);

    if (m_publishDialog == nullptr) {
        m_publishDialog = new PublishProgressDialog(text(DestinationLine(settings, name)), this);
        m_publishDialog->setAttribute(Qt::WA_DeleteOnClose);
        m_publishDialog->setWindowModality(Qt::WindowModal);
        connect(m_publishDialog, &PublishProgressDialog::cancelRequested, this, [this] { publishJob().cancel(); });
        connect(m_publishDialog, &PublishProgressDialog::settingsRequested, this, [this] {
            m_publishToSettings = true;
            publishJob().cancel();
        });
        // Closing the dialog (Escape, the title bar) cancels too.
        connect(m_publishDialog, &QDialog::rejected, this, [this] { publishJob().cancel(); });
        m_publishDialog->show();
    }
}

void TfrmMain::closePublishDialog() {
    if (m_publishDialog != nullptr) {
        m_publishDialog->disconnect(this);
        m_publishDialog->close();
        m_publishDialog = nullptr;
    }
}

void TfrmMain::tellNoKeyringOnce() {
    m_keyringMissing = true;
    if (!m_toldNoKeyring) {
        m_toldNoKeyring = true;
        msgMain->show(MessageBox::Kind::Information,
                      QStringLiteral("No keyring is available on this desktop, so your password is asked for each "
                                     "time you publish and is never stored."));
    }
}

void TfrmMain::publishFinished(const PublishOutcome& outcome) {
    closePublishDialog();
    if (m_closeAfterPublish) {
        m_closeAfterPublish = false;
        close();
        return;
    }
    if (outcome.keyringUnavailable) {
        tellNoKeyringOnce();
    }
    if (outcome.published) {
        confirmPublished();
        return;
    }
    const QString& kind = outcome.failure;
    const QString server = text(ServerName(DestinationOf(m_publishSettings)));
    if (kind == QLatin1String("unknown-host-key") && !outcome.fingerprint.isEmpty()) {
        if (askToTrust(outcome, server, QStringLiteral("Trust and publish"))) {
            startPublish(m_publishSettings, {QStringLiteral("--accept-host-key"), outcome.fingerprint});
        }
        return;
    }
    if (kind == QLatin1String("untrusted-certificate") && m_publishSettings.pinnedCertificate.empty() &&
        !outcome.fingerprint.isEmpty()) {
        if (askToTrust(outcome, server, QStringLiteral("Trust and publish"))) {
            m_publishSettings.pinnedCertificate = ToBytes(outcome.fingerprint);
            SavePublishSettings(publishSettingsFile(), m_publishSettings);
            startPublish(m_publishSettings, {});
        }
        return;
    }
    if (kind == QLatin1String("no-password") && m_publishSettings.login == PublishLogin::Password) {
        const std::optional<QString> password =
            msgMain->askPassword(QStringLiteral("Password of %1 on %2:").arg(text(m_publishSettings.user), server));
        if (password && !password->isEmpty()) {
            m_sessionPassword = *password;
            startPublish(m_publishSettings, {});
        }
        return;
    }
    if (kind == QLatin1String("login-refused")) {
        m_sessionPassword.clear();
    }
    if (kind == QLatin1String("cancelled")) {
        if (m_publishToSettings) {
            openPublishSettings(false);
        } else {
            msgMain->show(MessageBox::Kind::Information,
                          QStringLiteral("Publishing was cancelled; the page on the server is unchanged."));
        }
        return;
    }
    msgMain->show(MessageBox::Kind::Error, outcome.message);
}

bool TfrmMain::askToTrust(const PublishOutcome& outcome, const QString& server, const QString& trustButton) const {
    const QString question =
        outcome.failure == QLatin1String("unknown-host-key")
            ? QStringLiteral("The server %1 is not known yet. Its host key fingerprint is:\n\n%2\n\nCompare it with "
                             "the one your host publishes. Trust this server?")
                  .arg(server, outcome.fingerprint)
            : QStringLiteral("%1\n\nTrust this certificate for %2 from now on?").arg(outcome.message, server);
    return msgMain->ask(MessageBox::Kind::Information, question, {trustButton, QStringLiteral("Cancel")}) == 0;
}

void TfrmMain::confirmPublished() {
    const std::string address = PublicPageAddress(m_publishSettings, m_publishName);
    if (address.empty()) {
        msgMain->show(MessageBox::Kind::Information,
                      text("Your page is published: " + DestinationLine(m_publishSettings, m_publishName) + "."));
        return;
    }
    if (msgMain->ask(MessageBox::Kind::Information, text("Your page is published. Its public address is:\n" + address),
                     {QStringLiteral("Open page"), QStringLiteral("Close")}) == 0) {
        m_launcher->openInBrowser(address);
    }
}

void TfrmMain::openPublishSettings(bool publishAfter) {
    auto* dialog = new PublishSettingsDialog(LoadPublishSettings(publishSettingsFile()), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    const QPointer<PublishSettingsDialog> guard(dialog);
    connect(dialog, &PublishSettingsDialog::testRequested, this,
            [this, guard] { guarded("btnPublishTestClick", [&] { testPublishConnection(guard, {}); }); });
    connect(dialog, &QDialog::rejected, this, [this] {
        if (m_testJob != nullptr) {
            m_testJob->cancel();
        }
    });
    connect(dialog, &QDialog::accepted, this, [this, guard, publishAfter] {
        guarded("btnPublishOkClick", [&] {
            const PublishSettings settings = guard->settings();
            SavePublishSettings(publishSettingsFile(), settings);
            showPublishDestination();
            // Kept for this session; the keyring receives it once a publish with it worked.
            if (!guard->password().isEmpty()) {
                m_sessionPassword = guard->password();
            }
            if (publishAfter) {
                startPublish(settings, {});
            }
        });
    });
    dialog->open();
}

void TfrmMain::testPublishConnection(const QPointer<PublishSettingsDialog>& dialog, const QStringList& extraArgs) {
    if (dialog == nullptr) {
        return;
    }
    if (!dialog->checkFields()) {
        return;
    }
    const PublishSettings settings = dialog->settings();
    PublishDestination destination;
    try {
        destination = DestinationOf(settings);
    } catch (const PublishError& error) {
        dialog->showTestResult(text(error.what()));
        return;
    }
    if (m_testJob == nullptr) {
        m_testJob = new PublishJob(pathText(m_publishProgram), this);
    }
    if (m_testJob->running()) {
        return;
    }
    m_testJob->disconnect(this);
    connect(m_testJob, &PublishJob::finished, this, [this, dialog](const PublishOutcome& outcome) {
        guarded("btnPublishTestClick", [&] { publishTestFinished(dialog, outcome); });
    });
    const QString typed = dialog->password();
    connect(m_testJob, &PublishJob::secretNeeded, this, [this, settings, typed](bool passphrase) {
        guarded("btnPublishTestClick", [&] { answerSecret(*m_testJob, settings, passphrase, typed); });
    });
    QStringList args = {QStringLiteral("publish"), QStringLiteral("--test"), QStringLiteral("--to"),
                        text(DestinationAddress(destination))};
    args << publishLoginArgs(settings) << extraArgs;
    dialog->showTestResult(QStringLiteral("Connecting to %1...").arg(text(ServerName(destination))));
    m_testJob->start(args, settings.login == PublishLogin::Agent);
}

void TfrmMain::publishTestFinished(const QPointer<PublishSettingsDialog>& dialog, const PublishOutcome& outcome) {
    if (dialog == nullptr) {
        return;
    }
    const PublishSettings settings = dialog->settings();
    const QString server = text(ServerName(DestinationOf(settings)));
    const bool unknownHost = outcome.failure == QLatin1String("unknown-host-key");
    const bool untrusted =
        outcome.failure == QLatin1String("untrusted-certificate") && settings.pinnedCertificate.empty();
    if ((unknownHost || untrusted) && !outcome.fingerprint.isEmpty() &&
        askToTrust(outcome, server, QStringLiteral("Trust"))) {
        if (unknownHost) {
            testPublishConnection(dialog, {QStringLiteral("--accept-host-key"), outcome.fingerprint});
        } else {
            dialog->setPinnedCertificate(ToBytes(outcome.fingerprint));
            testPublishConnection(dialog, {});
        }
        return;
    }
    dialog->showTestResult(outcome.message);
}

} // namespace optiloom
