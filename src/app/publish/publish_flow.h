// Publishing as the user goes through it, without a window: the page handed over once, the web host settings,
// the publishing helper (optiloom-cli) run in a process of its own, the questions its failures lead to (trust a
// server, a password), the retries the answers start, and the confirmation. The flow asks and tells through a
// Prompter, opens the public address through a Launcher, and emits what a window shows (PublishView shows it).
#pragma once

#include "compose/page_set.h"
#include "message_box.h"
#include "publish/publish_settings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QTemporaryDir;

namespace optiloom {

class Launcher;
class PublishJob;
struct PublishOutcome;

// What one press of Publish... publishes, made once and kept for the retries its answers start.
struct PublishPage {
    // The page file's bytes, as Finish would write them; empty when no page came out.
    std::string bytes;
    // The file name as typed: the page's name on the server.
    std::string fileName;
    // What to say when bytes is empty.
    std::string emptyMessage;
    // The page set Finish would write (the page, bytes, with its files folder), published whole; without it the
    // page alone.
    std::optional<PageSet> set;
};

class PublishFlow : public QObject {
    Q_OBJECT
public:
    // The prompter and the launcher must outlive the flow. An error in a step the helper's end starts goes to the
    // error reporter, over parent when it is a widget.
    PublishFlow(const Prompter& prompter, Launcher& launcher, QObject* parent);
    ~PublishFlow() override;

    // The publishing helper to run.
    void setProgram(std::filesystem::path program) { m_program = std::move(program); }
    void setLauncher(Launcher& launcher) { m_launcher = &launcher; }
    // The folder of publish.ini and of the known-hosts file the window kept before optiloom-cli kept one.
    void setUserFolder(std::filesystem::path folder) { m_userFolder = std::move(folder); }
    std::filesystem::path settingsFile() const;

    // The line under Publish...: where a page named fileName goes, or that no web host is set up.
    std::string destinationLine(const std::string& fileName) const;
    // The public address the web host settings give the page published as fileName; empty without one (or
    // without readable settings).
    std::string publicPageAddress(const std::string& fileName) const;

    // A page is being published (the helper runs).
    bool running() const;

    // Publish...: publishes the page with the saved settings, or asks for settings first when they cannot be
    // used (settingsWanted, then settingsAccepted). Ignored while a page is being published.
    void publish(PublishPage page);
    // Change...: asks for the settings (settingsWanted) without publishing. Throws FileError for an unreadable
    // publish.ini.
    void changeSettings();
    // The progress dialog's Cancel (or its closing): the helper stops and the page on the server stays as it was.
    void cancel();
    // The progress dialog's Settings...: cancels, then asks for the settings.
    void cancelToSettings();
    // The settings dialog's OK: the settings saved, a password typed there kept for this session (the keyring gets
    // it once a publish with it worked); with publishAfter, the page handed to publish() is published.
    void settingsAccepted(const PublishSettings& settings, const QString& password, bool publishAfter);

    // The settings dialog's Test connection: logs in with settings and lists the folder; testResult says how it
    // went. Ignored while a test runs.
    void testConnection(const PublishSettings& settings, const QString& typedPassword);
    // The settings dialog closed: a test still running is stopped and its end not shown.
    void endTest();

    // The window is to close: false when no page is being published. Otherwise asks whether to cancel; on yes the
    // helper is stopped and closeWanted follows once it has ended. The close waits either way.
    bool holdsClose();

signals:
    // The progress dialog: shown for a run to target, its bytes, closed when the run ends.
    void progressShown(const QString& target);
    void progressed(qint64 sent, qint64 total);
    void progressClosed();
    // The settings dialog, holding settings; after its OK, publishAfter publishes.
    void settingsWanted(const PublishSettings& settings, bool publishAfter);
    // The saved settings changed: the destination line is to be shown again.
    void destinationChanged();
    // How Test connection went, or that it is connecting.
    void testResult(const QString& text);
    // A certificate trusted during Test connection: the settings dialog keeps it with its settings.
    void certificateTrusted(const std::string& fingerprint);
    // A close that waited for the helper may go ahead.
    void closeWanted();

private:
    template <class F> void guarded(const char* action, F&& step);
    PublishJob& publishJob();
    QStringList loginArgs(const PublishSettings& settings) const;
    void answerSecret(PublishJob& job, const PublishSettings& settings, bool passphrase, const QString& typed);
    void openSettings(bool publishAfter);
    void startPublish(const PublishSettings& settings, const QStringList& extraArgs);
    void publishReported(const PublishOutcome& soFar);
    void publishFinished(const PublishOutcome& outcome);
    void confirmPublished();
    void tellNoKeyringOnce();
    bool askToTrust(const PublishOutcome& outcome, const QString& server, const QString& trustButton) const;
    void startTest(const QStringList& extraArgs);
    void testFinished(const PublishOutcome& outcome);

    const Prompter& m_prompter;
    Launcher* m_launcher;
    std::filesystem::path m_program;
    std::filesystem::path m_userFolder;
    PublishJob* m_publishJob = nullptr;
    PublishJob* m_testJob = nullptr;
    // The page of the last Publish..., and the private file it reaches the helper through once written.
    PublishPage m_page;
    std::unique_ptr<QTemporaryDir> m_pageFolder;
    bool m_pageWritten = false;
    // What the current run publishes, and where.
    PublishSettings m_settings;
    std::string m_remoteName;
    // A password typed this session; never written anywhere but to the helper's standard input.
    QString m_sessionPassword;
    // What the current test checks, and the password typed in its dialog.
    PublishSettings m_testSettings;
    QString m_testPassword;
    bool m_testShown = false;
    bool m_toSettings = false;
    bool m_closeAfter = false;
    // The run said it published and its result is shown; the helper may still be keeping the password.
    bool m_resultShown = false;
    bool m_keyringMissing = false;
    bool m_toldNoKeyring = false;
};

} // namespace optiloom
