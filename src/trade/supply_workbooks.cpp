// The TORG-12 and invoice builders (see supply_workbooks.h): the templates
// chosen by date and recipient, the header, requisites and item rows written
// in one range per sheet, the totals and the sums in words read back from
// what the total's cell shows, and the window's and batch's PrintSupply.
#include "trade/supply_workbooks.h"

#include "platform/error.h"
#include "platform/locale.h"
#include "trade/amount_in_words.h"
#include "trade/document_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cfenv>
#include <cmath>

namespace tomarel::trade {

using spreadsheet::Sheet;

namespace {

const QString kTorg12 = QStringLiteral("Шаблон накладной ТОРГ-12.xls");
const QString kInvoice = QStringLiteral("Шаблон счета-фактуры.xls");
const QString kInvoice2021 = QStringLiteral("Шаблон счета-фактуры 2021.xls");
const QString kKelmarTorg12 = QStringLiteral("Шаблон накладной ТОРГ-12 Kelmar.xls");
const QString kKelmarInvoice = QStringLiteral("Шаблон счета-фактуры Kelmar.xls");
const QString kKelmarInvoice2021 = QStringLiteral("Шаблон счета-фактуры Kelmar 2021.xls");
const QString kTemplates = QStringLiteral("Templates");

// Row of the first TORG-12 item. Every builder uses it, unlike the invoice's first row, which
// depends on the layout; totals and sums in words are placed by offsets from it.
constexpr int kTorg12Row = 19;

// Both paths must name existing regular files, so a directory fails too. The TORG-12 is tested
// first, and when both are missing only its message is raised.
SupplyTemplates checked(SupplyTemplates t)
{
    if (!QFileInfo(t.torg12).isFile())
        throw platform::TomarelError(msg::Torg12TemplateMissing.arg(t.torg12));
    if (!QFileInfo(t.invoice).isFile())
        throw platform::TomarelError(msg::InvoiceTemplateMissing.arg(t.invoice));
    return t;
}

// Column letters to numbers (A = 1).
int col(char c) { return c - 'A' + 1; }

QString field(const store::ClientRequisites& c, const char* name) { return c.value(QString::fromLatin1(name)); }

// What differs between the builders' sheets. The columns are written as the letters of the older
// invoice, and shift() moves them one to the right for the 2021 form, so 'D' becomes 'E' and 'O'
// becomes 'P'. It applies to invoice columns only; the TORG-12 letters are the same everywhere.
struct Layout {
    bool excel, kelmar, invoice2021;
    // Row of the invoice's first item: 21 in the older form, 22 in the 2021 one. It has to change
    // together with invoice2021, or rows and columns would belong to different forms.
    int s0;
    char shift(char c) const { return char(c + (invoice2021 ? 1 : 0)); }
};

Layout layoutOf(SupplyBuilder b)
{
    switch (b) {
    case SupplyBuilder::Excel: return {true, false, false, 21};
    case SupplyBuilder::Excel2021: return {true, false, true, 22};
    case SupplyBuilder::KelmarExcel: return {true, true, false, 21};
    case SupplyBuilder::KelmarExcel2021: return {true, true, true, 22};
    // Calc gets the older form here, because the date is not known at this point;
    // BuildSupplyWorkbooks replaces it for later supplies.
    case SupplyBuilder::Calc: break;
    }
    return {false, false, false, 21};
}

// A requisites line wraps in its cell; its row grows to show it whole.
void putRequisite(Sheet& s, int row, int column, const QString& text)
{
    s.setText(row, column, text);
    s.fitRowToText(row, column);
}

// The owner's line goes to rows 3 and 8, the recipient's to rows 7 and 9, and column R takes the
// matching codes. The Kelmar sheet gets no recipient line in row 7, though its OKPO is still
// written there.
void torg12Requisites(Sheet& s, const store::SupplyPrint& p, bool kelmar)
{
    const QString owner = RequisitesLine(p.owner);
    const QString recipient = RequisitesLine(p.recipient);
    putRequisite(s, 3, 1, owner);
    if (!kelmar)
        putRequisite(s, 7, 3, recipient);
    putRequisite(s, 8, 3, owner);
    putRequisite(s, 9, 3, recipient);
    // With no ACCOUNTL the cell is left alone, so whatever the template holds there stays.
    if (const QString basis = field(p.owner, "ACCOUNTL"); !basis.isEmpty())
        putRequisite(s, 10, 3, basis);
    s.setText(3, col('R'), field(p.owner, "OKUD"));
    s.setText(4, col('R'), field(p.owner, "OKPO"));
    s.setText(6, col('R'), field(p.owner, "OKDP"));
    s.setText(7, col('R'), field(p.recipient, "OKPO"));
    s.setText(8, col('R'), field(p.owner, "OKPO"));
    s.setText(9, col('R'), field(p.recipient, "OKPO"));
}

void invoiceRequisites(Sheet& s, const store::SupplyPrint& p, const Layout& l, const QString& date)
{
    const int c = col(l.shift('D'));
    // Only the ordinary 2021 form repeats the number and date in row 11. That is also the row
    // where the older form's buyer block starts, hence the buyer's rows move down by one below.
    if (l.invoice2021 && !l.kelmar) {
        s.setText(11, col('H'), p.number);
        s.setText(11, col('L'), date);
    }
    putRequisite(s, 5, c, field(p.owner, "CLIENT_NAME"));
    putRequisite(s, 6, c, field(p.owner, "ADDRESS"));
    putRequisite(s, 7, c, field(p.owner, "INN") + QStringLiteral(" / ") + field(p.owner, "KPP"));
    putRequisite(s, 8, c, field(p.owner, "CLIENT_NAME") + QStringLiteral(", Адрес: ") + field(p.owner, "ADDRESS"));
    if (!l.kelmar)
        putRequisite(s, 9, c,
                     field(p.recipient, "CLIENT_NAME") + QStringLiteral(", Адрес: ") + field(p.recipient, "ADDRESS"));
    const int buyer = l.invoice2021 ? 12 : 11;
    putRequisite(s, buyer, c, field(p.recipient, "CLIENT_NAME"));
    putRequisite(s, buyer + 1, c, field(p.recipient, "ADDRESS"));
    putRequisite(s, buyer + 2, c, field(p.recipient, "INN") + QStringLiteral(" / ") + field(p.recipient, "KPP"));
}

// The template's own seller and buyer cells, where the program writes none.
QStringList missingRequisites(Sheet& t, Sheet& f, const Layout& l, const SupplyTemplates& templates, bool calc)
{
    const int c = col(l.shift('D'));
    const int buyer = l.invoice2021 ? 12 : 11;
    QStringList texts;
    const auto check = [&](const QString& path, bool noSeller, bool noBuyer) {
        if (!noSeller && !noBuyer)
            return;
        const QString whose = noSeller && noBuyer ? msg::OfSellerAndBuyer : noSeller ? msg::OfSeller : msg::OfBuyer;
        texts.append((calc ? msg::CalcTemplateLacksRequisites : msg::TemplateLacksRequisites)
                         .arg(QFileInfo(path).fileName(), whose));
    };
    check(templates.torg12, t.text(8, 3).trimmed().isEmpty(), t.text(9, 3).trimmed().isEmpty());
    check(templates.invoice, f.text(5, c).trimmed().isEmpty(), f.text(buyer, c).trimmed().isEmpty());
    return texts;
}

// The sum in words says what the total's cell shows: the office rounds the
// unrounded sum for the display its own way, which differs from any rounding
// done here in the last kopeck now and then. A cell that shows no amount
// with two decimals (a user's own format) gets the words of the sum itself.
QString sumInWords(Sheet& s, int row, int column, double total)
{
    static const QRegularExpression shownAmount(QStringLiteral("^[^\\d]*\\d[\\d\\s.,'\\x{00A0}\\x{202F}]*[.,]\\d\\d\\D*$"));
    QString shown = s.text(row, column);
    // Stripping everything but digits would lose a minus sign, so negative sums skip the shown
    // text. The pattern needs a digit, then a point or comma with exactly two digits after it: "1
    // 234,50" passes, while "1234,5" and "####" do not.
    if (total < 0 || !shownAmount.match(shown).hasMatch())
        return AmountInWords(total);
    // With two decimals guaranteed by the pattern, the bare digits are the amount in kopecks: "1
    // 234,50" becomes "123450".
    shown.removeIf([](QChar c) { return !c.isDigit(); });
    return KopecksInWords(shown);
}

// Halves to the even neighbour, as the count of items is stated.
double roundHalfEven(double v)
{
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(mode);
    return r;
}

} // namespace

// The recipient's own NAKL_FILENAME replaces the common TORG-12 template at any date, while
// SF_FILENAME counts only for supplies before kInvoice2021From; from that day on the common 2021
// invoice is used. The date test must agree with the one in BuilderFor, since the layout's rows
// and columns have to fit the chosen file.
SupplyTemplates ChooseSupplyTemplates(const QString& folder, const store::SupplyPrint& supply)
{
    const QDir dir(QDir(folder).filePath(kTemplates));
    const QString nakl = field(supply.recipient, "NAKL_FILENAME").trimmed();
    const QString sf = field(supply.recipient, "SF_FILENAME").trimmed();
    SupplyTemplates t;
    t.torg12 = dir.filePath(nakl.isEmpty() ? kTorg12 : nakl);
    if (supply.date < kInvoice2021From)
        t.invoice = dir.filePath(sf.isEmpty() ? kInvoice : sf);
    else
        t.invoice = dir.filePath(kInvoice2021);
    return checked(t);
}

SupplyTemplates ChooseKelmarTemplates(const QString& folder, const store::SupplyPrint& supply)
{
    const QDir dir(QDir(folder).filePath(kTemplates));
    return checked({dir.filePath(kKelmarTorg12),
                    dir.filePath(supply.date < kInvoice2021From ? kKelmarInvoice : kKelmarInvoice2021)});
}

// VAT is added on top of the cost and nothing is rounded here: 3 items at 10.05 with a rate of 20
// give 30.15, 6.03 and 36.18.
LineMoney MoneyOf(const store::SupplyPrintLine& line)
{
    const double a = line.quantity * line.cost, v = a * line.nds / 100.0;
    return {a, v, a + v};
}

// Adds the unrounded line values, so a total can differ from the sum of the figures as displayed:
// three lines of 1.004 show as 1.00 each, yet total 3.012. The wider accumulators keep the error
// of long lists small, and an empty list gives zeros.
SupplyTotals TotalsOf(const QList<store::SupplyPrintLine>& lines)
{
    long double sq = 0, sa = 0, sv = 0, st = 0;
    for (const store::SupplyPrintLine& line : lines) {
        const LineMoney m = MoneyOf(line);
        sq += line.quantity;
        sa += m.amount;
        sv += m.vat;
        st += m.total;
    }
    return {double(sq), double(sa), double(sv), double(st)};
}

// calc is decided first and overrides both the kelmar flag and the date. The day kInvoice2021From
// itself already belongs to the 2021 form.
SupplyBuilder BuilderFor(const store::SupplyPrint& supply, bool kelmar, bool calc)
{
    if (calc)
        return SupplyBuilder::Calc;
    const bool y2021 = supply.date >= kInvoice2021From;
    if (kelmar)
        return y2021 ? SupplyBuilder::KelmarExcel2021 : SupplyBuilder::KelmarExcel;
    return y2021 ? SupplyBuilder::Excel2021 : SupplyBuilder::Excel;
}

// Fills both workbooks from the top down: header, copies of the item row, items, totals, words.
// The order matters, because the rows below the items are addressed by the line count and the
// words are read from a total already written. Without lines it returns before opening anything.
SupplyWorkbooks BuildSupplyWorkbooks(spreadsheet::Office& office, SupplyBuilder builder,
                                     const SupplyTemplates& templates, const store::SupplyPrint& p,
                                     bool useTemplates)
{
    SupplyWorkbooks w;
    const int n = p.lines.size();
    if (n == 0)
        return w;
    Layout l = layoutOf(builder);
    // Calc fills the layout of the invoice template the date chose.
    if (builder == SupplyBuilder::Calc && p.date >= kInvoice2021From)
        l = {false, false, true, 22};
    const QString date = p.date.toString(platform::workstationLocale().shortDateFormat);
    // Requisites are written only by the Excel builders and only when the template's own are not
    // wanted. In the other cases the template's cells are kept and checked for being filled.
    const bool writeRequisites = l.excel && !useTemplates;
    w.torg12 = office.open(templates.torg12, l.excel, true);
    w.invoice = office.open(templates.invoice, l.excel, true);
    Sheet& t = w.torg12->sheet();
    Sheet& f = w.invoice->sheet();
    const int r0 = kTorg12Row;
    const int s0 = l.s0;

    if (writeRequisites)
        torg12Requisites(t, p, l.kelmar);
    else
        w.missingRequisites = missingRequisites(t, f, l, templates, builder == SupplyBuilder::Calc);
    t.setText(13, col('G'), p.number);
    t.setText(13, col('I'), date);
    // One item row is already in the template, so n lines need n - 1 copies. This has to come
    // before the totals are written: with 3 lines the items take rows 19 to 21 and the totals rows
    // 22 and 23.
    t.duplicateRow(r0, n - 1);

    f.setText(3, l.excel ? col('E') : col('D'), p.number + QStringLiteral(" от ") + date);
    if (writeRequisites)
        invoiceRequisites(f, p, l, date);
    f.duplicateRow(s0, n - 1);

    // Blanks around the value are ignored, but the comparison is case-sensitive: only "да" in
    // small letters switches the TORG-12 rate to the text without VAT.
    const bool simplified = field(p.owner, "UPROSHENKA").trimmed() == QStringLiteral("да");
    // Each line starts from the template row, so its fixed texts ("шт",
    // "796", "без акциза") stay; all lines of a sheet then go in one call.
    const int torgWidth = col('R');
    // The widths reach the last column written below, R in the TORG-12 and O or P in the invoice.
    // A column added further right needs a larger width, as put() indexes the row directly.
    const int invoiceWidth = col(l.shift('O'));
    const spreadsheet::CellRow torgBase = t.range(r0, 1, 1, torgWidth).value(0);
    const spreadsheet::CellRow invoiceBase = f.range(s0, 1, 1, invoiceWidth).value(0);
    QList<spreadsheet::CellRow> torgRows, invoiceRows;
    for (int i = 0; i < n; ++i) {
        const store::SupplyPrintLine& line = p.lines[i];
        const QString torgText = QStringLiteral("%1 (Арт.: %2)").arg(line.productId, line.article);
        const QString invoiceText = line.isbn.isEmpty()
            ? torgText
            : QStringLiteral("%1 (ISBN:%2. Арт.: %3)").arg(line.productId, line.isbn, line.article);
        // The ISBN takes precedence over the barcode in the code column.
        const QString code = !line.isbn.isEmpty() ? line.isbn : line.barcode;
        const double q = line.quantity, price = line.cost;
        const auto [a, v, total] = MoneyOf(line);
        const QString rate = simplified ? QStringLiteral("БЕЗ НДС") : QString::number(line.nds) + QLatin1Char('%');

        spreadsheet::CellRow r = torgBase;
        // The row read from the sheet may be shorter than the width; resizing pads it so that each
        // put() finds its cell.
        r.resize(torgWidth);
        const auto put = [](spreadsheet::CellRow& row, char c, const QVariant& value) { row[col(c) - 1] = value; };
        put(r, 'A', QString::number(i + 1));
        put(r, 'B', torgText);
        put(r, 'E', code);
        // A zero standart leaves the template's cell, and Calc sheets never get this column.
        if (l.excel && line.standart != 0)
            put(r, 'I', QString::number(line.standart));
        put(r, 'L', q);
        put(r, 'M', price);
        put(r, 'N', a);
        put(r, 'P', rate);
        put(r, 'Q', v);
        put(r, 'R', total);
        torgRows.append(r);

        spreadsheet::CellRow s = invoiceBase;
        s.resize(invoiceWidth);
        // The 2021 form numbers its lines in column B, which is why the item text and everything
        // after it sit one column further right.
        if (l.invoice2021)
            put(s, 'B', double(i + 1));
        put(s, l.shift('B'), invoiceText);
        put(s, l.shift('F'), q);
        put(s, l.shift('G'), price);
        put(s, l.shift('H'), a);
        // A zero rate puts the words in both the rate and the VAT cell, instead of "0%" and 0.
        if (line.nds > 0) {
            put(s, l.shift('J'), rate);
            put(s, l.shift('K'), v);
        } else {
            put(s, l.shift('J'), QStringLiteral("без НДС"));
            put(s, l.shift('K'), QStringLiteral("без НДС"));
        }
        put(s, l.shift('L'), total);
        const QString country = line.countryCode.trimmed();
        // A blank, "0" or "00" code counts as none and the template's cell stays. Trimming serves
        // the test only; the code is written as stored.
        if (!country.isEmpty() && country != QLatin1String("0") && country != QLatin1String("00"))
            put(s, l.shift('M'), line.countryCode);
        put(s, l.shift('N'), line.countryOfOrigin);
        put(s, l.shift('O'), line.customsDeclaration);
        invoiceRows.append(s);
    }
    t.setRange(r0, 1, torgRows);
    f.setRange(s0, 1, invoiceRows);
    const SupplyTotals sum = TotalsOf(p.lines);
    // Both total rows under the items get the same figures, since the supply is not split into
    // page subtotals.
    for (const int r : {r0 + n, r0 + n + 1}) {
        t.setNumber(r, col('L'), sum.quantity);
        t.setNumber(r, col('N'), sum.amount);
        t.setNumber(r, col('Q'), sum.vat);
        t.setNumber(r, col('R'), sum.total);
    }
    t.setText(r0 + n + 10, col('A'),
              QStringLiteral("Всего отпущено наименований: ")
                  + NumberInWords(QString::number(qint64(roundHalfEven(sum.quantity)))));
    // Must follow the loop above, as the words are taken from the text of the second total row's R
    // cell. For 3 lines that is R23, and this line goes to row 33.
    t.setText(r0 + n + 11, col('A'), QStringLiteral("на сумму ") + sumInWords(t, r0 + n + 1, col('R'), sum.total));
    f.setNumber(s0 + n, col(l.shift('K')), sum.vat);
    // The invoice's total row directly follows its last item: with 3 lines in the 2021 form, items
    // take rows 22 to 24 and the total row 25.
    f.setNumber(s0 + n, col(l.shift('L')), sum.total);
    return w;
}

// An unknown or empty supply is refused before templates are looked up. Only office failures while
// filling are turned into the user's text here; errors raised while obtaining the office pass
// through unchanged.
PrintedSupply PrintSupply(spreadsheet::OfficeSession& session, store::TDM& dm, const QString& folder,
                          qlonglong supplyNo, bool kelmar, bool calc, bool useTemplates)
{
    const std::optional<store::SupplyPrint> supply = store::ReadSupplyForPrint(dm, supplyNo);
    if (!supply)
        throw platform::TomarelError(msg::SupplyNotFound.arg(supplyNo));
    if (supply->lines.isEmpty())
        throw platform::TomarelError(msg::SupplyEmpty.arg(supplyNo));
    // A missing template stops the command before any office is started.
    const SupplyTemplates templates =
        kelmar ? ChooseKelmarTemplates(folder, *supply) : ChooseSupplyTemplates(folder, *supply);
    spreadsheet::Office& office =
        session.office(calc ? spreadsheet::OfficeKind::Calc : spreadsheet::OfficeKind::Excel);
    try {
        return {supply->number, BuildSupplyWorkbooks(office, BuilderFor(*supply, kelmar, calc), templates, *supply,
                                                     useTemplates)};
    } catch (const spreadsheet::OfficeFailure& e) {
        throw platform::TomarelError(spreadsheet::FillFailureText(e));
    }
}

QString Torg12FileName(const QString& number)
{
    return DocumentFileName(QStringLiteral("ТОРГ-12 ") + number.trimmed(), QStringLiteral("xls"));
}

QString InvoiceFileName(const QString& number)
{
    return DocumentFileName(QStringLiteral("Счет-фактура ") + number.trimmed(), QStringLiteral("xls"));
}

// The separators and captions are fixed, so an empty field leaves its place visible: without an
// address the line reads "name, , ИНН/КПП ...".
QString RequisitesLine(const store::ClientRequisites& c)
{
    return field(c, "CLIENT_NAME") + QStringLiteral(", ") + field(c, "ADDRESS") + QStringLiteral(", ИНН/КПП ")
        + field(c, "INN") + QStringLiteral("/") + field(c, "KPP") + QStringLiteral(", р/с № ") + field(c, "ACCOUNT2")
        + QStringLiteral(" ") + field(c, "BANK_ID") + QStringLiteral(", к/с № ") + field(c, "ACCOUNT1")
        + QStringLiteral(", БИК ") + field(c, "BIK");
}

QString PathToFileUrl(const QString& path)
{
    if (path.startsWith(QLatin1String("file:///"), Qt::CaseInsensitive))
        return QUrl(path).toString(QUrl::FullyEncoded);
    QString local = path;
    // Qt expects forward slashes in local paths and does not convert backslashes on every
    // platform. A relative path is then resolved against the current directory.
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QUrl::fromLocalFile(QFileInfo(local).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

} // namespace tomarel::trade
