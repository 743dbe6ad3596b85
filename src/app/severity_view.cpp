/*
 * Turns a finding severity into what the window shows and says. signOf maps each severity to a
 * colour, a mark and a shape, and SeverityIcon paints that onto a 32-pixel transparent pixmap.
 * SeverityText, SeverityAccessibleText and FindingsSummary build the shown and spoken words from
 * the severity's name and counts. AnnounceFindings passes the summary to the accessibility layer
 * only when it differs from the list's current description.
 */
#include "severity_view.h"

#include "qt_text.h"

#include <QAccessible>
#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace optiloom {

namespace {

struct SeveritySign {
    QColor colour;
    QString mark;
    bool triangle;
};

// Note has no return of its own inside the switch, so it ends at the last line with the round "i"
// sign. Any value outside the four cases does the same.
SeveritySign signOf(FindingSeverity severity) {
    switch (severity) {
    case FindingSeverity::PageBroken:
        return {QColor(0x9f, 0x12, 0x39), QStringLiteral("!!"), false};
    case FindingSeverity::FormBroken:
        return {QColor(0xd9, 0x2d, 0x20), QStringLiteral("!"), false};
    case FindingSeverity::Warning:
        return {QColor(0xd9, 0x8e, 0x04), QStringLiteral("!"), true};
    case FindingSeverity::Note:
        break;
    }
    return {QColor(0x25, 0x63, 0xeb), QStringLiteral("i"), false};
}

} // namespace

QIcon SeverityIcon(FindingSeverity severity) {
    const SeveritySign sign = signOf(severity);
    constexpr int kSize = 32;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sign.colour);
    if (sign.triangle) {
        // The apex sits at the top centre and the base one pixel above the bottom, so the
        // antialiased edges stay inside the 32-pixel square.
        const QPointF corners[] = {{kSize / 2.0, 1.0}, {kSize - 1.0, kSize - 2.0}, {1.0, kSize - 2.0}};
        painter.drawPolygon(corners, 3);
    } else {
        painter.drawEllipse(QRectF(1, 1, kSize - 2, kSize - 2));
    }
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(kSize / 2);
    painter.setFont(font);
    painter.setPen(sign.triangle ? Qt::black : Qt::white);
    // The triangle's mark is moved 4 pixels down, into the wider lower part of the shape; round
    // signs centre it in the whole square.
    painter.drawText(QRect(0, sign.triangle ? 4 : 0, kSize, kSize), Qt::AlignCenter, sign.mark);
    painter.end();
    return QIcon(pixmap);
}

QString SeverityText(FindingSeverity severity) {
    const QString name = ToQString(SeverityName(severity));
    // Only the first character is upper-cased and the rest keeps its case, e.g. a name "warning"
    // becomes "Warning".
    return name.left(1).toUpper() + name.mid(1);
}

QString SeverityAccessibleText(FindingSeverity severity, const QString& message) {
    return SeverityText(severity) + QStringLiteral(": ") + message;
}

QString FindingsSummary(const std::vector<FindingSeverity>& severities) {
    if (severities.empty()) {
        return QStringLiteral("No findings");
    }
    // Counts follow this order, most severe first, and kinds with no finding are left out:
    // {Warning, FormBroken, Warning} gives "3 findings: 1 form broken, 2 warnings". Page broken
    // and form broken use the same words for one and many.
    const struct {
        FindingSeverity severity;
        const char* one;
        const char* many;
    } kinds[] = {{FindingSeverity::PageBroken, "page broken", "page broken"},
                 {FindingSeverity::FormBroken, "form broken", "form broken"},
                 {FindingSeverity::Warning, "warning", "warnings"},
                 {FindingSeverity::Note, "note", "notes"}};
    QStringList counts;
    for (const auto& kind : kinds) {
        const auto count = std::count(severities.begin(), severities.end(), kind.severity);
        if (count > 0) {
            counts << QStringLiteral("%1 %2").arg(count).arg(QLatin1StringView(count == 1 ? kind.one : kind.many));
        }
    }
    const QString total =
        severities.size() == 1 ? QStringLiteral("1 finding") : QStringLiteral("%1 findings").arg(severities.size());
    return total + QStringLiteral(": ") + counts.join(QStringLiteral(", "));
}

void AnnounceFindings(QWidget* list, const std::vector<FindingSeverity>& severities) {
    const QString summary = FindingsSummary(severities);
    // An unchanged summary returns here, so setting the same findings again raises no event and
    // screen readers do not repeat it.
    if (list->accessibleDescription() == summary) {
        return;
    }
    list->setAccessibleDescription(summary);
    QAccessibleEvent changed(list, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

} // namespace optiloom
