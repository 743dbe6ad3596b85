// A drop-down list picked from only, eight entries at a time, whose open list is as wide as its longest entry:
// the base of the colour and font choices.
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
};

} // namespace optiloom
