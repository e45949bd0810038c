#pragma once
#include "store/Database.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantMap>
#include <sqlite3.h>

// Rows put straight into the open shop, as an earlier session (or another
// program) would have left them; the rowid of the row is returned.
inline qint64 insert(const QString& table, const QVariantMap& fields)
{
    QStringList cols, marks;
    QVariantList values;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        cols << QString("\"%1\"").arg(it.key());
        marks << "?";
        values << it.value();
    }
    Dm->db()->exec(QString("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table, cols.join(", "), marks.join(", ")),
                   values);
    return sqlite3_last_insert_rowid(Dm->db()->handle());
}

// Every table of the data module read again, after rows went in behind it.
inline void refreshAll()
{
    for (store::Table* t : Dm->tables())
        t->refresh();
}

// One of the shop's point rates, posted as the setup screen posts it.
inline void setRate(const char* field, double value)
{
    Dm->DbSetup->edit();
    Dm->DbSetup->fieldByName(field).setAsFloat(value);
    Dm->DbSetup->post();
}

// The first value a query gives on the program's own connection, where the
// goods lines live (they never reach the file).
inline QString onConnection(const QString& sql)
{
    QSqlQuery q = Dm->db()->prepare(sql);
    return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<failed>");
}

// Every row a query gives on the program's connection, each as its texts; a
// query that fails throws as the store's own do.
inline QList<QStringList> connectionRows(const QString& sql)
{
    QSqlQuery q = Dm->db()->prepare(sql);
    if (!q.exec())
        store::Database::check(q, sql);
    QList<QStringList> out;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        out << row;
    }
    return out;
}

inline int connectionCount(const QString& table)
{
    return connectionRows(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table))[0][0].toInt();
}
