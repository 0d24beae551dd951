/*
 * Treats an ini file as a list of text lines, with no parsed model behind it. Reads scan the lines
 * for a section and key; writes change or insert one line per key and put the whole list back, so
 * comments, blank lines and unknown keys survive an edit. The file is read afresh on each call,
 * and the store itself keeps just the path and the outcome of the last write. A file that exists
 * but cannot be read looks empty to the readers, while writeValues tells the two apart and
 * refuses.
 */
#include "platform/settings.h"

#include "platform/codepage.h"
#include "platform/user_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace tomarel::platform {
namespace {

// Settings files are a few kilobytes; anything far larger is not ours.
constexpr qint64 kMaxIniSize = 16 * 1024 * 1024;

// The file's text, or why an existing file cannot be read (empty reason:
// missing, read as empty).
struct IniRead {
    // Exactly one of the two carries the outcome: `lines` is std::nullopt whenever `problem` names
    // a reason, and set whenever `problem` is empty.
    QString problem;
    std::optional<QStringList> lines;
};

IniRead readIni(const QString& fileName)
{
    const CappedRead read = ReadCapped(fileName, kMaxIniSize);
    switch (read.status) {
    case CappedRead::Status::Ok:
        break;
    case CappedRead::Status::Missing:
        // An empty list, not std::nullopt, so that the first write can create the file.
        return {{}, QStringList()};
    case CappedRead::Status::Folder:
        return {QStringLiteral("на его месте папка"), std::nullopt};
    case CappedRead::Status::NotRegular:
        return {QStringLiteral("это не обычный файл"), std::nullopt};
    case CappedRead::Status::TooLarge:
        return {QStringLiteral("размер больше 16 МБ"), std::nullopt};
    case CappedRead::Status::Unreadable:
        return {QStringLiteral("нет права на чтение"), std::nullopt};
    }
    QByteArray bytes = read.bytes;
    // A mark some editors put first would hide the first section's name.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = fromCp1251(bytes);
    // Splitting "a\r\nb\r\n" gives "a\r", "b\r" and an empty piece. The loop drops the carriage
    // returns, and the empty piece is removed below; kept, it would be written back as a blank
    // line, and the file would grow by one with each rewrite.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return {{}, lines};
}

QString readProblem(const QString& fileName) { return readIni(fileName).problem; }

// Nothing when the file exists but cannot be read: a write must then leave
// it alone instead of replacing what it holds with the one new key.
std::optional<QStringList> readLinesIfReadable(const QString& fileName) { return readIni(fileName).lines; }

QStringList readLines(const QString& fileName) { return readLinesIfReadable(fileName).value_or(QStringList()); }

// Text after the first closing bracket is ignored, so "[ Params ] ; note" yields "Params". A line
// with no closing bracket is no section line and leaves the current section in force. `name` may
// be null.
bool isSectionLine(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool keyOfLine(const QString& line, QString* key, QString* value)
{
    // The first '=' divides the line, so "url = a=b" yields the key "url" and the value "a=b". A
    // line that has no '=' or starts with one holds no key.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

// Section and key names compare without regard to case, as Windows does.
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The flag is set anew at each section line, so a section that appears twice is searched in both
// places and the first match wins. setValue edits the first of them, whose lines come earlier, so
// a value it wrote is the one found here.
std::optional<QString> lookup(const QStringList& lines, const QString& section, const QString& key)
{
    bool inSection = false;
    for (const QString& line : lines) {
        QString name;
        if (isSectionLine(line, &name)) {
            inSection = sameName(name, section);
            continue;
        }
        if (!inSection)
            continue;
        QString k, v;
        if (keyOfLine(line, &k, &v) && sameName(k, key))
            return v;
    }
    return std::nullopt;
}

void setValue(QStringList& lines, const QString& section, const QString& key, const QString& value)
{
    const QString newLine = key + QLatin1Char('=') + value;
    qsizetype sectionStart = -1;
    // For the lines "[A]", "x=1", "", "[B]" and a new key in A, this moves to 1 at the section
    // line and to 2 after "x=1", and the blank line leaves it there. The key then goes in at index
    // 2, above the blank line that separates the sections.
    qsizetype sectionEnd = -1; // index after the last non-empty line of the section
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSectionLine(lines[i], &name)) {
            // The next section line of any name ends the search, even one that repeats the same
            // name.
            if (sectionStart >= 0)
                break;
            if (sameName(name, section)) {
                sectionStart = i;
                sectionEnd = i + 1;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        QString k;
        if (keyOfLine(lines[i], &k, nullptr) && sameName(k, key)) {
            // The whole line is replaced, so the key takes the caller's spelling and spaces around
            // '=' are lost. Later duplicates of the key stay, and lookup does not reach them.
            lines[i] = newLine;
            return;
        }
        if (!lines[i].trimmed().isEmpty())
            sectionEnd = i + 1;
    }
    // A new section goes to the end, after one blank line unless the file is empty or already ends
    // with one.
    if (sectionStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(newLine);
        return;
    }
    lines.insert(sectionEnd, newLine);
}

// The target keeps its old contents on each early return, because QSaveFile writes to a temporary
// file that takes the target's place in commit(). Line ends become "\r\n" throughout, whatever the
// file had before.
bool writeLines(const QString& fileName, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += toCp1251(l);
        bytes += "\r\n";
    }
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace

std::optional<int> parseIniInt(const QString& text)
{
    // toInt takes the whole text or nothing: "12abc", an empty text and a number beyond the range
    // of int all give std::nullopt, which the readers turn into their default.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

SettingsStore::SettingsStore(QString fileName) : m_fileName(std::move(fileName)) {}

QString SettingsStore::unreadableReason() const
{
    const QString why = readProblem(m_fileName);
    // Both arguments go into one arg() call, so a "%2" that happens to be in the path is not taken
    // for the place of the reason.
    return why.isEmpty() ? QString() : QString::fromUtf8(kMsgSettingsUnreadable).arg(QDir::toNativeSeparators(m_fileName), why);
}

QString SettingsStore::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return readIniValue(m_fileName, section, key, defaultValue);
}

int SettingsStore::readInt(const QString& section, const QString& key, int defaultValue) const
{
    const auto v = lookup(readLines(m_fileName), section, key);
    if (!v)
        return defaultValue;
    return parseIniInt(*v).value_or(defaultValue);
}

bool SettingsStore::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    const auto v = lookup(readLines(m_fileName), section, key);
    if (!v)
        return defaultValue;
    const auto n = parseIniInt(*v);
    // "2" and "-1" read as true and "0" as false; a word such as "true" is no integer and gives
    // the default.
    return n ? *n != 0 : defaultValue;
}

bool SettingsStore::writeValues(const QString& section, const QList<QPair<QString, QString>>& values)
{
    std::optional<QStringList> read = readLinesIfReadable(m_fileName);
    if (!read) {
        m_lastWriteOk = false;
        return false;
    }
    QStringList lines = std::move(*read);
    // The pairs are all applied to the list in memory before the single write, so the file gets
    // the whole set or none of it. If a key comes twice, the later value stays.
    for (const auto& kv : values)
        setValue(lines, section, kv.first, kv.second);
    m_lastWriteOk = writeLines(m_fileName, lines);
    return m_lastWriteOk;
}

bool SettingsStore::writeString(const QString& section, const QString& key, const QString& value)
{
    return writeValues(section, {{key, value}});
}

bool SettingsStore::writeInt(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool SettingsStore::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool SettingsStore::ReadParamBool(const QString& key, bool defaultValue) const
{
    return readBool(kParamsSection, key, defaultValue);
}

// The result is dropped here, as in the other WriteParam methods. A caller learns of a failure
// from lastWriteOk(), and must ask before the next write overwrites it.
void SettingsStore::WriteParamBool(const QString& key, bool value) { writeBool(kParamsSection, key, value); }

int SettingsStore::ReadParamInt(const QString& key, int defaultValue) const
{
    return readInt(kParamsSection, key, defaultValue);
}

void SettingsStore::WriteParamInt(const QString& key, int value) { writeInt(kParamsSection, key, value); }

QString SettingsStore::ReadParamStr(const QString& key, const QString& defaultValue) const
{
    return readString(kParamsSection, key, defaultValue);
}

void SettingsStore::WriteParamStr(const QString& key, const QString& value)
{
    writeString(kParamsSection, key, value);
}

QString SettingsStore::readIniValue(const QString& fileName, const QString& section, const QString& key,
                                    const QString& defaultValue)
{
    // The default stands in for an absent key only: a line "key=" gives an empty string.
    return lookup(readLines(fileName), section, key).value_or(defaultValue);
}

QString SettingsStore::ownerInnFallback(const QString& workstationFolder)
{
    // cleanPath resolves the ".." by text alone: "/srv/shop/ws" leads to "/srv/shop/data.ini". If
    // the folder is a symbolic link, the file is looked for beside the link, not beside its
    // target.
    const QString path = QDir(workstationFolder).absoluteFilePath(QStringLiteral("../data.ini"));
    return readIniValue(QDir::cleanPath(path), QStringLiteral("owner"), QStringLiteral("inn"), QString());
}

} // namespace tomarel::platform
