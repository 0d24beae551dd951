/*
 * Keeps a text protocol and shows it in a read-only box. The writing methods change m_text and
 * then call changed, which marks the box stale and refills it at once only if the window is
 * visible. Otherwise showEvent or memLog refills it on demand. A new method that alters m_text has
 * to call changed too, or the box keeps old text.
 */
#include "app/dialogs/log_window.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tomarel::app {

TfmLog::TfmLog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmLog"));
    setWindowTitle(QStringLiteral("Протокол"));
    resize(640, 420);
    auto* box = new QVBoxLayout(this);
    m_memLog = new QPlainTextEdit(this);
    m_memLog->setObjectName(QStringLiteral("memLog"));
    m_memLog->setReadOnly(true);
    m_memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->addWidget(m_memLog);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setDefault(true);
    row->addWidget(close);
    box->addLayout(row);
    // Esc closes as well (QDialog's reject).
    connect(close, &QPushButton::clicked, this, &TfmLog::reject);
}

void TfmLog::refresh() const
{
    // Works on a copy, so m_text keeps its CR LF while the box gets plain line feeds.
    QString shown = m_text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_memLog->setPlainText(shown);
    m_stale = false;
}

void TfmLog::changed()
{
    m_stale = true;
    if (isVisible())
        refresh();
}

QPlainTextEdit* TfmLog::memLog() const
{
    // Brings the box up to date first, so a caller can read it while the window is hidden.
    if (m_stale)
        refresh();
    return m_memLog;
}

void TfmLog::showEvent(QShowEvent* event)
{
    if (m_stale)
        refresh();
    QDialog::showEvent(event);
}

void TfmLog::ClearLog()
{
    m_text.clear();
    m_critical = false;
    changed();
}

void TfmLog::AppendLog(const QString& text, bool critical)
{
    m_text += text;
    // The flag only goes up here: a later uncritical text leaves it set until ClearLog.
    if (critical)
        m_critical = true;
    changed();
}

void TfmLog::ClearLines()
{
    m_text.clear();
    changed();
}

void TfmLog::AddLine(const QString& line)
{
    m_text += line + QStringLiteral("\r\n");
    changed();
}

} // namespace tomarel::app
