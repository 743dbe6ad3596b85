// A fresh main window per test, shown offscreen with a temporary application folder, with the message box and
// the error reporter recording what they would show, and a launcher recording what the window opens.
#pragma once

#include "error_reporter.h"
#include "fake_launcher.h"
#include "main_window.h"
#include "message_box.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace optiloom::test {

// What assistive technology reads of a control: its name, description, ...
inline QString accessibleText(QWidget* widget, QAccessible::Text kind) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    return node != nullptr ? node->text(kind) : QString();
}

struct ShownMessage {
    MessageBox::Kind kind;
    QString caption;
    QString text;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorReporter::setTestHook([this](const ErrorReport& report) { errors.push_back(report); });
        MessageBox::setTestHook([this](MessageBox::Kind kind, const QString& caption, const QString& text) {
            messages.push_back({kind, caption, text});
        });
        // An application folder as installed: a Templates folder (empty unless the test fills it).
        std::filesystem::create_directory(dir.path() / "Templates");
        prepareAppDir();
        openWindow();
    }

    // Fills the application folder before the window is created.
    virtual void prepareAppDir() {}

    // The window on the application folder; a test of other folders makes its own.
    virtual std::unique_ptr<TfrmMain> makeWindow() { return std::make_unique<TfrmMain>(dir.appDir()); }

    // A new window on the application folder, as when the program starts again.
    void openWindow() {
        window.reset();
        window = makeWindow();
        window->setLauncher(launcher);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The tests reach the controls of every page directly, as a user can once the pages have been shown.
        if (buildAllPages) {
            window->ensurePages();
        }
    }

    void TearDown() override {
        window.reset();
        ErrorReporter::setTestHook({});
        MessageBox::setTestHook({});
    }

    template <class T> T* find(const char* name) const {
        T* widget = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void click(const char* buttonName) { QTest::mouseClick(find<QAbstractButton>(buttonName), Qt::LeftButton); }

    // Picks an entry of the template list the way a user does, with the arrow keys on step 1.
    void pickTemplate(int index) {
        if (window->pageIndex() != 1) {
            click("btnStart");
        }
        auto* box = find<QComboBox>("cbxTemplates");
        while (box->currentIndex() != index) {
            const int before = box->currentIndex();
            QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_NE(box->currentIndex(), before) << "the list did not move towards entry " << index;
        }
    }

    // Keyboard focus needs an active window.
    void activate() {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The name of the control holding the focus; a size box's editor counts as the box.
    static QString focusName() {
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr) {
            return {};
        }
        if (auto* spinBox = qobject_cast<QAbstractSpinBox*>(focused->parentWidget())) {
            return spinBox->objectName();
        }
        return focused->objectName();
    }

    void resizeWindow(int width, int height) {
        window->resize(width, height);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == width && window->height() == height; }));
        QApplication::processEvents();
    }

    TempDir dir;
    FakeLauncher launcher;
    // Off for the tests of the window as it starts, with the later pages not built yet.
    bool buildAllPages = true;
    std::unique_ptr<TfrmMain> window;
    std::vector<ErrorReport> errors;
    std::vector<ShownMessage> messages;
};

} // namespace optiloom::test
