// The demo catalogue is a new user's first look: untouched, it passes the
// record check wherever the check runs, the price list's protocol and the
// product card's OK.

#include "batch_station.h"
#include "test_main_window_fixture.h"

#include "app/cards/item_card.h"
#include "app/dialogs/log_window.h"
#include "app/start/demo_catalogue.h"

#include <gtest/gtest.h>

using namespace tomarel;

namespace {

class DemoChecks : public test::OnEngines<> {};

} // namespace

TEST_P(DemoChecks, TheProtocolAndTheCardsFindNothing)
{
    test::TempDir dir;
    const QString ws = dir.file("demo");
    app::LayOutWorkstationFolder(ws, {}, [](const QString& c) { return app::FillDemoCatalogue(c); });
    stations.adopt(ws);
    fixture::Session s(ws);
    ASSERT_TRUE(s.start());
    s.dialogs.clear();
    ASSERT_EQ(s.list().recordCount(), app::kDemoProductCount);

    QString protocol = QStringLiteral("(not shown)");
    fixture::onModalOf<app::TfmLog>([&protocol](app::TfmLog* log) {
        protocol = log->text();
        log->reject();
    });
    s.window().action(QStringLiteral("actShowLog"))->trigger();
    EXPECT_TRUE(protocol.isEmpty()) << protocol.left(2000).toStdString();

    // A book and another kind of goods, each confirmed as it is.
    for (const bool book : {true, false}) {
        SCOPED_TRACE(book ? "book" : "other goods");
        int row = 0;
        while (row < s.list().recordCount() &&
               (s.list().rowAt(row).value(QStringLiteral("DESCRIPTION_TYPE_NO")).toInt() == 1) != book)
            ++row;
        ASSERT_LT(row, s.list().recordCount());
        s.list().moveTo(row);
        s.dialogs.clear();
        bool shown = false;
        fixture::onModalOf<app::TfmItemCard>([&shown](app::TfmItemCard* card) {
            shown = true;
            card->accept();
        });
        s.window().action(QStringLiteral("actItemEdit"))->trigger();
        EXPECT_TRUE(shown);
        for (const auto& box : s.dialogs.shown)
            ADD_FAILURE() << box.caption.toStdString() << ": " << box.text.toStdString();
    }
}

TOMAREL_ON_BOTH_ENGINES(DemoChecks);
