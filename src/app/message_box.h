// msgMain: the one way the window shows a modal message, with a hook that lets tests read it instead.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace optiloom {

// What code without a window needs to tell the user something or ask: the window's MessageBox, or a test's
// stand-in that reads the text and answers it.
class Prompter {
public:
    // A question is captioned as one whatever it is about: a caption "Error" over a choice reads as a failure.
    enum class Kind { Information, Error, Question };
    virtual ~Prompter() = default;

    // A message with a single OK button.
    virtual void show(Kind kind, const QString& text) const = 0;
    // A question with these buttons, defaultButton the one Enter presses; the index of the button pressed (the last
    // one when the box is closed). The default is the button that changes nothing and throws nothing away.
    virtual int ask(Kind kind, const QString& text, const QStringList& buttons, int defaultButton) const = 0;
    // A password, typed hidden; nullopt when the user cancels.
    virtual std::optional<QString> askPassword(const QString& text) const = 0;
};

class MessageBox : public QObject, public Prompter {
    Q_OBJECT
public:
    using TestHook = std::function<void(Kind kind, const QString& caption, const QString& text)>;

    // owner is the window the box is modal to; the box is its child object, named by objectName.
    explicit MessageBox(QWidget* owner);

    // Shows the text with the caption and icon of its kind and a single OK button (default and escape
    // button at once); returns when the user has closed the box, or at once when a test hook is set.
    void show(Kind kind, const QString& text) const override;

    // Shows the text and, below it, the address in a field that can be selected, with Copy (the address to the
    // clipboard) and Close (default and escape); returns when the box is closed. A test hook gets the text and the
    // address on a line of its own.
    void showAddress(const QString& text, const QString& address) const;

    // Shows the text with the given buttons, defaultButton the default and the last the escape button; returns the
    // index of the button pressed. With an answer hook set, the hook answers; with only a test hook set, the
    // text goes to it and the last button is the answer.
    int ask(Kind kind, const QString& text, const QStringList& buttons, int defaultButton) const override;

    // Asks for a password in a box that hides what is typed; nullopt when the user cancels. With a password hook
    // set, the hook answers; with only a test hook set, the text goes to it and the answer is nullopt.
    std::optional<QString> askPassword(const QString& text) const override;

    QString caption(Kind kind) const;
    QString okText() const { return m_okText; }
    // A skin may bring captions and button text of its own.
    void setCaption(Kind kind, const QString& caption);
    void setOkText(const QString& text) { m_okText = text; }

    // While set, boxes are handed to the hook instead of running a modal loop. An empty hook restores the boxes.
    static void setTestHook(TestHook hook);

    using AnswerHook = std::function<int(const QString& text, const QStringList& buttons)>;
    static void setAnswerHook(AnswerHook hook);
    using PasswordHook = std::function<std::optional<QString>(const QString& text)>;
    static void setPasswordHook(PasswordHook hook);

private:
    QWidget* m_owner;
    QString m_informationCaption;
    QString m_errorCaption;
    QString m_questionCaption;
    QString m_okText;
};

} // namespace optiloom
