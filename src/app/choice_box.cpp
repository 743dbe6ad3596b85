#include "choice_box.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace optiloom {

ChoiceBox::ChoiceBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setMaxVisibleItems(8);
    // The default style opens lists that cannot be edited as menus as tall as the screen, ignoring the visible
    // rows; the list form keeps them to eight rows.
    setStyleSheet(QStringLiteral("combobox-popup: 0;"));
}

int ChoiceBox::entriesWidth() const {
    QAbstractItemView* list = view();
    // Every entry, not only those the list has shown so far.
    const QFontMetrics metrics(list->font());
    // The swatch, and room either side of the text as the list's items keep it.
    const int around = iconSize().width() + 4 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    int widest = 0;
    for (int row = 0; row < count(); ++row) {
        const int hinted = list->sizeHintForIndex(model()->index(row, modelColumn(), rootModelIndex())).width();
        widest = std::max({widest, hinted, metrics.horizontalAdvance(itemText(row)) + around});
    }
    const int scrollBar = count() > maxVisibleItems() ? list->verticalScrollBar()->sizeHint().width() : 0;
    return widest + 2 * list->frameWidth() + scrollBar;
}

void ChoiceBox::showPopup() {
    // Measured when opened, in the font and look the list has then (a skin may change both); the closed box
    // keeps its own width.
    view()->setMinimumWidth(entriesWidth());
    view()->setAccessibleName(listName());
    QComboBox::showPopup();
    // Under a skin the toolkit turns the list's scroll bar off for arrows at its ends that the skin does not
    // draw: the bar shows where the list holds more than it shows.
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QString ChoiceBox::listName() const {
    if (!accessibleName().isEmpty()) {
        return accessibleName();
    }
    // The label the box is the buddy of, as screen readers name the closed box.
    if (parentWidget() != nullptr) {
        for (const QLabel* label : parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (label->buddy() == this) {
                return label->text().remove(QLatin1Char('&'));
            }
        }
    }
    return currentText();
}

void ChoiceBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

QString ChoiceBox::shownText() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect text = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const int swatch = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
    return fontMetrics().elidedText(option.currentText, Qt::ElideRight, text.width() - swatch);
}

} // namespace optiloom
