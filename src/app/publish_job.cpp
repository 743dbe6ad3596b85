/*
 * Runs the publishing helper as a child process with all its input given at start, and reads its
 * standard output as space-separated lines. Because start writes the input and then closes
 * standard input, the helper cannot ask for more. Progress lines are emitted as they arrive,
 * failure and published lines fill the outcome, and other lines except "listed" collect as text.
 * done reads standard error only at the end: keyring lines set a flag and the rest become the
 * message.
 */
#include "publish_job.h"

#include "qt_text.h"

#include <QProcessEnvironment>

namespace optiloom {

PublishJob::PublishJob(QString program, QObject* parent) : QObject(parent), m_program(std::move(program)) {
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &PublishJob::readOutput);
    connect(&m_process, &QProcess::finished, this, &PublishJob::done);
    connect(&m_process, &QProcess::errorOccurred, this, &PublishJob::failedToStart);
}

void PublishJob::start(const QStringList& args, const QByteArray& input, bool keepAgent) {
    m_pending.clear();
    m_output.clear();
    m_outcome = PublishOutcome{};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!keepAgent) {
        environment.remove(QStringLiteral("SSH_AUTH_SOCK"));
    }
    m_process.setProcessEnvironment(environment);
    m_process.start(m_program, args);
    if (!input.isEmpty()) {
        m_process.write(input);
    }
    // After the write, the helper sees end of input once it has read the input, including when
    // input is empty.
    m_process.closeWriteChannel();
}

void PublishJob::cancel() {
    if (running()) {
        // Only terminate is sent; the outcome comes through done like any other end.
        m_process.terminate();
    }
}

void PublishJob::readOutput() {
    m_pending += m_process.readAllStandardOutput();
    for (qsizetype newline = m_pending.indexOf('\n'); newline >= 0; newline = m_pending.indexOf('\n')) {
        const QString line = ToQString(m_pending.left(newline).toStdString());
        m_pending.remove(0, newline + 1);
        // For example, "progress 512 2048" splits into three words and emits progress(512, 2048).
        // "failure login-refused" sets the failure and leaves the fingerprint empty.
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() == 3 && words[0] == QLatin1String("progress")) {
            emit progress(words[1].toLongLong(), words[2].toLongLong());
        } else if (words.size() >= 2 && words[0] == QLatin1String("failure")) {
            m_outcome.failure = words[1];
            m_outcome.fingerprint = words.size() >= 3 ? words[2] : QString();
        } else if (words[0] == QLatin1String("published")) {
            m_outcome.published = true;
        } else if (words[0] != QLatin1String("listed")) {
            m_output += line + QLatin1Char('\n');
        }
    }
}

void PublishJob::done(int exitCode, QProcess::ExitStatus status) {
    readOutput();
    const QString prefix = QStringLiteral("optiloom-cli: ");
    QString message;
    // Standard error is read whole after the end, decoded, and its empty lines dropped.
    const QStringList lines =
        ToQString(m_process.readAllStandardError().toStdString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString line : lines) {
        if (line.contains(QLatin1String("keyring cannot be used"))) {
            m_outcome.keyringUnavailable = true;
            continue;
        }
        // For example, "optiloom-cli: connection refused" becomes "connection refused". The
        // remaining lines are joined with newlines.
        if (line.startsWith(prefix)) {
            line.remove(0, prefix.size());
        }
        message += (message.isEmpty() ? QString() : QStringLiteral("\n")) + line;
    }
    m_outcome.published = m_outcome.published || (status == QProcess::NormalExit && exitCode == 0);
    m_outcome.message = m_outcome.published || message.isEmpty() ? m_output.trimmed() : message;
    if (!m_outcome.published && m_outcome.message.isEmpty()) {
        m_outcome.message = QStringLiteral("The publishing helper stopped without saying why.");
    }
    emit finished(m_outcome);
}

void PublishJob::failedToStart(QProcess::ProcessError error) {
    // Only FailedToStart is handled here, because QProcess emits no finished for it; after other
    // errors, done still runs.
    if (error != QProcess::FailedToStart) {
        return;
    }
    PublishOutcome outcome;
    outcome.message =
        QStringLiteral("The publishing helper \"%1\" cannot be started: %2").arg(m_program, m_process.errorString());
    emit finished(outcome);
}

} // namespace optiloom
