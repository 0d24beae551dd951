#pragma once
// Answers kept by a string's identity: where its characters lie and how many.
// The writers pass the same constant names and identifiers for every product;
// finding them by place costs a fraction of hashing and comparing their text.
// Each entry keeps a copy of its string, and the copy holds those characters,
// so the same place and length is the same text for as long as it is kept.
// (Strings made with QString::fromRawData would break this; none are.)

#include <QString>

#include <cstdint>
#include <vector>

namespace tomarel::onix {

template <typename T>
class StringIdentityCache {
public:
    const T* find(const QString& s) const
    {
        if (m_entries.empty())
            return nullptr;
        for (size_t i = slotOf(s);; i = (i + 1) & (kSize - 1)) {
            const Entry& e = m_entries[i];
            if (!e.used)
                return nullptr;
            if (e.key.constData() == s.constData() && e.key.size() == s.size())
                return &e.value;
        }
    }
    void insert(const QString& s, T value)
    {
        if (m_entries.empty())
            m_entries.resize(kSize);
        if (m_used >= kSize / 2)
            clear();
        for (size_t i = slotOf(s);; i = (i + 1) & (kSize - 1)) {
            Entry& e = m_entries[i];
            if (!e.used) {
                e = Entry{s, std::move(value), true};
                ++m_used;
                return;
            }
            if (e.key.constData() == s.constData() && e.key.size() == s.size()) {
                e.value = std::move(value);
                return;
            }
        }
    }
    void clear()
    {
        for (Entry& e : m_entries)
            e = Entry();
        m_used = 0;
    }

private:
    static constexpr size_t kSize = 1024; // a power of two, cleared when half full
    struct Entry {
        QString key;
        T value{};
        bool used = false;
    };
    static size_t slotOf(const QString& s)
    {
        const std::uint64_t k =
            (std::uint64_t(quintptr(s.constData())) ^ std::uint64_t(s.size())) * 0x9E3779B97F4A7C15ULL;
        return size_t(k >> 54); // the top 10 bits
    }
    std::vector<Entry> m_entries;
    size_t m_used = 0;
};

} // namespace tomarel::onix
