/*
 * Runs complete starts of the main window on workstation folders made in temporary directories and
 * checks what the user sees and what the settings hold afterwards. Building a Session creates the
 * window, and start() then opens the lists or returns false. A modal card raised inside start()
 * blocks it, so the handler that answers the card is set with onModal beforehand. Two sessions
 * share nothing but the workstation folder, which is why the tests of stored layout end the first
 * Session by scope before they read the settings or build the next one.
 */
#include "app/cards/client_card.h"
#include "test_main_window_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace tomarel;
using fixture::Session;
using Kind = platform::ScriptedDialogs::Kind;

TEST(StartUp, WithTheOwnerPresentTheListsOpenWithoutABox)
{
    test::TempDir dir;
    Session s(fixture::makeWorkstation(dir));
    EXPECT_EQ(s.window().windowTitle(), "АРМ Tomarel     Версия 3.5");
    EXPECT_EQ(s.window().objectName(), "fmTomarelMain");
    EXPECT_FALSE(s.window().isListOpen()); // nothing read before the start step
    ASSERT_TRUE(s.start());
    EXPECT_TRUE(s.dialogs.shown.isEmpty()) << s.dialogs.allTexts().join('\n').toStdString();
    EXPECT_EQ(s.list().recordCount(), fixture::kProductCount);
    // The text spells the count out, so a change to the fixture's product count has to be made
    // here as well.
    EXPECT_EQ(s.window().statusPanel(0)->text(), "Записей: 14");
    QComboBox* statuses = s.window().cbxStatus();
    ASSERT_GE(statuses->count(), 6);
    EXPECT_EQ(statuses->currentIndex(), 0);
    EXPECT_FALSE(statuses->isEnabled());
    // The left side follows the current product.
    EXPECT_EQ(s.window().dbAnnotation()->toPlainText(), "Аннотация 1\nвторая строка");
    EXPECT_EQ(s.window().grAttrValues()->model()->rowCount(), 2);
}

TEST(StartUp, AConfirmedOwnerCardStoresTheInnAndTheListsOpen)
{
    test::TempDir dir;
    // With false the folder has no owner yet, so start() raises the owner card.
    Session s(fixture::makeWorkstation(dir, false));
    QString caption;
    fixture::onModal([&](QWidget* modal) {
        auto* card = qobject_cast<app::TfmClientCard*>(modal);
        ASSERT_NE(card, nullptr);
        // Taken while the card is open, since it cannot be counted on after start() returns;
        // joining title and heading with a slash lets one comparison cover both.
        caption = card->windowTitle() + "/" + card->lbTitle()->text();
        card->field("INN")->setText("7811000001");
        card->field("CLIENT_NAME")->setText("ООО «Новый»");
        card->accept();
    });
    ASSERT_TRUE(s.start());
    EXPECT_EQ(caption, "Карточка поставщика/Создание карточки поставщика");
    EXPECT_TRUE(s.dialogs.shown.isEmpty()) << s.dialogs.allTexts().join('\n').toStdString();
    // The INN typed in the card is looked up in the settings and the name in the owner table:
    // confirming the card has to fill both.
    EXPECT_EQ(s.settings.ReadParamStr("INN", {}), "7811000001");
    EXPECT_EQ(s.ws.dm().tbOwner().value("CLIENT_NAME").toString(), "ООО «Новый»");
    EXPECT_TRUE(s.window().isVisible());
}

TEST(StartUp, ACancelledOwnerCardGivesBothWarningsAndEndsTheProgram)
{
    test::TempDir dir;
    Session s(fixture::makeWorkstation(dir, false));
    fixture::onModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(s.start());
    // The comparison is ordered and complete: first NeedOwner, then OwnerNotFound, and no third
    // warning.
    EXPECT_EQ(s.dialogs.texts(Kind::Warn),
              QStringList({app::mainmsg::NeedOwner, app::mainmsg::OwnerNotFound}));
    EXPECT_EQ(s.dialogs.shown.first().caption, "Внимание");
    EXPECT_FALSE(s.window().isVisible());
    EXPECT_TRUE(s.settings.ReadParamStr("INN", {}).isEmpty());
    // The lists were still opened before the end.
    EXPECT_TRUE(s.list().isOpen());
}

TEST(StartUp, TheActiveTabComesBackAndIsStoredOnExit)
{
    test::TempDir dir;
    const QString ws = fixture::makeWorkstation(dir);
    // Written before the Session exists because the window picks its tab while being built: index
    // 2 is already current below, ahead of start().
    platform::SettingsStore(app::SettingsFilePath(ws)).WriteParamInt("pgcMainIndex", 2);
    {
        Session s(ws);
        EXPECT_EQ(s.window().pgcMain()->currentIndex(), 2);
        ASSERT_TRUE(s.start());
        // Not the price list's count: the waybills tab's own.
        EXPECT_EQ(s.window().statusPanel(0)->text(), "Накладных: 0");
        s.window().pgcMain()->setCurrentIndex(1);
        s.window().action("actExit")->trigger();
        EXPECT_FALSE(s.window().isVisible());
    }
    // The stored value began as 2 and a missing key would read as -1, so 1 can come only from the
    // tab chosen during the session.
    EXPECT_EQ(platform::SettingsStore(app::SettingsFilePath(ws)).ReadParamInt("pgcMainIndex", -1), 1);
}

TEST(StartUp, PlacementAndGridColumnsAreKept)
{
    test::TempDir dir;
    const QString ws = fixture::makeWorkstation(dir);
    {
        Session s(ws);
        ASSERT_TRUE(s.start());
        QHeaderView* header = s.window().grPricelist()->horizontalHeader();
        header->hideSection(s.columnOf("F700a"));
        // moveSection counts in visual positions, while hideSection and resizeSection take logical
        // indexes; hence the visualIndex call here alone.
        header->moveSection(header->visualIndex(s.columnOf("F200a")), 0);
        header->resizeSection(s.columnOf("PRICE"), 123);
        s.window().resize(1000, 560);
        s.window().close();
    }
    platform::SettingsStore settings(app::SettingsFilePath(ws));
    EXPECT_EQ(settings.readInt("fmTomarelMain", "Width", -1), 1000);
    EXPECT_EQ(settings.readString("grPricelist", "FieldName0", {}), "F200a");
    EXPECT_EQ(settings.readInt("grPricelist", "ColumnsCount", -1), 24);
    EXPECT_GT(settings.readInt("pnPriceLeft", "Width", -1), 0);

    Session again(ws);
    // The window size is back as soon as the window is built; the columns are compared only after
    // start(), once the list has been opened.
    EXPECT_EQ(again.window().size(), QSize(1000, 560));
    ASSERT_TRUE(again.start());
    QHeaderView* header = again.window().grPricelist()->horizontalHeader();
    EXPECT_EQ(header->logicalIndex(0), again.columnOf("F200a"));
    EXPECT_TRUE(header->isSectionHidden(again.columnOf("F700a")));
    EXPECT_EQ(header->sectionSize(again.columnOf("PRICE")), 123);
}

TEST(StartUp, PanelSizesOfATabShownLaterAreKept)
{
    test::TempDir dir;
    const QString ws = fixture::makeWorkstation(dir);
    {
        platform::SettingsStore settings(app::SettingsFilePath(ws));
        settings.WriteParamInt("pgcMainIndex", 1);
        settings.writeInt("pnPriceLeft", "Width", 260);
        settings.writeInt("pnAnnotation", "Height", 170);
    }
    // Opens the settings anew on each call, so every check reads what the last session left; -1
    // means the key is absent.
    const auto stored = [&](const char* panel, const char* key) {
        return platform::SettingsStore(app::SettingsFilePath(ws)).readInt(panel, key, -1);
    };
    // The price-list tab is never shown: its panels keep what is stored.
    {
        Session s(ws);
        ASSERT_TRUE(s.start());
        s.window().close();
    }
    EXPECT_EQ(stored("pnPriceLeft", "Width"), 260);
    EXPECT_EQ(stored("pnAnnotation", "Height"), 170);
    // A panel that was never laid out and had nothing stored gets no entry at all, rather than a
    // meaningless width.
    EXPECT_EQ(stored("pnSupplyLeft", "Width"), -1);

    {
        Session s(ws);
        ASSERT_TRUE(s.start());
        s.window().pgcMain()->setCurrentIndex(0);
        auto* priceLeft = s.window().findChild<QWidget*>("pnPriceLeft");
        auto* annotation = s.window().findChild<QWidget*>("pnAnnotation");
        // The sizes may arrive only once events have been processed after the tab change. qWaitFor
        // runs the event loop and returns as soon as both match, or gives up after 1000 ms.
        EXPECT_TRUE(QTest::qWaitFor([&] { return priceLeft->width() == 260 && annotation->height() == 170; }, 1000))
            << priceLeft->width() << " x " << annotation->height();
        s.window().close();
    }
    EXPECT_EQ(stored("pnPriceLeft", "Width"), 260);
    EXPECT_EQ(stored("pnAnnotation", "Height"), 170);
}

TEST(StartUp, AFileThatIsNotACatalogueIsReportedAndTheWindowStays)
{
    test::TempDir dir;
    const QString ws = dir.file("bad");
    QDir().mkpath(ws);
    {
        QFile f(ws + "/arm.db");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 27 bytes in UTF-8 repeated 100 times give 2700, well past SQLite's 100-byte header. The
        // length matters: SQLite takes an empty file as a new database, so only real foreign
        // content brings the error.
        f.write(QByteArray("не база данных\n").repeated(100));
        QFile ini(ws + "/tomarel.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[grPricelist]\nColumnsCount=2\nFieldName0=F200a\nFieldName1=PRODUCT_NO\n");
    }
    {
        Session s(ws);
        EXPECT_FALSE(s.start());
        ASSERT_EQ(s.dialogs.texts(Kind::Error).size(), 1);
        EXPECT_TRUE(s.dialogs.texts(Kind::Error).first().startsWith(store::msg::NotADatabase));
        EXPECT_TRUE(s.window().isVisible());
        EXPECT_FALSE(s.window().isListOpen());
    }
    // The grid never had its columns, so the stored layout survives.
    platform::SettingsStore settings(app::SettingsFilePath(ws));
    EXPECT_EQ(settings.readInt("grPricelist", "ColumnsCount", -1), 2);
}

TEST(StartUp, NoCatalogueEndsTheProgramWithoutABox)
{
    // The folder is left without a catalogue, unlike the damaged one above: here start() fails
    // silently and the window is not shown.
    test::TempDir dir;
    Session s(dir.path());
    EXPECT_FALSE(s.start());
    EXPECT_TRUE(s.dialogs.shown.isEmpty());
    EXPECT_FALSE(s.window().isVisible());
}
