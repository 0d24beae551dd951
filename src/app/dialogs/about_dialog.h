#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace tomarel::app {

// The program's licence, as the package and the AppStream data name it.
inline const QString kLicenseNotice =
    QStringLiteral("Свободная программа: GNU General Public License версии 3 или более поздней "
                   "(GPL-3.0-or-later)");

// The borderless about box: a picture, "Версия 3.5" and the licence. A click
// on the picture, Esc or Enter closes it.
class TfmAbout : public QDialog {
    Q_OBJECT

public:
    explicit TfmAbout(QWidget* parent = nullptr);
    QLabel* lbVersion() const { return m_lbVersion; }
    QLabel* lbLicense() const { return m_lbLicense; }
    QLabel* imPicture() const { return m_picture; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_picture = nullptr;
    QLabel* m_lbVersion = nullptr;
    QLabel* m_lbLicense = nullptr;
};

} // namespace tomarel::app
