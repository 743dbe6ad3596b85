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
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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

// A real message box as the user saw it.
struct SeenBox {
    QString caption;
    QString text;
    QStringList buttons;
    // The one Enter presses.
    QString defaultButton;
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
        m_boxWatch.stop();
        window.reset();
        ErrorReporter::setTestHook({});
        MessageBox::setTestHook({});
        MessageBox::setAnswerHook({});
    }

    template <class T> T* find(const char* name) const {
        T* widget = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void click(const char* buttonName) { QTest::mouseClick(find<QAbstractButton>(buttonName), Qt::LeftButton); }

    // From Start Wizard by Next to the last page, waits for its page check to list a finding that starts with
    // text and activates it by Return.
    void activateFinding(const QString& text) {
        click("btnStart");
        for (int page = 1; page < TfrmMain::kLastPage; ++page) {
            click("btnNext");
        }
        auto* list = find<QListWidget>("lstPageCheck");
        const auto row = [&] {
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->text().startsWith(text)) {
                    return i;
                }
            }
            return -1;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return row() >= 0; }, 20000)) << text.toStdString();
        list->setFocus();
        list->setCurrentRow(row());
        QTest::keyClick(list, Qt::Key_Return);
    }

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

    // From now on the real message boxes run, and each one is read into seenBoxes and answered as a user does: the
    // first ones by the answers in turn (a button's text, that button clicked, or an empty text for the Enter
    // key), the later ones by Enter.
    void answerRealBoxes(QStringList answers) {
        MessageBox::setTestHook({});
        MessageBox::setAnswerHook({});
        m_boxAnswers = std::move(answers);
        m_boxWatch.disconnect();
        QObject::connect(&m_boxWatch, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            SeenBox seen{box->windowTitle(), box->text(), {}, {}};
            for (const QAbstractButton* button : box->buttons()) {
                seen.buttons << button->text();
            }
            if (box->defaultButton() != nullptr) {
                seen.defaultButton = box->defaultButton()->text();
            }
            seenBoxes.push_back(seen);
            const QString answer = m_boxAnswers.isEmpty() ? QString() : m_boxAnswers.takeFirst();
            if (answer.isEmpty()) {
                QTest::keyClick(box, Qt::Key_Return);
                return;
            }
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == answer) {
                    button->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << answer.toStdString() << " in " << seen.text.toStdString();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        m_boxWatch.start(5);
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
    std::vector<SeenBox> seenBoxes;

private:
    QTimer m_boxWatch;
    QStringList m_boxAnswers;
};

} // namespace optiloom::test
