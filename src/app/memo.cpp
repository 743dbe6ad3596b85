#include "memo.h"

#include "qt_text.h"

#include <QTextDocument>

namespace optiloom {

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves to the next control, as in every other box of the wizard.
    setTabChangesFocus(true);
}

std::string Memo::text() const {
    // The raw text keeps non-breaking spaces, which toPlainText() would turn into plain spaces.
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    raw.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return ToBytes(raw);
}

void Memo::setText(const std::string& text) {
    QString lines = ToQString(text);
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(lines);
}

} // namespace optiloom
