// A page of the wizard: the controls of one step (or of the last page) built on the page's widget in the page
// area, and how they read into and take from the wizard's inputs (TPageSettings). The window holds the pages and
// knows each only as a WizardPage; a page knows the window only as a PageHost.
#pragma once

#include "error_reporter.h"
#include "settings/page_settings.h"

#include <QObject>
#include <QWidget>

#include <filesystem>

namespace optiloom {

struct AppFolders;
class Launcher;
class LocalPageServer;
class MessageBox;
class SizeBox;

// What the pages ask of the window that holds them.
class PageHost {
public:
    virtual ~PageHost() = default;
    // Where templates are read from and the user's files are kept; set once the window is created.
    virtual const AppFolders& folders() const = 0;
    // Every page's inputs as the controls hold them.
    virtual TPageSettings readSettings() const = 0;
    // The inputs the page is made from: readSettings(), the page's public address taken from the web host settings
    // when step 5 leaves it empty (the share card needs an absolute address).
    virtual TPageSettings pageInputs() const = 0;
    // Where the pages open addresses in the browser.
    virtual Launcher& launcher() const = 0;
    // The window's message box.
    virtual MessageBox& messages() const = 0;
    // The server of the window's local pages, made on first use and stopped with the window.
    virtual LocalPageServer& pageServer() = 0;
};

class WizardPage : public QObject {
    Q_OBJECT
public:
    // The page's controls are built on page (its widget in the page area), which also owns this object.
    explicit WizardPage(QWidget* page);

    QWidget* widget() const { return m_page; }

    // Puts this page's inputs into settings; the other fields stay as they are.
    virtual void read(TPageSettings& settings) const = 0;
    // Puts this page's fields of settings into its controls, by the rules of each kind of control.
    virtual void apply(const TPageSettings& settings) = 0;
    // Where the focus goes when Start Wizard, Next or Back shows the page: its first tab stop unless a page says
    // otherwise; nullptr when it has none.
    virtual QWidget* firstInput() const;

protected:
    // Runs a handler of the page; an error escaping it goes to the error reporter, so the handler's remaining
    // steps are skipped and the window stays usable.
    template <class F> void guarded(const char* action, F&& handler) {
        RunGuarded(m_page->window(), action, std::forward<F>(handler));
    }

    // Keeps the size box at 1 or more whenever its value changes (the size rule), reported under action.
    void followSizeRule(SizeBox* box, const char* action);

private:
    QWidget* m_page;
};

// The first control of area in tab order that can take the focus, or nullptr when it has none. A radio button
// that is not checked is passed over, as Tab passes over it.
QWidget* FirstTabStop(QWidget* area);

} // namespace optiloom
