#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tomarel"));
    QLabel label(QStringLiteral("АРМ Tomarel"));
    label.show();
    return app.exec();
}
