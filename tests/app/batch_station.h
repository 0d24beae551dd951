#pragma once
// A small workstation for the tests that run the real program on it: a
// delivered catalogue with the owner's row, and a connection to look into it.

#include "common/test_support.h"
#include "platform/settings.h"
#include "store/schema/schema.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>

namespace tomarel::test {

inline const QString kStationOwner = QStringLiteral("7712345678");

// One connection to a workstation's catalogue for the length of a check.
class Catalogue {
public:
    explicit Catalogue(const QString& folder) : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_name);
        db.setDatabaseName(QDir(folder).filePath("arm.db"));
        EXPECT_TRUE(db.open()) << folder.toStdString();
    }
    ~Catalogue() { QSqlDatabase::removeDatabase(m_name); }
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    void exec(const QString& sql)
    {
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    }
    // Every row of the statement, its columns joined by '|'.
    QStringList rows(const QString& sql)
    {
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out << cells.join('|');
        }
        return out;
    }

private:
    QString m_name;
};

// A workstation folder with the delivered catalogue at today's level and the owner.
inline QString Station(const QString& folder)
{
    QDir().mkpath(folder);
    EXPECT_TRUE(store::CreateDeliveredCatalogue(QDir(folder).filePath("arm.db")));
    platform::SettingsStore settings(QDir(folder).filePath(platform::kSettingsFileName));
    settings.WriteParamInt(platform::param::ModificNo, store::kSchemaLevel);
    settings.WriteParamStr(platform::param::INN, kStationOwner);
    Catalogue(folder).exec("INSERT INTO CLIENTS (INN, CLIENT_NAME) VALUES ('" + kStationOwner + "', 'Издательство')");
    return folder;
}

inline void WriteFile(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    f.write(bytes);
}

inline QByteArray ReadFile(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace tomarel::test
