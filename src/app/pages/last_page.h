// The last page: what to do with the finished page (save it as a web page or place it on the clipboard, preview
// it, publish it) and the page check, what the web's audits would hold against the page Finish would write. The
// page check takes step 4's findings on the form code and runs on a worker thread of its own, as step 4's check
// does; a newer check replaces the older.
#pragma once

#include "pages/check_thread.h"
#include "pages/wizard_page.h"

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTimer;

namespace optiloom {

class FormCodeStep;
struct PageFinding;

class LastPage : public WizardPage {
    Q_OBJECT
public:
    LastPage(QWidget* page, PageHost& host, FormCodeStep& formStep);

    // The output choice and the file name.
    void read(TPageSettings& settings) const override;
    // The two output choices are one radio group: exactly one is set. Settings with both or neither set fall
    // back to saving as a web page unless only the clipboard is asked for.
    void apply(const TPageSettings& settings) override;
    // The chosen output, never the file name, where a key typed next would replace the selected name.
    QWidget* firstInput() const override;

    // Checks the page Finish would write and lists the findings, the most severe first, once step 4's findings on
    // the form code are there. Inputs as short as step 4's code checked at once are checked before this returns,
    // so the list is never seen empty; longer ones on the worker thread.
    void lstPageCheckRefresh();

    // Publishing's controls on this page, which the window's publishing drives.
    QPushButton* publishButton() const { return btnPublish; }
    QPushButton* publishChangeButton() const { return btnPublishChange; }
    QLabel* publishDestinationLabel() const { return lblPublishDestination; }
    QLineEdit* fileNameBox() const { return edtFilename; }

    // Asks for the control that mends finding (inputWanted), as choosing it in the list does; nothing for a
    // finding no input of the wizard mends.
    void goToFinding(const PageFinding& finding);
    // Puts the focus on the page check's list, on the finding last chosen (or the one now in its place).
    void focusPageCheck();

signals:
    // A finding of the page check was chosen: the control named control on the page at index (1 to 6 the steps,
    // 7 this page) changes what it found.
    void inputWanted(int index, const QString& control);

private:
    void runPageCheck();
    void showPageFindings(const std::vector<PageFinding>& findings);
    void btnFinishClick();
    // Preview: the page set served on 127.0.0.1 and opened in the browser, the page alone or (devices) in the view
    // at a phone's, a tablet's and a desktop's width.
    void showPreview(bool devices);
    // The preview not fetched by its browser: the address is offered in a box with Copy.
    void previewFetchCheck();
    void lstPageCheckActivated(const QListWidgetItem* item);

    PageHost& m_host;
    FormCodeStep& m_formStep;
    // A refresh waits for step 4's check of the code.
    bool m_pageCheckWanted = false;
    // The row of the finding last chosen in the page check's list.
    int m_chosenFindingRow = 0;
    CheckThread m_checkThread;
    // The address of the last preview, which the next one replaces.
    std::string m_previewAddress;
    // The address the last preview opened: the page's or its view's.
    std::string m_shownAddress;

    QRadioButton* rbtSaveWeb = nullptr;
    QLineEdit* edtFilename = nullptr;
    QRadioButton* rbtClipboard = nullptr;
    QPushButton* btnFinish = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnPublish = nullptr;
    QPushButton* btnPhoneView = nullptr;
    QLabel* lblPublishDestination = nullptr;
    QPushButton* btnPublishChange = nullptr;
    // Refreshed when the page shows and once changes of its own inputs pause.
    QLabel* lblPageCheck = nullptr;
    QListWidget* lstPageCheck = nullptr;
    QTimer* tmrPageCheck = nullptr;
    // After a Preview: whether the browser fetched the page.
    QTimer* tmrPreviewFetch = nullptr;
};

} // namespace optiloom
