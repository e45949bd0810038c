#include "store/Statement.h"
#include "store/Error.h"
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <sqlite3.h>

namespace store {

namespace {

// What Qt's driver stores as NULL: besides a null variant, a null text or
// byte array, and a date or time that is not valid.
bool isNullValue(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime*>(v.constData())->isValid();
    case QMetaType::QDate:
        return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime:
        return !static_cast<const QTime*>(v.constData())->isValid();
    default:
        return false;
    }
}

QString messageOf(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

} // namespace

Statement::Statement(sqlite3* db, const QString& sqlText) : m_db(db), m_sql(sqlText)
{
    if (!db)
        throw Error(QStringLiteral("데이터베이스가 열려 있지 않습니다."));
    const QByteArray utf8 = sqlText.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()) + 1, SQLITE_PREPARE_PERSISTENT, &m_stmt, &tail);
    if (rc != SQLITE_OK || !m_stmt) {
        const QString why = messageOf(db);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw Error(QStringLiteral("SQL 문을 준비할 수 없습니다.\r%1\r%2").arg(why, sqlText));
    }
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw Error(QStringLiteral("SQL 문을 준비할 수 없습니다.\r한 번에 한 문장만 실행할 수 있습니다.\r%1").arg(sqlText));
    }
    m_bound.resize(sqlite3_bind_parameter_count(m_stmt));
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

void Statement::bindValue(int index, const QVariant& value)
{
    if (m_onRow || m_pending) {
        sqlite3_reset(m_stmt);
        m_onRow = m_pending = false;
    }
    if (index < 0 || index >= m_bound.size())
        throw Error(QStringLiteral("SQL 문의 값 자리가 맞지 않습니다.\r%1").arg(m_sql));
    const int at = index + 1;
    int rc = SQLITE_OK;
    if (isNullValue(value)) {
        m_bound[index] = QVariant();
        rc = sqlite3_bind_null(m_stmt, at);
    } else {
        switch (value.typeId()) {
        case QMetaType::QByteArray: {
            m_bound[index] = value;
            const QByteArray* b = static_cast<const QByteArray*>(m_bound[index].constData());
            rc = sqlite3_bind_blob(m_stmt, at, b->constData(), int(b->size()), SQLITE_STATIC);
            break;
        }
        case QMetaType::Int:
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_stmt, at, value.toInt());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_stmt, at, value.toDouble());
            break;
        case QMetaType::UInt:
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(m_stmt, at, value.toLongLong());
            break;
        case QMetaType::QDateTime:
            rc = bindText(at, index, value.toDateTime().toString(Qt::ISODateWithMs));
            break;
        case QMetaType::QTime:
            rc = bindText(at, index, value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
            break;
        case QMetaType::QString:
            rc = bindText(at, index, *static_cast<const QString*>(value.constData()));
            break;
        default:
            rc = bindText(at, index, value.toString());
            break;
        }
    }
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("SQL 문에 값을 넣지 못했습니다.\r%1").arg(messageOf(m_db)));
}

// Text goes in as UTF-8, the file's own encoding: Qt converts faster than
// SQLite does from UTF-16.
int Statement::bindText(int at, int index, const QString& text)
{
    m_bound[index] = text.toUtf8();
    const QByteArray* b = static_cast<const QByteArray*>(m_bound[index].constData());
    return sqlite3_bind_text(m_stmt, at, b->constData(), int(b->size()), SQLITE_STATIC);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_onRow = true;
        return true;
    }
    m_onRow = false;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_stmt);
        return false;
    }
    // The reset gives the specific error where step gave a generic one.
    sqlite3_reset(m_stmt);
    m_error = messageOf(m_db);
    return false;
}

bool Statement::exec()
{
    if (m_onRow || m_pending)
        sqlite3_reset(m_stmt);
    m_onRow = m_pending = false;
    m_error.clear();
    m_pending = step();
    return m_error.isEmpty();
}

bool Statement::next()
{
    if (m_pending) {
        m_pending = false;
        return true;
    }
    if (!m_onRow)
        return false;
    return step();
}

QVariant Statement::value(int col) const
{
    if (!m_onRow || col < 0 || col >= sqlite3_column_count(m_stmt))
        return QVariant();
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, col));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, col)),
                                   sqlite3_column_bytes(m_stmt, col)));
    default: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, col)));
    }
    }
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

void Statement::finish()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    for (QVariant& v : m_bound)
        v = QVariant();
    m_onRow = m_pending = false;
}

qint64 Statement::lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

int Statement::rowsChanged() const { return sqlite3_changes(m_db); }

} // namespace store
