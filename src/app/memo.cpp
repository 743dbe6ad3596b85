#include "memo.h"

#include "qt_text.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>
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
    connect(document(), &QTextDocument::contentsChanged, this, [this] { m_text.reset(); });
}

std::string Memo::text() const {
    if (!m_text) {
        // The raw text keeps non-breaking spaces, which toPlainText() would turn into plain spaces.
        QString raw = document()->toRawText();
        raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
        raw.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        m_text = ToBytes(raw);
    }
    return *m_text;
}

void Memo::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || source == nullptr || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // The text goes straight in at the cursor, in one step that one undo takes back. The toolkit's own paste
    // first builds a second document from the text and then copies it over block by block, which for a
    // form code of thousands of lines takes as long again.
    QTextCursor cursor = textCursor();
    cursor.insertText(source->text());
    setTextCursor(cursor);
    ensureCursorVisible();
}

void Memo::setText(const std::string& text) {
    QString lines = ToQString(text);
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(lines);
}

} // namespace optiloom
