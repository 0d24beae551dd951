#pragma once
// What the export keeps for one command: the attributes and enabled types
// from the catalogue's reference cache, a slot per attribute identifier met,
// and the values of the product being written, found by slot instead of by
// text. Private to the exchange's own files.

#include "onix/string_identity_cache.h"
#include "store/tdm.h"
#include "store/values_ahead.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace tomarel::pricelist {

class ExportRefs {
public:
    using AttrDef = store::TDM::AttributeDef;

    // Throws platform::TomarelError when the catalogue cannot be read.
    explicit ExportRefs(store::TDM& dm);
    ExportRefs(const ExportRefs&) = delete;
    ExportRefs& operator=(const ExportRefs&) = delete;

    // Dictionary codes and product forms come from the catalogue module's
    // own cached look-ups; the attributes and forms are taken once per run.
    store::TDM& dm;
    const QHash<QString, AttrDef> attrs;
    const QHash<int, QString> typeForm; // enabled types with their product form
    store::ProductRowsReader reader; // one product's values and pictures
    // An enabled attribute outside group A, or null.
    const AttrDef* generalAttr(const QString& id) const;

    // Every attribute identifier met in a run gets a slot, so that a
    // product's values are found by index instead of by text.
    struct Slot {
        QString id;
        const AttrDef* def = nullptr; // null for an identifier ATTRIBUTES lacks
        bool general = false;         // enabled, outside "A001".."A007"
        bool rights = false;          // enabled, one of "A001".."A007"
        bool dictionary = false;      // general and "vtDict"/"vtDictOnly"
    };
    std::vector<Slot> slots;
    // The slot of an identifier given as UTF-8 (as SQLite hands it out),
    // made when new.
    int slotOfUtf8(const char* utf8, int size);
    // The slot of an identifier, or -1 when none has been made for it.
    int slotOf(const QString& id) const;
    QString ValueToCode(const QString& id, const QString& value) const;
    QString CodeToValue(const QString& id, const QString& code) const;
    int TypeOfProductForm(const QString& code) const;
    QString CoverText(const QString& code) const;

private:
    int addSlot(const QString& id);
    // Identifiers of up to 16 bytes, found by their bytes as two words:
    // open addressing, never more than half full. Longer ones (and any
    // beyond) go by their text.
    struct ShortKey {
        std::uint64_t word[2] = {0, 0};
        int size = -1; // -1: free
        int slot = -1;
    };
    std::vector<ShortKey> shortSlots;
    size_t shortSlotsUsed = 0;
    QHash<QString, int> slotById;
    // The writers ask for the same constant identifiers in every product.
    mutable onix::StringIdentityCache<int> slotHits;
};

// The attribute values of the product being exported, kept from one
// product to the next so that their storage is reused.
struct ProductData {
    struct Value {
        int slot = -1;
        QString value;
    };
    // Every stored value in ATTR_ID, SEQUENCE_NO order, so the values of
    // one attribute lie together; only the first `count` are this product's.
    std::vector<Value> values;
    int count = 0;
    // Per slot: where its values lie and its first non-empty one.
    struct Range {
        int begin = -1;
        int size = 0;
        int firstNonEmpty = -1;
    };
    std::vector<Range> bySlot;
    std::vector<int> touched; // slots with a range to reset
    struct Media {
        QString type, linkType, link;
    };
    QList<Media> media;

    void clear();
    void append(int slot, QString value);
    const Range* range(int slot) const
    {
        return slot >= 0 && size_t(slot) < bySlot.size() && bySlot[size_t(slot)].size > 0 ? &bySlot[size_t(slot)]
                                                                                           : nullptr;
    }
    // The first non-empty value of the slot, or null.
    const QString* first(int slot) const
    {
        const Range* r = range(slot);
        return r && r->firstNonEmpty >= 0 ? &values[size_t(r->firstNonEmpty)].value : nullptr;
    }
};

} // namespace tomarel::pricelist
