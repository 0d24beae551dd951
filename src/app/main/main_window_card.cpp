// The main window's commands around the product card, the check protocol and
// attribute administration.

#include "app/desktop/busy_scope.h"
#include "app/desktop/qt_dialogs.h"
#include "app/dialogs/attributes_window.h"
#include "app/cards/item_card.h"
#include "app/dialogs/log_window.h"
#include "app/main/main_window.h"
#include "catalogue/item_edit.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"

#include <QProgressDialog>

namespace tomarel::app {

void TfmTomarelMain::ItemEdit(bool isNew)
{
    if (!priceListOpen())
        return;
    bool confirmed = false;
    {
        TfmItemCard card(m_dm, m_settings, m_dialogs, m_shell, m_find, this);
        confirmed = catalogue::EditItem(m_dm, m_dialogs, card, isNew);
    }
    syncPriceGrid();
    UpdateStatusBar();
    if (confirmed)
        catalogue::WarnDuplicates(m_dm, m_dialogs);
}

void TfmTomarelMain::actShowLogExecute()
{
    if (!m_log || !priceListOpen())
        return;
    m_log->ClearLines();
    {
        const BusyScope busy = busyScope();
        // Shown once the check has taken 0.3 s and has more ahead.
        QProgressDialog progress(mainmsg::Checking, kButtonCancel, 0, publication()->recordCount(), this);
        progress.setWindowTitle(windowTitle());
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(300);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        catalogue::BuildCheckProtocol(
            *publication(), [this](const QString& line) { m_log->AddLine(line); },
            [&progress](int done, int) {
                // The box looks at the clock only when told a new value.
                if (done % 16 == 0)
                    progress.setValue(done);
                return !progress.wasCanceled();
            });
    }
    m_log->ShowModal();
}

void TfmTomarelMain::ShowAttributes()
{
    if (!m_dm.isOpen())
        return;
    TfmAttributes list(m_dm, m_settings, m_dialogs, this);
    list.exec();
}

void TfmTomarelMain::ShowAttrByDescrTypes()
{
    if (!m_dm.isOpen())
        return;
    TfmAttrByDescrTypes matrix(m_dm, m_settings, m_dialogs, this);
    matrix.exec();
}

} // namespace tomarel::app
