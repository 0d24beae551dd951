// The check of a standard ONIX 3.0 file: validated against EDItEUR's schema,
// each problem in Russian with its line; the upload to the distributor
// refuses such a file before anything is sent.

#include "pricelist/tomarel_xml.h"

#include "pricelist/price_upload.h"
#include "test_price_fixture.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace tomarel;
using namespace tomarel::pricelist;
using tomarel::platform::ScriptedDialogs;
using tomarel::test::Station;

namespace {

// A small valid message, one element a line: line numbers are those of this text.
const char* const kValid = R"(<?xml version="1.0" encoding="UTF-8"?>
<ONIXMessage xmlns="http://ns.editeur.org/onix/3.0/reference" release="3.0">
<Header>
<Sender><SenderName>Издательство</SenderName></Sender>
<SentDateTime>20261231</SentDateTime>
</Header>
<Product>
<RecordReference>A-1</RecordReference>
<NotificationType>03</NotificationType>
<ProductIdentifier><ProductIDType>15</ProductIDType><IDValue>9785170900008</IDValue></ProductIdentifier>
<DescriptiveDetail>
<ProductComposition>00</ProductComposition>
<ProductForm>BB</ProductForm>
<Measure><MeasureType>01</MeasureType><Measurement>215</Measurement><MeasureUnitCode>mm</MeasureUnitCode></Measure>
<TitleDetail><TitleType>01</TitleType>
<TitleElement><TitleElementLevel>01</TitleElementLevel><TitleText>Книга</TitleText></TitleElement>
</TitleDetail>
</DescriptiveDetail>
</Product>
</ONIXMessage>
)";

// Returns the path it was given, so that a call can stand directly as the argument of
// CheckPriceListFile. The file is closed on return, before the check opens it.
QString write(const QString& file, const QString& text)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    return file;
}

// Makes a broken variant of the valid message by one edit. The check for the old text matters: if
// kValid changed and the text were no longer found, replace() would do nothing and the case would
// test a valid file.
QString replaced(const char* from, const char* to)
{
    QString s = QString::fromUtf8(kValid);
    EXPECT_TRUE(s.contains(QString::fromUtf8(from))) << from;
    return s.replace(QString::fromUtf8(from), QString::fromUtf8(to));
}


} // namespace

// The engine is the test parameter, taken through engine() when each Station is made.
class StandardCheckTest : public test::EngineTest
{
};

TEST_P(StandardCheckTest, AValidFileIsSaidToBeSo)
{
    test::SchemasInTree schemas;
    Station s(engine());
    test::TempDir d;
    MemoryProtocol protocol;
    TTomarelXML x(*s.dm, s.dialogs, protocol);
    EXPECT_TRUE(x.CheckPriceListFile(write(d.file("valid.xml"), QString::fromUtf8(kValid))));
    // Tells that the file was recognised as the standard form, which the result of the check alone
    // does not show.
    EXPECT_TRUE(x.checkedStandardFile());
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Inform), QStringList{"Файл соответствует схеме ONIX 3.0"});
    // A valid file leaves the protocol empty; only the dialog speaks.
    EXPECT_TRUE(protocol.text().isEmpty());
}

TEST_P(StandardCheckTest, EachProblemOfABrokenFileWithItsLine)
{
    test::SchemasInTree schemas;
    const struct {
        const char* what;
        QString text;
        // Compared as the beginning of a protocol line. The missing TitleElement is reported on
        // 16: its own line is removed, so the closing tag of TitleDetail moves up from 17 to 16. A
        // bad unit code is reported under its parent Measure, and the last case stops before the
        // parser's own words.
        QString message;
    } cases[] = {
        {"wrong order",
         replaced("<ProductComposition>00</ProductComposition>\n<ProductForm>BB</ProductForm>",
                  "<ProductForm>BB</ProductForm>\n<ProductComposition>00</ProductComposition>"),
         "Строка 12: элемент ProductForm: элемент не на своем месте, здесь ожидается ProductComposition"},
        {"unknown element", replaced("<ProductForm>BB</ProductForm>", "<ProductForm>BB</ProductForm><Warranty>1</Warranty>"),
         "Строка 13: элемент Warranty: элемент неизвестен схеме ONIX 3.0"},
        {"bad code", replaced("<MeasureUnitCode>mm", "<MeasureUnitCode>sm"),
         "Строка 14: элемент Measure: недопустимое значение единицы «sm»"},
        {"bad number", replaced("<Measurement>215", "<Measurement>-2"), "Строка 14: элемент Measurement: недопустимое значение «-2»"},
        {"missing required element",
         replaced("<TitleElement><TitleElementLevel>01</TitleElementLevel><TitleText>Книга</TitleText></TitleElement>\n", ""),
         "Строка 16: элемент TitleDetail: нет обязательного элемента TitleElement"},
        {"not well-formed", replaced("</DescriptiveDetail>", "</Descriptive>"),
         "Строка 18: файл не является правильным XML: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh station and protocol for each case, so that the counts below cover one file.
        Station s(engine());
        test::TempDir d;
        MemoryProtocol protocol;
        TTomarelXML x(*s.dm, s.dialogs, protocol);
        EXPECT_FALSE(x.CheckPriceListFile(write(d.file("broken.xml"), c.text)));
        // However many problems there are, the user gets a single box with the summary; the
        // problems themselves go to the protocol.
        const QStringList errors = s.dialogs.texts(ScriptedDialogs::Kind::Error);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith("Файл ") && errors[0].contains("не соответствует схеме ONIX 3.0")) << errors[0].toStdString();
        const QStringList lines = protocol.text().split("\r\n", Qt::SkipEmptyParts);
        // At least two lines are needed because the problems start at index 1. This is an ASSERT
        // since the next check reads that element.
        ASSERT_GE(lines.size(), 2) << protocol.text().toStdString();
        // Only the first problem is compared: one mistake may bring further messages after it.
        EXPECT_TRUE(lines[1].startsWith(c.message)) << lines[1].toStdString();
        EXPECT_TRUE(protocol.HasCritical());
    }
}

TEST_P(StandardCheckTest, TheDistributorsCheckRefusesAStandardFile)
{
    test::SchemasInTree schemas;
    Station s(engine());
    test::TempDir d;
    MemoryProtocol protocol;
    TTomarelXML x(*s.dm, s.dialogs, protocol);
    // Has to be set before the check. The same text passes in the first test, so this switch alone
    // makes the difference here.
    x.RefuseStandardFiles(true);
    const QString file = write(d.file("valid.xml"), QString::fromUtf8(kValid));
    EXPECT_FALSE(x.CheckPriceListFile(file));
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Error), QStringList{pricemsg::StandardNotForDistributor.arg(file)});
}

// TEST_P bodies run only once their suite is instantiated, so this line is what makes the tests
// above run at all.
TOMAREL_ON_BOTH_ENGINES(StandardCheckTest);
