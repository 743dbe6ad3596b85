// One run of the publishing helper (optiloom-cli publish ... --machine-readable --ask-stdin) in its own process, so
// the network libraries never load into the window and the window stays responsive while the page is sent.
#pragma once

#include "publish/destination.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace optiloom {

struct PublishOutcome {
    bool published = false;
    // What failed, as the helper's failure record named it; nullopt when the helper named nothing (it could not be
    // started, or it ended without saying).
    std::optional<PublishFailure> failure;
    QString fingerprint;
    // The helper's own words for a failure, or its text lines on success.
    QString message;
    // The helper said the desktop's keyring could not be used.
    bool keyringUnavailable = false;
};

class PublishJob : public QObject {
    Q_OBJECT
public:
    PublishJob(QString program, QObject* parent);
    // A helper still running is killed (by the process's own end) without telling anyone: its signals no longer
    // reach this job, whose members are going.
    ~PublishJob() override;

    // Starts the helper with args. Its standard input stays open for the secrets it asks for (a password never
    // goes on the command line). keepAgent passes the ssh-agent's socket on; otherwise the helper sees no agent.
    void start(const QStringList& args, bool keepAgent);
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Answers a secretNeeded request.
    void answer(const QString& secret);
    // Asks the helper to stop (it ends blocking network calls, removes its temporary file while the server
    // answers, and reports "cancelled"), and ends it for good one second later if it has not ended by then.
    void cancel();

signals:
    void progress(qint64 sent, qint64 total);
    // The helper waits for a password (or, with passphrase, a key's passphrase) on its standard input.
    void secretNeeded(bool passphrase);
    // The helper said the page is published (what it does after, keeping the password, may go on): the outcome
    // so far. finished follows when the helper ends.
    void published(const PublishOutcome& soFar);
    void finished(const PublishOutcome& outcome);

private:
    void readOutput();
    void done(int exitCode, QProcess::ExitStatus status);
    void failedToStart(QProcess::ProcessError error);

    QString m_program;
    QProcess m_process;
    QTimer m_killTimer;
    QByteArray m_pending;
    PublishOutcome m_outcome;
    QString m_output;
    QString m_message;
    bool m_cancelled = false;
};

} // namespace optiloom
