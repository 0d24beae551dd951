// The spreadsheet layer over LibreOffice: a UNO bridge over a named pipe to
// a running soffice, and the sheet operations the documents need. Built as a
// plugin so that the program runs, and starts, without LibreOffice.
//
// A watchdog thread cuts off a call that takes too long by disposing the
// bridge: the waiting call then fails, and so does every later one, instead
// of the window freezing on an office that stopped answering.
#include "spreadsheet/office.h"

#include <csignal>
#include <signal.h>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/CellInsertMode.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tomarel::spreadsheet {

namespace {

using namespace css;
using rtl::OUString;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// Both string types hold UTF-16, so the code units are copied as they stand. The length is passed
// along, so a zero character inside the text does not cut it short.
OUString ou(const QString& s) { return OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), s.size()); }
QString qs(const OUString& s) { return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength()); }


// The name must be plain ASCII, which createFromAscii expects; the property names passed in this
// document are all such literals.
beans::PropertyValue property(const char* name, const Any& value)
{
    beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// Picks the export filter by the file's ending, without regard to case. Any ending not listed,
// .xls among them, gets the binary Excel 97 filter, so an unknown ending does not fail here.
OUString filterFor(const QString& path)
{
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".xlsx")))
        return OUString("Calc MS Excel 2007 XML");
    if (lower.endsWith(QLatin1String(".ods")))
        return OUString("calc8");
    if (lower.endsWith(QLatin1String(".pdf")))
        return OUString("calc_pdf_Export");
    if (lower.endsWith(QLatin1String(".fods")))
        return OUString("OpenDocument Spreadsheet Flat XML");
    return OUString("MS Excel 97");
}

OUString fileUrl(const QString& path) { return ou(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)); }

// Cuts off a call that outlives its time by disposing the bridge.
class Watchdog {
public:
    // One thread serves the whole life of the connection and sleeps between calls, so guarding a
    // call costs a lock and a wake-up, not a new thread.
    Watchdog(Reference<lang::XComponent> bridge, int timeoutMs) : m_bridge(std::move(bridge)), m_timeout(timeoutMs)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Watchdog()
    {
        {
            // The flag is set under the mutex, so the thread cannot test it, miss the notification
            // and then sleep for good while join() waits for it.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Starts the clock for one call. The notification makes run() look at the new deadline,
    // whether it was idle or still waiting for the deadline of an earlier call.
    void begin()
    {
        std::lock_guard lock(m_mutex);
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeout);
        m_active = true;
        m_wake.notify_all();
    }
    // Needs no notification: if the thread wakes at the old deadline it finds m_active false and
    // goes back to its idle wait.
    void end()
    {
        std::lock_guard lock(m_mutex);
        m_active = false;
    }
    // Once true it stays true. The bridge is gone by then, so guarded() refuses every later call
    // on this connection.
    bool fired() const { return m_fired; }
    void dispose()
    {
        // Set before the bridge is disposed, because the blocked call fails at once and guarded()
        // then reads this flag to tell a timeout from an office that ended by itself.
        m_fired = true;
        try {
            if (m_bridge.is())
                m_bridge->dispose();
        } catch (...) {
        }
    }

private:
    // The thread's loop: sleep while no call runs, otherwise wait until the deadline. It ends when
    // the destructor sets m_stop.
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            if (!m_active) {
                m_wake.wait(lock);
                continue;
            }
            // A timeout alone proves nothing: the call may have ended, or a new one may have begun
            // with a later deadline while this wait ran on the old one. Both the active flag and
            // the current deadline are therefore checked again under the lock.
            if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_active && !m_stop
                && std::chrono::steady_clock::now() >= m_deadline) {
                m_active = false;
                // Disposing makes the blocked call fail, and that call then runs end(), which
                // takes this mutex. Holding the lock here would make it wait until dispose()
                // returns.
                lock.unlock();
                dispose();
                lock.lock();
            }
        }
    }

    Reference<lang::XComponent> m_bridge;
    int m_timeout;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_active = false;
    bool m_stop = false;
    // Atomic because the calling threads read it through fired() without taking the mutex.
    std::atomic<bool> m_fired = false;
};

// Runs one call to the office under the watchdog; every UNO failure becomes an OfficeFailure.
template <typename F>
auto guarded(Watchdog& dog, F&& call) -> decltype(call())
{
    // After a timeout the call is refused before it touches the disposed bridge.
    if (dog.fired())
        throw OfficeFailure(QStringLiteral("LibreOffice не отвечает"));
    // Stops the clock on every way out, by return or by exception. It does not count nesting: a
    // guarded call inside another would switch off the outer call's deadline when it ends.
    struct Scope {
        Watchdog& d;
        ~Scope() { d.end(); }
    } scope{dog};
    dog.begin();
    try {
        return call();
    } catch (const OfficeFailure&) {
        throw;
    } catch (const uno::Exception& e) {
        // Disposing the bridge raises an ordinary UNO exception in the waiting call, so the flag
        // decides first whether to report a timeout.
        if (dog.fired())
            throw OfficeFailure(QStringLiteral("LibreOffice не отвечает"));
        // The office's words without the source line they were raised at.
        const QString text = qs(e.Message).section(QLatin1Char('\n'), 0, 0).section(QLatin1String(" at ./"), 0, 0);
        // The watchdog has not fired here, so a message about a disposed object means that the
        // office or its connection ended on its own.
        if (text.contains(QLatin1String("disposed")))
            throw OfficeFailure(QStringLiteral("LibreOffice завершил работу (") + text + QLatin1Char(')'));
        throw OfficeFailure(text.isEmpty() ? QStringLiteral("LibreOffice прервал работу") : text);
    }
}

// One sheet of an open document. Rows and columns are counted from 1 in this interface and from 0
// in the office; cell() and rangeAt() do the conversion. It keeps a reference to the office's
// watchdog and must not outlive it.
class UnoSheet : public Sheet {
public:
    UnoSheet(Watchdog& dog, Reference<sheet::XSpreadsheet> sheet, Reference<util::XNumberFormatsSupplier> formats)
        : m_dog(dog), m_sheet(std::move(sheet)), m_formats(std::move(formats))
    {
    }

    // Writes through the text interface, so the string is stored as text: "=A1" or "007" is not
    // turned into a formula or a number.
    void setText(int row, int column, const QString& text) override
    {
        guarded(m_dog, [&] { Reference<text::XText>(cell(row, column), UNO_QUERY_THROW)->setString(ou(text)); });
    }
    void setNumber(int row, int column, double value) override
    {
        guarded(m_dog, [&] { cell(row, column)->setValue(value); });
    }
    // Writes a block in one remote call instead of one call per cell. The width comes from the
    // first row: shorter rows are filled up with empty strings and cells beyond the width are left
    // out.
    void setRange(int row, int column, const QList<CellRow>& rows) override
    {
        if (rows.isEmpty() || rows.first().isEmpty())
            return;
        const int width = rows.first().size();
        // The office requires this array to have exactly the size of the target range, so each
        // line is built with the full width whatever its source row holds.
        Sequence<Sequence<Any>> data(rows.size());
        auto* out = data.getArray();
        for (int r = 0; r < rows.size(); ++r) {
            Sequence<Any> line(width);
            auto* cells = line.getArray();
            const CellRow& in = rows[r];
            for (int c = 0; c < width && c < in.size(); ++c) {
                // Cells can take only text or numbers here: null becomes an empty string, a
                // QString stays text, and any other type is converted to a double.
                const QVariant& v = in[c];
                if (v.isNull())
                    cells[c] <<= OUString();
                else if (v.typeId() == QMetaType::QString)
                    cells[c] <<= ou(v.toString());
                else
                    cells[c] <<= v.toDouble();
            }
            for (int c = in.size(); c < width; ++c)
                cells[c] <<= OUString();
            out[r] = line;
        }
        guarded(m_dog, [&] {
            Reference<sheet::XCellRangeData>(rangeAt(row, column, rows.size(), width), UNO_QUERY_THROW)
                ->setDataArray(data);
        });
    }
    // Returns the text as the cell displays it, with its number format applied; use value() for
    // the bare number.
    QString text(int row, int column) override
    {
        return guarded(m_dog,
                       [&] { return qs(Reference<text::XText>(cell(row, column), UNO_QUERY_THROW)->getString()); });
    }
    // An empty cell gives a null variant and a plain number gives a double.
    QVariant value(int row, int column) override
    {
        return guarded(m_dog, [&]() -> QVariant {
            const Reference<table::XCell> c = cell(row, column);
            switch (c->getType()) {
            case table::CellContentType_EMPTY:
                return QVariant();
            case table::CellContentType_VALUE:
                return c->getValue();
            // Text and formulas both come here. A formula therefore returns its displayed result
            // as a string, even if that result is a number.
            default:
                return qs(Reference<text::XText>(c, UNO_QUERY_THROW)->getString());
            }
        });
    }
    // Reads the block in one remote call. The conversion to variants runs after guarded() has
    // returned, so it does not count against the call's time.
    QList<CellRow> range(int row, int column, int rows, int columns) override
    {
        QList<CellRow> result;
        if (rows <= 0 || columns <= 0)
            return result;
        const Sequence<Sequence<Any>> data = guarded(m_dog, [&] {
            return Reference<sheet::XCellRangeData>(rangeAt(row, column, rows, columns), UNO_QUERY_THROW)
                ->getDataArray();
        });
        result.reserve(data.getLength());
        for (const Sequence<Any>& line : data) {
            CellRow out;
            out.reserve(line.getLength());
            for (const Any& a : line) {
                double d;
                OUString s;
                // The office delivers a number or a string for each cell. An empty string becomes
                // a null variant, so a blank cell reads the same way as in value().
                if (a >>= d)
                    out.append(d);
                else if ((a >>= s) && !s.isEmpty())
                    out.append(qs(s));
                else
                    out.append(QVariant());
            }
            result.append(out);
        }
        return result;
    }
    // Moves a cursor to the last used cell and turns its zero-based address into counts: for C7
    // the office gives row 6 and column 2, so the result is 7 rows and 3 columns.
    void usedSize(int& rows, int& columns) override
    {
        guarded(m_dog, [&] {
            Reference<sheet::XSheetCellCursor> cursor = m_sheet->createCursor();
            Reference<sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
            // With false the cursor moves instead of growing, so its range is the last cell alone.
            used->gotoEndOfUsedArea(false);
            const table::CellRangeAddress a =
                Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
            rows = a.EndRow + 1;
            columns = a.EndColumn + 1;
        });
    }
    // Puts the given number of copies of a row directly below it and pushes the rows that follow
    // down. Copying cell ranges carries contents and formats together.
    void duplicateRow(int row, int copies) override
    {
        if (copies <= 0)
            return;
        guarded(m_dog, [&] {
            Reference<sheet::XCellRangeMovement> move(m_sheet, UNO_QUERY_THROW);
            const sal_Int32 r0 = row - 1;
            // Range addresses name their sheet by number, so the number of this sheet is asked for
            // first.
            const sal_Int32 sheetIndex =
                Reference<sheet::XCellRangeAddressable>(m_sheet, UNO_QUERY_THROW)->getRangeAddress().Sheet;
            // Room is made before anything is copied; otherwise the copies would overwrite the
            // rows below. For row 5 with 3 copies, r0 is 4 and rows 5 to 7, counted from zero, are
            // inserted.
            move->insertCells(table::CellRangeAddress(sheetIndex, 0, r0 + 1, kLastColumn, r0 + copies),
                              sheet::CellInsertMode_ROWS);
            // Doubling the copied block keeps a 200-line document to a few calls.
            sal_Int32 done = 1;
            // done counts the finished rows, the source included. With 5 copies the steps copy 1,
            // 2 and 2 rows, and done goes 1, 2, 4, 6. With 200 copies eight calls are enough.
            while (done <= copies) {
                // The last step is cut to the rows still missing, so nothing is written below the
                // inserted space.
                const sal_Int32 n = std::min<sal_Int32>(done, copies + 1 - done);
                move->copyRange(table::CellAddress(sheetIndex, 0, r0 + done),
                                table::CellRangeAddress(sheetIndex, 0, r0, kLastColumn, r0 + n - 1));
                done += n;
            }
        });
    }
    // The weight is wrapped as a float because an Any carries its exact type and CharWeight is a
    // float property.
    void setBold(int row, int column, int rows, int columns) override
    {
        guarded(m_dog, [&] {
            Reference<beans::XPropertySet>(rangeAt(row, column, rows, columns), UNO_QUERY_THROW)
                ->setPropertyValue(OUString("CharWeight"), Any(float(150)));
        });
    }
    // Raises a row until the wrapped text of one cell fits, by estimate. It never lowers the row,
    // so calling it for several cells of a row leaves the greatest height needed.
    void fitRowToText(int row, int column) override
    {
        guarded(m_dog, [&] {
            Reference<sheet::XSheetCellCursor> cursor =
                m_sheet->createCursorByRange(Reference<sheet::XSheetCellRange>(cell(row, column), UNO_QUERY_THROW));
            // In a merged area the text has the width of the whole area, so the cursor is widened
            // to it before the size is read.
            cursor->collapseToMergedArea();
            Reference<beans::XPropertySet> area(cursor, UNO_QUERY_THROW);
            awt::Size size;
            // Sizes come in 1/100 mm. If a property cannot be read into the variable, the value
            // set beforehand stays.
            area->getPropertyValue(OUString("Size")) >>= size;
            float points = 10;
            area->getPropertyValue(OUString("CharHeight")) >>= points;
            const QString text = qs(Reference<text::XText>(cell(row, column), UNO_QUERY_THROW)->getString());
            // Lines by an average glyph of 0.6 em and a tenth lost at word ends:
            // a little too high rather than cut.
            const double em = points * 2540.0 / 72.0; // 1/100 mm
            // The 200 taken off the width allow for margins. At 10 points em is about 353, so a
            // width of 5000 gives 0.9 * 4800 / 212, or about 20.4 characters per line; the lower
            // bound of 1 keeps very narrow cells from a zero or negative divisor.
            const double perLine = std::max(1.0, 0.9 * (size.Width - 200) / (0.6 * em));
            // Each paragraph takes at least one line, even an empty one. At 20.4 characters per
            // line, 50 characters make 3 lines.
            int lines = 0;
            for (const QString& paragraph : text.split(QLatin1Char('\n')))
                lines += std::max(1, int(std::ceil(paragraph.size() / perLine)));
            // Line spacing is taken as 1.25 em plus 1 mm in total: 3 lines at 10 points need 1422,
            // that is 14.2 mm.
            const sal_Int32 needed = sal_Int32(lines * em * 1.25 + 100);
            Reference<beans::XPropertySet> rowProps(
                Reference<table::XColumnRowRange>(cell(row, column), UNO_QUERY_THROW)->getRows()->getByIndex(0),
                UNO_QUERY_THROW);
            sal_Int32 height = 0;
            rowProps->getPropertyValue(OUString("Height")) >>= height;
            if (needed > height)
                rowProps->setPropertyValue(OUString("Height"), Any(needed));
        });
    }
    // Formats the cells as text. The key of the text format is looked up in this document's own
    // format table, because such keys belong to one document.
    void setTextFormat(int row, int column, int rows, int columns) override
    {
        guarded(m_dog, [&] {
            Reference<util::XNumberFormatTypes> types(m_formats->getNumberFormats(), UNO_QUERY_THROW);
            const sal_Int32 key = types->getStandardFormat(util::NumberFormat::TEXT, lang::Locale());
            Reference<beans::XPropertySet>(rangeAt(row, column, rows, columns), UNO_QUERY_THROW)
                ->setPropertyValue(OUString("NumberFormat"), Any(key));
        });
    }

private:
    // Column AMJ, the last of a sheet in the .xls-compatible size.
    static constexpr sal_Int32 kLastColumn = 1023;

    Reference<table::XCell> cell(int row, int column) const
    {
        return m_sheet->getCellByPosition(column - 1, row - 1);
    }
    // The office wants the last row and column inclusive and from zero. Row 3, column 2 with 4
    // rows and 3 columns becomes columns 1 to 3 and rows 2 to 5.
    Reference<table::XCellRange> rangeAt(int row, int column, int rows, int columns) const
    {
        return m_sheet->getCellRangeByPosition(column - 1, row - 1, column + columns - 2, row + rows - 2);
    }

    Watchdog& m_dog;
    Reference<sheet::XSpreadsheet> m_sheet;
    Reference<util::XNumberFormatsSupplier> m_formats;
};

// A loaded document reduced to its first sheet. It borrows the office's watchdog, so documents
// must be destroyed before the UnoOffice that made them.
class UnoDocument : public Document {
public:
    UnoDocument(Watchdog& dog, Reference<lang::XComponent> component) : m_dog(dog), m_component(std::move(component))
    {
        // The queries throw if the component is not a spreadsheet, and guarded() turns that into
        // an OfficeFailure, so no document object is left without its sheet.
        guarded(m_dog, [&] {
            Reference<sheet::XSpreadsheetDocument> doc(m_component, UNO_QUERY_THROW);
            Reference<container::XIndexAccess> sheets(doc->getSheets(), UNO_QUERY_THROW);
            Reference<sheet::XSpreadsheet> first(sheets->getByIndex(0), UNO_QUERY_THROW);
            m_sheet = std::make_unique<UnoSheet>(m_dog, first,
                                                 Reference<util::XNumberFormatsSupplier>(doc, UNO_QUERY_THROW));
        });
    }
    Sheet& sheet() override { return *m_sheet; }
    // Writes a copy in the format chosen by the file's ending. storeToURL leaves the document's
    // own location as it was, so the same document can be stored under several names.
    void storeTo(const QString& path) override
    {
        guarded(m_dog, [&] {
            Sequence<beans::PropertyValue> args(2);
            args.getArray()[0] = property("FilterName", Any(filterFor(path)));
            args.getArray()[1] = property("Overwrite", Any(true));
            Reference<frame::XStorable>(m_component, UNO_QUERY_THROW)->storeToURL(fileUrl(path), args);
        });
    }
    // Makes the window of a document that was loaded hidden visible.
    void show() override
    {
        guarded(m_dog, [&] {
            Reference<frame::XModel> model(m_component, UNO_QUERY_THROW);
            Reference<frame::XFrame> frame = model->getCurrentController()->getFrame();
            if (Reference<awt::XWindow> window = frame->getContainerWindow(); window.is())
                window->setVisible(true);
        });
    }
    void close() override
    {
        guarded(m_dog, [&] {
            // UNO_QUERY without THROW is deliberate: a component that cannot be closed politely
            // gives an empty reference and is disposed instead.
            Reference<util::XCloseable> closeable(m_component, UNO_QUERY);
            if (closeable.is())
                closeable->close(true);
            else
                m_component->dispose();
        });
    }

private:
    Watchdog& m_dog;
    Reference<lang::XComponent> m_component;
    std::unique_ptr<UnoSheet> m_sheet;
};

// Why a file did not open: a hidden load of a file another office holds
// (or one that died holding it, leaving its lock file) fails without a word.
QString cannotOpen(const QString& url)
{
    // Empty for URLs that are not files, such as the one for a new spreadsheet; the message then
    // shows the URL itself.
    const QString path = QUrl(url).toLocalFile();
    const QFileInfo file(path);
    // The lock file lies beside the document: for /home/u/a.ods it is /home/u/.~lock.a.ods#.
    const QString lock = file.dir().filePath(QStringLiteral(".~lock.") + file.fileName() + QLatin1Char('#'));
    if (!path.isEmpty() && QFileInfo::exists(lock))
        return QStringLiteral("не удается открыть файл %1: он открыт в другой программе или остался ее файл "
                              "блокировки %2; закройте файл или удалите файл блокировки")
            .arg(path, lock);
    return QStringLiteral("не удается открыть файл ") + (path.isEmpty() ? url : path);
}

// One connection to a running office. The load and count calls go through the desktop object, and
// all calls share one watchdog.
class UnoOffice : public Office {
public:
    UnoOffice(Reference<lang::XComponent> bridge, Reference<uno::XComponentContext> context, int timeoutMs)
        : m_dog(bridge, timeoutMs), m_bridge(std::move(bridge))
    {
        // This first remote call is guarded too, so an office that accepts the connection but does
        // not answer fails here after the timeout.
        m_desktop = guarded(m_dog, [&] { return frame::Desktop::create(context); });
    }
    ~UnoOffice() override
    {
        // Releasing the remote references first lets the bridge end cleanly.
        try {
            m_desktop.clear();
            // After a timeout the watchdog has already disposed the bridge, so it is not done
            // again.
            if (!m_dog.fired())
                m_bridge->dispose();
        } catch (...) {
        }
    }

    std::unique_ptr<Document> newSpreadsheet(bool hidden) override
    {
        return load(OUString("private:factory/scalc"), false, hidden);
    }
    std::unique_ptr<Document> open(const QString& path, bool asTemplate, bool hidden) override
    {
        return load(fileUrl(path), asTemplate, hidden);
    }
    // Counts by walking the desktop's components, one remote exchange per step; the deadline
    // covers the whole walk.
    int documentCount() override
    {
        return guarded(m_dog, [&] {
            int n = 0;
            Reference<container::XEnumeration> e = m_desktop->getComponents()->createEnumeration();
            while (e->hasMoreElements()) {
                e->nextElement();
                ++n;
            }
            return n;
        });
    }
    void terminate() override
    {
        guarded(m_dog, [&] {
            try {
                // A quitting office may drop the connection before its reply arrives. Caught here,
                // inside the guarded call, this counts as success rather than an OfficeFailure.
                m_desktop->terminate();
            } catch (const lang::DisposedException&) {
                // The office went away while it answered: it has ended.
            }
        });
    }

private:
    std::unique_ptr<Document> load(const OUString& url, bool asTemplate, bool hidden)
    {
        Reference<lang::XComponent> component = guarded(m_dog, [&] {
            Sequence<beans::PropertyValue> args(2);
            // Hidden loads without a window until show(). AsTemplate opens a new untitled document
            // with the file's content, so the file itself is not the one being edited.
            args.getArray()[0] = property("Hidden", Any(hidden));
            args.getArray()[1] = property("AsTemplate", Any(asTemplate));
            Reference<lang::XComponent> c = m_desktop->loadComponentFromURL(url, OUString("_blank"), 0, args);
            // A load can fail by returning nothing instead of throwing. guarded() passes an
            // OfficeFailure through unchanged, so this message reaches the caller whole.
            if (!c.is())
                throw OfficeFailure(cannotOpen(qs(url)));
            return c;
        });
        // Built after the guarded load has ended, because its constructor makes a guarded call of
        // its own and those must not nest.
        return std::make_unique<UnoDocument>(m_dog, component);
    }

    // Declared first on purpose: it is built from the bridge parameter before that is moved into
    // m_bridge, and it is destroyed after the other members.
    Watchdog m_dog;
    Reference<lang::XComponent> m_bridge;
    Reference<frame::XDesktop2> m_desktop;
};

class UnoConnector : public Connector {
public:
    // Connects in three steps: a local UNO context, made once and kept for later connections, then
    // the named pipe, then a bridge over it that yields the office's own context. UNO errors on
    // the way become OfficeFailure.
    std::unique_ptr<Office> connect(const QString& pipeName, int callTimeoutMs) override
    {
        try {
            if (!m_local.is()) {
                // The bridge writes to the office's socket with plain send(): an
                // office that went away must fail the call, not end this process
                // (and the user's unsaved work) with SIGPIPE.
                struct sigaction current {};
                // Only the default action is replaced; a handler that the program installed itself
                // is kept.
                if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
                    ::signal(SIGPIPE, SIG_IGN);
                // The bootstrap finds the UNO types and services through this variable only.
                ::setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc", 0);
                // Reached with the variable set, since the bootstrap reads it. The 0 passed to
                // setenv keeps a value that the environment already has. If the bootstrap throws,
                // m_local stays empty and the next connect() tries again.
                m_local = cppu::defaultBootstrap_InitialComponentContext();
            }
            Reference<connection::XConnection> link =
                connection::Connector::create(m_local)->connect(OUString("pipe,name=") + ou(pipeName));
            // The empty name creates an unnamed bridge, so each connection gets one of its own. No
            // instance provider is given, as this side offers no objects to the office.
            Reference<bridge::XBridge> bridge =
                bridge::BridgeFactory::create(m_local)->createBridge(OUString(), OUString("urp"), link, nullptr);
            Reference<lang::XComponent> bridgeComponent(bridge, UNO_QUERY_THROW);
            Reference<uno::XComponentContext> remote(bridge->getInstance(OUString("StarOffice.ComponentContext")),
                                                     UNO_QUERY_THROW);
            return std::make_unique<UnoOffice>(bridgeComponent, remote, callTimeoutMs);
        } catch (const uno::Exception& e) {
            throw OfficeFailure(qs(e.Message));
        }
    }

private:
    Reference<uno::XComponentContext> m_local;
};

} // namespace

} // namespace tomarel::spreadsheet

// C linkage keeps the symbol name unmangled, so the plugin's loader can look it up by this plain
// name. The object comes from new and passes to the caller.
extern "C" Q_DECL_EXPORT tomarel::spreadsheet::Connector* tomarel_uno_connector()
{
    return new tomarel::spreadsheet::UnoConnector;
}
