#pragma once

// A workstation folder with the delivered catalogue, opened by a TDM.

#include "common/test_support.h"
#include "platform/error.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "store/dataset/dataset.h"
#include "store/schema/schema.h"
#include "store/tdm.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tomarel::test
{

inline QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// The text of the TomarelError that `f` throws, or nothing.
template <typename F> std::optional<QString> errorOf(F f)
{
    try {
        f();
    } catch (const platform::TomarelError& e) {
        return e.text();
    }
    return std::nullopt;
}

class TdmTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folder()));
        QString error;
        ASSERT_TRUE(
            store::CreateDeliveredCatalogue(QDir(folder()).filePath(store::kCatalogueFileName), &error))
            << error.toStdString();
        settings
            = std::make_unique<platform::SettingsStore>(QDir(folder()).filePath(platform::kSettingsFileName));
        settings->WriteParamInt(platform::param::ModificNo, store::kSchemaLevel);
        openTdm();
    }
    void TearDown() override { dm.reset(); }

    void openTdm()
    {
        dm.reset();
        dm = std::make_unique<store::TDM>(folder(), *settings, dialogs);
        ASSERT_TRUE(dm->OpenDatabase());
    }

    // The workstation folder sits one level down, so "../data.ini" stays in the temporary folder.
    QString folder() const { return dir.file(QStringLiteral("ws")); }

    QSqlQuery exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(dm->database());
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        return q;
    }
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q = exec(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }
    qlonglong addProduct(int status = 3, const QString& title = QStringLiteral("Книга"), int type = 1,
        const QString& updated = QStringLiteral("2026-03-01 10:00:00"))
    {
        QSqlQuery q = exec(QStringLiteral("INSERT INTO PPUBLICATION (STATUS_NO, F200a, DESCRIPTION_TYPE_NO, "
                                          "DATE_UPDATE) VALUES (?, ?, ?, ?)"),
            { status, title, type, updated });
        return q.lastInsertId().toLongLong();
    }
    void addValue(qlonglong productNo, const QString& attrID, double seq, const QVariant& value)
    {
        exec(
            QStringLiteral(
                "INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (?, ?, ?, ?)"),
            { productNo, attrID, seq, value });
    }
    // "ATTR_ID=value" of the stored values of a product, by identifier and repeat number.
    QStringList storedValues(qlonglong productNo)
    {
        QStringList out;
        QSqlQuery q = exec(
            QStringLiteral("SELECT ATTR_ID, SEQUENCE_NO, CURR_VALUE FROM ATTR_VALUES WHERE PRODUCT_NO = ? "
                           "ORDER BY ATTR_ID, SEQUENCE_NO"),
            { productNo });
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('#') + QString::number(q.value(1).toInt())
                    + QLatin1Char('=') + q.value(2).toString();
        return out;
    }
    QString column(qlonglong productNo, const QString& name)
    {
        return scalar(
            QStringLiteral("SELECT \"%1\" FROM PPUBLICATION WHERE PRODUCT_NO = ?").arg(name), { productNo })
            .toString();
    }
    // The publisher's own CLIENTS row (INN 5000000001), found as the owner.
    void addOwner()
    {
        exec(QStringLiteral("INSERT INTO CLIENTS (INN, CLIENT_NAME) VALUES ('5000000001', ?)"),
            { QString::fromUtf8("Издательство") });
        settings->WriteParamStr(QStringLiteral("INN"), QStringLiteral("5000000001"));
        ASSERT_TRUE(dm->FindOwner());
    }
    void openAllProducts() { dm->OpenPriceList(true, false, 0, QString(), {}, {}); }
    // Values of one field over the rows of a set, in order.
    static QStringList fieldOf(store::Dataset& ds, const QString& field)
    {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.rowAt(r).value(field).toString();
        return out;
    }

    TempDir dir;
    std::unique_ptr<platform::SettingsStore> settings;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<store::TDM> dm;
};

} // namespace tomarel::test
