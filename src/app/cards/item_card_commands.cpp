// The product card's commands: a new original article, the price entry,
// the pictures of the cover page and the example description. The picture
// commands write to the catalogue at once.

#include "app/cards/item_card.h"

#include "app/main/main_window.h"
#include "app/dialogs/options_dialog.h"
#include "catalogue/card_logic.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"
#include "values/numbers.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

namespace tomarel::app {

namespace {

QString moneyText(const QVariant& v) { return values::ShownValue(v, values::ValueLook::Money); }

} // namespace

// ---- commands ----------------------------------------------------------------

void TfmItemCard::NewArticle()
{
    // The article is built from the owner's INN and the current time, so the owner table is opened
    // first if it is still closed. With no owner row the INN is passed on as an empty string.
    store::Dataset& owner = m_dm.tbOwner();
    if (!owner.isOpen())
        m_dm.FindOwner();
    const QString inn = owner.isOpen() && !owner.isEmpty() ? owner.value(QStringLiteral("INN")).toString() : QString();
    QString candidate = catalogue::NewArticleCandidate(inn, QDateTime::currentDateTime());
    if (m_dialogs.ask(catalogue::cardmsg::AskNewArticle, platform::kCaptionQuestion) != platform::Answer::Yes)
        return;
    // Runs only after a Yes, so a refusal costs no lookups and leaves the row untouched. The
    // callback lets the search test candidates against the articles already in the catalogue.
    candidate = catalogue::FreeArticle(candidate, [this](const QString& a) { return m_dm.ArticleExists(a); });
    store::Dataset& pub = publication();
    if (!pub.isEditing())
        pub.edit();
    // Row and input field are set together, otherwise the card would go on showing the old
    // article.
    pub.setValue(QStringLiteral("RecordReference"), candidate);
    m_edits.value(QStringLiteral("RecordReference"))->setText(candidate);
}

// Takes a price that includes tax but stores the cost derived from it with the row's TAX. The
// result goes only into the row being edited; nothing here posts it.
void TfmItemCard::EnterPrice()
{
    store::Dataset& pub = publication();
    const std::optional<QString> text = m_dialogs.inputLine(catalogue::cardmsg::PriceCaption,
        catalogue::cardmsg::PricePrompt, moneyText(pub.value(QStringLiteral("CostWithTax"))));
    // No value means the prompt was cancelled; an empty entry is still a value and goes on to the
    // conversion.
    if (!text)
        return;
    const std::optional<double> cost
        = catalogue::CostFromPriceWithTax(*text, pub.value(QStringLiteral("TAX")).toDouble());
    if (!cost) {
        m_dialogs.error(catalogue::cardmsg::BadPrice);
        return;
    }
    if (!pub.isEditing())
        pub.edit();
    pub.setValue(QStringLiteral("COST"), *cost);
    m_edits.value(QStringLiteral("COST"))->setText(values::EditedNumberText(*cost, values::ValueLook::Money));
    // Comes after COST is set, so that the derived figures are worked out from the new cost.
    showDerived();
}

void TfmItemCard::RefreshPictures()
{
    // Labels of the previous run go first, or the new pictures would lie over them. Only direct
    // children of the box are deleted.
    qDeleteAll(m_pictureBox->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly));
    QString sizes = catalogue::cardmsg::SizesLabel;
    int left = 4;
    int bottom = 0;
    const qlonglong product = productNo();
    if (product != 0) {
        m_dm.OpenMediaFiles(product);
        store::Dataset& media = m_dm.tbMediaFiles();
        for (int r = 0; r < media.recordCount(); ++r) {
            const store::RowRef row = media.rowAt(r);
            // Rows with another link type code stay in the catalogue but are neither drawn nor
            // listed in the sizes.
            if (row.value(QStringLiteral("MEDIA_FILE_LINK_TYPE_CODE")).toString() != QLatin1String("06"))
                continue;
            const QString link = row.value(QStringLiteral("MEDIA_FILE_LINK")).toString();
            const QString path =
                m_dm.PictureFile(link, catalogue::PicturePath(link, m_dm.workstationFolder(), m_relativePictures));
            // Missing, damaged or no JPEG at all: not shown.
            const std::optional<catalogue::Picture> picture = catalogue::DecodeJpeg(path);
            if (!picture)
                continue;
            // The row length is given because the pixels are packed: a width of 101 takes 303
            // bytes, while QImage would otherwise assume rows aligned to 304. QImage does not copy
            // this buffer, so the decoded picture must outlive it; the pixmap made below holds its
            // own copy.
            const QImage image(reinterpret_cast<const uchar*>(picture->rgb.constData()), picture->width,
                               picture->height, picture->width * 3, QImage::Format_RGB888);
            auto* label = new QLabel(m_pictureBox);
            label->setObjectName(QStringLiteral("imPicture"));
            label->setPixmap(QPixmap::fromImage(image));
            label->setGeometry(left, 4, picture->width, picture->height);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            label->show();
            left += picture->width + 4;
            bottom = std::max(bottom, 4 + picture->height);
            sizes += catalogue::cardmsg::SizeOfPicture.arg(picture->width).arg(picture->height);
        }
    }
    // Pictures of 100x150 and 80x200 sit at x = 4 and x = 108, giving a box of 192x208. With no
    // pictures it shrinks to 4x4.
    m_pictureBox->resize(std::max(left, 1), std::max(bottom + 4, 1));
    m_lbSizes->setText(sizes);
}

void TfmItemCard::LoadPicture(const QString& typeCode)
{
    const qlonglong product = productNo();
    if (product == 0)
        return;
    const QString file = m_dialogs.openFileName(QString(), m_dm.workstationFolder(), catalogue::cardmsg::PictureFilter);
    if (file.isEmpty())
        return;
    // Decoded only as a test before the row is added, since a refresh silently skips a file that
    // cannot be decoded.
    if (!catalogue::DecodeJpeg(file)) {
        m_dialogs.error(catalogue::cardmsg::NotAPicture.arg(QDir::toNativeSeparators(file)));
        return;
    }
    // The link is made with the same folder and relative setting that the refresh uses to turn it
    // back into a path; keep the two in step.
    m_dm.AddMediaFile(product, typeCode, catalogue::PictureLink(file, m_dm.workstationFolder(), m_relativePictures));
    RefreshPictures();
}

void TfmItemCard::ClearPictures()
{
    if (const qlonglong product = productNo(); product != 0)
        m_dm.DeleteMediaFiles(product);
    // Also runs when there is no product number, which empties the box and resets the sizes text.
    RefreshPictures();
}

void TfmItemCard::ShowExample()
{
    const store::Dataset& pub = publication();
    if (!pub.isOpen() || pub.isEmpty())
        return;
    const int type = pub.value(QStringLiteral("DESCRIPTION_TYPE_NO")).toInt();
    if (!m_dm.ShowTypeHelp(type, m_shell))
        m_dialogs.error(mainmsg::HelpNotOpened.arg(QDir(m_dm.workstationFolder()).filePath(store::TDM::TypeHelpFile(type))));
}

} // namespace tomarel::app
