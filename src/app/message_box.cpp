#include "message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace optiloom {

namespace {

MessageBox::TestHook& testHook() {
    static MessageBox::TestHook hook;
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
