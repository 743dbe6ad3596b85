// The main window of the wizard: toolbar, banner bar, the wizard's pages, the wizard bar and the link bar.
#pragma once

#include "config/settings_file.h"
#include "desktop/app_folders.h"
#include "error_reporter.h"
#include "publish/publish_settings.h"
#include "settings/page_settings.h"

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QThreadPool;
class QTimer;

namespace optiloom {

class BannerAnimation;
class BannerPicture;
class ColorBox;
class FontBox;
class Launcher;
class LinkLabel;
class LocalPageServer;
class Memo;
class MessageBox;
class PublishFlow;
struct FormFinding;
class SizeBox;

// Where a window of this size opens in the available area of its screen: centred where it fits, along each
// axis where it does not at the area's start (left, top), so its top-left corner is always on the screen.
QPoint PlaceInside(const QRect& available, const QSize& window);

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    // The page area's pages; index 0 is the empty page before the wizard starts.
    static constexpr int kPageCount = 6;

    // Every file the window uses lies in appDir (the portable layout); empty means the folders the layout around
    // the executable decides (DetectAppFolders).
    explicit TfrmMain(std::filesystem::path appDir = {}, QWidget* parent = nullptr);
    // The window with these folders: data read from folders.dataDir, the user's files in folders.userDir.
    explicit TfrmMain(AppFolders folders, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The wizard's inputs as the controls hold them.
    TPageSettings readSettings() const;
    // Puts the inputs into the controls by the rules of each kind: a size runs the size rule, a colour that no
    // entry has leaves its choice without a selection, a font that is not installed leaves its choice showing the
    // name it showed, a template name is selected only when the list has it.
    void applySettings(const TPageSettings& settings);

    // Shows page index of the page area; an index out of range or equal to the current one changes nothing.
    void selectPage(int index);

    // Builds the controls of steps 2 to 4 and the final page, once. The window starts with only the start
    // page and step 1 built, which keeps start-up near the toolkit's own; it builds the rest the first time
    // they are needed: one of those pages shown, or the inputs read or set (Save, Load, Finish). Code that
    // reaches those controls directly (tests) calls it first.
    void ensurePages();
    int pageIndex() const;

    // The application folder (the data folder), with a trailing separator.
    const std::filesystem::path& appDir() const { return FAppDir; }
    // Where the window reads its data and keeps the user's files; set once the window is created.
    const AppFolders& folders() const { return m_folders; }

    // Where Help, Make Money, the banner and the footer links open their addresses: the system's launcher until
    // replaced. The launcher must outlive the window.
    void setLauncher(Launcher& launcher);
    Launcher& launcher() const { return *m_launcher; }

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
    // Building the controls with their design values (main_window_layout.cpp).
    void buildRegions();
    void buildToolbar();
    void buildBannerBar();
    void buildWizardBar();
    void buildLinkBar();
    void buildPages();
    void buildPagesOnDemand();
    void buildPage2(QWidget* page);
    void buildPage3(QWidget* page);
    void buildPage4(QWidget* page);
    void buildPage5(QWidget* page);
    void buildPage6(QWidget* page);
    void connectHandlers();
    void connectPageHandlers();
    void onClick(QPushButton* button, const char* action, void (TfrmMain::*handler)());

    // Runs a handler of the window; an error escaping it goes to the error reporter, so the handler's
    // remaining steps are skipped and the window stays usable.
    template <class F> void guarded(const char* action, F&& handler);

    // Window events (main_window.cpp).
    void FormCreate();
    void FormShow();
    void FormResize();
    void centreBanner();
    void placeLink2();
    void openLink(const LinkLabel* label);

    // Wizard navigation and the size rule (main_window_navigation.cpp).
    void ntbMainPageChanged();
    void btnStartClick();
    void btnNextClick();
    void btnBackClick();
    // After Start Wizard, Next and Back: the focus goes to the first input of the page shown.
    void focusFirstInput();
    // Asks to save unsaved inputs before the window closes; false when the window is to stay open.
    bool FormCloseQuery();
    void cbxHSizeChange();
    void cbxISizeChange(SizeBox* sender);

    // Stand-ins that the features of their own files fill.
    void LoadBranding();       // main_window_branding.cpp
    void ListTemplates();      // main_window_templates.cpp
    void cbxTemplatesChange(); // main_window_templates.cpp
    void btnLoadClick();       // main_window_config.cpp
    void btnSaveClick();       // main_window_config.cpp
    void btnHelpClick();       // main_window_links.cpp
    void btnMakeMoneyClick();  // main_window_links.cpp
    void imgBannerClick();     // main_window_links.cpp
    void gifBannerClick();     // main_window_links.cpp
    void btnFinishClick();     // main_window_output.cpp
    void btnPreviewClick();    // main_window_preview.cpp
    void btnPublishClick();    // main_window_publish.cpp

    // Publishing (main_window_publish.cpp): the window's side of the publish flow.
    void showPublishDestination();
    void btnPublishChangeClick();
    // The form code check (main_window_form_check.cpp): runs on a worker thread, a newer edit stops it.
    void memAutoresponderCheck();
    void stopFormCheck();
    void showFormFindings(const std::vector<FormFinding>& findings);
    // The page check (main_window_page_check.cpp).
    void lstPageCheckRefresh();
    void lstPageCheckActivated(const QListWidgetItem* item);
    // Publish asks before a page the check finds broken; page is the page file made from inputs.
    bool confirmPublishDespiteFindings(std::string_view page, const TPageSettings& inputs);

    // The server of the window's local pages (preview, manual), made on first use and stopped with the window.
    LocalPageServer& pageServer();

    // The template list's shown text, and the change event it raises when that text changes
    // (main_window_templates.cpp).
    std::string shownTemplate() const;
    void templateSelectionChanged();
    // The entry of the template named so (its file's name, else the name as shown); -1 when there is none.
    int findTemplate(const std::string& name) const;

    // Branding state, filled once by LoadBranding.
    std::string FAffiliateID;
    std::string FBannerURL;
    std::string FBannerPath;
    std::string FLink1URL;
    std::string FLink2URL;
    std::string FLink1Name;
    std::string FLink2Name;
    std::string FIconPath;
    // The application folder with a trailing separator; set once by FormCreate.
    std::filesystem::path FAppDir;

    TfrmMain(std::optional<AppFolders> givenFolders, QWidget* parent);
    std::optional<AppFolders> m_givenFolders;
    AppFolders m_folders;
    Launcher* m_launcher;
    LinkOpener m_linkOpener;
    std::unique_ptr<LocalPageServer> m_pageServer;
    // The form code check's one worker thread, and the stop of the check last started.
    std::unique_ptr<QThreadPool> m_formCheckThread;
    std::stop_source m_formCheckStop;
    // Publishing: the flow, which knows no widget; a PublishView shows its dialogs over this window.
    PublishFlow* m_publish = nullptr;
    // The address of the last preview, which the next one replaces.
    std::string m_previewAddress;
    // The address the manual is served at once Help has opened it.
    std::string m_manualAddress;
    bool m_pagesBuilt = false;
    // The text the template list showed when its change event last ran: at first its design text.
    std::string m_templateShown = TPageSettings{}.cbxTemplates;
    // The encoding and entries settings.dat had when last loaded or saved, so Save writes it back alike.
    SettingsFileOrigin m_settingsOrigin;
    // The inputs as they were right after the last load or save; nothing before the first.
    std::optional<TPageSettings> m_storedInputs;
    bool m_askToSaveOnClose = true;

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
    QStackedWidget* ntbMain = nullptr;
    // Wizard bar.
    QFrame* panWizard = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    // Link bar.
    QFrame* panLinks = nullptr;
    LinkLabel* lblLink1URL = nullptr;
    LinkLabel* lblLink2URL = nullptr;
    // Messages.
    MessageBox* msgMain = nullptr;

    // Step 1: the template.
    QComboBox* cbxTemplates = nullptr;
    QGroupBox* bsSkinGroupBox1 = nullptr;
    QLabel* Image1 = nullptr;
    // Step 2: header texts, headline and introduction styles.
    QLineEdit* edtTitle = nullptr;
    Memo* memMetatags = nullptr;
    Memo* memHeadline = nullptr;
    Memo* memIntroduction = nullptr;
    ColorBox* cbxHColor = nullptr;
    FontBox* cbxHFont = nullptr;
    SizeBox* cbxHSize = nullptr;
    QCheckBox* chkHBold = nullptr;
    QCheckBox* chkHUnderline = nullptr;
    QCheckBox* chkHItalic = nullptr;
    ColorBox* cbxIColor = nullptr;
    FontBox* cbxIFont = nullptr;
    SizeBox* cbxISize = nullptr;
    QCheckBox* chkIBold = nullptr;
    QCheckBox* chkIUnderline = nullptr;
    QCheckBox* chkIItalic = nullptr;
    // Step 3: bullets and their style.
    ColorBox* cbxBColor = nullptr;
    FontBox* cbxBFont = nullptr;
    QCheckBox* chkBBold = nullptr;
    QCheckBox* chkBUnderline = nullptr;
    QCheckBox* chkBItalic = nullptr;
    Memo* memBullet1 = nullptr;
    Memo* memBullet2 = nullptr;
    Memo* memBullet3 = nullptr;
    Memo* memBullet4 = nullptr;
    Memo* memBullet5 = nullptr;
    Memo* memBullet6 = nullptr;
    SizeBox* cbxBSize = nullptr;
    // Step 4: the autoresponder code.
    Memo* memAutoresponder = nullptr;
    // Advice on the pasted code, refreshed once typing pauses.
    QListWidget* lstFormCheck = nullptr;
    QTimer* tmrFormCheck = nullptr;
    // Final page: what to do with the page.
    QRadioButton* rbtSaveWeb = nullptr;
    QLineEdit* edtFilename = nullptr;
    QRadioButton* rbtClipboard = nullptr;
    QPushButton* btnFinish = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnPublish = nullptr;
    QLabel* lblPublishDestination = nullptr;
    // What the web's audits would hold against the page, refreshed when the page shows and once changes pause.
    QLabel* lblPageCheck = nullptr;
    QListWidget* lstPageCheck = nullptr;
    QTimer* tmrPageCheck = nullptr;
    QPushButton* btnPublishChange = nullptr;
};

template <class F> void TfrmMain::guarded(const char* action, F&& handler) {
    RunGuarded(this, action, std::forward<F>(handler));
}

} // namespace optiloom
