// Places controls at their designed positions with the window's look: each named, sized and, where it has a
// label, tied to it, so a screen reader names the control by its label. Shared by the pages and the window's bars.
#pragma once

#include "settings/page_settings.h"

#include <QFont>
#include <QString>

#include <initializer_list>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace optiloom {

class ColorBox;
class FontBox;
class Memo;
class SizeBox;

// Sets the widget's object name, which is its name in the code.
template <class W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The window's standard look of labels, check boxes and buttons: Arial 11 pixels high, as it was designed.
QFont StandardFont();
// Gives the control the standard font of its own unless it has one. A skin's style sheet keeps a font set on the
// control itself, where it drops what the control inherits from the window (and would draw the desktop's font,
// wider than the designed places leave room for); a skin may still set fonts of its own.
void StandardLook(QWidget* control);

// Boxes without a skin draw black Arial with a line height of 14 pixels.
void BoxLook(QWidget* box);

// The controls of one styled block share labels with the other blocks ("Color:", "Bold"): their description
// tells a screen reader's user which block they style.
void DescribeBlock(const QString& block, std::initializer_list<QWidget*> widgets);

// The boxes' look draws placeholders as values (a choice box's placeholder is its value); these boxes' placeholders
// are hints, drawn grey, dark enough to read (4.5:1 on white).
void HintLook(std::initializer_list<QWidget*> boxes);

// Opens a window-modal chooser of an existing file, in the folder of the file box names (else the home folder),
// named name and deleted when closed; the caller takes its fileSelected.
QFileDialog* OpenFileChooser(const QLineEdit* box, const QString& caption, const QString& filter, const char* name);

// Tab goes from each widget to the next in this order.
void ChainTabOrder(std::initializer_list<QWidget*> widgets);

// Makes the controls of one parent (a page or a bar) at their designed places.
class Placer {
public:
    explicit Placer(QWidget* parent) : m_parent(parent) {}

    template <class W> W* place(W* widget, const char* name, int left, int top, int width, int height) const {
        Named(widget, name)->setGeometry(left, top, width, height);
        StandardLook(widget);
        return widget;
    }

    // A plain-text label at left, top that takes the width of its text at once.
    QLabel* label(const QString& text, int left, int top) const;
    // The page's bold caption ("Step 2: ..."), sized when first shown: a page not yet shown loads no bold font.
    void title(const QString& text, int left = 16, int top = 16) const;

    // The label at left, top, then the control make builds, tied to it as the label's buddy. The label is made
    // first, so it lies beneath the control as it always did.
    template <class Make> auto labelled(const QString& text, int left, int top, Make&& make) const {
        QLabel* caption = label(text, left, top);
        auto* control = make();
        setBuddy(caption, control);
        return control;
    }

    QLineEdit* lineBox(const char* name, int left, int top, int width, int height) const;
    Memo* memo(const char* name, int left, int top, int width, int height) const;
    ColorBox* colorBox(const char* name, int left, int top, int width) const;
    FontBox* fontBox(const char* name, int left, int top, int width) const;
    SizeBox* sizeBox(const char* name, int left, int top, SizeValue value) const;
    QCheckBox* flag(const char* name, const QString& caption, int left, int top, int width) const;
    // A push button that Enter, the keypad Enter and Space press when it has the focus.
    QPushButton* button(const char* name, const QString& caption, int left, int top, int width, int height) const;
    // The "Browse..." and "Remove" buttons beside a file's box at top, named for screen readers by what the file
    // is ("Browse for the picture").
    QPushButton* browseButton(const char* name, const QString& what, int top) const;
    QPushButton* removeButton(const char* name, const QString& what, int top) const;

private:
    static void setBuddy(QLabel* label, QWidget* control);
    QLabel* placedText(const QString& text, int left, int top) const;

    QWidget* m_parent;
};

} // namespace optiloom
