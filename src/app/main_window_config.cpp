// Saving the wizard's inputs to the configuration file and loading them back.
#include "config/settings_file.h"
#include "font_box.h"
#include "main_window.h"
#include "message_box.h"
#include "qt_text.h"

namespace optiloom {

void TfrmMain::btnLoadClick() {
    // The whole file is read and converted before any input changes: a bad entry throws here and the
    // inputs stay as they were. The loaded record keeps the current template and output choices, so
    // applying it leaves them alone. No file: nothing changes and the load still confirms.
    if (std::optional<LoadedSettingsFile> loaded =
            LoadConfigurationFile(m_folders.userDir, readSettings(), FontBox::InstalledFonts())) {
        applySettings(loaded->settings);
        // What the boxes show now stands for the file's entries: an entry nobody edits is saved with its bytes.
        loaded->origin.setShownTexts(readSettings());
        m_settingsOrigin = std::move(loaded->origin);
        if (pageIndex() == kPageCount - 1) {
            lstPageCheckRefresh();
        }
    }
    msgMain->show(MessageBox::Kind::Information, ToQString(kConfigurationLoadedMessage));
}

void TfrmMain::btnSaveClick() {
    EnsureUserFolder(m_folders);
    m_settingsOrigin = SaveConfiguration(m_folders.userDir, readSettings(), m_settingsOrigin);
    msgMain->show(MessageBox::Kind::Information, ToQString(kConfigurationSavedMessage));
}

} // namespace optiloom
