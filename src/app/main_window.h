// The main window of the wizard: toolbar, banner bar, the wizard's pages, the wizard bar and the link bar.
#pragma once

#include "config/settings_file.h"
#include "desktop/app_folders.h"
#include "error_reporter.h"
#include "pages/wizard_page.h"
#include "settings/page_settings.h"

#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QCloseEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace optiloom {

class BannerAnimation;
class BannerPicture;
class ClickableLabel;
class FormCodeStep;
class LastPage;
class Launcher;
class LinkLabel;
class LocalPageServer;
class RecoveryWriter;
class MessageBox;
class PublishFlow;
class TemplateStep;
class WizardPage;

// Where a window of this size opens in the available area of its screen: centred where it fits, along each
// axis where it does not at the area's start (left, top), so its top-left corner is always on the screen.
QPoint PlaceInside(const QRect& available, const QSize& window);

// The window holds the bars, the page area with the wizard's pages (each page a class of src/app/pages), the
// navigation between them, Save and Load, the branding and the close. An input travels from its page's controls
// into a TPageSettings (readSettings, each page reading its own fields), to the core, and back (applySettings).
class TfrmMain : public QWidget, public PageHost {
    Q_OBJECT
public:
    // The page area's pages: index 0 is the empty page before the wizard starts, 1 to 5 the steps of the same
    // numbers, 6 the last page (see kPageNames in main_window_pages.cpp).
    static constexpr int kPageCount = 8;
    static constexpr int kLastPage = kPageCount - 1;
    // How often the inputs are compared with those last kept in the recovery file: a change is written within
    // this and the write's own time, well inside 3 s.
    static constexpr int kKeepInputsMs = 1000;

    // Every file the window uses lies in appDir (the portable layout); empty means the folders the layout around
    // the executable decides (DetectAppFolders).
    explicit TfrmMain(std::filesystem::path appDir = {}, QWidget* parent = nullptr);
    // The window with these folders: data read from folders.dataDir, the user's files in folders.userDir.
    explicit TfrmMain(AppFolders folders, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The wizard's inputs as the controls hold them; a page not built yet holds its design values, the defaults.
    TPageSettings readSettings() const override;
    TPageSettings pageInputs() const override;
    // Puts the inputs into the controls by the rules of each kind: a size runs the size rule, a colour that no
    // entry has leaves its choice without a selection, a font that is not installed leaves its choice showing the
    // name it showed, a template name is selected only when the list has it.
    void applySettings(const TPageSettings& settings);

    // Shows page index of the page area; an index out of range or equal to the current one changes nothing.
    void selectPage(int index);

    // Builds steps 2 to 5 and the last page, once. The window starts with only the start page and step 1 built,
    // which keeps start-up near the toolkit's own; it builds the rest the first time they are needed: one of
    // those pages shown, or the inputs set (Load). Code that reaches those controls directly (tests) calls it
    // first.
    void ensurePages();
    int pageIndex() const;

    // The application folder (the data folder), with a trailing separator.
    const std::filesystem::path& appDir() const { return m_appDir; }
    // Where the window reads its data and keeps the user's files; set once the window is created.
    const AppFolders& folders() const override { return m_folders; }

    // Where Help, Make Money, the banner, the footer links and Preview open their addresses: the system's
    // launcher until replaced. The launcher must outlive the window.
    void setLauncher(Launcher& launcher);
    Launcher& launcher() const override { return *m_launcher; }
    MessageBox& messages() const override { return *msgMain; }

    // Whether closing the window asks to save inputs that differ from what was last loaded or saved (from the
    // defaults when nothing was): on until a test that closes windows turns it off.
    void setAskToSaveOnClose(bool ask) { m_askToSaveOnClose = ask; }
    // Whether the inputs differ, in a field the configuration file keeps, from what was last loaded or saved.
    bool hasUnsavedInputs() const;

    // The publishing helper (optiloom-cli) Publish runs: beside the executable until replaced.
    void setPublishProgram(std::filesystem::path program);

    // What a click on a footer link does with the link's address: the launcher's default handler until replaced.
    using LinkOpener = std::function<void(const std::string& address)>;
    void setLinkOpener(LinkOpener opener) { m_linkOpener = std::move(opener); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building the bars and the page area with their design values (main_window_layout.cpp).
    void buildRegions();
    void buildToolbar();
    void buildBannerBar();
    void buildWizardBar();
    void buildLinkBar();
    void connectHandlers();
    void onClick(QPushButton* button, const char* action, void (TfrmMain::*handler)());
    // The pages (main_window_pages.cpp): the start page and step 1 at once, the others on demand.
    void buildPages();
    void buildStartPage(QWidget* page);
    void buildPagesOnDemand();
    // Shows the page at index and puts the focus on its control named so: where a finding of the page check
    // is mended.
    void showInput(int index, const QString& control);

    // Runs a handler of the window; an error escaping it goes to the error reporter, so the handler's
    // remaining steps are skipped and the window stays usable.
    template <class F> void guarded(const char* action, F&& handler);

    // Window events (main_window.cpp).
    void FormCreate();
    // A recovery file left by a run that did not end cleanly: its inputs restored or thrown away, as the user
    // chooses; then the inputs are kept in it while the window runs.
    void offerRecovery();
    // The inputs, when they changed since they were last kept, handed to the recovery writer.
    void keepInputs();
    void FormShow();
    void FormResize();
    void centreBanner();
    void placeLink2();
    void openLink(const LinkLabel* label);

    // Wizard navigation (main_window_navigation.cpp).
    void ntbMainPageChanged();
    void btnStartClick();
    void btnNextClick();
    void btnBackClick();
    void btnBackToCheckClick();
    // After Start Wizard, Next and Back: the focus goes to the first input of the page shown.
    void focusFirstInput();
    // Asks to save unsaved inputs before the window closes; false when the window is to stay open.
    bool FormCloseQuery();

    void LoadBranding();      // main_window_branding.cpp
    void btnLoadClick();      // main_window_config.cpp
    void btnSaveClick();      // main_window_config.cpp
    void btnHelpClick();      // main_window_links.cpp
    void btnMakeMoneyClick(); // main_window_links.cpp
    void imgBannerClick();    // main_window_links.cpp
    void gifBannerClick();    // main_window_links.cpp
    void btnPublishClick();   // main_window_publish.cpp
    // Before a save replaces a settings.dat this run has not loaded or saved (another run's, another program's):
    // asks, showing its title and when it was saved; false when the user keeps it.
    bool confirmReplacingSavedConfiguration();

    // Publishing (main_window_publish.cpp): the window's side of the publish flow.
    void showPublishDestination();
    void btnPublishChangeClick();
    // Publish asks before a page the check finds broken; page is the page file made from inputs.
    bool confirmPublishDespiteFindings(std::string_view page, const TPageSettings& inputs);

    // The server of the window's local pages (preview, manual), made on first use and stopped with the window.
    LocalPageServer& pageServer() override;

    // Branding state, filled once by LoadBranding.
    std::string m_affiliateId;
    std::string m_bannerUrl;
    std::string FBannerPath;
    std::string m_link1Url;
    std::string m_link2Url;
    std::string m_link1Name;
    std::string m_link2Name;
    std::string FIconPath;
    // The application folder with a trailing separator; set once by FormCreate.
    std::filesystem::path m_appDir;

    TfrmMain(std::optional<AppFolders> givenFolders, QWidget* parent);
    std::optional<AppFolders> m_givenFolders;
    AppFolders m_folders;
    Launcher* m_launcher;
    LinkOpener m_linkOpener;
    std::unique_ptr<LocalPageServer> m_pageServer;
    // The inputs kept in the recovery file within kKeepInputsMs of a change, off the window's thread; a clean
    // end of the window removes the file.
    std::unique_ptr<RecoveryWriter> m_recovery;
    QTimer* tmrRecovery = nullptr;
    std::optional<TPageSettings> m_keptInputs;
    // Publishing: the flow, which knows no widget; a PublishView shows its dialogs over this window.
    PublishFlow* m_publish = nullptr;
    // The address the manual is served at once Help has opened it.
    std::string m_manualAddress;
    bool m_pagesBuilt = false;
    // The encoding and entries settings.dat had when last loaded or saved, so Save writes it back alike.
    SettingsFileOrigin m_settingsOrigin;
    // The inputs last applied to the pages (the defaults before): what readSettings gives for an input no page
    // has a control for.
    TPageSettings m_appliedInputs;
    // The inputs as they were right after the last load or save; nothing before the first.
    std::optional<TPageSettings> m_storedInputs;
    // settings.dat as this run last loaded or saved it; nothing before the first.
    std::optional<SettingsFileStamp> m_knownSettingsFile;
    bool m_askToSaveOnClose = true;

    // The wizard's pages by their index in the page area; none for the start page, none until built.
    std::array<WizardPage*, kPageCount> m_pages{};
    TemplateStep* m_templateStep = nullptr;
    FormCodeStep* m_formCodeStep = nullptr;
    LastPage* m_lastPage = nullptr;

    // Toolbar.
    QFrame* bsSkinPanel1 = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnLoad = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnMakeMoney = nullptr;
    // Banner bar.
    QFrame* panBanner = nullptr;
    BannerPicture* imgBanner = nullptr;
    BannerAnimation* gifBanner = nullptr;
    // Wizard pages.
    QScrollArea* scrPages = nullptr;
    QStackedWidget* ntbMain = nullptr;
    ClickableLabel* lblStartHint = nullptr;
    // Wizard bar.
    QFrame* panWizard = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    // Shown after a page-check finding took the user to a step, until the last page shows again.
    QPushButton* btnBackToCheck = nullptr;
    // Link bar.
    QFrame* panLinks = nullptr;
    LinkLabel* lblLink1URL = nullptr;
    LinkLabel* lblLink2URL = nullptr;
    // Messages.
    MessageBox* msgMain = nullptr;
    // The last page's controls that publishing drives; none until the last page is built.
    QLineEdit* edtFilename = nullptr;
    QPushButton* btnPublish = nullptr;
    QLabel* lblPublishDestination = nullptr;
    QPushButton* btnPublishChange = nullptr;
};

template <class F> void TfrmMain::guarded(const char* action, F&& handler) {
    RunGuarded(this, action, std::forward<F>(handler));
}

} // namespace optiloom
