#include "app/desktop/busy_scope.h"

#include <QAction>
#include <QWidget>

namespace tomarel::app {

BusyScope::BusyScope(const QList<QAction*>& actions, const QList<QWidget*>& widgets, std::function<void()> ended)
    : m_ended(std::move(ended))
{
    for (QAction* action : actions) {
        m_actions.append({action, action->isEnabled()});
        action->setEnabled(false);
    }
    // The widget's own flag, not what it takes from its parent: a child
    // turned off only with its panel must not come back turned off itself.
    for (QWidget* widget : widgets) {
        m_widgets.append({widget, !widget->testAttribute(Qt::WA_ForceDisabled)});
        widget->setEnabled(false);
    }
}

BusyScope::~BusyScope()
{
    for (const auto& [action, enabled] : std::as_const(m_actions))
        if (action)
            action->setEnabled(enabled);
    for (const auto& [widget, enabled] : std::as_const(m_widgets))
        if (widget)
            widget->setEnabled(enabled);
    if (m_ended)
        m_ended();
}

} // namespace tomarel::app
