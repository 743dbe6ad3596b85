// A drop-down list picked from only, eight entries at a time, whose open list is as wide as its longest entry:
// the base of the colour and font choices. The open list is named as the box is, for screen readers.
#pragma once

#include <QComboBox>

namespace optiloom {

class ChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceBox(QWidget* parent = nullptr);

    // The width the open list needs to show every entry whole, frame and scroll bar included.
    int entriesWidth() const;

    void showPopup() override;

    // The entry as the closed box shows it: whole, or cut with "…" to fit the box.
    QString shownText() const;
    // What screen readers call the open list: the box's own name or its label's text.
    QString listName() const;

protected:
    // The closed box shows its entry cut with "…" where the box is too narrow for it.
    void paintEvent(QPaintEvent* event) override;
};

} // namespace optiloom
