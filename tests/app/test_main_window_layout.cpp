// How the main window's price-list tab is laid out at the window sizes users
// have: the filter strip's controls whole and apart, the status list wide
// enough for its names, check marks visible on checkable menu items.

#include "test_main_window_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionMenuItem>
#include <QTest>

using namespace tomarel;

namespace {

class Layout : public fixture::StartedWindow {
protected:
    // The filter strip: the ancestor of "Все статусы" that stands beside the grid.
    QWidget* strip()
    {
        QWidget* gridParent = w().grPricelist()->parentWidget();
        QWidget* widget = w().findChild<QCheckBox*>(QStringLiteral("cbAll"));
        while (widget && widget->parentWidget() != gridParent)
            widget = widget->parentWidget();
        return widget;
    }
    void resizeTo(QSize size)
    {
        w().resize(size);
        QTest::qWait(50);
        QApplication::processEvents();
    }
};

// Every shown widget below `parent` is at least as wide as its size hint,
// inside its parent and clear of its siblings; plain containers are walked
// into, the controls' own parts are not.
void expectWholeAndApart(QWidget* parent, const QString& where)
{
    QList<QWidget*> shown;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            shown << child;
    for (int i = 0; i < shown.size(); ++i) {
        QWidget* a = shown[i];
        const QString name =
            where + "/" + (a->objectName().isEmpty() ? a->metaObject()->className() : a->objectName());
        EXPECT_GE(a->width(), a->sizeHint().width()) << name.toStdString();
        EXPECT_TRUE(parent->rect().contains(a->geometry())) << name.toStdString() << " cut by its parent";
        for (int j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(a->geometry().intersects(shown[j]->geometry()))
                << name.toStdString() << " overlaps " << shown[j]->metaObject()->className() << " "
                << shown[j]->objectName().toStdString();
        if (a->metaObject() == &QWidget::staticMetaObject)
            expectWholeAndApart(a, name);
    }
}

} // namespace

TEST_F(Layout, FilterStripControlsStayWholeAndApartOnSmallerWindows)
{
    QWidget* filters = strip();
    ASSERT_NE(filters, nullptr);
    // One row; the period on a row of its own; its two ends on rows of their own.
    for (const QSize size : {QSize(1024, 700), QSize(880, 600), QSize(720, 540)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        resizeTo(size);
        EXPECT_EQ(w().size(), size);
        for (const char* name :
             {"cbAll", "cbxStatus", "imIncludeImage", "cbPeriod", "dtp1", "time1", "dtp2", "time2"}) {
            auto* control = filters->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_TRUE(control && control->isVisible()) << name;
        }
        expectWholeAndApart(filters, QStringLiteral("strip"));
        EXPECT_TRUE(filters->parentWidget()->rect().contains(filters->geometry()));
        EXPECT_FALSE(filters->geometry().intersects(w().grPricelist()->geometry()));
    }
}

TEST_F(Layout, StatusListShowsItsLongestName)
{
    QComboBox* status = w().cbxStatus();
    ASSERT_GT(status->count(), 0);
    resizeTo(QSize(880, 600));
    QStyleOptionComboBox option;
    option.initFrom(status);
    option.editable = false;
    option.frame = status->hasFrame();
    const QRect field =
        status->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, status);
    for (int i = 0; i < status->count(); ++i)
        EXPECT_LE(status->fontMetrics().horizontalAdvance(status->itemText(i)), field.width())
            << status->itemText(i).toStdString();
}

namespace {

// The style option a menu paints an item with.
struct MenuItemLook : QMenu {
    static QStyleOptionMenuItem of(const QMenu* menu, const QAction* action)
    {
        QStyleOptionMenuItem option;
        (menu->*(&MenuItemLook::initStyleOption))(&option, action);
        return option;
    }
};

void collectCheckable(const QMenu* menu, QList<std::pair<const QMenu*, QAction*>>& found)
{
    for (QAction* action : menu->actions()) {
        if (action->menu())
            collectCheckable(action->menu(), found);
        else if (action->isCheckable())
            found.append({menu, action});
    }
}

} // namespace

// A style draws a checked item with a picture as a framed picture, which
// reads as no check at all: the check must stand where the picture would.
TEST_F(Layout, CheckableMenuItemsShowTheirCheck)
{
    QList<std::pair<const QMenu*, QAction*>> checkable;
    for (QAction* top : w().menuBar()->actions())
        collectCheckable(top->menu(), checkable);
    collectCheckable(w().pmPricelist(), checkable);
    ASSERT_FALSE(checkable.isEmpty());
    bool includeImages = false;
    for (const auto& [menu, action] : checkable) {
        includeImages |= action->objectName() == QStringLiteral("actPriceIncludeImage");
        const QStyleOptionMenuItem look = MenuItemLook::of(menu, action);
        EXPECT_NE(look.checkType, QStyleOptionMenuItem::NotCheckable) << action->objectName().toStdString();
        EXPECT_EQ(look.checked, action->isChecked()) << action->objectName().toStdString();
        EXPECT_TRUE(look.icon.isNull()) << action->objectName().toStdString();
    }
    EXPECT_TRUE(includeImages);
}

// The waybills tab's counts stand whole in the status bar at the sizes users have.
TEST_F(Layout, TheStatusBarShowsTheWaybillCountsWhole)
{
    for (const QSize size : {QSize(1024, 700), QSize(880, 600)}) {
        SCOPED_TRACE(size.width());
        resizeTo(size);
        for (const int tab : {1, 2}) {
            w().pgcMain()->setCurrentIndex(tab);
            QApplication::processEvents();
            for (int i = 0; i < 2; ++i) {
                QLabel* panel = w().statusPanel(i);
                ASSERT_FALSE(panel->text().isEmpty()) << tab << " " << i;
                const int needed = panel->fontMetrics().horizontalAdvance(panel->text()) + 2 * panel->frameWidth() +
                                   2 * panel->margin();
                EXPECT_GE(panel->contentsRect().width() + 2 * panel->frameWidth(), needed)
                    << panel->text().toStdString();
                EXPECT_LE(panel->mapTo(&w(), QPoint(panel->width(), 0)).x(), w().width())
                    << panel->text().toStdString();
            }
        }
    }
}
