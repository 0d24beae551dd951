#pragma once

#include "store/tdm.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>

namespace tomarel::store {

inline const QString kUpdateDatabaseFile = QStringLiteral("upd.db");
inline const QString kLegacyUpdateDatabaseFile = QStringLiteral("upd.mdb");

// Copies the reference tables (attribute dictionary, availability codes,
// value dictionaries, type bindings) from the update database of the
// workstation folder into the catalogue. Modification 14 of the upgrade runs
// it once; it never shows a message.
class TDMUpdate final : public ReferenceUpdater {
public:
    enum class CopyMode { Merge, Replace };

    TDMUpdate();
    ~TDMUpdate() override;
    TDMUpdate(const TDMUpdate&) = delete;
    TDMUpdate& operator=(const TDMUpdate&) = delete;

    // Updates the catalogue `dm` has open, through its own connection, when
    // that catalogue is "arm.db" of the workstation folder (the fixed name
    // the update writes to; a catalogue found at the fallback path is left
    // as it is). Throws platform::TomarelError when there is nothing to
    // update from or into; the upgrade group ignores it.
    void RunReferenceUpdate(TDM& dm) override;
    // The same on any catalogue connection, with the update database looked
    // up in `folder`. Per-table failures are ignored (see errors()).
    void RunReferenceUpdate(const QSqlDatabase& catalogue, const QString& folder);

    // "upd.db" (SQLite) in `folder`, else "upd.mdb" (Access), else empty.
    static QString FindUpdateDatabase(const QString& folder);

    // One table from the open update database into the catalogue, values by
    // column position; `keyColumn` is the merge key, `skipColumn` the source
    // column never copied (both may be empty). A replace-mode copy is one
    // unit: on failure the table keeps its previous rows. A merge-mode copy
    // keeps the rows merged before a failing one.
    bool CopyReferenceTable(const QString& table, CopyMode mode, const QString& keyColumn,
                            const QString& skipColumn, QString* error = nullptr);

    // Opens the update database for CopyReferenceTable; throws
    // platform::TomarelError when it is missing or unreadable.
    void OpenUpdateDatabase(const QString& path);
    void CloseUpdateDatabase();
    void setCatalogue(const QSqlDatabase& catalogue) { m_catalogue = catalogue; }

    // Why tables were skipped during the last run (not shown to anyone).
    const QStringList& errors() const { return m_errors; }

private:
    class Source;
    class SqliteSource;
    class MdbSource;
    std::unique_ptr<Source> openSource(const QString& table, QString* error);

    QSqlDatabase m_catalogue;
    QString m_updateConnection; // SQLite update file
    struct MdbHolder;
    std::unique_ptr<MdbHolder> m_mdb; // Access update file
    QStringList m_errors;
};

} // namespace tomarel::store
