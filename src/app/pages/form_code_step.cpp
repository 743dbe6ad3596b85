#include "pages/form_code_step.h"

#include "memo.h"
#include "pages/placer.h"
#include "qt_text.h"
#include "utils/errors.h"

#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QThreadPool>
#include <QTimer>

namespace optiloom {

namespace {

// How long typing in the code must pause before the code is checked.
constexpr int kFormCheckPauseMs = 400;

struct SeverityLook {
    QString name; // what screen readers say before the finding
    QColor colour;
    QString mark;
    bool triangle;
};

SeverityLook lookOf(FindingSeverity severity) {
    switch (severity) {
    case FindingSeverity::PageBroken:
        return {QStringLiteral("Page broken"), QColor(0x9f, 0x12, 0x39), QStringLiteral("!!"), false};
    case FindingSeverity::FormBroken:
        return {QStringLiteral("Form broken"), QColor(0xd9, 0x2d, 0x20), QStringLiteral("!"), false};
    case FindingSeverity::Warning:
        return {QStringLiteral("Warning"), QColor(0xd9, 0x8e, 0x04), QStringLiteral("!"), true};
    case FindingSeverity::Note:
        break;
    }
    return {QStringLiteral("Note"), QColor(0x25, 0x63, 0xeb), QStringLiteral("i"), false};
}

// A round or triangular sign in the severity's colour with its mark: drawn, so it looks the same on every theme.
QIcon iconOf(const SeverityLook& look) {
    constexpr int kSize = 32;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.colour);
    if (look.triangle) {
        const QPointF corners[] = {{kSize / 2.0, 1.0}, {kSize - 1.0, kSize - 2.0}, {1.0, kSize - 2.0}};
        painter.drawPolygon(corners, 3);
    } else {
        painter.drawEllipse(QRectF(1, 1, kSize - 2, kSize - 2));
    }
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(kSize / 2);
    painter.setFont(font);
    painter.setPen(look.triangle ? Qt::black : Qt::white);
    painter.drawText(QRect(0, look.triangle ? 4 : 0, kSize, kSize), Qt::AlignCenter, look.mark);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

FormCodeStep::FormCodeStep(QWidget* page) : WizardPage(page) {
    const Placer on(page);
    on.title(QStringLiteral("Step 4: Paste or enter your autoresponder HTML code"));
    memAutoresponder = on.labelled(QStringLiteral("HTML Code:"), 17, 44,
                                   [&] { return on.memo("memAutoresponder", 17, 61, 757, 207); });
    lstFormCheck = on.place(new QListWidget(page), "lstFormCheck", 17, 272, 757, 60);
    lstFormCheck->setSelectionMode(QAbstractItemView::NoSelection);
    lstFormCheck->setWordWrap(true);
    // The list has no visible label of its own; it stands below the code it speaks about.
    lstFormCheck->setAccessibleName(QStringLiteral("Advice on the HTML code"));
    // One check after the pause, however long the paste: typing and pasting stay as fast as without it.
    tmrFormCheck = Named(new QTimer(this), "tmrFormCheck");
    tmrFormCheck->setSingleShot(true);
    tmrFormCheck->setInterval(kFormCheckPauseMs);

    connect(memAutoresponder, &QPlainTextEdit::textChanged, tmrFormCheck, qOverload<>(&QTimer::start));
    // An edit makes the running check's findings stale at once.
    connect(memAutoresponder, &QPlainTextEdit::textChanged, this, [this] { m_checkStop.request_stop(); });
    connect(tmrFormCheck, &QTimer::timeout, this,
            [this] { guarded("memAutoresponderCheck", [this] { memAutoresponderCheck(); }); });
}

FormCodeStep::~FormCodeStep() {
    stopFormCheck();
}

void FormCodeStep::read(TPageSettings& settings) const {
    settings.memAutoresponder = memAutoresponder->text();
}

void FormCodeStep::apply(const TPageSettings& settings) {
    memAutoresponder->setText(settings.memAutoresponder);
}

void FormCodeStep::stopFormCheck() {
    m_checkStop.request_stop();
    if (m_checkThread) {
        // A stopped check ends within a thousand tokens.
        m_checkThread->waitForDone();
    }
}

void FormCodeStep::memAutoresponderCheck() {
    m_checkStop.request_stop();
    m_checkStop = std::stop_source();
    if (!m_checkThread) {
        m_checkThread = std::make_unique<QThreadPool>();
        m_checkThread->setMaxThreadCount(1);
    }
    const std::stop_token stop = m_checkStop.get_token();
    m_checkThread->start([this, stop, code = memAutoresponder->text()] {
        std::vector<FormFinding> findings;
        std::string failure;
        try {
            findings = CheckFormCode(code, stop);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (stop.stop_requested()) {
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, stop, findings = std::move(findings), failure = std::move(failure)]() mutable {
                // An edit after the check finished makes its findings stale too.
                if (stop.stop_requested()) {
                    return;
                }
                guarded("memAutoresponderCheck", [this, &findings, &failure] {
                    if (!failure.empty()) {
                        throw Error("The form code could not be checked: " + failure);
                    }
                    showFormFindings(std::move(findings));
                });
            },
            Qt::QueuedConnection);
    });
}

void FormCodeStep::showFormFindings(std::vector<FormFinding> findings) {
    m_findings = std::move(findings);
    lstFormCheck->clear();
    for (const FormFinding& finding : m_findings) {
        const SeverityLook look = lookOf(finding.severity);
        const QString message = ToQString(finding.message);
        auto* item = new QListWidgetItem(iconOf(look), message, lstFormCheck);
        item->setData(Qt::AccessibleTextRole, look.name + QStringLiteral(": ") + message);
        item->setData(Qt::UserRole, static_cast<int>(finding.severity));
        item->setToolTip(look.name);
    }
}

} // namespace optiloom
