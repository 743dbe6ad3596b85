/*
 * Shows the wizard's modal messages, questions, password prompts and address dialogs as Qt dialogs
 * parented to the owner window, each titled with the caption of its kind. Three hooks kept in
 * function-local statics, shared by every MessageBox, can take over. The test hook is told of
 * every message and then keeps any dialog from opening. The answer and password hooks supply the
 * reply instead of the user. ask and show pass their box through fitToScreen before exec, so that
 * text too tall for the screen scrolls inside it.
 */
#include "message_box.h"

#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace optiloom {

namespace {

// A function-local static, so there is one hook for the whole process, built on first use; setting
// it from any MessageBox affects all of them.
MessageBox::TestHook& testHook() {
    static MessageBox::TestHook hook;
    return hook;
}

MessageBox::AnswerHook& answerHook() {
    static MessageBox::AnswerHook hook;
    return hook;
}

MessageBox::PasswordHook& passwordHook() {
    static MessageBox::PasswordHook hook;
    return hook;
}

// Question, and any value the switch does not name, falls through to the Question icon.
QMessageBox::Icon iconOf(Prompter::Kind kind) {
    switch (kind) {
    case Prompter::Kind::Information:
        return QMessageBox::Information;
    case Prompter::Kind::Error:
        return QMessageBox::Critical;
    case Prompter::Kind::Question:
        break;
    }
    return QMessageBox::Question;
}

// What a screen reader calls the box's icon: its kind, as the picture shows it.
QString iconName(QMessageBox::Icon icon) {
    switch (icon) {
    case QMessageBox::Information:
        return QStringLiteral("Information");
    case QMessageBox::Warning:
        return QStringLiteral("Warning");
    case QMessageBox::Critical:
        return QStringLiteral("Error");
    case QMessageBox::Question:
        return QStringLiteral("Question");
    case QMessageBox::NoIcon:
        break;
    }
    return {};
}

// Names the icon, and gives text too tall for the screen a scrolled area of its own: the box, its buttons and
// its caption then fit the screen's free height.
void fitToScreen(QMessageBox& box) {
    for (QLabel* label : box.findChildren<QLabel*>()) {
        // Any label carrying a pixmap is taken as the icon and named after the box's icon kind.
        if (!label->pixmap().isNull()) {
            label->setAccessibleName(iconName(box.icon()));
        }
    }
    auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const QScreen* screen = box.screen();
    if (text == nullptr || grid == nullptr || screen == nullptr) {
        return;
    }
    const QRect room = screen->availableGeometry();
    // For example, a free area of 1920×1040 gives a width of min(960, 500) = 500 px and a tallest
    // of 1040*2/3 = 693 px.
    const int width = std::min(room.width() / 2, 500);
    // The caption bar, the buttons and the margins take well under a third of the free height.
    const int tallest = room.height() * 2 / 3;
    int widest = 0;
    for (const QString& line : text->text().split(QLatin1Char('\n'))) {
        widest = std::max(widest, text->fontMetrics().horizontalAdvance(line));
    }
    // Text that wraps to no more than tallest at that width, and whose longest line fits the
    // screen, keeps Qt's own label unchanged.
    if (text->heightForWidth(width) <= tallest && widest <= room.width()) {
        return;
    }
    auto* scrolled = new QLabel(text->text(), &box);
    scrolled->setObjectName(QStringLiteral("lblMessageText"));
    scrolled->setTextFormat(Qt::PlainText);
    scrolled->setWordWrap(true);
    scrolled->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* area = new QScrollArea(&box);
    area->setObjectName(QStringLiteral("scrMessageText"));
    area->setWidget(scrolled);
    area->setWidgetResizable(true);
    // No horizontal bar is needed: widgetResizable makes the wrapped label follow the area's
    // width.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFixedSize(width, tallest);
    area->setAccessibleName(QStringLiteral("Message"));
    // The layout hands back the item that held the text, which is the caller's to delete.
    delete grid->replaceWidget(text, area);
    // The old label stays a child of the box but hidden, so only the scrolled copy shows.
    text->hide();
}

} // namespace

MessageBox::MessageBox(QWidget* owner)
    : QObject(owner), m_owner(owner), m_informationCaption(QStringLiteral("Information")),
      m_errorCaption(QStringLiteral("Error")), m_questionCaption(QStringLiteral("Question")),
      m_okText(QStringLiteral("OK")) {}

// Question, and any kind the switch does not name, gets the question caption.
QString MessageBox::caption(Kind kind) const {
    switch (kind) {
    case Kind::Information:
        return m_informationCaption;
    case Kind::Error:
        return m_errorCaption;
    case Kind::Question:
        break;
    }
    return m_questionCaption;
}

void MessageBox::setCaption(Kind kind, const QString& caption) {
    switch (kind) {
    case Kind::Information:
        m_informationCaption = caption;
        return;
    case Kind::Error:
        m_errorCaption = caption;
        return;
    case Kind::Question:
        m_questionCaption = caption;
        return;
    }
}

void MessageBox::setTestHook(TestHook hook) {
    testHook() = std::move(hook);
}

void MessageBox::setAnswerHook(AnswerHook hook) {
    answerHook() = std::move(hook);
}

void MessageBox::setPasswordHook(PasswordHook hook) {
    passwordHook() = std::move(hook);
}

// Returns the index of the pressed button. The test hook first records the message, then the
// answer hook decides. With only the test hook set, or with no buttons, the answer is the last
// index. For example, {Go, Publish, Cancel} gives 2, and an empty list gives -1.
int MessageBox::ask(Kind kind, const QString& text, const QStringList& buttons, int defaultButton) const {
    if (testHook()) {
        testHook()(kind, caption(kind), text);
    }
    if (answerHook()) {
        return answerHook()(text, buttons);
    }
    if (testHook() || buttons.isEmpty()) {
        return static_cast<int>(buttons.size()) - 1;
    }
    QMessageBox box(iconOf(kind), caption(kind), text, QMessageBox::NoButton, m_owner);
    box.setTextFormat(Qt::PlainText);
    box.setAttribute(Qt::WA_WindowPropagation); // the window's font and palette, not the desktop's
    QList<QPushButton*> added;
    for (const QString& label : buttons) {
        // The first button gets AcceptRole and all the others RejectRole; the answer comes from
        // the button's index, not its role.
        added.append(box.addButton(label, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    // If defaultButton is out of range, such as 5 for three buttons, the first button becomes the
    // default. The last button always answers Escape.
    box.setDefaultButton(added.value(defaultButton, added.front()));
    box.setEscapeButton(added.back());
    fitToScreen(box);
    box.exec();
    const auto pressed = added.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    // A close that reports no button from the list counts as the last one, as Escape does.
    return pressed < 0 ? static_cast<int>(added.size()) - 1 : static_cast<int>(pressed);
}

std::optional<QString> MessageBox::askPassword(const QString& text) const {
    if (testHook()) {
        testHook()(Kind::Information, caption(Kind::Information), text);
    }
    if (passwordHook()) {
        return passwordHook()(text);
    }
    // With the test hook set and no password hook, the prompt counts as cancelled.
    if (testHook()) {
        return std::nullopt;
    }
    QInputDialog dialog(m_owner);
    dialog.setAttribute(Qt::WA_WindowPropagation);
    dialog.setWindowTitle(caption(Kind::Information));
    dialog.setLabelText(text);
    dialog.setTextEchoMode(QLineEdit::Password);
    // Both a cancel and a closed dialog give nullopt; an accepted empty entry gives an empty
    // string.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.textValue();
}

void MessageBox::showAddress(const QString& text, const QString& address) const {
    // Under the test hook the text and the address arrive as one message, joined by a line break.
    if (testHook()) {
        testHook()(Kind::Information, caption(Kind::Information), text + QLatin1Char('\n') + address);
        return;
    }
    QDialog box(m_owner);
    box.setObjectName(QStringLiteral("dlgAddress"));
    box.setAttribute(Qt::WA_WindowPropagation);
    box.setWindowTitle(caption(Kind::Information));
    auto* lblAddressText = new QLabel(text, &box);
    lblAddressText->setTextFormat(Qt::PlainText);
    lblAddressText->setWordWrap(true);
    auto* edtAddress = new QLineEdit(address, &box);
    edtAddress->setObjectName(QStringLiteral("edtAddress"));
    edtAddress->setReadOnly(true);
    edtAddress->setAccessibleName(QStringLiteral("Address"));
    // The line is at least as wide as the address's text plus 16 pixels.
    edtAddress->setMinimumWidth(edtAddress->fontMetrics().horizontalAdvance(address) + 16);
    auto* buttons = new QDialogButtonBox(&box);
    QPushButton* copy = buttons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("btnAddressCopy"));
    // Copy is not auto-default and Close is the default, so Enter closes the dialog rather than
    // copying.
    copy->setAutoDefault(false);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnAddressClose"));
    close->setDefault(true);
    // The lambda holds its own copy of the address, which the caller's string need not outlive.
    QObject::connect(copy, &QPushButton::clicked, &box, [address] { QGuiApplication::clipboard()->setText(address); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(lblAddressText);
    layout->addWidget(edtAddress);
    layout->addWidget(buttons);
    // The address starts selected and focused, so it can be copied straight from the keyboard.
    edtAddress->selectAll();
    edtAddress->setFocus(Qt::OtherFocusReason);
    box.exec();
}

void MessageBox::show(Kind kind, const QString& text) const {
    if (testHook()) {
        testHook()(kind, caption(kind), text);
        return;
    }
    QMessageBox box(iconOf(kind), caption(kind), text, QMessageBox::NoButton, m_owner);
    box.setTextFormat(Qt::PlainText);
    box.setAttribute(Qt::WA_WindowPropagation);
    QPushButton* ok = box.addButton(m_okText, QMessageBox::AcceptRole);
    // The single OK button is both default and escape, so Enter and Escape each dismiss the box.
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    fitToScreen(box);
    box.exec();
}

} // namespace optiloom
