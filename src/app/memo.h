// A multi-line text box whose text reads with CR LF between lines, as the core holds multi-line texts.
#pragma once

#include <QPlainTextEdit>

#include <optional>
#include <string>

namespace optiloom {

class Memo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit Memo(QWidget* parent = nullptr);

    // The text with CR LF between lines; a text ending in a line break ends with CR LF.
    std::string text() const;
    // Replaces the text. CR LF, a lone CR and a lone LF all start a new line, so a lone CR or LF reads
    // back as CR LF: the box holds lines, not line-break bytes.
    void setText(const std::string& text);

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    // The text as text() last read it, until the document changes: the form check and Finish both read a
    // pasted form code of megabytes, and the second read then costs nothing.
    mutable std::optional<std::string> m_text;
};

} // namespace optiloom
