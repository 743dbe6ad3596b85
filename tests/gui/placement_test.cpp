// Where the window opens: inside the screen's available area at any scale, at its top-left where it cannot fit.
// CTest runs these once more at scale 2 on a 1280 x 1024 screen (small-screen.json).
#include "window_fixture.h"

#include <QScrollArea>
#include <QScrollBar>

#include <QScreen>

#include <cstdlib>
#include <string>
#include <tuple>

namespace optiloom::test {
namespace {

TEST(WindowPlacement, centredWhereItFitsAtTheStartOfEachAxisWhereItDoesNot) {
    const struct {
        QRect available;
        QSize window;
        QPoint expected;
    } rows[] = {
        {{0, 0, 1280, 1024}, {800, 556}, {240, 234}},        // fits: centred
        {{0, 0, 640, 512}, {800, 556}, {0, 0}},              // 1280 x 1024 at scale 2: the top-left corner
        {{100, 30, 640, 2000}, {800, 556}, {100, 752}},      // too wide only: left edge, centred vertically
        {{-1280, 24, 1280, 1000}, {800, 556}, {-1040, 246}}, // a screen left of the primary, below a panel
        {{0, 0, 800, 556}, {800, 556}, {0, 0}},              // exactly fits
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PlaceInside(row.available, row.window), row.expected);
    }
}

class WindowPlacementTest : public WindowTest {};

TEST_F(WindowPlacementTest, theWindowOpensWithItsTopLeftInsideTheAvailableArea) {
    const QRect available = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(available.contains(frame.topLeft())) << frame.x() << "," << frame.y();
    for (const auto& [start, size, availableStart, availableSize] :
         {std::tuple{frame.x(), frame.width(), available.x(), available.width()},
          std::tuple{frame.y(), frame.height(), available.y(), available.height()}}) {
        if (size <= availableSize) {
            EXPECT_GE(start, availableStart);
            EXPECT_LE(start + size, availableStart + availableSize);
        } else {
            EXPECT_EQ(start, availableStart);
        }
    }
    const char* scale = std::getenv("QT_SCALE_FACTOR");
    if (scale != nullptr && std::string(scale) == "2") {
        // 1280 x 1024 device pixels are 640 x 512 at scale 2: the designed 800 x 556 cannot fit, so the window
        // takes the available area, every bar on the screen, and its pages scroll.
        EXPECT_EQ(window->devicePixelRatio(), 2.0);
        EXPECT_EQ(available.size(), QSize(640, 512));
        EXPECT_EQ(frame.topLeft(), available.topLeft());
        EXPECT_EQ(window->size(), QSize(640, 512));
        window->show();
        click("btnStart");
        window->selectPage(TfrmMain::kLastPage);
        QApplication::processEvents();
        const QRect inside = window->rect();
        for (const char* bar : {"btnNext", "btnBack", "lblLink2URL", "btnStart"}) {
            auto* control = find<QWidget>(bar);
            EXPECT_TRUE(inside.contains(QRect(control->mapTo(window.get(), QPoint(0, 0)), control->size()))) << bar;
        }
        auto* pages = find<QScrollArea>("scrPages");
        EXPECT_TRUE(pages->horizontalScrollBar()->isVisible() || pages->verticalScrollBar()->isVisible());
        // A control beyond the visible part comes into view when it takes the focus.
        auto* far = find<QWidget>("lstPageCheck");
        far->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QRect shown(far->mapTo(pages->viewport(), QPoint(0, 0)), QSize(1, 1));
        EXPECT_TRUE(pages->viewport()->rect().intersects(shown));
    }
}

} // namespace
} // namespace optiloom::test
