#pragma once

#include <QString>

#include <functional>

namespace tomarel::pricelist {

// The protocol window of the price-list export as the exchange sees it: the
// main window gives its TfmLog, tests and the batch commands the memory one.
class PriceProtocol {
public:
    virtual ~PriceProtocol() = default;
    // Empties the text and clears the critical flag.
    virtual void ClearLog() = 0;
    // Appends the text unchanged (callers put in their own CR LF).
    virtual void AppendLog(const QString& text, bool critical) = 0;
    virtual bool HasCritical() const = 0;
    virtual bool IsLogEmpty() const = 0;
    // Shows the protocol modally.
    virtual void ShowLog() = 0;
};

class MemoryProtocol : public PriceProtocol {
public:
    void ClearLog() override;
    void AppendLog(const QString& text, bool critical) override;
    bool HasCritical() const override { return m_critical; }
    bool IsLogEmpty() const override { return m_text.isEmpty(); }
    void ShowLog() override;

    const QString& text() const { return m_text; }
    int shownCount() const { return m_shown; }
    // Called with the text whenever the protocol is shown (the batch prints it).
    std::function<void(const QString&)> onShow;

private:
    QString m_text;
    bool m_critical = false;
    int m_shown = 0;
};

// The main window's progress bar of the active tab.
class PriceProgress {
public:
    virtual ~PriceProgress() = default;
    virtual void setMaximum(int maximum) = 0;
    virtual void setPosition(int position) = 0;
};

// The answers of the overwrite question of the import.
enum class OverwriteAnswer { YesForAll, Yes, No, Cancel };

struct OverwriteChoice {
    OverwriteAnswer answer = OverwriteAnswer::Cancel;
    bool allFields = true; // "Все поля"
    bool prices = false;   // "Цены"
    bool pack = false;     // "Количество в упаковке"
    bool stock = false;    // "Остаток на складе"
    bool gtd = false;      // "ГТД", read and not used
};

// The question asked when an imported article is already in the catalogue.
class OverwriteQuestion {
public:
    virtual ~OverwriteQuestion() = default;
    virtual OverwriteChoice AskOverwrite(const QString& article) = 0;
};

// Always the same answer: the batch import and tests.
class FixedOverwriteAnswer : public OverwriteQuestion {
public:
    explicit FixedOverwriteAnswer(OverwriteChoice choice) : m_choice(choice) {}
    OverwriteChoice AskOverwrite(const QString& article) override;
    int askedCount() const { return m_asked; }
    const QString& lastArticle() const { return m_lastArticle; }

private:
    OverwriteChoice m_choice;
    int m_asked = 0;
    QString m_lastArticle;
};

} // namespace tomarel::pricelist
