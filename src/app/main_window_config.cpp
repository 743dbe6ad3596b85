// Saving the wizard's inputs to the configuration file and loading them back.
#include "compose/page_assets.h"
#include "config/recovery_file.h"
#include "config/settings_file.h"
#include "font_box.h"
#include "main_window.h"
#include "message_box.h"
#include "pages/last_page.h"
#include "publish/publish_flow.h"
#include "qt_text.h"
#include "recovery_writer.h"
#include "settings/settings_fields.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QLocale>

#include <chrono>

namespace optiloom {

namespace {

const QString kSaveBeforeClosingQuestion = QStringLiteral("Save your configuration before closing?");
const QString kRestoreQuestion =
    QStringLiteral("Optiloom did not close properly last time, and your inputs from then were kept. Restore them?");
const QString kReplaceUnsavedQuestion = QStringLiteral("Replace your unsaved changes with the saved configuration?");

// A title long enough to fill the screen is cut in the question; its start is enough to know it.
QString shownTitle(const std::string& title) {
    constexpr int kShownChars = 80;
    if (title.empty()) {
        return QStringLiteral("a configuration without a title");
    }
    QString text = ToQString(title);
    if (text.size() > kShownChars) {
        text = text.left(kShownChars) + QStringLiteral("...");
    }
    return QStringLiteral("\"%1\"").arg(text);
}

} // namespace

bool TfrmMain::confirmReplacingSavedConfiguration() {
    // A file this run loaded or saved, unchanged since, is the user's own work of this run: replaced without a word.
    const std::optional<SavedConfigurationSummary> saved = SummarizeConfiguration(m_folders.userDir);
    if (!saved || saved->stamp == m_knownSettingsFile) {
        return true;
    }
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(saved->saved.time_since_epoch()).count());
    const QString question =
        QStringLiteral("Replace the saved configuration?\n\nsettings.dat holds %1, saved %2. Saving replaces it "
                       "with the inputs shown now; the file it replaces is kept as settings.dat.bak.")
            .arg(shownTitle(saved->title), QLocale().toString(when, QLocale::LongFormat));
    enum Answer { Replace, Cancel };
    return msgMain->ask(MessageBox::Kind::Question, question, {QStringLiteral("Replace"), QStringLiteral("Cancel")},
                        Cancel) == Replace;
}

void TfrmMain::btnLoadClick() {
    // The whole file is read and converted before any input changes: a bad entry throws here and the
    // inputs stay as they were. The loaded record keeps the current template and output choices, so
    // applying it leaves them alone. No file: nothing changes, and the user is told so.
    const TPageSettings current = readSettings();
    std::optional<LoadedSettingsFile> loaded =
        LoadConfigurationFile(m_folders.userDir, current, FontBox::EntriesWith(TPageSettings{}.cbxHFont));
    if (!loaded) {
        msgMain->show(MessageBox::Kind::Information, ToQString(kNoConfigurationMessage));
        return;
    }
    // Asked only once the file has loaded: a file that does not load changes nothing anyway.
    enum Answer { Load, Cancel };
    if (hasUnsavedInputs() && msgMain->ask(MessageBox::Kind::Question, kReplaceUnsavedQuestion,
                                           {QStringLiteral("Load"), QStringLiteral("Cancel")}, Cancel) != Load) {
        return;
    }
    const std::optional<SettingsFileStamp> stamp = StampOfConfiguration(m_folders.userDir);
    applySettings(loaded->settings);
    const TPageSettings shown = readSettings();
    // What the boxes show now stands for the file's entries: an entry nobody edits is saved with its bytes.
    loaded->origin.setShownTexts(shown);
    m_settingsOrigin = std::move(loaded->origin);
    m_storedInputs = shown;
    m_knownSettingsFile = stamp;
    if (pageIndex() == kLastPage) {
        m_lastPage->lstPageCheckRefresh();
    }
    // A picture moved or deleted since the save is named; every input has loaded all the same.
    const std::string missing = MissingPicturesMessage(loaded->settings, std::filesystem::current_path());
    msgMain->show(MessageBox::Kind::Information,
                  ToQString(missing.empty() ? std::string(kConfigurationLoadedMessage)
                                            : std::string(kConfigurationLoadedMessage) + "\n\n" + missing));
}

void TfrmMain::btnSaveClick() {
    EnsureUserFolder(m_folders);
    if (!confirmReplacingSavedConfiguration()) {
        return;
    }
    const TPageSettings saved = readSettings();
    m_settingsOrigin = SaveConfiguration(m_folders.userDir, saved, m_settingsOrigin);
    m_storedInputs = saved;
    m_knownSettingsFile = StampOfConfiguration(m_folders.userDir);
    msgMain->show(MessageBox::Kind::Information, ToQString(kConfigurationSavedMessage));
}

bool TfrmMain::hasUnsavedInputs() const {
    // Before the later pages are built and with nothing loaded, every input still holds its default.
    if (!m_pagesBuilt && !m_storedInputs) {
        return false;
    }
    return !SameKeyedValues(readSettings(), m_storedInputs.value_or(TPageSettings{}));
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // A page being published is asked about first; the window closes once the helper has stopped.
    if (m_publish->holdsClose()) {
        event->ignore();
        return;
    }
    // An error while asking or saving keeps the window open: the inputs are not lost.
    bool mayClose = false;
    guarded("FormCloseQuery", [&] { mayClose = FormCloseQuery(); });
    if (mayClose) {
        QWidget::closeEvent(event);
    } else {
        event->ignore();
    }
}

bool TfrmMain::FormCloseQuery() {
    if (!m_askToSaveOnClose || !hasUnsavedInputs()) {
        return true;
    }
    enum Answer { Save, Discard, Cancel };
    const int answer =
        msgMain->ask(MessageBox::Kind::Question, kSaveBeforeClosingQuestion,
                     {QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")}, Save);
    if (answer == Save) {
        btnSaveClick();
        // A save the user called off when asked about replacing another settings.dat keeps the window open.
        return !hasUnsavedInputs();
    }
    return answer != Cancel;
}

void TfrmMain::offerRecovery() {
    if (!HasRecoveryFile(m_folders.userDir)) {
        return;
    }
    // Restore is the default: Discard throws the work away.
    enum Answer { Restore, Discard };
    const int answer = msgMain->ask(MessageBox::Kind::Question, kRestoreQuestion,
                                    {QStringLiteral("Restore"), QStringLiteral("Discard")}, Restore);
    if (answer != Restore) {
        DiscardRecoveryFile(m_folders.userDir);
        return;
    }
    const std::optional<TPageSettings> kept =
        ReadRecoveryFile(m_folders.userDir, readSettings(), FontBox::EntriesWith(TPageSettings{}.cbxHFont));
    if (kept) {
        applySettings(*kept);
    }
}

void TfrmMain::keepInputs() {
    TPageSettings inputs = readSettings();
    if (m_keptInputs && *m_keptInputs == inputs) {
        return;
    }
    m_recovery->write(inputs);
    m_keptInputs = std::move(inputs);
}

} // namespace optiloom
