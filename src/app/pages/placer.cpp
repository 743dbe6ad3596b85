/*
 * Free helpers give controls the window's fonts, colours and tab order, and open a file chooser;
 * Placer builds each control of one parent at a fixed pixel geometry. Every control that Placer
 * makes goes through place, which names it, sets its geometry and applies StandardLook. The box
 * makers then replace that font with BoxLook's larger one. Labels come from placedText, which
 * label sizes to its text, while title gives its label a heading role and a bold font and leaves
 * it unsized.
 */
#include "pages/placer.h"

#include "accessible_roles.h"
#include "color_box.h"
#include "font_box.h"
#include "memo.h"
#include "size_box.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <limits>

namespace optiloom {

namespace {

// One family serves labels, boxes and titles, and only the pixel size differs: 11 for
// StandardFont, 12 for boxes, 13 bold for titles.
constexpr const char* kDefaultFont = "Arial";

} // namespace

QFont StandardFont() {
    QFont standard(QString::fromLatin1(kDefaultFont));
    standard.setPixelSize(11);
    return standard;
}

void StandardLook(QWidget* control) {
    // Qt sets WA_SetFont only when setFont was called on the widget itself, so a font chosen
    // earlier is kept and only an inherited one is replaced.
    if (!control->testAttribute(Qt::WA_SetFont)) {
        control->setFont(StandardFont());
    }
}

void BoxLook(QWidget* box) {
    // Set without the WA_SetFont check: boxes always get this font, replacing the 11-pixel one
    // that place gave them.
    QFont arial(QString::fromLatin1(kDefaultFont));
    arial.setPixelSize(12);
    box->setFont(arial);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::ButtonText, Qt::black);
    // A font or template box shows its name as placeholder while no entry is selected; it is a value all the
    // same, so it is drawn like one.
    colours.setColor(QPalette::PlaceholderText, Qt::black);
    box->setPalette(colours);
}

void DescribeBlock(const QString& block, std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets) {
        widget->setAccessibleDescription(block);
    }
}

void HintLook(std::initializer_list<QWidget*> boxes) {
    for (QWidget* box : boxes) {
        QPalette colours = box->palette();
        // Must run after the boxes are made, since BoxLook sets placeholders black; only these
        // boxes' palettes change.
        colours.setColor(QPalette::PlaceholderText, QColor(0x70, 0x70, 0x70));
        box->setPalette(colours);
    }
}

QFileDialog* OpenFileChooser(const QLineEdit* box, const QString& caption, const QString& filter, const char* name) {
    const QFileInfo chosen(box->text());
    // An empty box starts in the home folder. Otherwise the chooser starts in the box's folder if
    // that exists, even when the file itself is gone; a relative name is resolved against the
    // current working folder.
    const QString start =
        !box->text().isEmpty() && chosen.absoluteDir().exists() ? chosen.absolutePath() : QDir::homePath();
    auto* chooser = new QFileDialog(box->window(), caption, start, filter);
    chooser->setObjectName(QString::fromLatin1(name));
    // Callers can hold the dialog in a QPointer that turns null once it closes. open() returns at
    // once, so the choice arrives only through fileSelected.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // Only an existing file can be accepted; a typed name of a file that is not there is refused.
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->open();
    return chooser;
}

void ChainTabOrder(std::initializer_list<QWidget*> widgets) {
    // Consecutive pairs are linked: for {a, b, c} the calls are setTabOrder(a, b), then
    // setTabOrder(b, c). A list of one widget, or none, links nothing.
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, widget);
        }
        previous = widget;
    }
}

void Placer::setBuddy(QLabel* label, QWidget* control) {
    label->setBuddy(control);
}

// Never resized here, it takes the size of its text when first shown.
QLabel* Placer::placedText(const QString& text, int left, int top) const {
    auto* caption = new QLabel(text, m_parent);
    StandardLook(caption);
    caption->setTextFormat(Qt::PlainText);
    caption->move(left, top);
    return caption;
}

QLabel* Placer::label(const QString& text, int left, int top) const {
    QLabel* caption = placedText(text, left, top);
    // placedText has already applied the 11-pixel standard font, so the width fits the text in
    // that font.
    caption->adjustSize();
    return caption;
}

void Placer::title(const QString& text, int left, int top) const {
    QFont bold(QString::fromLatin1(kDefaultFont));
    bold.setPixelSize(13);
    bold.setBold(true);
    // Marked before it has its text: a screen reader that is listening reads the label's role once.
    QLabel* heading = placedText({}, left, top);
    MarkAsHeading(heading);
    heading->setText(text);
    // The bold font is set only after the text, and the label keeps the size placedText left it.
    heading->setFont(bold);
}

QLineEdit* Placer::lineBox(const char* name, int left, int top, int width, int height) const {
    auto* box = place(new QLineEdit(m_parent), name, left, top, width, height);
    // QLineEdit's default limit is 32767 characters; the largest int lifts it, so a long pasted
    // line is kept whole.
    box->setMaxLength(std::numeric_limits<int>::max()); // a line has no length limit
    BoxLook(box);
    return box;
}

Memo* Placer::memo(const char* name, int left, int top, int width, int height) const {
    auto* box = place(new Memo(m_parent), name, left, top, width, height);
    BoxLook(box);
    return box;
}

ColorBox* Placer::colorBox(const char* name, int left, int top, int width) const {
    auto* box = place(new ColorBox(m_parent), name, left, top, width, 20);
    BoxLook(box);
    // A new color box shows TPageSettings's default cbxHColor until another value is set.
    box->setValue(TPageSettings{}.cbxHColor);
    return box;
}

FontBox* Placer::fontBox(const char* name, int left, int top, int width) const {
    auto* box = place(new FontBox(TPageSettings{}.cbxHFont, m_parent), name, left, top, width, 20);
    BoxLook(box);
    return box;
}

SizeBox* Placer::sizeBox(const char* name, int left, int top, SizeValue value) const {
    auto* box = place(new SizeBox(m_parent), name, left, top, 49, 20);
    BoxLook(box);
    box->setValueSilently(static_cast<double>(value));
    return box;
}

QCheckBox* Placer::flag(const char* name, const QString& caption, int left, int top, int width) const {
    return place(new QCheckBox(caption, m_parent), name, left, top, width, 25);
}

QPushButton* Placer::browseButton(const char* name, const QString& what, int top) const {
    // At 528 the button starts eight pixels right of the line boxes, which end at 520 (150 + 370);
    // Remove at 614 leaves six pixels after Browse's 80.
    QPushButton* browse = button(name, QStringLiteral("Browse..."), 528, top, 80, 23);
    browse->setAccessibleName(QStringLiteral("Browse for the %1").arg(what));
    return browse;
}

QPushButton* Placer::removeButton(const char* name, const QString& what, int top) const {
    QPushButton* remove = button(name, QStringLiteral("Remove"), 614, top, 80, 23);
    remove->setAccessibleName(QStringLiteral("Remove the %1").arg(what));
    return remove;
}

QPushButton* Placer::button(const char* name, const QString& caption, int left, int top, int width, int height) const {
    auto* pushButton = place(new QPushButton(caption, m_parent), name, left, top, width, height);
    pushButton->setCursor(Qt::PointingHandCursor);
    // Enter and the keypad Enter press a focused button, as Space does.
    pushButton->setAutoDefault(true);
    return pushButton;
}

} // namespace optiloom
