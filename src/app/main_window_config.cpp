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
    if (const std::optional<TPageSettings> loaded =
            LoadConfiguration(m_folders.userDir, readSettings(), FontBox::InstalledFonts())) {
        applySettings(*loaded);
    }
    msgMain->show(MessageBox::Kind::Information, ToQString(kConfigurationLoadedMessage));
}

void TfrmMain::btnSaveClick() {
    EnsureUserFolder(m_folders);
    SaveConfiguration(m_folders.userDir, readSettings());
    msgMain->show(MessageBox::Kind::Information, ToQString(kConfigurationSavedMessage));
}

} // namespace optiloom
