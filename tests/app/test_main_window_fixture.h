#pragma once

// A small workstation for the window tests: a delivered catalogue with an
// owner and fourteen products whose values the tests check.

#include "app/dialogs/find_dialog.h"
#include "app/main/main_window.h"
#include "app/start/start_up.h"
#include "app/start/workstation.h"
#include "common/test_support.h"
#include "platform/error.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <functional>

namespace fixture {

using namespace tomarel;

inline const QString kOwnerInn = QStringLiteral("7704123450");

struct Product {
    int no;
    const char* article;
    const char* title;
    const char* author;
    int status;
    const char* availability;
    const char* updated;
};

// Row i of the list (database order) is product i + 1.
inline const Product kProducts[] = {
    {1, "A-01", "Евгений Онегин", "Пушкин А. С.", 1, "20", "2026-03-01 10:00:00"},
    {2, "A-02", "Мёртвые души", "Гоголь Н. В.", 3, "20", "2026-03-02 10:00:00"},
    {3, "A-03", "Капитанская дочка", "пушкин а. с.", 2, "20", "2026-03-03 10:00:00"},
    {4, "A-04", "Война и мир", "Толстой Л. Н.", 4, "20", "2026-03-04 10:00:00"},
    {5, "A-05", "Обломов", "Гончаров И. А.", 5, "40", "2026-03-05 10:00:00"},
    {6, "A-06", "Кому на Руси жить хорошо", "Некрасов Н. А.", 0, "20", "2026-03-06 10:00:00"},
    {7, "A-07", "Пушкинские горы", "Довлатов С. Д.", 3, "20", "2026-03-07 10:00:00"},
    {8, "A-08", "Бесы", "Достоевский Ф. М.", 1, "20", "2026-03-08 10:00:00"},
    {9, "A-09", "Вишнёвый сад", "Чехов А. П.", 1, "20", "2026-03-09 10:00:00"},
    {10, "A-10", "Тихий Дон", "Шолохов М. А.", 2, "20", "2026-03-10 10:00:00"},
    {11, "A-11", "Мастер и Маргарита", "Булгаков М. А.", 3, "20", "2026-03-11 10:00:00"},
    {12, "A-12", "Отцы и дети", "Тургенев И. С.", 4, "20", "2026-03-12 10:00:00"},
    {13, "A-13", "Гроза", "Островский А. Н.", 6, "20", "2026-03-13 10:00:00"},
    {14, "A-14", "O'Brien's", "O'Brien F.", 1, "20", "2026-03-14 10:00:00"},
};
inline constexpr int kProductCount = 14;

inline void exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw platform::TomarelError(q.lastError().text());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw platform::TomarelError(q.lastError().text() + QStringLiteral(": ") + sql);
}

// Fills the catalogue; with `owner` the owner's row and the "INN" setting.
inline app::ParamValues fill(const QString& catalogue, bool owner)
{
    const QString name = QUuid::createUuid().toString();
    app::ParamValues params;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(catalogue);
        db.open();
        if (owner) {
            exec(db, QStringLiteral("INSERT INTO CLIENTS (INN, CLIENT_NAME) VALUES (?, ?)"),
                 {kOwnerInn, QStringLiteral("ООО «Северное Слово»")});
            params.append({platform::param::INN, kOwnerInn});
        }
        for (const Product& p : kProducts) {
            exec(db,
                 QStringLiteral("INSERT INTO PPUBLICATION (PRODUCT_NO, RecordReference, F200a, F700a, STATUS_NO, "
                                "AVAILABILITY_STATUS, DATE_INSERT, DATE_UPDATE, PRICE, COST, TAX, QTY, ANNOTATION, "
                                "DESCRIPTION_TYPE_NO, INN) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                 {p.no, QString::fromUtf8(p.article), QString::fromUtf8(p.title), QString::fromUtf8(p.author),
                  double(p.status), QString::fromLatin1(p.availability), QStringLiteral("2026-01-01 09:00:00"),
                  QString::fromLatin1(p.updated), 100.0 + p.no, 50.5 + p.no, 10, p.no * 3,
                  QStringLiteral("Аннотация %1\r\nвторая строка").arg(p.no), 1, kOwnerInn});
            exec(db, QStringLiteral("INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (?,?,?,?)"),
                 {p.no, QStringLiteral("F200a"), 0, QString::fromUtf8(p.title)});
            exec(db, QStringLiteral("INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (?,?,?,?)"),
                 {p.no, QStringLiteral("F700a"), 0, QString::fromUtf8(p.author)});
        }
        // The last product carries no listed attribute values.
        exec(db, QStringLiteral("DELETE FROM ATTR_VALUES WHERE PRODUCT_NO = 14"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return params;
}

inline QString makeWorkstation(const test::TempDir& dir, bool owner = true, const QString& name = QStringLiteral("ws"))
{
    const QString ws = dir.file(name);
    app::LayOutWorkstationFolder(ws, {}, [owner](const QString& c) { return fill(c, owner); });
    return ws;
}

// One run of the program on a folder, with scripted boxes.
struct Session {
    QString folder;
    platform::SettingsStore settings;
    platform::ScriptedDialogs dialogs;
    platform::RecordingShell shell;
    app::Workstation ws;

    explicit Session(const QString& f)
        : folder(f), settings(app::SettingsFilePath(f)), ws(f, settings, dialogs, shell)
    {
    }
    app::TfmTomarelMain& window() { return ws.mainWindow(); }
    store::Dataset& list() { return ws.dm().tbPublication(); }

    // Shows the window and lets the start step run; its result.
    bool start()
    {
        QSignalSpy spy(&window(), &app::TfmTomarelMain::startFinished);
        window().show();
        if (!spy.wait(10000))
            return false;
        return spy.first().first().toBool();
    }
    QList<qlonglong> listedProducts()
    {
        QList<qlonglong> products;
        for (int row = 0; row < list().recordCount(); ++row)
            products << list().rowAt(row).value(QStringLiteral("PRODUCT_NO")).toLongLong();
        return products;
    }
    void selectRows(const QList<int>& rows)
    {
        QTableView* grid = window().grPricelist();
        grid->clearSelection();
        for (int row : rows)
            grid->selectionModel()->select(grid->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    int columnOf(const QString& field) { return window().priceModel()->columnOfField(field); }
    // A column of the product's stored row, read past the list.
    QVariant stored(qlonglong productNo, const QString& column)
    {
        QSqlQuery q(ws.dm().database());
        q.prepare("SELECT " + column + " FROM PPUBLICATION WHERE PRODUCT_NO = ?");
        q.addBindValue(productNo);
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }
};

// A started window over a fresh workstation, its boxes recorded from here on.
// The waits of onModal and onModalOf. One whose dialog never came would
// act in a later test, on locals long gone: each test ends them.
inline QObject& modalWaits()
{
    static QObject* waits = new QObject;
    return *waits;
}

inline void endModalWaits() { qDeleteAll(modalWaits().findChildren<QTimer*>(Qt::FindDirectChildrenOnly)); }

class StartedWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        s = std::make_unique<Session>(makeWorkstation(dir));
        ASSERT_TRUE(s->start());
        s->dialogs.clear();
    }
    void TearDown() override { endModalWaits(); }
    app::TfmTomarelMain& w() { return s->window(); }

    test::TempDir dir;
    std::unique_ptr<Session> s;
};

// Runs `act` on the next modal dialog once it is shown (the caller then
// starts what opens it).
inline void onModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer(&modalWaits());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            // A user types once the dialog has come to the front.
            EXPECT_TRUE(QTest::qWaitFor([modal] { return QApplication::activeWindow() == modal; }))
                << modal->metaObject()->className();
            act(modal);
        }
    });
    timer->start();
}

// Runs `act` on the next modal dialog of type T once it is shown.
template <typename T> QTimer* onModalOf(std::function<void(T*)> act)
{
    auto* timer = new QTimer(&modalWaits());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
    return timer;
}

} // namespace fixture
