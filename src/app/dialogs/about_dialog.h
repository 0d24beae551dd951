#pragma once

#include <QDialog>

class QLabel;

namespace tomarel::app {

// The borderless about box: a picture and "Версия 3.5". A click on the
// picture, Esc or Enter closes it.
class TfmAbout : public QDialog {
    Q_OBJECT

public:
    explicit TfmAbout(QWidget* parent = nullptr);
    QLabel* lbVersion() const { return m_lbVersion; }
    QLabel* imPicture() const { return m_picture; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_picture = nullptr;
    QLabel* m_lbVersion = nullptr;
};

} // namespace tomarel::app
