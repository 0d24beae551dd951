/*
 * Checks the options dialog and the client card against a real catalogue and its settings file,
 * with message and file boxes answered by a script. Option tests fill the dialog's fields and call
 * StoreSettings directly, then compare the settings, the file text and the data module's fields.
 * Card tests run the card modally, so what the user does is queued with onModal before the call
 * that blocks. The decimal mark is state shared by the whole process: whatever changes it here
 * saves the old value first and puts it back at the end.
 */
#include "app/cards/client_card.h"
#include "app/dialogs/options_dialog.h"
#include "platform/locale.h"
#include "test_main_window_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tomarel;
using Kind = platform::ScriptedDialogs::Kind;

namespace {

// An open catalogue with its settings, without the main window.
class Catalogue : public ::testing::Test {
protected:
    // The settings need the laid-out folder, and the data module needs the settings, so the order
    // is fixed. The locale is saved before it is replaced; the comma set here is what lets the
    // tests type "15,5" or "7,5".
    void SetUp() override
    {
        folder = fixture::makeWorkstation(dir);
        settings = std::make_unique<platform::SettingsStore>(app::SettingsFilePath(folder));
        dm = std::make_unique<store::TDM>(folder, *settings, dialogs);
        ASSERT_TRUE(dm->OpenDatabase());
        saved = platform::workstationLocale();
        platform::setWorkstationLocale({QLatin1Char(','), "dd.MM.yyyy"});
    }
    void TearDown() override
    {
        platform::setWorkstationLocale(saved);
    }
    // Reads the settings file from disk, so a test sees what was really written and not just what
    // the store would answer. Latin-1 is enough to find the ASCII keys the tests look for.
    QString iniText()
    {
        QFile f(settings->fileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(f.readAll());
    }

    // Members are destroyed in reverse order: the data module goes before the settings and dialogs
    // it was built on, and the folder's owner goes last.
    test::TempDir dir;
    QString folder;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<platform::SettingsStore> settings;
    std::unique_ptr<store::TDM> dm;
    platform::WorkstationLocale saved;
};

} // namespace

// The wrong mark must be refused outright: under a comma, "21.9" gives no value, not 21 or 219.
// The checks are EXPECT, not ASSERT, so a failure still reaches the last line, which restores the
// locale for later tests.
TEST(RegionalNumber, OnlyTheRegionalSeparator)
{
    const platform::WorkstationLocale saved = platform::workstationLocale();
    platform::setWorkstationLocale({QLatin1Char(','), "dd.MM.yyyy"});
    EXPECT_EQ(app::ParseRegionalNumber("21,9"), 21.9);
    EXPECT_EQ(app::ParseRegionalNumber("8"), 8.0);
    EXPECT_FALSE(app::ParseRegionalNumber("21.9"));
    EXPECT_FALSE(app::ParseRegionalNumber("abc"));
    EXPECT_FALSE(app::ParseRegionalNumber(""));
    EXPECT_EQ(app::FormatRegionalNumber(21.9), "21,9");
    platform::setWorkstationLocale({QLatin1Char('.'), "dd.MM.yyyy"});
    EXPECT_EQ(app::ParseRegionalNumber("21.9"), 21.9);
    EXPECT_FALSE(app::ParseRegionalNumber("21,9"));
    platform::setWorkstationLocale(saved);
}

TEST_F(Catalogue, OptionsShowTheCurrentValuesAndStoreThemOnOk)
{
    // The margin goes in through the data module and the two types through the settings, all
    // before the dialog is built, because it is checked straight after construction.
    dm->PageTopMargin = 21.9;
    dm->NonStopPriceError = true;
    settings->WriteParamInt("ImagePathType", 1);
    settings->WriteParamInt("ONIXType", 1);
    app::TfmOptions options(*dm, *settings, dialogs);
    EXPECT_EQ(options.windowTitle(), "Настройки");
    EXPECT_EQ(options.edTop()->text(), "21,9");
    EXPECT_TRUE(options.rgImagePathType(1)->isChecked());
    EXPECT_TRUE(options.rgONIXType(1)->isChecked());
    EXPECT_TRUE(options.cbNonStopPriceError()->isChecked());

    options.edTop()->setText("15,5");
    options.edBottom()->setText("10");
    options.edLeft()->setText("7,25");
    options.rgImagePathType(0)->setChecked(true);
    options.rgONIXType(0)->setChecked(true);
    options.cbNonStopPriceError()->setChecked(false);
    options.cbPrintAgeCategory()->setChecked(true);
    // Each setText above passes through the check on typing; well-formed numbers must raise no
    // box.
    EXPECT_TRUE(dialogs.shown.isEmpty());
    ASSERT_TRUE(options.StoreSettings());
    EXPECT_EQ(settings->ReadParamStr("PageTopMargin", {}), "15,5"); // as typed
    EXPECT_EQ(dm->PageTopMargin, 15.5);
    EXPECT_EQ(dm->PageLeftMargin, 7.25);
    EXPECT_EQ(settings->ReadParamInt("ImagePathType", -1), 0);
    EXPECT_EQ(settings->ReadParamInt("ONIXType", -1), 0);
    EXPECT_FALSE(dm->NonStopPriceError);
    EXPECT_TRUE(iniText().contains("NonStopPriceError=0"));
    EXPECT_TRUE(dm->PrintAgeCategory);
    EXPECT_TRUE(settings->ReadParamBool("PrintAgeCategory", false));
}

TEST_F(Catalogue, OptionsOfferTheStandardOnixFormAndItsPictureAddress)
{
    settings->WriteParamInt("ONIXType", 2);
    settings->WriteParamStr("PictureUrlBase", "https://books.example/covers/");
    app::TfmOptions options(*dm, *settings, dialogs);
    EXPECT_EQ(options.rgONIXType(2)->text(), "ONIX 3.0 (стандарт EDItEUR)");
    EXPECT_TRUE(options.rgONIXType(2)->isChecked());
    EXPECT_EQ(options.edPictureUrlBase()->text(), "https://books.example/covers/");
    // The blanks around the address must be gone from the stored value.
    options.edPictureUrlBase()->setText(" https://cdn.example/p ");
    ASSERT_TRUE(options.StoreSettings());
    EXPECT_EQ(settings->ReadParamInt("ONIXType", -1), 2);
    EXPECT_EQ(settings->ReadParamStr("PictureUrlBase", {}), "https://cdn.example/p");

    options.rgONIXType(1)->setChecked(true);
    ASSERT_TRUE(options.StoreSettings());
    EXPECT_EQ(settings->ReadParamInt("ONIXType", -1), 1);
    // A value no form has shows the first.
    settings->WriteParamInt("ONIXType", 7);
    // A second dialog is needed, as the first was built before the 7 was written.
    app::TfmOptions other(*dm, *settings, dialogs);
    EXPECT_TRUE(other.rgONIXType(0)->isChecked());
}

TEST_F(Catalogue, OptionsCheckTypingAndStoreNothingForABadMargin)
{
    app::TfmOptions options(*dm, *settings, dialogs);
    options.edTop()->setText("");   // empty while typing: no complaint
    options.edTop()->setText("-1");
    options.edBottom()->setText("1.5");
    EXPECT_EQ(dialogs.texts(Kind::Error), QStringList({"Недопустимое число: -1", "Недопустимое число: 1.5"}));
    EXPECT_EQ(options.edBottom()->text(), "1.5"); // the text stays as typed
    options.cbPrintAgeCategory()->setChecked(true);
    // Drops the two typing errors, so the list below holds only what StoreSettings itself reports.
    dialogs.clear();
    EXPECT_FALSE(options.StoreSettings());
    EXPECT_EQ(dialogs.texts(Kind::Error), QStringList({"Недопустимое число: 1.5"}));
    // Storing is all or nothing: the ticked box is valid by itself, yet the bad margin keeps it
    // out of both the file and the data module.
    EXPECT_FALSE(iniText().contains("PageTopMargin"));
    EXPECT_FALSE(iniText().contains("PrintAgeCategory"));
    EXPECT_FALSE(dm->PrintAgeCategory);
}

// The program started under a given system locale.
struct SystemLocale {
    const char* name;
    char mark;
    // Used as the test name's suffix. GoogleTest takes only letters, digits and underscores there,
    // so a name such as "ru_RU.UTF-8" cannot serve.
    const char* label;
};
// GoogleTest finds this by argument type and prints the locale's name in place of the struct's raw
// bytes.
void PrintTo(const SystemLocale& l, std::ostream* os) { *os << l.name; }

class ProgramLocale : public ::testing::TestWithParam<SystemLocale> {
protected:
    void SetUp() override { platform::adoptProgramLocale(QLocale(QString::fromLatin1(GetParam().name))); }
    void TearDown() override
    {
        platform::setWorkstationLocale(m_saved);
        QLocale::setDefault(m_savedDefault);
    }

private:
    // Both initialisers run when the fixture is constructed, before SetUp changes the locale. A
    // default-constructed QLocale copies the current default, so m_savedDefault holds the one to
    // restore.
    platform::WorkstationLocale m_saved = platform::workstationLocale();
    QLocale m_savedDefault;
};

TEST_P(ProgramLocale, GridAndOptionsShowAndReadOneMark)
{
    const QString mark = QString(QLatin1Char(GetParam().mark));
    const QString other = mark == "," ? "." : ",";
    EXPECT_EQ(QLocale().decimalPoint(), mark);

    test::TempDir dir;
    fixture::Session s(fixture::makeWorkstation(dir));
    ASSERT_TRUE(s.start());
    QTableView* grid = s.window().grPricelist();
    auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const QModelIndex price = grid->model()->index(0, s.columnOf("PRICE"));
    // Row 0 is product 1, priced 100.0 + 1, so the text is "101,00" or "101.00" by the mark.
    EXPECT_EQ(delegate->displayText(price.data(), grid->locale()), "101" + mark + "00");

    s.ws.dm().PageTopMargin = 21.9;
    app::TfmOptions options(s.ws.dm(), s.settings, s.dialogs, &s.window());
    EXPECT_EQ(options.edTop()->text(), "21" + mark + "9");
    options.edTop()->clear();
    s.dialogs.clear();
    // Keys arrive one at a time, so the check sees "2", "21" and "21,". The unfinished number must
    // raise no error, and it is stored as 21.0.
    QTest::keyClicks(options.edTop(), "21" + mark);
    EXPECT_TRUE(s.dialogs.shown.isEmpty()) << s.dialogs.allTexts().join('\n').toStdString();
    ASSERT_TRUE(options.StoreSettings());
    EXPECT_EQ(s.ws.dm().PageTopMargin, 21.0);
    QTest::keyClicks(options.edBottom(), other);
    EXPECT_EQ(s.dialogs.texts(Kind::Error).size(), 1) << "the other mark is refused";
}

// No locale named by the system (LANG unset, C, POSIX) reads as Russian.
INSTANTIATE_TEST_SUITE_P(Systems, ProgramLocale,
                         ::testing::Values(SystemLocale{"C", ',', "C"}, SystemLocale{"ru_RU.UTF-8", ',', "ru"},
                                           SystemLocale{"en_US.UTF-8", '.', "en"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Catalogue, OwnerCardStoresTheInnEvenWhenUnchanged)
{
    ASSERT_TRUE(dm->FindOwner());
    settings->WriteParamStr("INN", "");
    app::TfmClientCard card(*dm, *settings, dialogs);
    // Must be queued before EditOwnerOrBuyer, which returns only when the card closes; the timer
    // fires inside the card's own event loop. Visibility is checked here because a child widget
    // counts as visible only while its window is shown.
    fixture::onModal([&](QWidget*) {
        EXPECT_EQ(card.windowTitle(), "Карточка поставщика");
        EXPECT_EQ(card.lbTitle()->text(), "Изменение карточки поставщика");
        EXPECT_EQ(card.field("INN")->text(), fixture::kOwnerInn);
        EXPECT_FALSE(card.pnTemplates()->isVisible());
        card.field("ADDRESS")->setText("Москва, ул. Тверская, 1");
        card.cbUproshenka()->setChecked(true);
        card.accept();
    });
    EXPECT_TRUE(card.EditOwnerOrBuyer(true));
    // The setting was overwritten before the card opened and the INN field was not touched, so
    // this value can only come from accepting the card.
    EXPECT_EQ(settings->ReadParamStr("INN", {}), fixture::kOwnerInn);
    ASSERT_TRUE(dm->FindOwner());
    EXPECT_EQ(dm->tbOwner().value("ADDRESS").toString(), "Москва, ул. Тверская, 1");
    EXPECT_EQ(dm->tbOwner().value("UPROSHENKA").toString(), "да");
}

TEST_F(Catalogue, CardNeedsAnInnAndCancelLeavesEverything)
{
    settings->WriteParamBool("UseTemplates", true);
    app::TfmClientCard card(*dm, *settings, dialogs);
    fixture::onModal([&](QWidget*) {
        EXPECT_EQ(card.windowTitle(), "Карточка получателя");
        EXPECT_FALSE(card.cbUproshenka()->isVisible());
        EXPECT_TRUE(card.pnTemplates()->isVisible());
        EXPECT_FALSE(card.pnRequisites()->isVisible());
        card.cbUseTemplates()->setChecked(false);
        EXPECT_TRUE(card.pnRequisites()->isVisible());
        const QString inn = card.field("INN")->text();
        card.field("INN")->clear();
        // Accepting without an INN reports the error and leaves the card open, so the same run can
        // go on to cancel it.
        card.accept();
        EXPECT_EQ(dialogs.texts(Kind::Error), QStringList({app::cardmsg::NeedInn}));
        EXPECT_TRUE(card.isVisible());
        card.field("INN")->setText(inn);
        // Gives the cancel a real change to discard; the reopened recipient must not carry this
        // name.
        card.field("CLIENT_NAME")->setText("Другое имя");
        card.reject();
    });
    EXPECT_FALSE(card.EditOwnerOrBuyer(false));
    // The box was unticked in the card, but cancelling keeps the stored true.
    EXPECT_TRUE(settings->ReadParamBool("UseTemplates", false));
    dm->OpenRecipient();
    EXPECT_NE(dm->tbVarnel().value("CLIENT_NAME").toString(), "Другое имя");
    EXPECT_FALSE(dm->tbVarnel().isEditing());
}

TEST_F(Catalogue, RecipientCardKeepsTemplatesAndDiscount)
{
    QDir(folder).mkpath("Templates");
    const QString chosen = QDir(folder).filePath("Templates/Шаблон накладной ТОРГ-12.xls");
    // Queued as the answer to the file box that the first tool button opens.
    dialogs.fileNames.push_back(chosen);
    app::TfmClientCard card(*dm, *settings, dialogs);
    fixture::onModal([&](QWidget*) {
        const auto buttons = card.pnTemplates()->findChildren<QToolButton*>();
        ASSERT_EQ(buttons.size(), 2);
        buttons.first()->click();
        card.field("DISCOUNT")->setText("7,5");
        card.cbUseTemplates()->setChecked(false);
        card.accept();
    });
    EXPECT_TRUE(card.EditOwnerOrBuyer(false));
    EXPECT_FALSE(settings->ReadParamBool("UseTemplates", true));
    dm->OpenRecipient();
    // The full path chosen is stored relative to the workstation folder.
    EXPECT_EQ(dm->tbVarnel().value("NAKL_FILENAME").toString(), "Templates/Шаблон накладной ТОРГ-12.xls");
    EXPECT_DOUBLE_EQ(dm->tbVarnel().value("DISCOUNT").toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(dm->recipientDiscount(), 7.5);
}
