/*
 * Lays out a picture with captions on top and two centred labels below, then turns clicks and keys
 * into accept(). The constructor does all the building and installs the dialog as event filter on
 * the picture, so clicks arrive in eventFilter() and keys in keyPressEvent(). Whatever neither
 * handles goes on to QDialog.
 */
#include "app/dialogs/about_dialog.h"

#include "app/widgets/app_icons.h"
#include "app/main/main_window.h"

#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tomarel::app {

TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    auto* box = new QVBoxLayout(this);
    // One pixel at the left, top and right keeps the picture off the border drawn by the style
    // sheet below.
    box->setContentsMargins(1, 1, 1, 12);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("imAbout"));
    m_picture->setPixmap(AboutPicture());
    // The caption margins count from the picture's top left corner, so the label must not grow
    // beyond the pixmap.
    m_picture->setFixedSize(m_picture->pixmap().size());
    m_picture->installEventFilter(this);
    box->addWidget(m_picture);
    // The texts stand on the picture in labels, so each gets the room it needs
    // whatever the fonts at hand measure.
    auto* words = new QVBoxLayout(m_picture);
    words->setContentsMargins(150, 55, 10, 10);
    words->setSpacing(2);
    const auto text = [this, words](const QString& caption, int pixels, bool bold) {
        auto* label = new QLabel(caption, m_picture);
        QFont font(QStringLiteral("Sans"));
        font.setPixelSize(pixels);
        font.setBold(bold);
        label->setFont(font);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        // Without this a click on a caption would go to the caption's label and not to the
        // filtered picture.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        words->addWidget(label);
    };
    text(kApplicationTitle, 34, true);
    text(QStringLiteral("АРМ издательства: каталог, прайс-лист ONIX, заказы и накладные"), 14, false);
    words->addStretch();
    m_lbVersion = new QLabel(QStringLiteral("Версия ") + kVersion, this);
    m_lbVersion->setObjectName(QStringLiteral("lbVersion"));
    m_lbVersion->setAlignment(Qt::AlignCenter);
    box->addWidget(m_lbVersion);
    m_lbLicense = new QLabel(kLicenseNotice, this);
    m_lbLicense->setObjectName(QStringLiteral("lbLicense"));
    m_lbLicense->setAlignment(Qt::AlignCenter);
    m_lbLicense->setWordWrap(true);
    box->addWidget(m_lbLicense);
    setStyleSheet(QStringLiteral("QDialog { border: 1px solid #6b7b8c; background: white; }"));
}

bool TfmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picture && event->type() == QEvent::MouseButtonRelease) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmAbout::keyPressEvent(QKeyEvent* event)
{
    // Escape is taken here because QDialog would reject on it; this way each of the three keys
    // gives Accepted.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tomarel::app
