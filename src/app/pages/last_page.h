// The last page: what to do with the finished page (save it as a web page or place it on the clipboard, preview
// it, publish it) and the page check, what the web's audits would hold against the page Finish would write.
#pragma once

#include "pages/wizard_page.h"

#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTimer;

namespace optiloom {

class LastPage : public WizardPage {
    Q_OBJECT
public:
    LastPage(QWidget* page, PageHost& host);

    // The output choice and the file name.
    void read(TPageSettings& settings) const override;
    // The two output choices are one radio group: exactly one is set. Settings with both or neither set fall
    // back to saving as a web page unless only the clipboard is asked for.
    void apply(const TPageSettings& settings) override;
    // The chosen output, never the file name, where a key typed next would replace the selected name.
    QWidget* firstInput() const override;

    // Checks the page Finish would write and lists the findings, the most severe first.
    void lstPageCheckRefresh();

    // Publishing's controls on this page, which the window's publishing drives.
    QPushButton* publishButton() const { return btnPublish; }
    QPushButton* publishChangeButton() const { return btnPublishChange; }
    QLabel* publishDestinationLabel() const { return lblPublishDestination; }
    QLineEdit* fileNameBox() const { return edtFilename; }

signals:
    // A finding of the page check was chosen: the control named control on the page at index (1 to 4 the steps,
    // 5 this page) changes what it found.
    void inputWanted(int index, const QString& control);

private:
    void btnFinishClick();
    void btnPreviewClick();
    void lstPageCheckActivated(const QListWidgetItem* item);

    PageHost& m_host;
    // The address of the last preview, which the next one replaces.
    std::string m_previewAddress;

    QRadioButton* rbtSaveWeb = nullptr;
    QLineEdit* edtFilename = nullptr;
    QRadioButton* rbtClipboard = nullptr;
    QPushButton* btnFinish = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnPublish = nullptr;
    QLabel* lblPublishDestination = nullptr;
    QPushButton* btnPublishChange = nullptr;
    // Refreshed when the page shows and once changes of its own inputs pause.
    QLabel* lblPageCheck = nullptr;
    QListWidget* lstPageCheck = nullptr;
    QTimer* tmrPageCheck = nullptr;
};

} // namespace optiloom
