// The monkey test of the main window: thousands of seeded random user actions on the real window, with the
// window's invariants checked after every one. Message boxes and error reports go to the fixture's hooks.
//
// The first run takes its seed from OPTILOOM_MONKEY_SEED and its number of events from OPTILOOM_MONKEY_EVENTS
// (3000 events of a fixed seed by default); the second run is a shorter one of another fixed seed. A failure
// prints the seed, the last events and the command that replays it; a crash prints the seed and the event.
// A long session, one seed after another (about 4 ms an event in a Debug build):
//   for seed in 1 2 3 4 5; do OPTILOOM_MONKEY_SEED=$seed OPTILOOM_MONKEY_EVENTS=50000
//       optiloom_gui_tests --gtest_filter='MonkeyTest.random*' || break; done
#include "compose/page_assets.h"
#include "compose/page_generator.h"
#include "compose/page_output.h"
#include "config/settings_file.h"
#include "font_box.h"
#include "memo.h"
#include "qt_text.h"
#include "settings/colors.h"
#include "settings/settings_fields.h"
#include "settings/size_text.h"
#include "size_box.h"
#include "utils/errors.h"
#include "utils/file_io.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kDefaultSeed = 20240611;
constexpr int kDefaultEvents = 3000;
constexpr std::uint64_t kSecondSeed = 977;
constexpr int kSecondEvents = 800;
constexpr int kHugeTextLength = 100000;

std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    return std::strtoull(text, nullptr, 10);
}

// What a crash of the process prints: the run's seed and the event that was running. Filled before every event,
// read by the signal handler, so it is a plain buffer.
char g_crashNote[512] = "";

extern "C" void printCrashNote(int signalNumber) {
    if (::write(STDERR_FILENO, g_crashNote, std::strlen(g_crashNote)) < 0) {
        // Nothing is left to tell.
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Prints the crash note on the signals a crash or an escaped exception (std::terminate, abort) raises.
class CrashNote {
public:
    CrashNote() {
        for (const int signalNumber : kSignals) {
            m_previous.push_back(std::signal(signalNumber, printCrashNote));
        }
    }
    ~CrashNote() {
        for (size_t i = 0; i < kSignals.size(); ++i) {
            std::signal(kSignals[i], m_previous[i]);
        }
        g_crashNote[0] = '\0';
    }
    CrashNote(const CrashNote&) = delete;
    CrashNote& operator=(const CrashNote&) = delete;

private:
    static constexpr std::array<int, 5> kSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
    std::vector<void (*)(int)> m_previous;
};

// The run's one source of randomness, so a seed replays a run.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : m_engine(seed) {}

    size_t below(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(m_engine); }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }
    bool percent(int chance) { return between(0, 99) < chance; }
    std::uint32_t bits() { return static_cast<std::uint32_t>(m_engine()); }
    template <class T> const T& pick(const std::vector<T>& items) { return items[below(items.size())]; }
    template <class T, size_t N> const T& pick(const T (&items)[N]) { return items[below(N)]; }

    std::string bytes(size_t count) {
        std::string out(count, '\0');
        for (char& c : out) {
            c = static_cast<char>(between(0, 255));
        }
        return out;
    }

private:
    std::mt19937_64 m_engine;
};

// One character a user can type: mostly ASCII, some Latin-1, other scripts and one outside the BMP.
QString typedCharacter(Dice& dice) {
    const int kind = dice.between(0, 19);
    if (kind < 14) {
        return QChar(static_cast<char16_t>(dice.between(0x20, 0x7E)));
    }
    if (kind < 17) {
        return QChar(static_cast<char16_t>(dice.between(0xA0, 0xFF)));
    }
    if (kind < 19) {
        static const std::vector<char16_t> others = {0x03B1, 0x0416, 0x05D0, 0x4E2D, 0x20AC, 0x2019, 0xFB01, 0x0301};
        return QChar(dice.pick(others));
    }
    static const std::vector<char32_t> astral = {0x1F600, 0x1F4E7, 0x10348};
    const char32_t c = dice.pick(astral);
    return QString::fromUcs4(&c, 1);
}

QString typedText(Dice& dice, int maxLength) {
    QString text;
    const int length = dice.between(1, maxLength);
    for (int i = 0; i < length; ++i) {
        text += typedCharacter(dice);
    }
    return text;
}

// Bytes from anywhere, as the window turns them into text (by the encoding rule).
QString textOfRandomBytes(Dice& dice, size_t count) {
    return ToQString(dice.bytes(count));
}

// A text of 100,000 characters: one long line, lines with every kind of line break, or converted bytes.
QString hugeText(Dice& dice) {
    switch (dice.between(0, 3)) {
    case 0:
        return QString(kHugeTextLength, QLatin1Char('x'));
    case 1: {
        static const QString breaks[] = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")};
        QString text;
        text.reserve(kHugeTextLength + 100);
        while (text.size() < kHugeTextLength) {
            text += QStringLiteral("A bullet with <b>markup</b>, %%TITLE%% and \u00E9 in it ");
            text += breaks[dice.below(3)];
        }
        text.truncate(kHugeTextLength);
        return text;
    }
    case 2:
        return textOfRandomBytes(dice, kHugeTextLength);
    default: {
        QString text;
        text.reserve(kHugeTextLength + 2);
        while (text.size() < kHugeTextLength) {
            text += dice.percent(2) ? QStringLiteral("\r\n") : typedCharacter(dice);
        }
        return text;
    }
    }
}

// A text for a message: escaped, cut short.
std::string shown(const QString& text) {
    std::string out;
    for (const QChar c : text.left(60)) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            out.push_back(static_cast<char>(c.unicode()));
        } else {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", c.unicode());
            out += buffer;
        }
    }
    if (text.size() > 60) {
        out += "...(" + std::to_string(text.size()) + " chars)";
    }
    return "\"" + out + "\"";
}

std::string shown(const std::string& bytes) {
    return shown(QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::optional<std::string> readFileIfAny(const fs::path& path) {
    if (!IsExistingFile(path)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Whether a written text file is complete: every line, the last one included, ends with CR LF.
bool endsEveryLineWithCrLf(const std::string& bytes) {
    if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) {
        return false;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) {
            return false;
        }
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
            return false;
        }
    }
    return true;
}

// The page file a page text must give: the whole text, each line ended with CR LF, whatever bytes its lines
// hold. Written out here rather than taken from the output code, so the two are checked against each other.
std::string completePageFile(const std::string& page) {
    std::string out;
    std::string line;
    for (size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '\r' || page[i] == '\n') {
            out += line + "\r\n";
            line.clear();
            if (page[i] == '\r' && i + 1 < page.size() && page[i + 1] == '\n') {
                ++i;
            }
        } else {
            line.push_back(page[i]);
        }
    }
    if (!line.empty()) {
        out += line + "\r\n";
    }
    return out;
}

size_t firstDifference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// What a one-line box reads back after being given this text.
std::string lineReads(const std::string& bytes) {
    return ToBytes(ToQString(bytes));
}

// What a multi-line box reads back after being given this text: it holds lines, so every kind of line break
// (and the Unicode line and paragraph separators) reads back as CR LF.
std::string memoReads(const std::string& bytes) {
    QString text = ToQString(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return ToBytes(text);
}

// The inputs the window shows after applying a loaded record.
TPageSettings asTheWindowShows(TPageSettings s) {
    for (std::string* line : {&s.edtTitle, &s.edtFilename}) {
        *line = lineReads(*line);
    }
    for (std::string* text : {&s.memMetatags, &s.memHeadline, &s.memIntroduction, &s.memBullet1, &s.memBullet2,
                              &s.memBullet3, &s.memBullet4, &s.memBullet5, &s.memBullet6, &s.memAutoresponder}) {
        *text = memoReads(*text);
    }
    for (TColor* colour : {&s.cbxHColor, &s.cbxIColor, &s.cbxBColor}) {
        *colour = ColorChoiceValue(*colour);
    }
    return s;
}

// The fields that differ, by key, for a failure message.
std::string differences(const TPageSettings& expected, const TPageSettings& actual) {
    std::string out;
    for (const SettingsField& field : kSettingsFields) {
        const std::string want = EncodeFieldValue(expected, field);
        const std::string got = EncodeFieldValue(actual, field);
        if (want != got || (field.text != nullptr && expected.*field.text != actual.*field.text)) {
            out += " " + std::string(field.key) + ": expected " + shown(want) + ", got " + shown(got) + ";";
        }
    }
    if (expected.cbxTemplates != actual.cbxTemplates) {
        out += " template: expected " + shown(expected.cbxTemplates) + ", got " + shown(actual.cbxTemplates) + ";";
    }
    if (expected.rbtSaveWeb != actual.rbtSaveWeb || expected.rbtClipboard != actual.rbtClipboard) {
        out += " output choice differs;";
    }
    return out;
}

const std::set<QString> kExpectedErrorKinds = {QStringLiteral("Conversion error"), QStringLiteral("File error"),
                                               QStringLiteral("Decode error"), QStringLiteral("Limit exceeded")};

const char* const kCheckBoxes[] = {"chkHBold",   "chkHUnderline", "chkHItalic",    "chkIBold",  "chkIUnderline",
                                   "chkIItalic", "chkBBold",      "chkBUnderline", "chkBItalic"};
const char* const kComboBoxes[] = {"cbxTemplates", "cbxHColor", "cbxIColor", "cbxBColor",
                                   "cbxHFont",     "cbxIFont",  "cbxBFont"};
const char* const kSizeBoxes[] = {"cbxHSize", "cbxISize", "cbxBSize"};
const char* const kLineBoxes[] = {"edtTitle", "edtFilename"};
const char* const kMemos[] = {"memMetatags", "memHeadline", "memIntroduction", "memBullet1", "memBullet2",
                              "memBullet3",  "memBullet4",  "memBullet5",      "memBullet6", "memAutoresponder"};

// What a user types into a size box after selecting its text: edges of the 32-bit range and beyond.
const char* const kTypedSizes[] = {"0",
                                   "-0",
                                   "1",
                                   "-1",
                                   "00012",
                                   "2147483647",
                                   "2147483648",
                                   "-2147483648",
                                   "-2147483649",
                                   "4294967296",
                                   "99999999999999999999999",
                                   "-",
                                   "13",
                                   "100000"};

// Output file names: plain, with spaces at either end, other scripts, subfolders that exist or not, blank.
const char* const kFileNames[] = {"squeeze.htm",
                                  "page",
                                  " leading.htm",
                                  "trailing.htm ",
                                  "\xC3\x9C"
                                  "ber \xC3\xB6"
                                  "ffer.htm",
                                  "sub/page.htm",
                                  "missing/page.htm",
                                  "/rooted.htm",
                                  "",
                                  "   ",
                                  "\t",
                                  "a\tb.htm",
                                  ".",
                                  "sub/",
                                  "SQUEEZE.HTM",
                                  "\xF0\x9F\x98\x80.htm"};

// Values for the converted entries of a settings file that do not convert, or only just do.
const char* const kOddValues[] = {"",    "abc",     "12x",         "99999999999", "-",          "#12345",     "#GGHHII",
                                  "$FF", "0x10",    "True",        "yes",         "maybe",      " 5",         "5 ",
                                  "-0",  "#fFfFfF", "clRed",       "-1",          "TRUE",       "$7FFFFFFF",  "1e3",
                                  "+7",  "\t9",     "#0000FF\r\n", "0",           "2147483648", "-2147483649"};

class MonkeyTest : public WindowTest {
protected:
    // Two of the bundled templates with their previews, one whose preview is damaged, one with every kind of
    // line break, and an empty one.
    void prepareAppDir() override {
        const fs::path bundled = OPTILOOM_TEMPLATES_DIR;
        const fs::path templates = dir.path() / "Templates";
        for (const char* name : {"Course.tem", "Course.jpg", "Minimal.tem", "Minimal.jpg"}) {
            fs::copy_file(bundled / name, templates / name);
        }
        const std::string minimal = dir.read("Templates/Minimal.tem");
        dir.write("Templates/Worn.tem", minimal);
        const std::string preview = dir.read("Templates/Course.jpg");
        dir.write("Templates/Worn.jpg", preview.substr(0, preview.size() / 2));
        std::string mixed;
        for (size_t i = 0; i < minimal.size(); ++i) {
            if (minimal.compare(i, 2, "\r\n") == 0) {
                mixed += (i % 3 == 0) ? "\r" : (i % 3 == 1) ? "\n" : "\r\n";
                ++i;
            } else {
                mixed.push_back(minimal[i]);
            }
        }
        dir.write("Templates/Lines.tem", mixed);
        dir.write("Templates/Void.tem", "");
    }

    // Runs events random actions from seed, checking the invariants after each; stops at the first failure.
    void run(std::uint64_t seed, int events, const char* replayFilter) {
        std::cout << "[ monkey   ] seed " << seed << ", " << events << " events" << std::endl;
        m_seed = seed;
        Dice dice(seed);
        m_dice = &dice;
        activate();
        errors.clear();
        messages.clear();
        m_lastPage = window->pageIndex();
        m_settingsStamp = stampOf(settingsPath());
        // Save and Load may ask first (replacing another settings.dat, unsaved inputs): either answer, at random.
        MessageBox::setAnswerHook([this](const QString& text, const QStringList& buttons) {
            if (!m_answerAtRandom) {
                return static_cast<int>(buttons.size()) - 1;
            }
            m_questions << text;
            m_answer = static_cast<int>(m_dice->below(static_cast<size_t>(buttons.size())));
            return m_answer;
        });
        const CrashNote crashNote;
        // A real modal box or dialog would stop the run; one that appears is recorded and closed.
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                m_modalSeen = true;
                modal->close();
            }
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
            }
        });
        watchdog.start(50);

        for (m_event = 0; m_event < events; ++m_event) {
            runOneEvent();
            if (HasFailure()) {
                std::cout << "[ monkey   ] FAILED at event " << m_event << " of seed " << seed
                          << "; the last events:\n";
                for (const std::string& line : m_recent) {
                    std::cout << "    " << line << "\n";
                }
                std::cout << "[ monkey   ] replay: OPTILOOM_MONKEY_SEED=" << seed
                          << " OPTILOOM_MONKEY_EVENTS=" << (m_event + 1) << " optiloom_gui_tests --gtest_filter='"
                          << replayFilter << "'" << std::endl;
                return;
            }
        }
        m_dice = nullptr;
        std::cout << "[ monkey   ] " << events << " events, all invariants held;";
        for (const auto& [name, count] : m_counts) {
            std::cout << " " << name << " " << count << ";";
        }
        std::cout << std::endl;
    }

private:
    struct Action {
        int weight;
        std::function<void()> run;
    };

    using Stamp = std::optional<std::pair<std::uintmax_t, fs::file_time_type>>;

    static Stamp stampOf(const fs::path& path) {
        std::error_code error;
        if (!fs::is_regular_file(path, error)) {
            return std::nullopt;
        }
        return std::make_pair(fs::file_size(path, error), fs::last_write_time(path, error));
    }

    fs::path settingsPath() const { return ResolveNoCase(dir.appDir(), "settings.dat"); }
    // The output folder as the window finds it, whatever the letter case of its name.
    fs::path outputPath() const { return ResolveNoCase(dir.appDir(), "Output"); }

    template <class T> T* control(const char* name) const { return window->findChild<T*>(QString::fromLatin1(name)); }

    // The named controls of type T that the user can see now (those on the page shown, and the bars).
    template <class T, size_t N> std::vector<T*> visible(const char* const (&names)[N]) const {
        std::vector<T*> out;
        for (const char* name : names) {
            T* widget = control<T>(name);
            if (widget != nullptr && widget->isVisible()) {
                out.push_back(widget);
            }
        }
        return out;
    }

    void count(const std::string& what) { ++m_counts[what]; }

    void describe(const std::string& what) {
        m_description = "event " + std::to_string(m_event) + ": " + what;
        m_recent.push_back(m_description);
        if (m_recent.size() > 12) {
            m_recent.pop_front();
        }
        std::snprintf(g_crashNote, sizeof g_crashNote, "\n[ monkey   ] CRASHED at event %d of seed %llu: %.300s\n",
                      m_event, static_cast<unsigned long long>(m_seed), what.c_str());
    }

    void runOneEvent() {
        errors.clear();
        messages.clear();
        m_allowedErrors.clear();
        m_messagesChecked = false;
        m_settingsWrittenByWindow = false;

        std::vector<Action> actions = possibleActions();
        int total = 0;
        for (const Action& action : actions) {
            total += action.weight;
        }
        int roll = m_dice->between(0, total - 1);
        for (const Action& action : actions) {
            if (roll < action.weight) {
                // The event's description is printed with the last events when the run stops.
                SCOPED_TRACE("seed " + std::to_string(m_seed) + ", event " + std::to_string(m_event));
                action.run();
                QApplication::processEvents();
                checkInvariants();
                return;
            }
            roll -= action.weight;
        }
    }

    std::vector<Action> possibleActions() {
        std::vector<Action> actions = {
            {16, [this] { navigate(); }},          {6, [this] { toggleCheckBox(); }},
            {8, [this] { chooseEntry(); }},        {16, [this] { typeIntoField(); }},
            {4, [this] { setBytesIntoField(); }},  {1, [this] { setHugeText(); }},
            {10, [this] { useSizeBox(); }},        {6, [this] { loadConfiguration(); }},
            {4, [this] { saveConfiguration(); }},  {4, [this] { pressKeyOnFocus(); }},
            {1, [this] { changeOutputFolder(); }}, {1, [this] { changeSettingsFile(); }},
            {1, [this] { changeTemplates(); }},    {1, [this] { resizeWindow(); }},
        };
        if (window->pageIndex() == TfrmMain::kLastPage) {
            actions.push_back(
                {15, [this] { finish([this] { QTest::mouseClick(btn("btnFinish"), Qt::LeftButton); }); }});
            actions.push_back({3, [this] { chooseOutputMode(); }});
            actions.push_back({5, [this] { enterFileName(); }});
        }
        return actions;
    }

    QPushButton* btn(const char* name) const { return control<QPushButton>(name); }
    QLineEdit* line(const char* name) const { return control<QLineEdit>(name); }

    // --- The actions -------------------------------------------------------------------------------------

    void navigate() {
        // Next more often than Back, so the walk reaches the last page often.
        static const std::vector<const char*> buttons = {"btnStart", "btnBack", "btnBack", "btnNext",
                                                         "btnNext",  "btnNext", "btnNext"};
        const char* name = m_dice->pick(buttons);
        QPushButton* button = btn(name);
        describe(std::string("click ") + name + " on page " + std::to_string(window->pageIndex()) +
                 (button->isEnabled() ? "" : " (disabled)") + (button->isVisible() ? "" : " (hidden)"));
        count("navigation clicks");
        if (!button->isVisible()) {
            return; // the wizard bar is not shown yet: nothing to click
        }
        const int pageBefore = window->pageIndex();
        auto* pages = control<QStackedWidget>("ntbMain");
        const QWidget* focusedBefore = QApplication::focusWidget();
        const bool focusInPages = focusedBefore != nullptr && pages->isAncestorOf(focusedBefore);
        QTest::mouseClick(button, Qt::LeftButton);
        if (button == btn("btnStart")) {
            m_started = true;
            m_backHeld = pageBefore == 1;
        }
        // Back and Next take the focus when pressed; Start Wizard never does, so it changes page under it.
        if (button == btn("btnStart") && focusInPages && window->pageIndex() != pageBefore) {
            // The focus left the hidden page for the page shown (the page area itself when it has no control).
            const QWidget* focused = QApplication::focusWidget();
            EXPECT_TRUE(focused == pages || pages->currentWidget()->isAncestorOf(focused))
                << "the focus went to " << (focused != nullptr ? focused->objectName().toStdString() : "nothing");
            count("page changes with the focus in the page area");
        }
    }

    void toggleCheckBox() {
        const std::vector<QCheckBox*> boxes = visible<QCheckBox>(kCheckBoxes);
        if (boxes.empty()) {
            return navigateInstead();
        }
        QCheckBox* box = m_dice->pick(boxes);
        const bool before = box->isChecked();
        const bool byKey = m_dice->percent(30);
        describe((byKey ? "space on " : "click ") + box->objectName().toStdString());
        count("check box toggles");
        if (byKey) {
            QTest::keyClick(box, Qt::Key_Space);
        } else {
            QTest::mouseClick(box, Qt::LeftButton);
        }
        EXPECT_NE(box->isChecked(), before) << box->objectName().toStdString() << " did not toggle";
    }

    void chooseEntry() {
        const std::vector<QComboBox*> boxes = visible<QComboBox>(kComboBoxes);
        if (boxes.empty()) {
            return navigateInstead();
        }
        QComboBox* box = m_dice->pick(boxes);
        const std::string name = box->objectName().toStdString();
        if (box == control<QComboBox>("cbxTemplates")) {
            // A preview that cannot be read or decoded is reported; the window goes on.
            m_allowedErrors = {QStringLiteral("Decode error"), QStringLiteral("File error"),
                               QStringLiteral("Limit exceeded")};
        }
        count("entries chosen");
        switch (m_dice->between(0, 2)) {
        case 0: {
            static const std::vector<Qt::Key> keys = {Qt::Key_Down,   Qt::Key_Up,       Qt::Key_Home, Qt::Key_End,
                                                      Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_C,    Qt::Key_M};
            const Qt::Key key = m_dice->pick(keys);
            describe("key " + QKeySequence(key).toString().toStdString() + " on " + name);
            QTest::keyClick(box, key);
            break;
        }
        case 1: {
            const int delta = m_dice->pick(std::vector<int>{-240, -120, 120, 240});
            describe("wheel " + std::to_string(delta) + " on " + name);
            wheel(box, delta, Qt::NoModifier);
            break;
        }
        default: {
            if (box->count() == 0) {
                describe("no entry to choose in " + name);
                return;
            }
            const int index = static_cast<int>(m_dice->below(static_cast<size_t>(box->count())));
            describe("choose entry " + std::to_string(index) + " " + shown(box->itemText(index)) + " in " + name);
            box->setCurrentIndex(index);
            break;
        }
        }
    }

    QWidget* pickTextField() {
        std::vector<QWidget*> fields;
        for (QLineEdit* line : visible<QLineEdit>(kLineBoxes)) {
            fields.push_back(line);
        }
        for (Memo* memo : visible<Memo>(kMemos)) {
            fields.push_back(memo);
        }
        return fields.empty() ? nullptr : m_dice->pick(fields);
    }

    static QString rawText(const QWidget* field) {
        if (const auto* line = qobject_cast<const QLineEdit*>(field)) {
            return line->text();
        }
        return qobject_cast<const Memo*>(field)->document()->toRawText();
    }

    static qsizetype textLength(const QWidget* field) { return rawText(field).size(); }

    // Types text key by key; other characters than printable ASCII, Tab and line breaks arrive as the text of a
    // key the keyboard has no code for.
    static void typeText(QWidget* field, const QString& text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
                QTest::keyClick(field, static_cast<char>(c.unicode()));
            } else if (c == QLatin1Char('\t')) {
                QTest::keyClick(field, Qt::Key_Tab);
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                QTest::keyClick(field, Qt::Key_Return);
            } else if (c.isHighSurrogate() && i + 1 < text.size()) {
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, text.mid(i, 2), Qt::NoModifier);
                ++i;
            } else {
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    }

    void typeIntoField() {
        QWidget* field = pickTextField();
        if (field == nullptr) {
            return navigateInstead();
        }
        const std::string name = field->objectName().toStdString();
        count("typing");
        // Every key in a box holding a huge text lays the text out again: a few keys are enough there.
        const bool huge = textLength(field) > kHugeTextLength / 5;
        const int kind = m_dice->between(0, 9);
        if (kind < 5) {
            const QString text = typedText(*m_dice, huge ? 2 : 30);
            describe("type " + shown(text) + " into " + name);
            typeText(field, text);
            // No key is lost: the typed characters stand together in the box, whatever the cursor was at.
            EXPECT_TRUE(rawText(field).contains(text)) << name << " lost typed characters";
            return;
        }
        struct Key {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* name;
        };
        static const std::vector<Key> keys = {
            {Qt::Key_Return, Qt::NoModifier, "Enter"},
            {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
            {Qt::Key_Delete, Qt::NoModifier, "Delete"},
            {Qt::Key_Home, Qt::NoModifier, "Home"},
            {Qt::Key_End, Qt::NoModifier, "End"},
            {Qt::Key_Left, Qt::NoModifier, "Left"},
            {Qt::Key_Up, Qt::NoModifier, "Up"},
            {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
            {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
            {Qt::Key_Y, Qt::ControlModifier, "Ctrl+Y"},
            {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
            {Qt::Key_Enter, Qt::NoModifier, "keypad Enter"},
            {Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+Backspace"},
        };
        const int presses = m_dice->between(1, huge ? 2 : 6);
        std::string names;
        std::vector<const Key*> chosen;
        // Enter in the file name finishes the page: it ends the presses there.
        const bool fileName = field == line("edtFilename");
        bool thenFinish = false;
        for (int i = 0; i < presses && !thenFinish; ++i) {
            const Key* key = &m_dice->pick(keys);
            if (fileName && (key->key == Qt::Key_Return || key->key == Qt::Key_Enter)) {
                thenFinish = true;
                continue;
            }
            chosen.push_back(key);
            names += std::string(names.empty() ? "" : " ") + key->name;
        }
        describe("keys " + names + " in " + name);
        for (const Key* key : chosen) {
            QTest::keyClick(field, key->key, key->modifiers);
        }
        if (thenFinish) {
            finish([field] { QTest::keyClick(field, Qt::Key_Return); });
        }
    }

    // Sets a whole text at once, by code or by pasting it.
    void putText(QWidget* field, const QString& text) {
        if (m_dice->percent(50)) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        } else if (auto* line = qobject_cast<QLineEdit*>(field)) {
            line->setText(text);
        } else if (auto* memo = qobject_cast<Memo*>(field)) {
            memo->setText(ToBytes(text));
        }
    }

    void setBytesIntoField() {
        QWidget* field = pickTextField();
        if (field == nullptr) {
            return navigateInstead();
        }
        const QString text = textOfRandomBytes(*m_dice, m_dice->below(400));
        describe("put random bytes " + shown(text) + " into " + field->objectName().toStdString());
        count("random bytes put");
        putText(field, text);
    }

    void setHugeText() {
        QWidget* field = pickTextField();
        if (field == nullptr) {
            return navigateInstead();
        }
        const QString text = hugeText(*m_dice);
        describe("put a huge text " + shown(text) + " into " + field->objectName().toStdString());
        count("huge texts put");
        putText(field, text);
    }

    static void wheel(QWidget* widget, int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    }

    void useSizeBox() {
        const std::vector<SizeBox*> boxes = visible<SizeBox>(kSizeBoxes);
        if (boxes.empty()) {
            return navigateInstead();
        }
        SizeBox* box = m_dice->pick(boxes);
        const std::string name = box->objectName().toStdString();
        // A typed number beyond the signed 32-bit range is reported; the value stays.
        m_allowedErrors = {QStringLiteral("Conversion error")};
        count("size box events");
        switch (m_dice->between(0, 4)) {
        case 0: {
            static const std::vector<int> deltas = {-360, -120, -40, 40, 120, 360};
            static const std::vector<Qt::KeyboardModifiers> modifiers = {Qt::NoModifier, Qt::ControlModifier,
                                                                         Qt::ShiftModifier};
            const int delta = m_dice->pick(deltas);
            describe("wheel " + std::to_string(delta) + " on " + name);
            wheel(box, delta, m_dice->pick(modifiers));
            break;
        }
        case 1: {
            const char* number = m_dice->pick(kTypedSizes);
            describe(std::string("select all and type ") + number + " into " + name);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QString::fromLatin1(number));
            break;
        }
        case 2: {
            const QString text = m_dice->percent(20) ? textOfRandomBytes(*m_dice, 8) : typedText(*m_dice, 6);
            describe("paste " + shown(text) + " into " + name);
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            break;
        }
        default: {
            struct Key {
                Qt::Key key;
                Qt::KeyboardModifiers modifiers;
                char text;
            };
            static const std::vector<Key> keys = {
                {Qt::Key_0, Qt::NoModifier, '0'},       {Qt::Key_1, Qt::NoModifier, '1'},
                {Qt::Key_5, Qt::NoModifier, '5'},       {Qt::Key_9, Qt::NoModifier, '9'},
                {Qt::Key_Minus, Qt::NoModifier, '-'},   {Qt::Key_A, Qt::NoModifier, 'a'},
                {Qt::Key_Plus, Qt::NoModifier, '+'},    {Qt::Key_Space, Qt::NoModifier, ' '},
                {Qt::Key_Up, Qt::NoModifier, 0},        {Qt::Key_Down, Qt::NoModifier, 0},
                {Qt::Key_Backspace, Qt::NoModifier, 0}, {Qt::Key_Delete, Qt::NoModifier, 0},
                {Qt::Key_Home, Qt::NoModifier, 0},      {Qt::Key_End, Qt::NoModifier, 0},
                {Qt::Key_Return, Qt::NoModifier, 0},    {Qt::Key_A, Qt::ControlModifier, 0},
                {Qt::Key_PageUp, Qt::NoModifier, 0},    {Qt::Key_Z, Qt::ControlModifier, 0},
            };
            const int presses = m_dice->between(1, 12);
            std::vector<const Key*> chosen;
            std::string names;
            for (int i = 0; i < presses; ++i) {
                chosen.push_back(&m_dice->pick(keys));
                names += " " + QKeySequence(chosen.back()->key | chosen.back()->modifiers).toString().toStdString();
            }
            describe("keys" + names + " in " + name);
            for (const Key* key : chosen) {
                if (key->text != 0) {
                    QTest::keyClick(box, key->text, key->modifiers);
                } else {
                    QTest::keyClick(box, key->key, key->modifiers);
                }
            }
            break;
        }
        }
    }

    void chooseOutputMode() {
        const char* name = m_dice->percent(65) ? "rbtSaveWeb" : "rbtClipboard";
        auto* button = control<QRadioButton>(name);
        const bool byKey = m_dice->percent(30);
        describe(std::string(byKey ? "space on " : "click ") + name);
        count("output mode clicks");
        if (byKey) {
            QTest::keyClick(button, Qt::Key_Space);
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        EXPECT_TRUE(button->isChecked()) << name;
    }

    void enterFileName() {
        auto* box = control<QLineEdit>("edtFilename");
        if (m_dice->percent(30) && IsExistingFolder(outputPath())) {
            fs::create_directories(outputPath() / "sub"); // the subfolder some names address
        }
        QString name;
        const int kind = m_dice->between(0, 9);
        if (kind < 6) {
            name = QString::fromUtf8(m_dice->pick(kFileNames));
        } else if (kind < 7) {
            // Near and beyond the longest name a folder takes.
            name = QString(m_dice->percent(50) ? 250 : 300, QLatin1Char('y'));
        } else if (kind < 9) {
            name = typedText(*m_dice, 20);
        } else {
            name = textOfRandomBytes(*m_dice, 1 + m_dice->below(30));
        }
        count("file names entered");
        if (m_dice->percent(50)) {
            // Enter in the box finishes the page, so a typed name holds no line break (the box takes none).
            name.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
            describe("select all and type the file name " + shown(name));
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Delete);
            typeText(box, name);
        } else {
            describe("put the file name " + shown(name));
            putText(box, name);
        }
    }

    // Finish, pressed by press, with every outcome checked against what the window read when it was pressed.
    void finish(const std::function<void()>& press) {
        const TPageSettings s = window->readSettings();
        describe(std::string("Finish in ") + (s.rbtSaveWeb ? "save" : "clipboard") + " mode with the file name " +
                 shown(s.edtFilename) + " and the template " + shown(s.cbxTemplates));
        count("finishes");
        const fs::path target = OutputFilePath(dir.appDir(), s.edtFilename);
        const std::optional<std::string> targetBefore = readFileIfAny(target);
        const bool outputExisted = fs::exists(fs::symlink_status(outputPath()));
        const bool outputIsFile = outputExisted && !IsExistingFolder(outputPath());
        const std::optional<std::string> outputFileBefore = outputIsFile ? readFileIfAny(outputPath()) : std::nullopt;
        const QString clipboardBefore = QGuiApplication::clipboard()->text();
        m_allowedErrors = {QStringLiteral("File error"), QStringLiteral("Limit exceeded")};
        m_messagesChecked = true;

        const int pageShown = window->pageIndex();
        press();
        // Finish changes no input and no page.
        EXPECT_EQ(window->pageIndex(), pageShown);
        const TPageSettings after = window->readSettings();
        EXPECT_TRUE(after == s) << "Finish changed inputs:" << differences(s, after);

        const auto expectOnly = [&](MessageBox::Kind kind, const std::string& text) {
            ASSERT_EQ(messages.size(), 1u) << "expected the one message " << shown(text);
            EXPECT_EQ(messages[0].kind, kind);
            EXPECT_EQ(messages[0].text, ToQString(text));
            EXPECT_TRUE(errors.empty()) << errors[0].text().toStdString();
        };
        if (s.rbtSaveWeb && IsBlankFileName(s.edtFilename)) {
            count("finishes refused for a blank name");
            expectOnly(MessageBox::Kind::Information, std::string(kMsgBlankFileName));
            EXPECT_EQ(fs::exists(fs::symlink_status(outputPath())), outputExisted) << "the Output folder changed";
            return;
        }
        if (s.rbtSaveWeb && LeavesOutputFolder(s.edtFilename)) {
            count("finishes refused for a name leading out of Output");
            expectOnly(MessageBox::Kind::Error, LeavingFileNameMessage(s.edtFilename));
            EXPECT_EQ(fs::exists(fs::symlink_status(outputPath())), outputExisted) << "the Output folder changed";
            return;
        }
        if (outputIsFile) {
            count("finishes stopped by a file named Output");
            expectOnly(MessageBox::Kind::Error, std::string(kMsgOutputFolderError));
            EXPECT_EQ(readFileIfAny(outputPath()), outputFileBefore) << "the file named Output changed";
            EXPECT_EQ(QGuiApplication::clipboard()->text(), clipboardBefore);
            return;
        }
        ASSERT_TRUE(IsExistingFolder(outputPath())) << "Finish did not make the Output folder";
        std::string page;
        TextEncoding pageEncoding = TextEncoding::Utf8;
        try {
            TemplatePage generated = GenerateTemplatePage(dir.appDir(), s);
            page = std::move(generated.text);
            pageEncoding = generated.encoding;
            // The files the inputs name (the picture, the card, the icon, the download) are read as Finish reads
            // them: one that cannot be read stops Finish with an error.
            if (s.rbtSaveWeb) {
                (void)PageSetFromFolder(TemplateFolders(dir.appDir()), s);
            } else {
                (void)GenerateTemplatePage(TemplateFolders(dir.appDir()), s, TextConversion::IntoTemplateEncoding,
                                           EmbedPreparedFile);
            }
        } catch (const Error& error) {
            count("finishes ending in an error");
            EXPECT_TRUE(messages.empty());
            ASSERT_EQ(errors.size(), 1u) << "the page could not be generated (" << error.what() << ") unreported";
            EXPECT_EQ(readFileIfAny(target), targetBefore);
            return;
        }
        if (!s.rbtSaveWeb) {
            count("pages put on the clipboard");
            expectOnly(MessageBox::Kind::Information, std::string(kMsgClipboardDone));
            EXPECT_TRUE(QGuiApplication::clipboard()->text() == ToQString(page, pageEncoding))
                << "the clipboard holds " << shown(QGuiApplication::clipboard()->text()) << ", not the page "
                << shown(ToQString(page, pageEncoding));
            return;
        }
        if (page.empty()) {
            count("finishes with an empty page");
            expectOnly(MessageBox::Kind::Information, EmptyPageMessage(s.cbxTemplates));
            EXPECT_EQ(readFileIfAny(target), targetBefore);
            return;
        }
        if (!errors.empty()) {
            // The file could not be written: reported with its path, nothing confirmed, the old file kept.
            count("page writes refused by the file system");
            EXPECT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].kind, QStringLiteral("File error")) << errors[0].text().toStdString();
            EXPECT_TRUE(errors[0].message.contains(QString::fromLocal8Bit(outputPath().string())))
                << "the error does not name the file: " << errors[0].text().toStdString();
            EXPECT_TRUE(messages.empty()) << "confirmed " << messages[0].text.toStdString();
            EXPECT_EQ(readFileIfAny(target), targetBefore) << "a failed write changed " << target;
            return;
        }
        count("pages saved");
        if (page.find('\0') != std::string::npos) {
            count("pages saved holding a NUL character");
        }
        expectOnly(MessageBox::Kind::Information, SaveConfirmation(target));
        const std::optional<std::string> written = readFileIfAny(target);
        ASSERT_TRUE(written.has_value()) << "confirmed but not written: " << target;
        const std::string expectedFile = completePageFile(page);
        EXPECT_TRUE(*written == expectedFile)
            << "the page file " << target << " is not the whole page: " << written->size() << " bytes, expected "
            << expectedFile.size() << "; they part at byte " << firstDifference(*written, expectedFile)
            << ", where the page holds " << shown(expectedFile.substr(firstDifference(*written, expectedFile), 20));
    }

    // A settings file of random inputs, valid, damaged or foreign.
    std::string randomSettingsFile() {
        const FontList& fonts = FontBox::InstalledFonts();
        TPageSettings r;
        const auto text = [this](bool multiLine) {
            if (m_dice->percent(15)) {
                return m_dice->bytes(m_dice->below(60));
            }
            std::string out = ToBytes(typedText(*m_dice, 40));
            if (multiLine && m_dice->percent(40)) {
                out += m_dice->percent(50) ? "\r\n" : "\n";
                out += ToBytes(typedText(*m_dice, 20));
            }
            return out;
        };
        r.edtTitle = text(false);
        r.edtFilename = m_dice->percent(80) ? ToBytes(typedText(*m_dice, 12)) : text(false);
        for (std::string* memo : {&r.memMetatags, &r.memHeadline, &r.memIntroduction, &r.memBullet1, &r.memBullet2,
                                  &r.memBullet3, &r.memBullet4, &r.memBullet5, &r.memBullet6, &r.memAutoresponder}) {
            *memo = m_dice->percent(30) ? std::string() : text(true);
        }
        for (TColor* colour : {&r.cbxHColor, &r.cbxIColor, &r.cbxBColor}) {
            const int kind = m_dice->between(0, 9);
            *colour = kind < 6   ? kColorEntries[m_dice->below(kColorEntries.size())].value
                      : kind < 8 ? (m_dice->bits() & 0x00FFFFFFu)
                      : kind < 9 ? (0xFF000000u | (m_dice->bits() & 0x1Fu))
                                 : m_dice->bits();
        }
        for (std::string* font : {&r.cbxHFont, &r.cbxIFont, &r.cbxBFont}) {
            const int kind = m_dice->between(0, 9);
            if (kind < 5 && !fonts.names().empty()) {
                *font = fonts.names()[m_dice->below(fonts.names().size())];
                if (m_dice->percent(30)) {
                    *font = ToBytes(ToQString(*font).toUpper());
                }
            } else if (kind < 8) {
                *font = "Arial";
            } else {
                *font = ToBytes(typedText(*m_dice, 15));
            }
        }
        for (SizeValue* size : {&r.cbxHSize, &r.cbxISize, &r.cbxBSize}) {
            static const std::vector<SizeValue> sizes = {0, -1, -100, 1, 2147483647, -2147483648LL, 2147483648LL};
            *size = m_dice->percent(80) ? m_dice->between(1, 200) : m_dice->pick(sizes);
        }
        for (bool* flag : {&r.chkHBold, &r.chkHUnderline, &r.chkHItalic, &r.chkIBold, &r.chkIUnderline, &r.chkIItalic,
                           &r.chkBBold, &r.chkBUnderline, &r.chkBItalic}) {
            *flag = m_dice->percent(50);
        }
        if (m_dice->percent(8)) {
            // One text of a real user's largest size; a big multi-line box costs the most to lay out.
            const std::vector<std::string*> texts = {&r.edtTitle, &r.memHeadline, &r.memBullet3, &r.memAutoresponder};
            *m_dice->pick(texts) = ToBytes(hugeText(*m_dice));
        }
        std::string file = EncodeSettingsFile(r);
        switch (m_dice->between(0, 9)) {
        case 0: // cut short
            count("settings files cut short");
            return file.substr(0, m_dice->below(file.size() + 1));
        case 1: { // bytes changed here and there
            count("settings files with changed bytes");
            const int changes = m_dice->between(1, 8);
            for (int i = 0; i < changes && !file.empty(); ++i) {
                file[m_dice->below(file.size())] = static_cast<char>(m_dice->between(0, 255));
            }
            return file;
        }
        case 2: // not a settings file at all
            count("settings files of random bytes");
            return m_dice->bytes(m_dice->below(3000));
        case 3: { // a value that does not convert, or barely does
            count("settings files with odd values");
            std::vector<const SettingsField*> converted;
            for (const SettingsField& field : kSettingsFields) {
                if (field.kind == FieldKind::Size || field.kind == FieldKind::Colour || field.kind == FieldKind::Flag) {
                    converted.push_back(&field);
                }
            }
            const SettingsField& field = *m_dice->pick(converted);
            const std::string open = "<%%" + std::string(field.key) + "%%>";
            const std::string close = "<%%/" + std::string(field.key) + "%%>";
            const size_t start = file.find(open) + open.size();
            file.replace(start, file.find(close, start) - start, m_dice->pick(kOddValues));
            return file;
        }
        case 4: { // a form of the file that other writers make: upper-case tags, LF or CR line ends, a key gone
            count("settings files in other forms");
            std::string out;
            const int form = m_dice->between(0, 3);
            for (size_t i = 0; i < file.size(); ++i) {
                if (form == 0 && file.compare(i, 3, "<%%") == 0 && file.find("%%>", i + 3) != std::string::npos) {
                    const size_t end = file.find("%%>", i + 3) + 3;
                    for (; i < end; ++i) {
                        const char c = file[i];
                        out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
                    }
                    --i;
                } else if (form == 1 && file.compare(i, 2, "\r\n") == 0) {
                    out += "\n";
                    ++i;
                } else if (form == 2 && file.compare(i, 2, "\r\n") == 0) {
                    out += "\r";
                    ++i;
                } else {
                    out.push_back(file[i]);
                }
            }
            if (form == 3) {
                const SettingsField& field = kSettingsFields[m_dice->below(kSettingsFields.size())];
                const size_t start = out.find("<%%" + std::string(field.key) + "%%>");
                const size_t end = out.find("\r\n", out.find("<%%/" + std::string(field.key) + "%%>"));
                out.erase(start, end + 2 - start);
            }
            return out;
        }
        default:
            count("valid settings files");
            return file;
        }
    }

    // Load Configuration, now and then with a new settings file written first.
    void loadConfiguration() {
        const fs::path path = settingsPath();
        std::string written;
        const int kind = m_dice->between(0, 19);
        if (kind < 10 && !IsExistingFolder(path)) {
            written = randomSettingsFile();
            writeFile(path, written);
            describe("write settings file " + shown(written) + " (" + std::to_string(written.size()) +
                     " bytes) and click btnLoad");
        } else if (kind == 10 && !IsExistingFolder(path)) {
            // Beyond the settings file's limit; sparse, so it costs no disk.
            writeFile(path, "<%%Title%%>");
            fs::resize_file(path, kMaxSettingsFileBytes + 1);
            describe("grow the settings file beyond its limit and click btnLoad");
        } else {
            describe("click btnLoad on the settings file as it is");
        }
        m_settingsStamp = stampOf(path);
        count("loads");

        const TPageSettings before = window->readSettings();
        std::optional<LoadedSettingsFile> expected;
        bool expectError = false;
        try {
            // The font boxes offer the installed fonts and the default one even when it is not installed.
            expected = LoadConfigurationFile(dir.appDir(), before, control<FontBox>("cbxHFont")->entries());
        } catch (const Error&) {
            expectError = true;
        }
        m_allowedErrors = {QStringLiteral("Conversion error"), QStringLiteral("File error"),
                           QStringLiteral("Limit exceeded")};
        m_messagesChecked = true;

        const bool unsaved = window->hasUnsavedInputs();
        clickAnsweringAtRandom("btnLoad");

        const TPageSettings after = window->readSettings();
        if (m_answer > 0) {
            count("loads called off");
            EXPECT_TRUE(unsaved) << "asked to replace inputs that were saved";
            EXPECT_TRUE(messages.empty()) << "a load called off confirmed";
            EXPECT_TRUE(errors.empty());
            EXPECT_TRUE(after == before) << "a load called off changed inputs:" << differences(before, after);
            return;
        }
        EXPECT_TRUE(m_questions.isEmpty() || unsaved) << "asked to replace inputs that were saved";
        // A loaded template whose preview picture is damaged reports that picture; the load itself stands.
        const bool loadRefused = std::any_of(errors.begin(), errors.end(), [](const ErrorReport& report) {
            return report.action == QStringLiteral("btnLoadClick");
        });
        if (!loadRefused) {
            std::erase_if(errors, [](const ErrorReport& report) {
                return report.action == QStringLiteral("cbxTemplatesChange") &&
                       report.kind == QStringLiteral("Decode error");
            });
        }
        if (!errors.empty()) {
            count("loads refused");
            EXPECT_TRUE(expectError) << "the load reported " << errors[0].text().toStdString();
            EXPECT_TRUE(messages.empty()) << "a refused load confirmed";
            EXPECT_TRUE(after == before) << "a refused load changed inputs:" << differences(before, after);
            return;
        }
        EXPECT_FALSE(expectError) << "a settings file that does not load was taken";
        ASSERT_EQ(messages.size(), 1u);
        std::string loadedMessage(expected ? kConfigurationLoadedMessage : kNoConfigurationMessage);
        // Pictures the loaded inputs name that are not there are named after the confirmation.
        if (const std::string missing =
                expected ? MissingPicturesMessage(expected->settings, fs::current_path()) : std::string();
            !missing.empty()) {
            loadedMessage += "\n\n" + missing;
        }
        EXPECT_EQ(messages[0].text, ToQString(loadedMessage));
        if (!expected) {
            count("loads without a file");
            EXPECT_TRUE(after == before) << "a load without a file changed inputs:" << differences(before, after);
            return;
        }
        count("loads taken");
        TPageSettings shownNow = asTheWindowShows(expected->settings);
        // A template the list lacks leaves the one shown.
        if (!KnownTemplateName(TemplateFolders(dir.appDir()), shownNow.cbxTemplates)) {
            shownNow.cbxTemplates = before.cbxTemplates;
        }
        EXPECT_TRUE(after == shownNow) << "the loaded inputs differ:" << differences(shownNow, after);
        // The window now writes this file's encoding, and its entries' bytes where nobody edits them.
        m_settingsOrigin = std::move(expected->origin);
        m_settingsOrigin.setShownTexts(after);
    }

    void saveConfiguration() {
        const fs::path path = settingsPath();
        const bool folderThere = IsExistingFolder(path);
        describe(std::string("click btnSave") + (folderThere ? " with a folder named settings.dat" : ""));
        count("saves");
        m_allowedErrors = {QStringLiteral("File error"), QStringLiteral("Conversion error")};
        m_messagesChecked = true;
        m_settingsWrittenByWindow = true;

        const TPageSettings before = window->readSettings();
        const std::optional<std::string> oldFile = readFileIfAny(path);
        clickAnsweringAtRandom("btnSave");
        const TPageSettings after = window->readSettings();
        EXPECT_TRUE(after == before) << "saving changed inputs:" << differences(before, after);
        if (m_answer > 0) {
            count("saves called off");
            EXPECT_TRUE(messages.empty()) << "a save called off confirmed";
            EXPECT_TRUE(readFileIfAny(path) == oldFile) << "a save called off changed settings.dat";
            return;
        }
        // The file a save replaces is kept beside it.
        if (!folderThere && oldFile && errors.empty()) {
            EXPECT_TRUE(readFileIfAny(ResolveNoCase(dir.appDir(), "settings.dat.bak")) == oldFile)
                << "the replaced file was not kept";
        }

        // A NUL in an input would end what a load reads: such a save is refused and the old file stays.
        if (!folderThere && EncodeSettingsFile(before).find('\0') != std::string::npos) {
            count("saves refused for a NUL");
            EXPECT_EQ(errors.size(), 1u) << "a save that would not load back was not reported";
            EXPECT_TRUE(messages.empty());
            EXPECT_TRUE(readFileIfAny(path) == oldFile) << "a refused save changed settings.dat";
            return;
        }

        if (folderThere) {
            count("saves refused");
            EXPECT_EQ(errors.size(), 1u) << "saving over a folder was not reported";
            EXPECT_TRUE(messages.empty());
            EXPECT_TRUE(IsExistingFolder(path));
            return;
        }
        ASSERT_TRUE(errors.empty()) << errors[0].text().toStdString();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, ToQString(kConfigurationSavedMessage));
        const std::optional<std::string> saved = readFileIfAny(path);
        ASSERT_TRUE(saved.has_value()) << "confirmed but not written";
        EncodedSettingsFile expected = EncodeSettingsFile(after, m_settingsOrigin);
        EXPECT_TRUE(*saved == expected.bytes)
            << "settings.dat is not the inputs in the file's encoding: " << shown(*saved);
        m_settingsOrigin = std::move(expected.origin);
    }

    // Clicks the button, answering a question it asks at random; the questions leave messages, and m_answer is the
    // answer given (0 for the button that goes on, -1 when nothing was asked).
    void clickAnsweringAtRandom(const char* button) {
        m_questions.clear();
        m_answer = -1;
        m_answerAtRandom = true;
        QTest::mouseClick(btn(button), Qt::LeftButton);
        m_answerAtRandom = false;
        std::erase_if(messages, [](const ShownMessage& m) { return m.kind == MessageBox::Kind::Question; });
        if (m_answer >= 0) {
            count(std::string("questions on ") + button);
        }
    }

    // A key on whatever holds the focus: Tab and Shift+Tab move it, Space and Enter press buttons, Space toggles
    // boxes.
    void pressKeyOnFocus() {
        QWidget* focused = QApplication::focusWidget();
        QWidget* target = focused != nullptr ? focused : window.get();
        static const std::vector<Qt::Key> keys = {Qt::Key_Tab,  Qt::Key_Tab,   Qt::Key_Backtab, Qt::Key_Space,
                                                  Qt::Key_Down, Qt::Key_Up,    Qt::Key_Return,  Qt::Key_Escape,
                                                  Qt::Key_K,    Qt::Key_Delete};
        const Qt::Key key = m_dice->pick(keys);
        count("keys on the focus");
        // Space and Enter both press a focused button.
        const bool pressesButton = key == Qt::Key_Space || key == Qt::Key_Return;
        if (pressesButton && focused == btn("btnFinish")) {
            return finish([target, key] { QTest::keyClick(target, key); });
        }
        if (key == Qt::Key_Return && focused != nullptr && focused == line("edtFilename")) {
            return finish([target] { QTest::keyClick(target, Qt::Key_Return); });
        }
        describe("key " + QKeySequence(key).toString().toStdString() + " on the focus " +
                 (focused != nullptr
                      ? focused->objectName().toStdString() + " (" + focused->metaObject()->className() + ")"
                      : std::string("(none)")));
        // The focus may be on the template list or a size box, whose changes may be reported.
        m_allowedErrors = kExpectedErrorKinds;
        const bool onPageOne = window->pageIndex() == 1;
        QTest::keyClick(target, key);
        // The start page's line leads where Start Wizard does.
        if (pressesButton && (focused == btn("btnStart") || focused == control<QWidget>("lblStartHint"))) {
            m_started = true;
            m_backHeld = onPageOne;
        }
    }

    // A file named Output appears where the folder belongs, or goes away again.
    void changeOutputFolder() {
        count("Output changes");
        static const std::vector<std::string> names = {"Output", "OUTPUT", "output"};
        const fs::path output = outputPath();
        if (fs::is_regular_file(output)) {
            describe("remove the file named " + output.filename().string());
            fs::remove(output);
        } else if (m_dice->percent(20)) {
            const std::string name = m_dice->pick(names);
            describe("replace the Output folder by a file named " + name);
            fs::remove_all(output);
            writeFile(dir.path() / name, "not a folder");
        } else if (m_dice->percent(25) && fs::is_directory(output)) {
            const std::string name = m_dice->pick(names);
            describe("rename the Output folder to " + name);
            fs::rename(output, dir.path() / name);
        } else {
            describe("remove the Output folder");
            fs::remove_all(output);
        }
        m_outputStamps.clear();
    }

    // settings.dat becomes a folder, goes away, or changes the letter case of its name.
    void changeSettingsFile() {
        count("settings file changes");
        const fs::path path = settingsPath();
        if (IsExistingFolder(path)) {
            describe("remove the folder named settings.dat");
            fs::remove_all(path);
        } else if (m_dice->percent(20)) {
            describe("make a folder named settings.dat");
            fs::remove(path);
            fs::create_directory(dir.path() / "settings.dat");
        } else if (m_dice->percent(50) && fs::exists(path)) {
            static const std::vector<std::string> names = {"settings.dat", "SETTINGS.DAT", "Settings.Dat"};
            const std::string name = m_dice->pick(names);
            describe("rename the settings file to " + name);
            fs::rename(path, dir.path() / name);
        } else {
            describe("remove the settings file");
            fs::remove(path);
        }
        m_settingsStamp = stampOf(settingsPath());
    }

    // A template file goes away or comes back; its preview stays.
    void changeTemplates() {
        count("template changes");
        const fs::path present = dir.path() / "Templates" / "Minimal.tem";
        const fs::path away = dir.path() / "Minimal.tem.away";
        if (fs::exists(present)) {
            describe("remove Templates/Minimal.tem");
            fs::rename(present, away);
        } else {
            describe("restore Templates/Minimal.tem");
            fs::rename(away, present);
        }
    }

    void resizeWindow() {
        const int width = m_dice->between(40, 1600);
        const int height = m_dice->between(40, 1200);
        describe("resize the window to " + std::to_string(width) + " x " + std::to_string(height));
        count("resizes");
        window->resize(width, height);
    }

    // An action that needs a control of a page not shown moves the wizard instead.
    void navigateInstead() { navigate(); }

    // --- The invariants ----------------------------------------------------------------------------------

    void checkInvariants() {
        ASSERT_TRUE(window->isVisible()) << "the window is gone";
        EXPECT_FALSE(m_modalSeen) << "a real modal box or dialog was opened";

        const int page = window->pageIndex();
        ASSERT_GE(page, 0);
        ASSERT_LT(page, TfrmMain::kPageCount);
        if (page != m_lastPage) {
            m_backHeld = false; // a change of page recomputes both buttons
            m_lastPage = page;
        }
        const bool backExpected = page != 0 && !m_backHeld;
        const bool nextExpected = page != TfrmMain::kPageCount - 1;
        EXPECT_EQ(btn("btnBack")->isEnabled(), backExpected) << "Back on page " << page;
        EXPECT_EQ(btn("btnNext")->isEnabled(), nextExpected) << "Next on page " << page;
        EXPECT_EQ(control<QWidget>("panWizard")->isVisible(), m_started) << "the wizard bar";
        // Keys must never go to a control the user cannot see or use: a page that was left keeps no focus.
        if (const QWidget* focused = QApplication::focusWidget()) {
            count("events ending with a focused control");
            EXPECT_TRUE(focused->isVisible() && focused->isEnabled())
                << "the focus is on the hidden or disabled " << focused->objectName().toStdString() << " ("
                << focused->metaObject()->className() << ")";
        }

        const TPageSettings s = window->readSettings();
        for (const char* name : kSizeBoxes) {
            const SizeBox* box = control<SizeBox>(name);
            EXPECT_GE(box->value(), 1) << name;
            // A text that forms a whole number is the value (text beyond 32 bits was refused and stays shown).
            try {
                if (const auto typed = SizeTextValue(ToBytes(box->text()))) {
                    EXPECT_EQ(*typed, box->value()) << name << " shows " << box->text().toStdString();
                }
            } catch (const ConversionError&) {
            }
        }
        EXPECT_GE(s.cbxHSize, 1);
        EXPECT_GE(s.cbxISize, 1);
        EXPECT_GE(s.cbxBSize, 1);
        EXPECT_NE(s.rbtSaveWeb, s.rbtClipboard) << "exactly one output choice is set";

        for (const ErrorReport& report : errors) {
            EXPECT_TRUE(kExpectedErrorKinds.count(report.kind) != 0)
                << "unexpected error " << report.text().toStdString();
            EXPECT_TRUE(m_allowedErrors.count(report.kind) != 0)
                << "this action must not fail: " << report.text().toStdString();
            count("errors reported: " + report.kind.toStdString());
        }
        if (!m_messagesChecked) {
            EXPECT_TRUE(messages.empty()) << "unexpected message " << messages[0].text.toStdString();
        }
        count("messages shown", messages.size());

        const Stamp settingsNow = stampOf(settingsPath());
        if (!m_settingsWrittenByWindow) {
            EXPECT_TRUE(settingsNow == m_settingsStamp) << "settings.dat changed without a save";
        }
        m_settingsStamp = settingsNow;
        checkOutputFiles();
    }

    void count(const std::string& what, size_t amount) { m_counts[what] += amount; }

    // Every page file in Output is complete, and no temporary file is left beside it.
    void checkOutputFiles() {
        std::error_code error;
        if (!fs::is_directory(outputPath(), error)) {
            return;
        }
        for (const auto& entry : fs::recursive_directory_iterator(outputPath(), error)) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.front() == '.' && name.find(".tmp-") != std::string::npos)
                << "a temporary file was left: " << entry.path();
            if (!entry.is_regular_file()) {
                continue;
            }
            const Stamp stamp = stampOf(entry.path());
            auto& known = m_outputStamps[entry.path()];
            if (known == stamp) {
                continue;
            }
            known = stamp;
            count("page files checked");
            const std::optional<std::string> bytes = readFileIfAny(entry.path());
            ASSERT_TRUE(bytes.has_value());
            EXPECT_TRUE(endsEveryLineWithCrLf(*bytes)) << "the page file " << entry.path() << " is incomplete";
        }
    }

    std::uint64_t m_seed = 0;
    Dice* m_dice = nullptr;
    int m_event = 0;
    std::string m_description;
    std::deque<std::string> m_recent;
    std::map<std::string, size_t> m_counts;

    int m_lastPage = 0;
    bool m_started = false;  // Start Wizard was pressed: the wizard bar shows for good
    bool m_backHeld = false; // Start Wizard on page 1 left Back disabled until the next change of page
    bool m_modalSeen = false;
    std::set<QString> m_allowedErrors;
    bool m_messagesChecked = false;
    bool m_settingsWrittenByWindow = false;
    bool m_answerAtRandom = false;
    QStringList m_questions;
    int m_answer = -1;
    // What the window remembers of settings.dat: its encoding and the bytes of entries nobody edited.
    SettingsFileOrigin m_settingsOrigin;
    Stamp m_settingsStamp;
    std::map<fs::path, Stamp> m_outputStamps;
};

// What the monkey found, kept as plain tests.
class MonkeyFindingsTest : public WindowTest {
protected:
    void prepareAppDir() override { dir.write("Templates/Page.tem", "<h1>%%HEADLINE%%</h1>\n<p>end</p>"); }
};

TEST_F(MonkeyFindingsTest, aNulPastedIntoATextKeepsTheWholePageFile) {
    // The page file used to end at the NUL, while Finish confirmed the save.
    click("btnStart");
    click("btnNext");
    auto* headline = find<Memo>("memHeadline");
    QGuiApplication::clipboard()->setText(QString::fromUtf8("one\0two", 7));
    QTest::keyClick(headline, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(window->readSettings().memHeadline, std::string("one\0two", 7));
    for (int page = 2; page < 5; ++page) {
        click("btnNext");
    }
    click("btnFinish");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("You have successful saved your file as:")));
    EXPECT_EQ(dir.read("Output/squeeze.htm"), std::string("<h1>one\0two</h1>\r\n<p>end</p>\r\n", 30));
}

TEST_F(MonkeyTest, randomEventsKeepTheWindowsInvariants) {
    run(environmentNumber("OPTILOOM_MONKEY_SEED", kDefaultSeed),
        static_cast<int>(environmentNumber("OPTILOOM_MONKEY_EVENTS", kDefaultEvents)),
        "MonkeyTest.randomEventsKeepTheWindowsInvariants");
}

TEST_F(MonkeyTest, aSecondSeedKeepsThemToo) {
    run(kSecondSeed, kSecondEvents, "MonkeyTest.randomEventsKeepTheWindowsInvariants");
}

} // namespace
} // namespace optiloom::test
