// Saving the wizard's inputs to the configuration file and loading them back.
#include "compose/page_assets.h"
#include "config/settings_file.h"
#include "font_box.h"
#include "main_window.h"
#include "message_box.h"
#include "pages/last_page.h"
#include "publish/publish_flow.h"
#include "qt_text.h"
#include "settings/settings_fields.h"

#include <QCloseEvent>

namespace optiloom {

namespace {

const QString kSaveBeforeClosingQuestion = QStringLiteral("Save your configuration before closing?");

} // namespace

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
    applySettings(loaded->settings);
    const TPageSettings shown = readSettings();
    // What the boxes show now stands for the file's entries: an entry nobody edits is saved with its bytes.
    loaded->origin.setShownTexts(shown);
    m_settingsOrigin = std::move(loaded->origin);
    m_storedInputs = shown;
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
    const TPageSettings saved = readSettings();
    m_settingsOrigin = SaveConfiguration(m_folders.userDir, saved, m_settingsOrigin);
    m_storedInputs = saved;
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
    const int answer = msgMain->ask(MessageBox::Kind::Information, kSaveBeforeClosingQuestion,
                                    {QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")});
    if (answer == Save) {
        btnSaveClick();
    }
    return answer != Cancel;
}

} // namespace optiloom
