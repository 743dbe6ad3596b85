#include "message_box.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace optiloom {

namespace {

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

} // namespace

MessageBox::MessageBox(QWidget* owner)
    : QObject(owner), m_owner(owner), m_informationCaption(QStringLiteral("Information")),
      m_errorCaption(QStringLiteral("Error")), m_okText(QStringLiteral("OK")) {}

QString MessageBox::caption(Kind kind) const {
    return kind == Kind::Information ? m_informationCaption : m_errorCaption;
}

void MessageBox::setCaption(Kind kind, const QString& caption) {
    (kind == Kind::Information ? m_informationCaption : m_errorCaption) = caption;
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

int MessageBox::ask(Kind kind, const QString& text, const QStringList& buttons) const {
    if (testHook()) {
        testHook()(kind, caption(kind), text);
    }
    if (answerHook()) {
        return answerHook()(text, buttons);
    }
    if (testHook() || buttons.isEmpty()) {
        return static_cast<int>(buttons.size()) - 1;
    }
    QMessageBox box(kind == Kind::Information ? QMessageBox::Information : QMessageBox::Critical, caption(kind), text,
                    QMessageBox::NoButton, m_owner);
    box.setTextFormat(Qt::PlainText);
    QList<QPushButton*> added;
    for (const QString& label : buttons) {
        added.append(box.addButton(label, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    box.setDefaultButton(added.front());
    box.setEscapeButton(added.back());
    box.exec();
    const auto pressed = added.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return pressed < 0 ? static_cast<int>(added.size()) - 1 : static_cast<int>(pressed);
}

std::optional<QString> MessageBox::askPassword(const QString& text) const {
    if (testHook()) {
        testHook()(Kind::Information, caption(Kind::Information), text);
    }
    if (passwordHook()) {
        return passwordHook()(text);
    }
    if (testHook()) {
        return std::nullopt;
    }
    bool accepted = false;
    const QString password =
        QInputDialog::getText(m_owner, caption(Kind::Information), text, QLineEdit::Password, QString(), &accepted);
    return accepted ? std::optional<QString>(password) : std::nullopt;
}

void MessageBox::show(Kind kind, const QString& text) const {
    if (testHook()) {
        testHook()(kind, caption(kind), text);
        return;
    }
    QMessageBox box(kind == Kind::Information ? QMessageBox::Information : QMessageBox::Critical, caption(kind), text,
                    QMessageBox::NoButton, m_owner);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(m_okText, QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace optiloom
