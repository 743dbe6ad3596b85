// The main window's creation and window events: the start-up steps, centring the banner, placing the links.
#include "main_window.h"

#include "accessible_roles.h"
#include "banner_picture.h"
#include "desktop/launcher.h"
#include "desktop/local_page_server.h"
#include "focus_ring.h"
#include "link_label.h"
#include "pages/template_step.h"
#include "publish/publish_flow.h"
#include "publish/publish_view.h"
#include "recovery_writer.h"
#include "utils/file_io.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <thread>

namespace optiloom {

namespace {

constexpr int kClientWidth = 800;
constexpr int kClientHeight = 556;
constexpr int kLink2RightGap = 15;

// Along one axis: centred in the available span when the window fits, else at the span's start.
int placeAlong(int start, int available, int size) {
    return size <= available ? start + (available - size) / 2 : start;
}

} // namespace

QPoint PlaceInside(const QRect& available, const QSize& window) {
    return {placeAlong(available.x(), available.width(), window.width()),
            placeAlong(available.y(), available.height(), window.height())};
}

TfrmMain::TfrmMain(std::filesystem::path appDir, QWidget* parent)
    : TfrmMain(appDir.empty() ? std::nullopt : std::optional<AppFolders>(PortableFolders(appDir)), parent) {}

TfrmMain::TfrmMain(AppFolders folders, QWidget* parent)
    : TfrmMain(std::optional<AppFolders>(std::move(folders)), parent) {}

TfrmMain::TfrmMain(std::optional<AppFolders> givenFolders, QWidget* parent)
    : QWidget(parent), m_givenFolders(std::move(givenFolders)), m_launcher(&SystemLauncher()),
      m_linkOpener([this](const std::string& address) { m_launcher->openWithDefaultHandler(address); }) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Optiloom"));
    MarkAsFrame(this);
    buildRegions();
    m_publish = new PublishFlow(*msgMain, *m_launcher, this);
    m_publish->setProgram(ExecutableFolder() / "optiloom-cli");
    new PublishView(*m_publish, this);
    connect(m_publish, &PublishFlow::destinationChanged, this, [this] { showPublishDestination(); });
    connectHandlers();
    FocusRing::Follow(this);
    QSize size(kClientWidth, kClientHeight);
    // Inside the screen's available area at any scale, so no bar is ever off-screen: where the designed size does
    // not fit, the window takes the area and its pages scroll.
    if (const QScreen* display = screen()) {
        size = size.boundedTo(display->availableGeometry().size());
        move(PlaceInside(display->availableGeometry(), size));
    }
    resize(size);
    // An error in a start-up step skips the steps after it; the window opens all the same.
    guarded("FormCreate", [this] { FormCreate(); });
}

TfrmMain::~TfrmMain() {
    // The window ends cleanly: nothing is left to restore. (A crash or a kill never comes here.)
    if (m_recovery) {
        m_recovery->discard(true);
        m_recovery.reset();
    }
    // Stopping the page server waits on no client, but it is done off the event loop's thread all the same, so
    // closing the window never waits on the network.
    if (m_pageServer) {
        std::thread([server = std::move(m_pageServer)]() mutable { server.reset(); }).detach();
    }
}

void TfrmMain::FormCreate() {
    m_folders = m_givenFolders ? *m_givenFolders : DetectAppFolders(ExecutableFolder());
    m_appDir = m_folders.dataDir;
    m_publish->setUserFolder(m_folders.userDir);
    gifBanner->setGeometry(imgBanner->x(), imgBanner->y(), imgBanner->width(), imgBanner->height());
    selectPage(0);
    lblStartHint->setFocus(Qt::OtherFocusReason);
    LoadBranding();
    m_templateStep->ListTemplates();
    showPublishDestination();
    m_recovery = std::make_unique<RecoveryWriter>(m_folders.userDir, [this](std::exception_ptr error) {
        QMetaObject::invokeMethod(
            this, [this, error] { guarded("tmrRecoveryTimer", [&] { std::rethrow_exception(error); }); },
            Qt::QueuedConnection);
    });
    tmrRecovery = new QTimer(this);
    tmrRecovery->setObjectName(QStringLiteral("tmrRecovery"));
    tmrRecovery->setInterval(kKeepInputsMs);
    connect(tmrRecovery, &QTimer::timeout, this, [this] { guarded("tmrRecoveryTimer", [this] { keepInputs(); }); });
    // Once the window shows, so the question stands over it.
    QTimer::singleShot(0, this, [this] {
        guarded("FormRecovery", [this] { offerRecovery(); });
        m_keptInputs = readSettings();
        tmrRecovery->start();
    });
}

LocalPageServer& TfrmMain::pageServer() {
    if (!m_pageServer) {
        m_pageServer = std::make_unique<LocalPageServer>();
    }
    return *m_pageServer;
}

void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        guarded("FormShow", [this] { FormShow(); });
    }
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    guarded("FormResize", [this] { FormResize(); });
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panLinks && event->type() == QEvent::Resize) {
        placeLink2();
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::FormShow() {
    centreBanner();
}

void TfrmMain::FormResize() {
    centreBanner();
}

void TfrmMain::centreBanner() {
    // The bars take their sizes from the window's layout; make sure they have them before measuring.
    if (layout() != nullptr) {
        layout()->activate();
    }
    // Each half is truncated on its own, as the banner has always been placed: 400 - 52, not (800 - 105) / 2.
    const int barHalfWidth = panBanner->width() / 2;
    const int barHalfHeight = panBanner->height() / 2;
    imgBanner->move(barHalfWidth - imgBanner->width() / 2, imgBanner->y());
    imgBanner->move(imgBanner->x(), barHalfHeight - imgBanner->height() / 2);
    gifBanner->move(barHalfWidth - gifBanner->width() / 2, gifBanner->y());
    gifBanner->move(gifBanner->x(), barHalfHeight - gifBanner->height() / 2);
}

void TfrmMain::placeLink2() {
    lblLink2URL->move(panLinks->width() - kLink2RightGap - lblLink2URL->width(), lblLink2URL->y());
}

void TfrmMain::openLink(const LinkLabel* label) {
    if (m_linkOpener) {
        m_linkOpener(label->address());
    }
}

} // namespace optiloom
