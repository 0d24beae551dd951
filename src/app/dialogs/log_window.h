#pragma once

#include "pricelist/price_protocol.h"

#include <QDialog>

class QPlainTextEdit;

namespace tomarel::app {

// "Протокол": lives for the whole run. The export writes texts with a
// critical flag; the check protocol writes whole lines and shows it modally.
class TfmLog : public QDialog, public pricelist::PriceProtocol {
    Q_OBJECT

public:
    explicit TfmLog(QWidget* parent = nullptr);

    // Empties the text and clears the critical flag.
    void ClearLog() override;
    // Appends the text as it stands (callers add their own CR LF).
    void AppendLog(const QString& text, bool critical) override;
    bool HasCritical() const override { return m_critical; }
    bool IsLogEmpty() const override { return m_text.isEmpty(); }
    void ShowLog() override { exec(); }

    // The check protocol's line interface; the critical flag stays.
    void ClearLines();
    void AddLine(const QString& line);
    int ShowModal() { return exec(); }

    // The protocol as written (CR LF kept).
    const QString& text() const { return m_text; }
    QPlainTextEdit* memLog() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The text box is filled when seen: filling it at every line made a
    // long protocol quadratic.
    void refresh() const;
    void changed();

    QPlainTextEdit* m_memLog = nullptr;
    QString m_text;
    mutable bool m_stale = false;
    bool m_critical = false;
};

} // namespace tomarel::app
