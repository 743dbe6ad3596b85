/*
 * Runs the publishing helper as a child process and turns its standard output into signals and one
 * outcome. start resets the per-run state and launches the process. readOutput cuts the output
 * into lines, parses each as a helper record, emits progress, secretNeeded or published, and
 * gathers the failure, message and text into m_outcome. done reads what is left and emits
 * finished. cancel asks the process to terminate and arms a single-shot timer that kills it after
 * the grace period. A process that cannot start gets a finished with only a message.
 */
#include "publish_job.h"

#include "publish/helper_records.h"
#include "qt_text.h"
#include "utils/escaped_text.h"

#include <QProcessEnvironment>

namespace optiloom {

namespace {

// How long the helper has to stop by itself after a cancel.
constexpr int kStopGraceMs = 1000;
// What of a failure's words a message box shows.
constexpr std::size_t kShownMessageBytes = 2000;

} // namespace

PublishJob::PublishJob(QString program, QObject* parent) : QObject(parent), m_program(std::move(program)) {
    // The timer fires once, kStopGraceMs after cancel starts it. done stops it, so it only kills a
    // helper that did not end after terminate.
    m_killTimer.setSingleShot(true);
    m_killTimer.setInterval(kStopGraceMs);
    connect(&m_killTimer, &QTimer::timeout, this, [this] {
        if (running()) {
            m_process.kill();
        }
    });
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &PublishJob::readOutput);
    connect(&m_process, &QProcess::finished, this, &PublishJob::done);
    connect(&m_process, &QProcess::errorOccurred, this, &PublishJob::failedToStart);
}

PublishJob::~PublishJob() {
    disconnect(&m_process, nullptr, this, nullptr);
}

// Clearing the buffers, the outcome and m_cancelled lets one job object serve each retry, and lets
// cancel act again on the new run.
void PublishJob::start(const QStringList& args, bool keepAgent) {
    m_pending.clear();
    m_output.clear();
    m_message.clear();
    m_cancelled = false;
    m_outcome = PublishOutcome{};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the helper's copy of the environment loses SSH_AUTH_SOCK; the window's own environment
    // keeps it.
    if (!keepAgent) {
        environment.remove(QStringLiteral("SSH_AUTH_SOCK"));
    }
    m_process.setProcessEnvironment(environment);
    m_process.start(m_program, args);
}

void PublishJob::answer(const QString& secret) {
    if (running()) {
        // The trailing newline ends the line the helper reads; nothing is written once the helper
        // has ended.
        m_process.write(secret.toUtf8() + '\n');
    }
}

void PublishJob::cancel() {
    // Because of m_cancelled, a second cancel during the same run is a no-op and does not restart
    // the grace period.
    if (running() && !m_cancelled) {
        m_cancelled = true;
        m_process.terminate();
        m_killTimer.start();
    }
}

void PublishJob::readOutput() {
    // Output arrives in arbitrary chunks, so m_pending keeps a partial last line. For example,
    // "ab" then "c\nd" gives the line "abc" and keeps "d" for the next read.
    m_pending += m_process.readAllStandardOutput();
    for (qsizetype newline = m_pending.indexOf('\n'); newline >= 0; newline = m_pending.indexOf('\n')) {
        const std::string line = m_pending.left(newline).toStdString();
        m_pending.remove(0, newline + 1);
        // Only whole, known records count; anything else the helper printed is not read as one.
        const std::optional<HelperRecord> record = ParseHelperRecord(line);
        if (!record) {
            continue;
        }
        switch (record->kind) {
        case HelperRecordKind::Progress:
            emit progress(static_cast<qint64>(record->first), static_cast<qint64>(record->second));
            break;
        case HelperRecordKind::Published:
            m_outcome.published = true;
            // Emitted at once with the outcome so far, so the flow can show the result while the
            // helper still runs.
            emit published(m_outcome);
            break;
        case HelperRecordKind::Failure:
            // A later failure record replaces an earlier one, and the fingerprint always comes
            // from the same record as the failure.
            m_outcome.failure = record->failure;
            m_outcome.fingerprint = ToQString(record->fingerprint);
            break;
        case HelperRecordKind::Message:
            // A server's endless reply would make a message box taller than the screen.
            m_message = ToQString(CutLongText(record->word, kShownMessageBytes));
            break;
        case HelperRecordKind::Text:
            m_output += ToQString(record->word) + QLatin1Char('\n');
            break;
        case HelperRecordKind::NeedPassword:
        case HelperRecordKind::NeedPassphrase:
            emit secretNeeded(record->kind == HelperRecordKind::NeedPassphrase);
            break;
        case HelperRecordKind::NoKeyring:
            m_outcome.keyringUnavailable = true;
            break;
        // These records are accepted but leave the outcome unchanged.
        case HelperRecordKind::Listed:
        case HelperRecordKind::Removed:
            break;
        }
    }
}

void PublishJob::done(int exitCode, QProcess::ExitStatus status) {
    m_killTimer.stop();
    // Reads lines still buffered when the process ended. A last line without a newline stays in
    // m_pending and is never parsed.
    readOutput();
    // A published record wins over the exit status: a helper that said published and then exited
    // with 1 still counts as published. A clean exit 0 with no record also counts.
    m_outcome.published = m_outcome.published || (status == QProcess::NormalExit && exitCode == 0);
    if (m_cancelled && !m_outcome.published) {
        // Whatever the helper said last, the user asked for this end.
        m_outcome.failure = PublishFailure::Cancelled;
    }
    // On success, or when no Message record came, the message is the trimmed text lines; otherwise
    // it is the Message record's words.
    m_outcome.message = m_outcome.published || m_message.isEmpty() ? m_output.trimmed() : m_message;
    if (!m_outcome.published && m_outcome.message.isEmpty()) {
        m_outcome.message = QStringLiteral("The publishing helper stopped without saying why.");
    }
    emit finished(m_outcome);
}

void PublishJob::failedToStart(QProcess::ProcessError error) {
    // For other errors, such as a crash, QProcess still emits finished, which reaches done. After
    // FailedToStart it does not, so this handler emits finished itself.
    if (error != QProcess::FailedToStart) {
        return;
    }
    // A fresh outcome: published is false and failure is nullopt, so the flow sees no named
    // failure.
    PublishOutcome outcome;
    outcome.message =
        QStringLiteral("The publishing helper \"%1\" cannot be started: %2").arg(m_program, m_process.errorString());
    emit finished(outcome);
}

} // namespace optiloom
