/*
 * Runs SQL text with named parameters and keeps the whole result in memory as rows of a DataSet.
 * The text is built with setSql() or addLine(), values are given with setParam(), and then open()
 * fetches rows or execSql() runs a statement without keeping any. Since setSql() and clearSql()
 * drop the parameters, values must be set after them. The base class navigates by calling goTo().
 */
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Database.h"
#include "store/Error.h"
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace store {

// Builds a "contains" test: taking 'nan' out of 'banana' leaves 'baa', which differs, so the row
// matches. Unlike LIKE it has no wildcards and respects case. Both arguments go in as SQL text, so
// a value should be a parameter name or a quoted literal. An empty value matches nothing.
QString holdsSql(const QString& field, const QString& value)
{
    return QStringLiteral("REPLACE(%1, %2, '') <> %1").arg(field, value);
}

Query::Query(Database* db, const QString& name, QObject* parent) : DataSet(parent), m_db(db), m_name(name) {}

void Query::setSql(const QString& text)
{
    close();
    m_lines = text.split(QLatin1Char('\n'));
    m_params.clear();
}

void Query::clearSql()
{
    close();
    m_lines.clear();
    m_params.clear();
}

void Query::addLine(const QString& line)
{
    // Closes the result but keeps the parameters, unlike setSql().
    close();
    m_lines << line;
}

void Query::setParam(const QString& name, const QVariant& value)
{
    QString n = name;
    // ":id" and "id" name the same parameter; case matters.
    if (n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    m_params.insert(n, value);
}

void Query::bindAll(QSqlQuery& q) const
{
    // Every ":name" in the text must have a value; a missing one is a fault
    // of the caller, not a NULL to guess at.
    static const QRegularExpression re(QStringLiteral("(?<![:\\w]):([A-Za-z_][A-Za-z0-9_]*|[0-9]+)"));
    // The pattern skips a colon that follows a word character or another colon, so 12:30 inside a
    // literal is not taken for a parameter. Binding must come after prepare(), which discards
    // earlier values.
    const QString text = sql();
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QString n = it.next().captured(1);
        if (!m_params.contains(n))
            throw Error(QStringLiteral("SQL 매개변수 ':%1'의 값이 없습니다.").arg(n));
        q.bindValue(QLatin1Char(':') + n, m_params.value(n));
    }
}

// Preparing, binding and running can each throw before any new state is set, which leaves the
// query closed.
void Query::open()
{
    if (m_active)
        close();
    if (!m_db)
        throw Error(QStringLiteral("데이터베이스가 열려 있지 않습니다."));
    QSqlQuery q(m_db->sql());
    q.setForwardOnly(true);
    if (!q.prepare(sql()))
        throw Error(QStringLiteral("조회문이 올바르지 않습니다.\r%1").arg(q.lastError().databaseText()));
    bindAll(q);
    if (!q.exec())
        throw Error(QStringLiteral("조회하지 못했습니다.\r%1").arg(q.lastError().databaseText()));

    // close() keeps the columns, so they are replaced only here, once the new statement has run.
    clearFields();
    m_rows.clear();
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        FieldInfo f;
        f.name = rec.fieldName(i);
        f.caption = f.name;
        switch (rec.field(i).metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            f.type = FieldType::Integer;
            break;
        case QMetaType::Double:
            f.type = FieldType::Float;
            break;
        case QMetaType::QByteArray:
            f.type = FieldType::Blob;
            break;
        default:
            f.type = FieldType::Text;
        }
        f.readOnly = true;
        // A column read straight from a table keeps that field's size, so a
        // grid gives it the room the field can fill.
        if (const TableDef* t = findTable(rec.field(i).tableName()))
            if (const FieldDef* d = t->field(f.name))
                f.size = d->size;
        m_fields.append(f);
    }
    // Rows are copied out, so later writes to the tables do not show until the query is opened
    // again.
    while (q.next()) {
        QVector<QVariant> row(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i)
            row[i] = q.value(i);
        m_rows.append(row);
    }
    // Expression columns (SUM, MAX...) have no declared type: take it from the values.
    for (int c = 0; c < m_fields.size(); ++c) {
        if (m_fields[c].type != FieldType::Text)
            continue;
        bool numeric = false, other = false, isFloat = false;
        for (const auto& row : m_rows) {
            const QVariant& v = row[c];
            // Nulls say nothing about the type; a column holding only nulls stays Text.
            if (v.isNull())
                continue;
            const int t = v.typeId();
            if (t == QMetaType::LongLong || t == QMetaType::Int)
                numeric = true;
            else if (t == QMetaType::Double)
                numeric = isFloat = true;
            else {
                other = true;
                break; // one text value keeps the column text; no need to read on
            }
        }
        // Values 3 and 4 make the column Integer, 3 and 2.5 make it Float, and 3 with 'x' leaves
        // it Text.
        if (numeric && !other)
            m_fields[c].type = isFloat ? FieldType::Float : FieldType::Integer;
    }
    // The position and flags are complete before the signals, so handlers already see the first
    // row.
    m_active = true;
    m_pos = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    notifyReset();
    Q_EMIT opened();
    notifyCurrent();
}

void Query::close()
{
    if (!m_active)
        return;
    // Cleared before the signals, so a handler that calls close() again returns at once.
    m_active = false;
    m_rows.clear();
    m_pos = -1;
    m_eof = m_bof = true;
    Q_EMIT closed();
    notifyReset();
    notifyCurrent();
}

int Query::execSql()
{
    if (!m_db)
        throw Error(QStringLiteral("데이터베이스가 열려 있지 않습니다."));
    QSqlQuery q(m_db->sql());
    if (!q.prepare(sql()))
        throw Error(QStringLiteral("SQL 문이 올바르지 않습니다.\r%1").arg(q.lastError().databaseText()));
    bindAll(q);
    if (!q.exec())
        throw Error(QStringLiteral("SQL 문을 실행하지 못했습니다.\r%1").arg(q.lastError().databaseText()));
    // Rows fetched by an earlier open() are left as they are.
    return q.numRowsAffected();
}

QVariant Query::value(int col) const
{
    // With no current row the result is an invalid QVariant, which Field reads as null.
    if (m_pos < 0 || col < 0 || col >= m_fields.size())
        return QVariant();
    return m_rows[m_pos][col];
}

QVariant Query::valueAt(int row, int col)
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= m_fields.size())
        return QVariant();
    return m_rows[row][col];
}

void Query::setRecNo(int n)
{
    if (m_rows.isEmpty())
        return;
    // Of 5 rows, 9 selects the fifth and 0 the first. The empty case has to return earlier, as
    // clamp() needs its upper bound no lower than 1.
    goTo(std::clamp(n, 1, int(m_rows.size())) - 1);
    m_bof = m_eof = false;
}

void Query::goTo(int row)
{
    // Positions out of range are ignored. The end flags are left to the caller.
    if (row < 0 || row >= m_rows.size())
        return;
    m_pos = row;
    notifyCurrent();
}

} // namespace store
