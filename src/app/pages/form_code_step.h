// Step 4: the autoresponder's form code and the advice on it. The check runs on a worker thread once typing
// pauses, so that a huge paste never holds up the window; a newer edit stops the older check. Its findings serve
// the last page's check too: each code text is checked once.
#pragma once

#include "formcheck/form_check.h"
#include "pages/check_thread.h"
#include "pages/wizard_page.h"

#include <memory>
#include <vector>

class QListWidget;
class QTimer;

namespace optiloom {

class Memo;

class FormCodeStep : public WizardPage {
    Q_OBJECT
public:
    explicit FormCodeStep(QWidget* page);

    // Code shorter than this is checked on the window's thread when its findings are wanted at once: it takes
    // well under a frame.
    static constexpr std::size_t kCheckAtOnceBytes = 64 * 1024;

    void read(TPageSettings& settings) const override;
    void apply(const TPageSettings& settings) override;

    // Whether the findings of the code the box holds are there: no edit since the last check ran to its end.
    bool upToDate() const { return m_state == CheckState::Done; }
    // The last check that ran to its end and the code it ran on; null before the first and after a check failed.
    std::shared_ptr<const CheckedFormCode> lastCheck() const { return m_lastCheck; }
    // Checks the code now instead of after the typing pause, unless its findings are there or on their way: short
    // code at once, longer code on the worker thread. checked() follows either way, before this returns for
    // short code.
    void checkNow();

signals:
    // A check ran to its end on the code the box holds; its findings are listed and in lastCheck().
    void checked();

private:
    enum class CheckState {
        Waiting, // edited since the last check: the check waits for typing to pause, or for checkNow
        Running, // the check of the code the box holds runs on the worker thread
        Done,    // the last check ran on the code the box holds
    };

    void memAutoresponderCheck();
    // Lists the findings of a check that ran to its end (null: the check failed) and tells checked().
    void showFormFindings(std::shared_ptr<const CheckedFormCode> check);

    CheckState m_state = CheckState::Waiting;
    CheckThread m_checkThread;
    std::shared_ptr<const CheckedFormCode> m_lastCheck;

    Memo* memAutoresponder = nullptr;
    // Advice on the pasted code, refreshed once typing pauses.
    QListWidget* lstFormCheck = nullptr;
    QTimer* tmrFormCheck = nullptr;
};

} // namespace optiloom
