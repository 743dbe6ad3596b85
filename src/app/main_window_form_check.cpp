// The findings about the pasted autoresponder code, listed below the code box with an icon for their severity.
// The check runs on a worker thread so that a huge paste never holds up the window; a newer edit stops it.
#include "formcheck/form_check.h"
#include "main_window.h"
#include "memo.h"
#include "qt_text.h"
#include "utils/errors.h"

#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QThreadPool>

namespace optiloom {

namespace {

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

void TfrmMain::stopFormCheck() {
    m_formCheckStop.request_stop();
    if (m_formCheckThread) {
        // A stopped check ends within a thousand tokens.
        m_formCheckThread->waitForDone();
    }
}

void TfrmMain::memAutoresponderCheck() {
    m_formCheckStop.request_stop();
    m_formCheckStop = std::stop_source();
    if (!m_formCheckThread) {
        m_formCheckThread = std::make_unique<QThreadPool>();
        m_formCheckThread->setMaxThreadCount(1);
    }
    const std::stop_token stop = m_formCheckStop.get_token();
    m_formCheckThread->start([this, stop, code = memAutoresponder->text()] {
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
            [this, stop, findings = std::move(findings), failure = std::move(failure)] {
                // An edit after the check finished makes its findings stale too.
                if (stop.stop_requested()) {
                    return;
                }
                guarded("memAutoresponderCheck", [this, &findings, &failure] {
                    if (!failure.empty()) {
                        throw Error("The form code could not be checked: " + failure);
                    }
                    showFormFindings(findings);
                });
            },
            Qt::QueuedConnection);
    });
}

void TfrmMain::showFormFindings(const std::vector<FormFinding>& findings) {
    lstFormCheck->clear();
    for (const FormFinding& finding : findings) {
        const SeverityLook look = lookOf(finding.severity);
        const QString message = ToQString(finding.message);
        auto* item = new QListWidgetItem(iconOf(look), message, lstFormCheck);
        item->setData(Qt::AccessibleTextRole, look.name + QStringLiteral(": ") + message);
        item->setData(Qt::UserRole, static_cast<int>(finding.severity));
        item->setToolTip(look.name);
    }
}

} // namespace optiloom
