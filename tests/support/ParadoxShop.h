#pragma once
// A whole shop written out as Paradox tables with our own table and field
// names, as another program on the same layout would keep it; and each
// table's rows as comparable text, for the round trip back in.
#include "ParadoxWriter.h"
#include "store/Audit.h"
#include "store/Database.h"
#include "store/Schema.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace paradoxtest {

inline WField paradoxField(const store::FieldDef& f)
{
    switch (f.type) {
    case store::FieldType::Text: return {f.name, Alpha, std::clamp(f.size, 1, 255)};
    case store::FieldType::Integer: return {f.name, Long, 4};
    case store::FieldType::Float: return {f.name, Number, 8};
    case store::FieldType::Boolean: return {f.name, Logical, 1};
    case store::FieldType::Auto: return {f.name, AutoInc, 4};
    case store::FieldType::Memo: return {f.name, Memo, 10 + std::clamp(f.size, 1, 240)};
    case store::FieldType::Blob: return {f.name, Blob, 10 + std::clamp(f.size, 0, 240)};
    case store::FieldType::Graphic: return {f.name, Graphic, 10 + std::clamp(f.size, 0, 240)};
    }
    return {f.name, Alpha, 1};
}

// The shop's tables a migration takes, each as NAME.DB (and NAME.MB).
// Gives the rows written per table.
inline QList<QPair<QString, int>> writeShopAsParadox(store::Database& db, const QString& dir, const QStringList& tables)
{
    QList<QPair<QString, int>> out;
    for (const QString& name : tables) {
        const store::TableDef* t = store::findTable(name);
        QList<WField> fields;
        QStringList cols;
        for (const store::FieldDef& f : t->fields) {
            fields << paradoxField(f);
            cols << store::quoteId(f.name);
        }
        Writer w(fields, 4);
        QSqlQuery q = db.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(cols.join(','), store::quoteId(name)));
        q.setForwardOnly(true);
        if (!q.exec())
            store::Database::check(q, name);
        int rows = 0;
        QVariantList row(fields.size());
        while (q.next()) {
            for (int i = 0; i < fields.size(); ++i) {
                QVariant v = q.value(i);
                if (t->fields[i].type == store::FieldType::Boolean && !v.isNull())
                    v = v.toInt() != 0;
                row[i] = v;
            }
            w.add(row);
            ++rows;
        }
        Writer::save(dir, name, w.write());
        out << qMakePair(name, rows);
    }
    return out;
}

// Every row of a table as text, in row order; an empty text and NULL are
// the same (Paradox keeps no difference between them).
inline QStringList tableRows(store::Database& db, const QString& name)
{
    const store::TableDef* t = store::findTable(name);
    QStringList cols;
    for (const store::FieldDef& f : t->fields)
        cols << (f.type == store::FieldType::Blob || f.type == store::FieldType::Graphic
                     ? QStringLiteral("hex(%1)").arg(store::quoteId(f.name))
                     : QStringLiteral("coalesce(%1, '')").arg(store::quoteId(f.name)));
    QSqlQuery q = db.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(cols.join(','), store::quoteId(name)));
    q.setForwardOnly(true);
    if (!q.exec())
        store::Database::check(q, name);
    QStringList out;
    while (q.next()) {
        QStringList r;
        for (int i = 0; i < cols.size(); ++i)
            r << q.value(i).toString();
        out << r.join(QChar(0x1f));
    }
    return out;
}

} // namespace paradoxtest
