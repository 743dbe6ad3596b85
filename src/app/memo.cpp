#include "memo.h"

#include "qt_text.h"

#include <QScrollBar>
#include <QTextDocument>

namespace optiloom {

namespace {

constexpr int kScrollBarWidth = 19;

// A scroll bar 19 pixels across, whatever the style's own width: the box lays its text out by this size.
class MemoScrollBar : public QScrollBar {
public:
    explicit MemoScrollBar(Qt::Orientation orientation) : QScrollBar(orientation) {}

    QSize sizeHint() const override {
        QSize size = QScrollBar::sizeHint();
        if (orientation() == Qt::Vertical) {
            size.setWidth(kScrollBarWidth);
        } else {
            size.setHeight(kScrollBarWidth);
        }
        return size;
    }
};

} // namespace

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBar(new MemoScrollBar(Qt::Vertical));
    setHorizontalScrollBar(new MemoScrollBar(Qt::Horizontal));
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
