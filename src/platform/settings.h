#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace tomarel::platform {

// Keys of section "Params" with their defaults; no other key is used there.
namespace param {
inline const QString PageTopMargin = QStringLiteral("PageTopMargin");       // "21.9"
inline const QString PageBottomMargin = QStringLiteral("PageBottomMargin"); // "21.9"
inline const QString PageLeftMargin = QStringLiteral("PageLeftMargin");     // "8"
inline const QString NonStopPriceError = QStringLiteral("NonStopPriceError"); // false
inline const QString PrintAgeCategory = QStringLiteral("PrintAgeCategory");   // false
inline const QString ImagePathType = QStringLiteral("ImagePathType");         // 0
inline const QString ONIXType = QStringLiteral("ONIXType");                   // 0
inline const QString PictureUrlBase = QStringLiteral("PictureUrlBase");       // ""
inline const QString ModificNo = QStringLiteral("ModificNo");                 // 0
inline const QString INN = QStringLiteral("INN");                             // ""
inline const QString BuyerINN = QStringLiteral("BuyerINN");                   // ""
inline const QString GroupByZone = QStringLiteral("GroupByZone");             // true
inline const QString UseTemplates = QStringLiteral("UseTemplates");           // true
inline const QString pgcMainIndex = QStringLiteral("pgcMainIndex");           // 0
inline const QString pgcItemCardIndex = QStringLiteral("pgcItemCardIndex");   // 0
inline const QString sgAttrWidth0 = QStringLiteral("sgAttrWidth0");           // 55
inline const QString sgAttrWidth1 = QStringLiteral("sgAttrWidth1");           // 180

inline const QString DefaultPageTopMargin = QStringLiteral("21.9");
inline const QString DefaultPageBottomMargin = QStringLiteral("21.9");
inline const QString DefaultPageLeftMargin = QStringLiteral("8");
constexpr bool DefaultNonStopPriceError = false;
constexpr bool DefaultPrintAgeCategory = false;
constexpr int DefaultImagePathType = 0;
constexpr int DefaultONIXType = 0;
constexpr int DefaultModificNo = 0;
constexpr bool DefaultGroupByZone = true;
constexpr bool DefaultUseTemplates = true;
constexpr int DefaultPgcMainIndex = 0;
constexpr int DefaultPgcItemCardIndex = 0;
constexpr int DefaultSgAttrWidth0 = 55;
constexpr int DefaultSgAttrWidth1 = 180;
} // namespace param

inline const QString kParamsSection = QStringLiteral("Params");
inline const QString kSettingsFileName = QStringLiteral("tomarel.ini");
inline const char* const kMsgSettingsUnreadable = "Не удается прочитать файл настроек %1: %2";

// The workstation's ini file in windows-1251. Every call reads or rewrites
// the file, so a value written is seen by the next read at once, also by a
// second running copy. Writes replace the file atomically (temporary file,
// sync, rename): a crash or a full disk leaves the previous contents.
// A missing, unreadable or malformed file reads as the callers' defaults;
// an existing file that cannot be read is never written over.
class SettingsStore {
public:
    explicit SettingsStore(QString fileName);

    const QString& fileName() const { return m_fileName; }

    // The message that stops a start on a file that exists but cannot be
    // read (a folder in its place, over the size limit, no read right);
    // empty when the file is missing or readable.
    QString unreadableReason() const;

    bool ReadParamBool(const QString& key, bool defaultValue) const;
    void WriteParamBool(const QString& key, bool value);
    int ReadParamInt(const QString& key, int defaultValue) const;
    void WriteParamInt(const QString& key, int value);
    QString ReadParamStr(const QString& key, const QString& defaultValue) const;
    void WriteParamStr(const QString& key, const QString& value);

    // Any section (placement and grid sections are named by component).
    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    int readInt(const QString& section, const QString& key, int defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInt(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);
    // Several keys of one section in one atomic rewrite, in the order given.
    bool writeValues(const QString& section, const QList<QPair<QString, QString>>& values);

    // True when the last write reached the disk.
    bool lastWriteOk() const { return m_lastWriteOk; }

    // Owner INN fallback: section "owner", key "inn" of "../data.ini" beside
    // the workstation folder. Empty when missing. Read only.
    static QString ownerInnFallback(const QString& workstationFolder);

    // Reads one value from any ini file (windows-1251), default when missing.
    static QString readIniValue(const QString& fileName, const QString& section,
                                const QString& key, const QString& defaultValue);

private:
    QString m_fileName;
    bool m_lastWriteOk = true;
};

// "1"/"0" on writing; any integer other than 0 is true on reading.
std::optional<int> parseIniInt(const QString& text);

} // namespace tomarel::platform
