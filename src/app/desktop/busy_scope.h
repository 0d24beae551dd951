#pragma once

#include <QList>
#include <QPair>
#include <QPointer>

#include <functional>

class QAction;
class QWidget;

namespace tomarel::app {

// A long command pumps events to keep its window painted; a second command
// started then would run inside its open transaction or between the
// products it feeds. While the scope lives, the given actions (with their
// menu entries, buttons and shortcuts) and widgets are off; when it ends,
// however the command ends, each gets back the state it had and `ended` runs.
class BusyScope {
public:
    BusyScope(const QList<QAction*>& actions, const QList<QWidget*>& widgets, std::function<void()> ended = {});
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    QList<QPair<QPointer<QAction>, bool>> m_actions;
    QList<QPair<QPointer<QWidget>, bool>> m_widgets;
    std::function<void()> m_ended;
};

} // namespace tomarel::app
