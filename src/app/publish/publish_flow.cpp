/*
 * Publishes a page by running a helper program through PublishJob and turning its outcome into
 * prompts, retries or messages. Settings are read from and saved to publish.ini in the user
 * folder. When they are missing or invalid, settingsWanted asks the window to show the settings
 * dialog, and settingsAccepted continues the publish. startPublish writes the page to a temporary
 * folder, builds the helper's arguments and starts the job, and publishFinished reacts to the
 * result. A separate test job uses the same login arguments with --test. The two jobs share the
 * keyring flags, while the session password belongs to publishing alone.
 */
#include "publish_flow.h"

#include "compose/page_output.h"
#include "desktop/launcher.h"
#include "error_reporter.h"
#include "publish/known_hosts.h"
#include "publish_job.h"
#include "qt_text.h"
#include "utils/file_io.h"

#include <QTemporaryDir>
#include <QWidget>

namespace optiloom {

namespace {

QString text(std::string_view bytes) {
    return ToQString(bytes);
}

QString pathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Built once on first use. Both the password prompt in answerSecret and tellNoKeyringOnce use it,
// and m_toldNoKeyring gates both, so the user sees it only once per flow.
const QString& noKeyringText() {
    static const QString sentence = QStringLiteral("No keyring is available on this desktop, so your password is asked "
                                                   "for each time you publish and is never stored.");
    return sentence;
}

// What the helper asks for: a login's password, an S3 key's secret, a git host's token.
QString passwordQuestion(const PublishSettings& settings) {
    const PublishDestination destination = DestinationOf(settings);
    const QString server = text(ServerName(destination));
    if (destination.protocol == PublishProtocol::S3) {
        return QStringLiteral("Secret access key of %1 for the %2:").arg(text(destination.user), server);
    }
    if (destination.protocol == PublishProtocol::GitHttps) {
        return QStringLiteral("Access token of %1 on %2:").arg(text(destination.user), server);
    }
    // SFTP, FTP over TLS and git over SSH logins all fall through to this wording.
    return QStringLiteral("Password of %1 on %2:").arg(text(destination.user), server);
}

// Whether a secret typed now can be the missing one: not for a storage key named by no key id (the message says
// where to name it), nor for a repository on this computer.
bool asksForSecret(const PublishSettings& settings) {
    // For S3 the secret belongs to the access key ID held in user, so an empty key ID means there
    // is nothing to ask a secret for.
    if (settings.protocol == PublishProtocol::S3) {
        return !settings.user.empty();
    }
    // A key file or agent login returns false: a key file's passphrase comes through secretNeeded
    // with passphrase set, not through NoPassword.
    return settings.login == PublishLogin::Password && settings.protocol != PublishProtocol::GitFile;
}

// The options of the target itself: the storage's endpoint and addressing, the branch and the folder in it.
QStringList targetArgs(const PublishSettings& settings) {
    QStringList args;
    if (settings.protocol == PublishProtocol::S3) {
        // An empty field adds neither the option nor an empty value. For example, a blank region
        // with endpoint "s3.example" gives only "--endpoint s3.example".
        const auto add = [&args](const char* option, const std::string& value) {
            if (!value.empty()) {
                args << QString::fromLatin1(option) << text(value);
            }
        };
        add("--endpoint", settings.endpoint);
        add("--region", settings.region);
        add("--profile", settings.profile);
        if (settings.pathStyle) {
            args << QStringLiteral("--path-style");
        }
        if (settings.publicRead) {
            args << QStringLiteral("--public-read");
        }
    } else if (IsGitSettings(settings)) {
        // The values come from DestinationOf rather than the raw settings. The branch is always
        // passed, even if empty, and the folder only when it is set.
        const PublishDestination destination = DestinationOf(settings);
        args << QStringLiteral("--branch") << text(destination.branch);
        if (!destination.folder.empty()) {
            args << QStringLiteral("--folder") << text(destination.folder);
        }
    }
    return args;
}

} // namespace

// The launcher is kept as a pointer to the given object and is used in confirmPublished, so that
// object must outlive the flow.
PublishFlow::PublishFlow(const Prompter& prompter, Launcher& launcher, QObject* parent)
    : QObject(parent), m_prompter(prompter), m_launcher(&launcher) {}

PublishFlow::~PublishFlow() = default;

// The action name tags where a failure happened. The widget is null when the parent is not a
// QWidget.
template <class F> void PublishFlow::guarded(const char* action, F&& step) {
    RunGuarded(qobject_cast<QWidget*>(parent()), action, std::forward<F>(step));
}

std::filesystem::path PublishFlow::settingsFile() const {
    return m_userFolder / kPublishSettingsFileName;
}

std::string PublishFlow::destinationLine(const std::string& fileName) const {
    try {
        // Any Error from loading is swallowed here, so the caption never fails; publish() calls
        // LoadPublishSettings without catching.
        return DestinationLine(LoadPublishSettings(settingsFile()), fileName);
    } catch (const Error&) {
        // An unreadable publish.ini is reported when Publish is pressed.
        return std::string(kNoWebHostText);
    }
}

bool PublishFlow::running() const {
    // False before the first publish, because the job is created lazily.
    return m_publishJob != nullptr && m_publishJob->running();
}

// Created on first use and then reused, so each connection is made exactly once.
PublishJob& PublishFlow::publishJob() {
    if (m_publishJob == nullptr) {
        m_publishJob = new PublishJob(pathText(m_program), this);
        connect(m_publishJob, &PublishJob::progress, this, &PublishFlow::progressed);
        connect(m_publishJob, &PublishJob::finished, this, [this](const PublishOutcome& outcome) {
            guarded("btnPublishClick", [&] { publishFinished(outcome); });
        });
        connect(m_publishJob, &PublishJob::secretNeeded, this, [this](bool passphrase) {
            guarded("btnPublishClick", [&] {
                answerSecret(*m_publishJob, m_settings, passphrase, m_sessionPassword);
                // The session password answers only one request. Clearing it means the next
                // request in the same or a later run prompts instead of resending it.
                m_sessionPassword.clear();
            });
        });
    }
    return *m_publishJob;
}

// The helper waits for a secret: the password typed for this run, else one asked for now. No answer cancels the run.
void PublishFlow::answerSecret(PublishJob& job, const PublishSettings& settings, bool passphrase,
                               const QString& typed) {
    // A passphrase request never takes the typed password; only a password request does.
    if (!passphrase && !typed.isEmpty()) {
        job.answer(typed);
        return;
    }
    QString question = passphrase ? QStringLiteral("Passphrase of the key file %1:").arg(text(settings.keyFile))
                                  : passwordQuestion(settings);
    // The keyring note rides on the first password prompt only when the keyring is already known
    // to be missing.
    if (!passphrase && m_keyringMissing && !m_toldNoKeyring) {
        m_toldNoKeyring = true;
        question += QStringLiteral("\n\n") + noKeyringText();
    }
    const std::optional<QString> secret = m_prompter.askPassword(question);
    // A dismissed prompt and an empty answer both cancel the run rather than sending an empty
    // secret.
    if (secret && !secret->isEmpty()) {
        job.answer(*secret);
    } else {
        job.cancel();
    }
}

// The helper's options for logging in, trusting the server and the target's own settings, the same for a test and
// a publish. Secrets are asked for on its standard input; host keys go to the known-hosts file optiloom-cli uses,
// which first takes in the hosts trusted in the file the window kept beside publish.ini before.
QStringList PublishFlow::loginArgs(const PublishSettings& settings) const {
    // This runs before every test and publish, so hosts trusted in the older file are merged
    // before the helper starts.
    AdoptKnownHosts(m_userFolder / kPublishKnownHostsFileName, DefaultOwnKnownHosts());
    // --ask-stdin is what makes the helper raise secretNeeded and wait for answer() instead of
    // failing.
    QStringList args = {QStringLiteral("--machine-readable"), QStringLiteral("--ask-stdin")};
    args << targetArgs(settings);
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
    // A certificate pinned once is sent with every later run until the settings change.
    if (!settings.pinnedCertificate.empty()) {
        args << QStringLiteral("--pin-cert") << text(settings.pinnedCertificate);
    }
    return args;
}

void PublishFlow::publish(PublishPage page) {
    if (running()) {
        return;
    }
    // Resetting m_pageWritten makes the next startPublish write the new bytes. Retries within one
    // publish then reuse the written file.
    m_page = std::move(page);
    m_pageWritten = false;
    const PublishSettings settings = LoadPublishSettings(settingsFile());
    // Unconfigured or failing settings open the dialog with publishAfter true, so accepting it
    // leads to startPublish through settingsAccepted.
    if (!settings.configured() || CheckPublishSettings(settings).any()) {
        openSettings(true);
        return;
    }
    startPublish(settings, {});
}

void PublishFlow::changeSettings() {
    openSettings(false);
}

void PublishFlow::openSettings(bool publishAfter) {
    emit settingsWanted(LoadPublishSettings(settingsFile()), publishAfter);
}

void PublishFlow::cancel() {
    if (m_publishJob != nullptr) {
        m_publishJob->cancel();
    }
}

void PublishFlow::cancelToSettings() {
    // publishFinished sees this flag on the Cancelled outcome and reopens the settings instead of
    // reporting the cancel.
    m_toSettings = true;
    cancel();
}

void PublishFlow::settingsAccepted(const PublishSettings& settings, const QString& password, bool publishAfter) {
    // Saved before publishing so the caption and later runs see the new settings. An empty
    // password keeps any earlier session password, which lives only in memory.
    SavePublishSettings(settingsFile(), settings);
    emit destinationChanged();
    if (!password.isEmpty()) {
        m_sessionPassword = password;
    }
    if (publishAfter) {
        startPublish(settings, {});
    }
}

bool PublishFlow::holdsClose() {
    // While running, the close is held whichever button is chosen. With "Cancel publishing" (index
    // 0), m_closeAfter lets publishFinished close the window later.
    if (!running()) {
        return false;
    }
    if (m_prompter.ask(Prompter::Kind::Information,
                       QStringLiteral("Your page is being published. Cancel publishing and close Optiloom? The page on "
                                      "the server stays as it was."),
                       {QStringLiteral("Cancel publishing"), QStringLiteral("Keep publishing")}) == 0) {
        // The window closes once the helper has stopped and removed its temporary file.
        m_closeAfter = true;
        cancel();
    }
    return true;
}

void PublishFlow::startPublish(const PublishSettings& settings, const QStringList& extraArgs) {
    // The checks run in order: blank name, invalid name, then empty page. Each shows its own
    // message and starts nothing.
    if (IsBlankFileName(m_page.fileName)) {
        m_prompter.show(Prompter::Kind::Information, text(kMsgBlankFileName));
        return;
    }
    std::string name;
    try {
        name = CheckRemoteName(m_page.fileName);
    } catch (const PublishError& error) {
        m_prompter.show(Prompter::Kind::Error, text(error.what()));
        return;
    }
    if (m_page.bytes.empty()) {
        m_prompter.show(Prompter::Kind::Information, text(m_page.emptyMessage));
        return;
    }
    const PublishDestination destination = DestinationOf(settings);
    // The page reaches the helper through a private temporary folder that lives as long as the flow.
    if (!m_pageFolder) {
        m_pageFolder = std::make_unique<QTemporaryDir>();
    }
    const std::filesystem::path pageFile = std::filesystem::path(m_pageFolder->path().toStdString()) / "page";
    // Written only once per page, so retries after a trust or password prompt send the same bytes
    // without rewriting them.
    if (!m_pageWritten) {
        WriteFileAtomic(pageFile, m_page.bytes);
        m_pageWritten = true;
    }

    // publishFinished and confirmPublished read these. Resetting m_toSettings stops an earlier
    // cancel-to-settings from affecting this run.
    m_settings = settings;
    m_remoteName = name;
    m_toSettings = false;
    QStringList args = {QStringLiteral("publish"), pathText(pageFile),
                        QStringLiteral("--to"),    text(DestinationAddress(destination)),
                        QStringLiteral("--name"),  text(name)};
    args << loginArgs(settings) << extraArgs;
    // Once the helper reports no keyring, m_keyringMissing stays true and later runs no longer ask
    // it to save the password.
    if (settings.login == PublishLogin::Password && !m_keyringMissing) {
        args << QStringLiteral("--save-password");
    }
    publishJob().start(args, settings.login == PublishLogin::Agent);
    emit progressShown(text(DestinationLine(settings, name)));
}

void PublishFlow::tellNoKeyringOnce() {
    m_keyringMissing = true;
    if (!m_toldNoKeyring) {
        m_toldNoKeyring = true;
        m_prompter.show(Prompter::Kind::Information, noKeyringText());
    }
}

void PublishFlow::publishFinished(const PublishOutcome& outcome) {
    // With m_closeAfter set, the window closes whatever the outcome was, and no message is shown.
    emit progressClosed();
    if (m_closeAfter) {
        m_closeAfter = false;
        emit closeWanted();
        return;
    }
    if (outcome.keyringUnavailable) {
        tellNoKeyringOnce();
    }
    if (outcome.published) {
        confirmPublished();
        return;
    }
    const std::optional<PublishFailure> failure = outcome.failure;
    const QString server = text(ServerName(DestinationOf(m_settings)));
    // The fingerprint goes to this retry only as --accept-host-key; unlike a certificate, it is
    // not written to publish.ini.
    if (failure == PublishFailure::UnknownHostKey && !outcome.fingerprint.isEmpty()) {
        if (askToTrust(outcome, server, QStringLiteral("Trust and publish"))) {
            startPublish(m_settings, {QStringLiteral("--accept-host-key"), outcome.fingerprint});
        }
        return;
    }
    // A certificate is offered for trust only when none is pinned. If a pinned one is refused, the
    // helper's error message is shown.
    if (failure == PublishFailure::UntrustedCertificate && m_settings.pinnedCertificate.empty() &&
        !outcome.fingerprint.isEmpty()) {
        if (askToTrust(outcome, server, QStringLiteral("Trust and publish"))) {
            // The fingerprint is saved before the retry, so later publishes pin it without asking.
            m_settings.pinnedCertificate = ToBytes(outcome.fingerprint);
            SavePublishSettings(settingsFile(), m_settings);
            startPublish(m_settings, {});
        }
        return;
    }
    // The password is kept in m_sessionPassword, and the restarted run's secretNeeded handler
    // sends it when the helper asks.
    if (failure == PublishFailure::NoPassword && asksForSecret(m_settings)) {
        const std::optional<QString> password = m_prompter.askPassword(passwordQuestion(m_settings));
        if (password && !password->isEmpty()) {
            m_sessionPassword = *password;
            startPublish(m_settings, {});
        }
        return;
    }
    // A refused login drops the stored password so the next attempt prompts, then falls through to
    // the error message.
    if (failure == PublishFailure::LoginRefused) {
        m_sessionPassword.clear();
    }
    if (failure == PublishFailure::Cancelled) {
        if (m_toSettings) {
            m_toSettings = false;
            openSettings(false);
        } else {
            m_prompter.show(Prompter::Kind::Information, text(std::string(kPublishCancelledText) + "."));
        }
        return;
    }
    m_prompter.show(Prompter::Kind::Error, outcome.message);
}

bool PublishFlow::askToTrust(const PublishOutcome& outcome, const QString& server, const QString& trustButton) const {
    // Index 0 is the trust button, so dismissing the question counts as declining.
    const QString question =
        outcome.failure == PublishFailure::UnknownHostKey
            ? QStringLiteral("The server %1 is not known yet. Its host key fingerprint is:\n\n%2\n\nCompare it with "
                             "the one your host publishes. Trust this server?")
                  .arg(server, outcome.fingerprint)
            : QStringLiteral("%1\n\nTrust this certificate for %2 from now on?").arg(outcome.message, server);
    return m_prompter.ask(Prompter::Kind::Information, question, {trustButton, QStringLiteral("Cancel")}) == 0;
}

void PublishFlow::confirmPublished() {
    const std::string address = PublicPageAddress(m_settings, m_remoteName);
    // With no public address configured, only the destination line is reported and there is
    // nothing to open.
    if (address.empty()) {
        m_prompter.show(Prompter::Kind::Information,
                        text("Your page is published: " + DestinationLine(m_settings, m_remoteName) + "."));
        return;
    }
    if (m_prompter.ask(Prompter::Kind::Information, text("Your page is published. Its public address is:\n" + address),
                       {QStringLiteral("Open page"), QStringLiteral("Close")}) == 0) {
        m_launcher->openInBrowser(address);
    }
}

void PublishFlow::testConnection(const PublishSettings& settings, const QString& typedPassword) {
    // A second test press while one runs is ignored; the test job is separate from the publish
    // job.
    if (m_testJob != nullptr && m_testJob->running()) {
        return;
    }
    m_testSettings = settings;
    m_testPassword = typedPassword;
    startTest({});
}

void PublishFlow::endTest() {
    // With m_testShown false, testFinished drops the cancelled job's outcome, so no result reaches
    // the dialog after this.
    m_testShown = false;
    if (m_testJob != nullptr) {
        m_testJob->cancel();
    }
}

void PublishFlow::startTest(const QStringList& extraArgs) {
    PublishDestination destination;
    // The dialog's settings are not yet checked, so a bad destination becomes the test's result
    // text instead of a run.
    try {
        destination = DestinationOf(m_testSettings);
    } catch (const PublishError& error) {
        emit testResult(text(error.what()));
        return;
    }
    if (m_testJob == nullptr) {
        m_testJob = new PublishJob(pathText(m_program), this);
        connect(m_testJob, &PublishJob::finished, this, [this](const PublishOutcome& outcome) {
            guarded("btnPublishTestClick", [&] { testFinished(outcome); });
        });
        connect(m_testJob, &PublishJob::secretNeeded, this, [this](bool passphrase) {
            // Unlike publishing, the typed password is not cleared, so each request during a test
            // gets it again.
            guarded("btnPublishTestClick",
                    [&] { answerSecret(*m_testJob, m_testSettings, passphrase, m_testPassword); });
        });
    }
    QStringList args = {QStringLiteral("publish"), QStringLiteral("--test"), QStringLiteral("--to"),
                        text(DestinationAddress(destination))};
    args << loginArgs(m_testSettings) << extraArgs;
    // Set before start so the outcome of this run is shown; endTest clears it.
    m_testShown = true;
    emit testResult(QStringLiteral("Connecting to %1...").arg(text(ServerName(destination))));
    m_testJob->start(args, m_testSettings.login == PublishLogin::Agent);
}

void PublishFlow::testFinished(const PublishOutcome& outcome) {
    if (!m_testShown) {
        return;
    }
    const QString server = text(ServerName(DestinationOf(m_testSettings)));
    const bool unknownHost = outcome.failure == PublishFailure::UnknownHostKey;
    const bool untrusted =
        outcome.failure == PublishFailure::UntrustedCertificate && m_testSettings.pinnedCertificate.empty();
    // The same trust questions as for publishing. A certificate is pinned only in the test
    // settings and passed to the window through certificateTrusted, not saved here.
    if ((unknownHost || untrusted) && !outcome.fingerprint.isEmpty() &&
        askToTrust(outcome, server, QStringLiteral("Trust"))) {
        if (unknownHost) {
            startTest({QStringLiteral("--accept-host-key"), outcome.fingerprint});
        } else {
            m_testSettings.pinnedCertificate = ToBytes(outcome.fingerprint);
            emit certificateTrusted(m_testSettings.pinnedCertificate);
            startTest({});
        }
        return;
    }
    emit testResult(outcome.message);
}

} // namespace optiloom
