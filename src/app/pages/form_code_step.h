// Step 4: the autoresponder's form code and the advice on it. The check runs on a worker thread once typing
// pauses, so that a huge paste never holds up the window; a newer edit stops the older check.
#pragma once

#include "formcheck/form_check.h"
#include "pages/wizard_page.h"

#include <memory>
#include <stop_token>
#include <vector>

class QListWidget;
class QThreadPool;
class QTimer;

namespace optiloom {

class Memo;

class FormCodeStep : public WizardPage {
    Q_OBJECT
public:
    explicit FormCodeStep(QWidget* page);
    // Stops the check and waits for its thread, which ends within a thousand tokens.
    ~FormCodeStep() override;

    void read(TPageSettings& settings) const override;
    void apply(const TPageSettings& settings) override;

private:
    void memAutoresponderCheck();
    void stopFormCheck();
    void showFormFindings(std::vector<FormFinding> findings);

    // The check's one worker thread, and the stop of the check last started.
    std::unique_ptr<QThreadPool> m_checkThread;
    std::stop_source m_checkStop;
    // What the last check that ran to its end found.
    std::vector<FormFinding> m_findings;

    Memo* memAutoresponder = nullptr;
    // Advice on the pasted code, refreshed once typing pauses.
    QListWidget* lstFormCheck = nullptr;
    QTimer* tmrFormCheck = nullptr;
};

} // namespace optiloom
