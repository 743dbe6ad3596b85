/*
 * Lets a widget carry its role for screen readers in a dynamic property. MarkAsFrame and
 * MarkAsHeading install the factory if needed, then store the role's number under kRoleProperty.
 * When the toolkit asks markedRole for a widget's interface, any widget with that property gets a
 * MarkedRoleAccessible with the stored role. Objects without the property get nullptr, so the
 * toolkit's other factories and defaults still answer for them.
 */
#include "accessible_roles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

namespace optiloom {

namespace {

constexpr const char* kRoleProperty = "optiloomAccessibleRole";

// A widget read as its marked role; everything else (name, states, children) is the toolkit's.
class MarkedRoleAccessible : public QAccessibleWidget {
public:
    MarkedRoleAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override {
        QString own = QAccessibleWidget::text(kind);
        // Only an empty name is filled in: a label's trimmed text, or for any other widget its
        // window title.
        if (kind == QAccessible::Name && own.isEmpty()) {
            if (const auto* label = qobject_cast<const QLabel*>(widget())) {
                return label->text().trimmed();
            }
            return widget()->windowTitle();
        }
        return own;
    }
};

QAccessibleInterface* markedRole(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    const QVariant role = widget->property(kRoleProperty);
    if (!role.isValid()) {
        return nullptr;
    }
    return new MarkedRoleAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
}

} // namespace

void InstallAccessibleRoles() {
    // A function-local static runs the lambda once, so repeated marking installs the factory only
    // once.
    static const bool installed = [] {
        QAccessible::installFactory(markedRole);
        return true;
    }();
    (void)installed;
}

void MarkAsFrame(QWidget* window) {
    InstallAccessibleRoles();
    window->setProperty(kRoleProperty, static_cast<int>(QAccessible::Window));
}

void MarkAsHeading(QLabel* label) {
    InstallAccessibleRoles();
    label->setProperty(kRoleProperty, static_cast<int>(QAccessible::Heading));
}

} // namespace optiloom
