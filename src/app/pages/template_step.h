// Step 1: the template list and the preview picture of the chosen template.
#pragma once

#include "pages/wizard_page.h"

#include <string>

class QComboBox;
class QGroupBox;
class QLabel;

namespace optiloom {

class TemplateStep : public WizardPage {
    Q_OBJECT
public:
    TemplateStep(QWidget* page, const PageHost& host);

    // The template's name as the list shows it.
    void read(TPageSettings& settings) const override;
    // Selects the template named so when the list has it; the list itself is never changed here.
    void apply(const TPageSettings& settings) override;

    // Fills the list with the templates of the window's folders and selects the first, which previews it.
    void ListTemplates();
    // Reads the templates folders again, keeping the template shown chosen while it is still there (else the first
    // is chosen and previewed). Runs whenever step 1 is shown and the list takes the focus, so a template added or
    // removed while the window runs is listed without a restart.
    void refreshTemplates();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list's shown text, and the change event it raises when that text changes.
    std::string shownTemplate() const;
    void templateSelectionChanged();
    // Shows the chosen template's preview picture.
    void cbxTemplatesChange();
    // The entry of the template named so (its file's name, else the name as shown); -1 when there is none.
    int findTemplate(const std::string& name) const;

    const PageHost& m_host;
    // The text the list showed when its change event last ran: at first its design text.
    std::string m_templateShown = TPageSettings{}.cbxTemplates;

    QComboBox* cbxTemplates = nullptr;
    QGroupBox* bsSkinGroupBox1 = nullptr;
    QLabel* Image1 = nullptr;
};

} // namespace optiloom
