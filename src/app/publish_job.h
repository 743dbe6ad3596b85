// One run of the publishing helper (optiloom-cli publish ... --machine-readable) in its own process, so the
// network libraries never load into the window and the window stays responsive while the page is sent.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace optiloom {

struct PublishOutcome {
    bool published = false;
    // "unknown-host-key", "untrusted-certificate", "no-password", "login-refused", "cancelled", ...; empty when
    // the helper gave no kind (it could not be started, or it ended without saying).
    QString failure;
    QString fingerprint;
    // The helper's own words (its standard error, without the program name), or its standard output on success.
    QString message;
    // The helper said the desktop's keyring could not be used.
    bool keyringUnavailable = false;
};

class PublishJob : public QObject {
    Q_OBJECT
public:
    PublishJob(QString program, QObject* parent);

    // Starts the helper with args; input goes to its standard input (a password never goes on the command line).
    // keepAgent passes the ssh-agent's socket on; otherwise the helper does not see an agent.
    void start(const QStringList& args, const QByteArray& input, bool keepAgent);
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Asks the helper to stop; it removes its temporary file on the server and ends with "cancelled".
    void cancel();

signals:
    void progress(qint64 sent, qint64 total);
    void finished(const PublishOutcome& outcome);

private:
    void readOutput();
    void done(int exitCode, QProcess::ExitStatus status);
    void failedToStart(QProcess::ProcessError error);

    QString m_program;
    QProcess m_process;
    QByteArray m_pending;
    PublishOutcome m_outcome;
    QString m_output;
};

} // namespace optiloom
