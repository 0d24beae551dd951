#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>

// The spreadsheet application as the trade documents and the grid exports
// need it. The implementation drives LibreOffice through UNO and lives in a
// plugin loaded at the first spreadsheet command (office_session.h), so the
// program itself links no UNO library. Rows and columns count from 1, as a
// user reads them in the sheet.
namespace tomarel::spreadsheet {

// The office failed while a document was worked on (it died, stopped
// answering or refused a call); `reason` says how, for the message.
class OfficeFailure : public std::runtime_error {
public:
    explicit OfficeFailure(const QString& reason) : std::runtime_error(reason.toStdString()), m_reason(reason) {}
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

// A cell's value: a QString is text, a double is a number, a null QVariant an empty cell.
using CellRow = QList<QVariant>;

class Sheet {
public:
    virtual ~Sheet() = default;
    virtual void setText(int row, int column, const QString& text) = 0;
    virtual void setNumber(int row, int column, double value) = 0;
    // Writes rows.size() rows from (row, column) in one call; rows must be of equal length.
    virtual void setRange(int row, int column, const QList<CellRow>& rows) = 0;
    // The text the cell shows.
    virtual QString text(int row, int column) = 0;
    // A number, a text or null for an empty cell.
    virtual QVariant value(int row, int column) = 0;
    virtual QList<CellRow> range(int row, int column, int rows, int columns) = 0;
    // Rows and columns from A1 to the last cell in use.
    virtual void usedSize(int& rows, int& columns) = 0;
    // Inserts `copies` rows below `row`, each a copy of it with contents and formats.
    virtual void duplicateRow(int row, int copies) = 0;
    virtual void setBold(int row, int column, int rows, int columns) = 0;
    // Makes the row at least as high as the wrapped text of the cell (or of
    // the merged cells it starts) needs; the office sizes no row by merged cells.
    virtual void fitRowToText(int row, int column) = 0;
    // The cells keep what is written into them as text, digits included.
    virtual void setTextFormat(int row, int column, int rows = 1, int columns = 1) = 0;
};

class Document {
public:
    virtual ~Document() = default;
    // The first sheet.
    virtual Sheet& sheet() = 0;
    // Stores a copy in the format of the file's extension (.xls, .xlsx, .ods, .pdf).
    virtual void storeTo(const QString& path) = 0;
    // Shows the document's window; it stays open for the user.
    virtual void show() = 0;
    virtual void close() = 0;
};

// One connection to a running office.
class Office {
public:
    virtual ~Office() = default;
    virtual std::unique_ptr<Document> newSpreadsheet(bool hidden) = 0;
    // asTemplate: a new untitled document made from the file; else the file itself.
    virtual std::unique_ptr<Document> open(const QString& path, bool asTemplate, bool hidden) = 0;
    // How many documents the office holds (ours and the user's).
    virtual int documentCount() = 0;
    // Asks the office to end; only for an instance that holds no user document.
    virtual void terminate() = 0;
};

// What the plugin gives: a connection over the named pipe. Every call
// on the office that takes longer than callTimeoutMs is cut off with an
// OfficeFailure, and so is every later one.
class Connector {
public:
    virtual ~Connector() = default;
    // Throws OfficeFailure when no office answers on the pipe.
    virtual std::unique_ptr<Office> connect(const QString& pipeName, int callTimeoutMs) = 0;
};

// The plugin's one exported function, "tomarel_uno_connector".
using ConnectorFactory = Connector* (*)();

} // namespace tomarel::spreadsheet
