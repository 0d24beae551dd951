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

void TfmLog::refresh()
{
    QString shown = m_text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_memLog->setPlainText(shown);
}

void TfmLog::ClearLog()
{
    m_text.clear();
    m_critical = false;
    refresh();
}

void TfmLog::AppendLog(const QString& text, bool critical)
{
    m_text += text;
    if (critical)
        m_critical = true;
    refresh();
}

void TfmLog::ClearLines()
{
    m_text.clear();
    refresh();
}

void TfmLog::AddLine(const QString& line)
{
    m_text += line + QStringLiteral("\r\n");
    refresh();
}

} // namespace tomarel::app
