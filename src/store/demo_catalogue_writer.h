#pragma once
// Writes the demo catalogue's rows into a catalogue file: the caller
// generates the owner and the products, this stores them, all in one
// transaction on a connection of its own.

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>

class QSqlQuery;

namespace tomarel::store {

class DemoCatalogueWriter {
public:
    // (column, value) of one row; the names are the program's own columns.
    using Columns = QList<QPair<QString, QVariant>>;

    // Opens the file (never creating it) and begins the transaction. Throws
    // platform::TomarelError with the database's text, here and below.
    explicit DemoCatalogueWriter(const QString& cataloguePath);
    // Rolls back unless committed.
    ~DemoCatalogueWriter();
    DemoCatalogueWriter(const DemoCatalogueWriter&) = delete;
    DemoCatalogueWriter& operator=(const DemoCatalogueWriter&) = delete;

    QSet<QString> AvailabilityCodes();
    // In TYPE_NO order.
    QList<int> DescriptionTypes();
    void InsertClient(const Columns& columns);
    // The PPUBLICATION row and its values (repeat 0); its PRODUCT_NO.
    qlonglong InsertProduct(const Columns& columns, const QList<QPair<QString, QString>>& values);
    void Commit();

private:
    qlonglong insert(const QString& table, const Columns& columns);
    // A failed read gives nothing, as an empty table would.
    QVariantList firstColumn(const QString& sql);

    QString m_connection;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements; // by their text
    bool m_committed = false;
};

} // namespace tomarel::store
