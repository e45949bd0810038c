#include "store/Table.h"
#include "base/CodePage.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Statement.h"
#include <QSqlError>
#include <algorithm>

namespace store {

namespace {

constexpr int kCacheLimit = 4096;

FieldType typeFromDecl(const QString& decl)
{
    const QString d = decl.toUpper();
    if (d.contains(QLatin1String("INT")))
        return FieldType::Integer;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")))
        return FieldType::Float;
    if (d.contains(QLatin1String("BLOB")))
        return FieldType::Blob;
    return FieldType::Text;
}

// SQLite's order of two stored values: NULL, then numbers, then text, then
// blobs; NOCASE folds only ASCII letters of the UTF-8 bytes.
int storageClass(const QVariant& v)
{
    if (v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::QString: return 2;
    case QMetaType::QByteArray: return 3;
    default: return 1;
    }
}

int compareStored(const QVariant& a, const QVariant& b, bool noCase)
{
    const int ca = storageClass(a), cb = storageClass(b);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    if (ca == 0)
        return 0;
    if (ca == 1) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const QByteArray x = ca == 2 ? a.toString().toUtf8() : a.toByteArray();
    const QByteArray y = cb == 2 ? b.toString().toUtf8() : b.toByteArray();
    const int n = int(std::min(x.size(), y.size()));
    for (int i = 0; i < n; ++i) {
        unsigned char p = uchar(x[i]), q = uchar(y[i]);
        if (noCase && ca == 2) {
            if (p >= 'A' && p <= 'Z')
                p = uchar(p + 32);
            if (q >= 'A' && q <= 'Z')
                q = uchar(q + 32);
        }
        if (p != q)
            return p < q ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

QString sqliteText(const QSqlQuery& q)
{
    QString t = q.lastError().databaseText();
    return t.isEmpty() ? q.lastError().text() : t;
}

} // namespace

Table::Table(Database* db, const QString& tableName, QObject* parent)
    : DataSet(parent), m_db(db), m_def(findTable(tableName))
{
    QString n = tableName.trimmed();
    if (n.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        n.chop(3);
    m_name = m_def ? m_def->name : n;
    if (m_db)
        m_db->attach(this);
}

Table::~Table()
{
    if (m_db)
        m_db->detach(this);
}

void Table::dropStatements()
{
    m_fetchQuery.reset();
    m_idsQuery.reset();
    m_idsSql.clear();
    m_insertQuery.reset();
    m_updateQueries.clear();
}

Statement& Table::writeQuery(const QByteArray& changedKey, bool insert, const std::function<QString()>& sqlText)
{
    if (insert) {
        // The column list of an insert never changes while the fields stay.
        if (!m_insertQuery)
            m_insertQuery = std::make_unique<Statement>(m_db->handle(), sqlText());
        return *m_insertQuery;
    }
    auto it = m_updateQueries.find(changedKey);
    if (it == m_updateQueries.end()) {
        if (m_updateQueries.size() >= 16)
            m_updateQueries.clear();
        it = m_updateQueries.insert(changedKey, std::make_shared<Statement>(m_db->handle(), sqlText()));
    }
    return **it;
}

void Table::databaseGone()
{
    dropStatements();
    m_db = nullptr;
    m_state = State::Inactive;
    m_ids.clear();
}

void Table::requireActive() const
{
    if (m_state == State::Inactive)
        throw Error(QStringLiteral("'%1' 테이블이 열려 있지 않습니다.").arg(m_name));
}

void Table::requireEditing(const char* op) const
{
    requireActive();
    if (m_state != State::Edit && m_state != State::Insert)
        throw Error(QStringLiteral("'%1' 테이블이 편집 상태가 아닙니다. (%2)").arg(m_name, QString::fromLatin1(op)));
}

// ---- open / close ----------------------------------------------------------

void Table::buildFields()
{
    clearFields();
    m_rowidAliasCol = -1;
    QSqlQuery q(m_db->sql());
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteId(m_name))))
        throw Error(QStringLiteral("'%1' 테이블 구조를 읽을 수 없습니다.\r%2").arg(m_name, sqliteText(q)));
    QStringList cols;
    while (q.next()) {
        const QString col = q.value(1).toString();
        const QString decl = q.value(2).toString();
        const bool pk = q.value(5).toInt() > 0;
        FieldInfo f;
        if (const FieldDef* d = m_def ? m_def->field(col) : nullptr) {
            f.name = d->name;
            f.type = d->type;
            f.size = d->size;
            f.caption = d->caption;
            f.visible = !d->hidden;
            f.displayFormat = d->displayFormat;
            f.readOnly = d->readOnly;
        } else {
            f.name = col;
            f.type = typeFromDecl(decl);
            f.caption = col;
        }
        if (pk && decl.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            m_rowidAliasCol = int(m_fields.size());
        m_fields.append(f);
        cols << quoteId(col);
    }
    if (m_fields.isEmpty())
        throw Error(QStringLiteral("'%1' 테이블이 없습니다.").arg(m_name));
    m_columnList = cols.join(QLatin1String(", "));
    dropStatements();
    m_fetchQuery = std::make_unique<Statement>(
        m_db->handle(), QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(m_columnList, quoteId(m_name)));
}

void Table::open()
{
    if (active())
        return;
    if (!m_db)
        throw Error(QStringLiteral("'%1' 테이블의 데이터베이스가 닫혔습니다.").arg(m_name));
    buildFields();
    applyOrder();
    m_state = State::Browse;
    m_linkValues = masterValues();
    m_cache.clear();
    loadIds(0, 0);
    Q_EMIT opened();
    Q_EMIT stateChanged();
}

void Table::close()
{
    if (!active())
        return;
    m_state = State::Inactive;
    m_ids.clear();
    m_cache.clear();
    m_pos = -1;
    m_curId = 0;
    m_buf.clear();
    m_modified = false;
    dropStatements();
    m_eof = m_bof = true;
    Q_EMIT closed();
    Q_EMIT stateChanged();
    notifyReset();
    notifyCurrent();
}

// ---- order -------------------------------------------------------------------

void Table::resolveOrder(const QStringList& fields, bool noCase)
{
    m_orderFields.clear();
    m_orderNoCase = noCase;
    for (const QString& f : fields) {
        if (f.trimmed().isEmpty())
            continue;
        if (!m_fields.isEmpty() && fieldIndex(f) < 0)
            throw Error(QStringLiteral("'%1' 필드를 찾을 수 없습니다. (%2)").arg(f.trimmed(), m_name));
        m_orderFields << f.trimmed();
    }
    // An order on the row id alone is the plain row id order.
    if (m_orderFields.size() == 1 && m_rowidAliasCol >= 0
        && m_fields[m_rowidAliasCol].name.compare(m_orderFields.first(), Qt::CaseInsensitive) == 0)
        m_orderFields.clear();
}

void Table::setIndexName(const QString& name)
{
    const QString n = name.trimmed();
    if (!n.isEmpty() && !(m_def && m_def->index(n)))
        throw Error(QStringLiteral("'%1' 인덱스를 찾을 수 없습니다. (%2)").arg(n, m_name));
    if (active())
        checkBrowseMode();
    const qint64 keep = m_curId;
    m_indexName = n;
    m_indexFieldNames.clear();
    applyOrder();
    if (active())
        loadIds(keep, 0);
}

void Table::setIndexFieldNames(const QString& fieldsText)
{
    if (active())
        checkBrowseMode();
    const qint64 keep = m_curId;
    const QString oldFields = m_indexFieldNames, oldName = m_indexName;
    m_indexFieldNames = fieldsText.trimmed();
    m_indexName.clear();
    try {
        applyOrder();
    } catch (...) {
        m_indexFieldNames = oldFields;
        m_indexName = oldName;
        applyOrder();
        throw;
    }
    if (active())
        loadIds(keep, 0);
}

void Table::applyOrder()
{
    QStringList fields;
    bool noCase = false;
    if (!m_indexName.isEmpty()) {
        fields = m_def->index(m_indexName)->fields;
        noCase = true;
    } else {
        const QStringList wanted = m_indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        auto startsWith = [&](const QStringList& have) {
            if (have.size() < wanted.size())
                return false;
            for (int i = 0; i < wanted.size(); ++i)
                if (have[i].compare(wanted[i].trimmed(), Qt::CaseInsensitive) != 0)
                    return false;
            return true;
        };
        if (wanted.isEmpty() || (m_def && startsWith(m_def->primary) && m_def->primary.size() == wanted.size())) {
            if (m_def)
                fields = m_def->primary;
        } else {
            // The first index that begins with these fields gives the full order.
            fields = wanted;
            noCase = true;
            if (m_def)
                for (const IndexDef& ix : m_def->indexes)
                    if (startsWith(ix.fields)) {
                        fields = ix.fields;
                        break;
                    }
        }
    }
    resolveOrder(fields, noCase);
}

QString Table::orderClause() const
{
    QStringList parts;
    for (const QString& f : m_orderFields)
        parts << (m_orderNoCase ? quoteId(f) + QLatin1String(" COLLATE NOCASE") : quoteId(f));
    parts << QStringLiteral("rowid");
    return QStringLiteral(" ORDER BY ") + parts.join(QLatin1String(", "));
}

QString Table::comparisonCollate(int) const
{
    // Secondary indexes are built NOCASE on every column, numbers included; a
    // comparison must name the same collation or SQLite cannot search the index.
    return m_orderNoCase ? QStringLiteral(" COLLATE NOCASE") : QString();
}

// ---- master-detail -------------------------------------------------------

void Table::setMasterSource(Table* master, const QString& masterFields, const QString& detailFields)
{
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterFields = masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    m_detailFields = detailFields.isEmpty() ? m_masterFields : detailFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& f : m_masterFields)
        f = f.trimmed();
    for (QString& f : m_detailFields)
        f = f.trimmed();
    if (m_master) {
        connect(m_master, &DataSet::currentChanged, this, &Table::onMasterChanged);
        connect(m_master, &DataSet::closed, this, &Table::onMasterChanged);
    }
    if (active()) {
        m_linkValues = masterValues();
        loadIds(0, 0);
    }
}

QVariantList Table::masterValues() const
{
    QVariantList out;
    if (!m_master)
        return out;
    for (const QString& f : m_masterFields) {
        const int i = m_master->active() ? m_master->fieldIndex(f) : -1;
        out << ((i >= 0 && m_master->recordCount() + (m_master->state() == State::Insert ? 1 : 0) > 0)
                    ? m_master->value(i)
                    : QVariant());
    }
    return out;
}

void Table::onMasterChanged()
{
    if (!active())
        return;
    const QVariantList now = masterValues();
    bool same = now.size() == m_linkValues.size();
    for (int i = 0; same && i < now.size(); ++i)
        same = now[i].isNull() == m_linkValues[i].isNull() && now[i] == m_linkValues[i];
    if (same)
        return;
    checkBrowseMode();
    m_linkValues = now;
    loadIds(0, 0);
}

QString Table::filterClause() const
{
    if (!m_master)
        return QString();
    // NOCASE matches the detail's index (numbers compare the same either way).
    QStringList parts;
    for (const QString& f : m_detailFields)
        parts << quoteId(f) + QLatin1String(" = ? COLLATE NOCASE");
    return parts.join(QLatin1String(" AND "));
}

QVariantList Table::filterValues() const { return m_master ? m_linkValues : QVariantList(); }

// ---- row ids and rows -----------------------------------------------------------

void Table::loadIds(qint64 keepId, int fallbackPos)
{
    const QString where = filterClause();
    const QString sqlText = QStringLiteral("SELECT rowid FROM %1%2%3")
                                .arg(quoteId(m_name), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
                                     orderClause());
    if (!m_idsQuery || sqlText != m_idsSql) {
        m_idsQuery = std::make_unique<Statement>(m_db->handle(), sqlText);
        m_idsSql = sqlText;
    }
    Statement& q = *m_idsQuery;
    const QVariantList values = filterValues();
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    m_ids.clear();
    bool anyNull = false;
    for (const QVariant& v : values)
        anyNull |= v.isNull();
    if (!anyNull) {
        if (!q.exec()) {
            const QString why = q.lastError();
            q.finish();
            throw Error(QStringLiteral("'%1' 테이블을 읽을 수 없습니다.\r%2").arg(m_name, why));
        }
        while (q.next())
            m_ids.push_back(q.value(0).toLongLong());
        q.finish();
    }
    m_cache.clear();
    reposition(keepId, fallbackPos);
    notifyReset();
    notifyCurrent();
}

bool Table::placeInserted(qint64 id)
{
    // Reading every row id again after each insert made a ten-line stock-in
    // read a vendor's whole history ten times; the new row's place is found
    // by comparing keys instead.
    const QVector<QVariant> mine = rowById(id);
    if (m_master) {
        // The row carries the master's values as they were linked: it is in
        // the detail set without asking the database.
        bool linked = m_detailFields.size() == m_linkValues.size();
        for (int i = 0; linked && i < m_detailFields.size(); ++i) {
            const QVariant& v = mine.value(fieldIndex(m_detailFields[i]));
            linked = !v.isNull() && !m_linkValues[i].isNull() && v.toString() == m_linkValues[i].toString();
        }
        if (!linked) {
            const QString where = filterClause();
            Statement& q = m_db->cached(
                QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ? AND %2").arg(quoteId(m_name), where));
            q.bindValue(0, id);
            const QVariantList values = filterValues();
            for (int i = 0; i < values.size(); ++i)
                q.bindValue(i + 1, values.at(i));
            const bool inside = q.exec() && q.next();
            q.finish();
            if (!inside)
                return false; // outside the detail set: the full reload decides
        }
    }
    QVector<int> cols;
    for (const QString& f : m_orderFields) {
        const int c = fieldIndex(f);
        if (c < 0)
            return false;
        cols << c;
    }
    auto before = [&](qint64 other) {
        const QVector<QVariant>& row = rowById(other);
        for (int c : cols) {
            const int r = compareStored(row.value(c), mine.value(c), m_orderNoCase);
            if (r != 0)
                return r < 0;
        }
        return other < id;
    };
    int lo = 0, hi = int(m_ids.size());
    // A new row mostly sorts last (the highest id among equal keys): one
    // comparison instead of a search that reads a row at every step.
    if (hi > 0 && before(m_ids[hi - 1]))
        lo = hi;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (before(m_ids[mid]))
            lo = mid + 1;
        else
            hi = mid;
    }
    m_ids.insert(m_ids.begin() + lo, id);
    m_pos = lo;
    m_curId = id;
    m_buf = mine;
    m_bof = m_eof = false;
    return true;
}

void Table::reposition(qint64 keepId, int fallbackPos)
{
    int pos = -1;
    if (keepId != 0) {
        auto it = std::find(m_ids.begin(), m_ids.end(), keepId);
        if (it != m_ids.end())
            pos = int(it - m_ids.begin());
    }
    if (pos < 0 && !m_ids.empty())
        pos = std::clamp(fallbackPos, 0, int(m_ids.size()) - 1);
    if (pos < 0) {
        m_pos = -1;
        m_curId = 0;
        clearBuffer();
        m_bof = m_eof = true;
        return;
    }
    m_pos = pos;
    m_curId = m_ids[pos];
    m_buf = rowById(m_curId);
    m_bof = pos == 0 && keepId == 0;
    m_eof = false;
}

void Table::clearBuffer()
{
    m_buf = QVector<QVariant>(m_fields.size());
}

QVector<QVariant> Table::fetchRow(qint64 id)
{
    Statement& q = *m_fetchQuery;
    q.bindValue(0, id);
    if (!q.exec()) {
        const QString why = q.lastError();
        q.finish();
        throw Error(QStringLiteral("'%1' 테이블을 읽을 수 없습니다.\r%2").arg(m_name, why));
    }
    QVector<QVariant> row;
    if (q.next()) {
        row.resize(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i)
            row[i] = q.value(i);
    }
    q.finish();
    return row;
}

const QVector<QVariant>& Table::rowById(qint64 id)
{
    auto it = m_cache.constFind(id);
    if (it != m_cache.constEnd())
        return *it;
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();
    QVector<QVariant> row = fetchRow(id);
    if (row.isEmpty())
        row.resize(m_fields.size()); // removed behind our back: shows blank until refreshed
    return *m_cache.insert(id, row);
}

void Table::goTo(int row)
{
    requireActive();
    if (row < 0 || row >= int(m_ids.size()))
        return;
    m_pos = row;
    m_curId = m_ids[row];
    m_buf = rowById(m_curId);
    notifyCurrent();
}

QVariant Table::value(int col) const
{
    if (col < 0 || col >= m_buf.size())
        return QVariant();
    return m_buf[col];
}

QVariant Table::valueAt(int row, int col)
{
    if (!active() || row < 0 || row >= int(m_ids.size()) || col < 0 || col >= m_fields.size())
        return QVariant();
    if (row == m_pos && m_state == State::Edit)
        return m_buf[col];
    return rowById(m_ids[row])[col];
}

int Table::recordCount() const { return active() ? int(m_ids.size()) : 0; }

int Table::recNo() const
{
    if (!active() || m_pos < 0)
        return 0;
    return m_pos + 1;
}

void Table::setRecNo(int n)
{
    requireActive();
    checkBrowseMode();
    if (m_ids.empty())
        return;
    goTo(std::clamp(n, 1, int(m_ids.size())) - 1);
    m_bof = m_eof = false;
}

// ---- editing -------------------------------------------------------------------

void Table::setValue(int col, const QVariant& v)
{
    requireEditing("값 입력");
    if (col < 0 || col >= m_fields.size())
        throw Error(QStringLiteral("'%1' 테이블에 없는 필드입니다.").arg(m_name));
    const FieldInfo& f = m_fields[col];
    if (f.readOnly)
        throw Error(QStringLiteral("'%1' 항목은 자동으로 채워지는 읽기 전용 필드입니다.").arg(f.caption));
    if ((f.type == FieldType::Text || f.type == FieldType::Memo) && !v.isNull()) {
        const QString s = v.toString();
        const int bytes = codepage::cp949Length(s);
        if (bytes < 0)
            throw Error(QStringLiteral("'%1' 항목에 저장할 수 없는 문자가 있습니다: '%2'")
                            .arg(f.caption, codepage::firstUnencodable(s)));
        if (f.type == FieldType::Text && f.size > 0 && bytes > f.size)
            throw Error(QStringLiteral("'%1' 항목은 %2바이트까지 입력할 수 있습니다. (입력 %3바이트, 한글은 한 글자에 2바이트)")
                            .arg(f.caption)
                            .arg(f.size)
                            .arg(bytes));
    }
    m_buf[col] = v;
    m_changed[col] = true;
    m_modified = true;
    Q_EMIT fieldChanged(col);
}

void Table::append()
{
    requireActive();
    checkBrowseMode();
    m_savedPos = m_pos;
    clearBuffer();
    m_changed.assign(m_fields.size(), false);
    m_modified = false;
    m_state = State::Insert;
    // A new detail row belongs to the master's current row.
    if (m_master)
        for (int i = 0; i < m_detailFields.size() && i < m_linkValues.size(); ++i) {
            const int col = fieldIndex(m_detailFields[i]);
            if (col >= 0)
                m_buf[col] = m_linkValues[i];
        }
    m_eof = m_bof = false;
    Q_EMIT stateChanged();
    notifyCurrent();
}

void Table::edit()
{
    requireActive();
    if (editing())
        return;
    if (m_ids.empty()) {
        append();
        return;
    }
    QVector<QVariant> fresh = fetchRow(m_curId);
    if (fresh.isEmpty())
        throw Error(QStringLiteral("'%1' 테이블의 자료가 이미 삭제되었습니다. 화면을 새로 고치세요.").arg(m_name));
    m_cache.insert(m_curId, fresh);
    m_buf = fresh;
    m_changed.assign(m_fields.size(), false);
    m_modified = false;
    m_state = State::Edit;
    Q_EMIT stateChanged();
    notifyCurrent();
}

void Table::post()
{
    requireEditing("저장");
    if (m_def)
        for (const QString& key : m_def->primary) {
            const int col = fieldIndex(key);
            if (col >= 0 && !m_fields[col].readOnly && m_buf[col].isNull())
                throw Error(QStringLiteral("'%1' 항목(키)이 비어 있어 저장할 수 없습니다.").arg(m_fields[col].caption));
        }

    const bool inserting = m_state == State::Insert;
    qint64 id = m_curId;
    bool orderTouched = inserting;
    QVector<QVariant> returned;
    if (inserting) {
        QVariantList vals;
        for (int i = 0; i < m_fields.size(); ++i)
            if (!m_fields[i].readOnly)
                vals << m_buf[i];
        Statement& q = writeQuery({}, true, [this] {
            QStringList cols, marks;
            for (const FieldInfo& f : m_fields) {
                if (f.readOnly)
                    continue;
                cols << quoteId(f.name);
                marks << QStringLiteral("?");
            }
            return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quoteId(m_name), cols.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        });
        for (int i = 0; i < vals.size(); ++i)
            q.bindValue(i, vals[i]);
        const bool ok = q.exec();
        const QString failure = q.lastError();
        if (ok)
            id = q.lastInsertId();
        q.finish();
        if (!ok)
            throw Error(QStringLiteral("'%1' 테이블에 자료를 저장하지 못했습니다.\r%2").arg(m_name, failure));
        // The row as stored (defaults, affinity, the new key). Read back by
        // its row id: a RETURNING clause made SQLite build a result table
        // for every insert, which cost more than the read.
        returned = fetchRow(id);
    } else {
        // The statement is kept per set of changed fields; its text is made
        // only the first time.
        QByteArray changedKey;
        QVariantList vals;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (!m_changed[i] || m_fields[i].readOnly)
                continue;
            changedKey.append(char(i & 0xff)).append(char(i >> 8));
            vals << m_buf[i];
            for (const QString& f : m_orderFields)
                orderTouched |= f.compare(m_fields[i].name, Qt::CaseInsensitive) == 0;
            for (const QString& f : m_detailFields)
                orderTouched |= f.compare(m_fields[i].name, Qt::CaseInsensitive) == 0;
            if (i == m_rowidAliasCol) {
                orderTouched = true;
                id = m_buf[i].toLongLong();
            }
        }
        if (!vals.isEmpty()) {
            Statement& q = writeQuery(changedKey, false, [this] {
                QStringList sets;
                for (int i = 0; i < m_fields.size(); ++i)
                    if (m_changed[i] && !m_fields[i].readOnly)
                        sets << quoteId(m_fields[i].name) + QLatin1String(" = ?");
                return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quoteId(m_name), sets.join(QLatin1String(", ")));
            });
            for (int i = 0; i < vals.size(); ++i)
                q.bindValue(i, vals[i]);
            q.bindValue(int(vals.size()), m_curId);
            const bool ok = q.exec();
            const QString failure = q.lastError();
            q.finish();
            if (!ok)
                throw Error(QStringLiteral("'%1' 테이블의 자료를 고치지 못했습니다.\r%2").arg(m_name, failure));
        }
    }

    m_state = State::Browse;
    m_modified = false;
    // An insert leaves the row the cursor was on as it was (and it is what
    // the new row's placement compares with next).
    if (!inserting)
        m_cache.remove(m_curId);
    m_cache.remove(id);
    if (!returned.isEmpty() && m_cache.size() < kCacheLimit)
        m_cache.insert(id, returned);
    Q_EMIT stateChanged();
    Q_EMIT afterPost();

    const bool plainAppend = inserting && m_orderFields.isEmpty() && !m_master && m_def && m_def->hasAutoKey();
    if (plainAppend) {
        // A new auto key is the largest row id: it goes last in row id order.
        m_ids.push_back(id);
        m_pos = int(m_ids.size()) - 1;
        m_curId = id;
        m_buf = rowById(id);
        notifyReset();
        notifyCurrent();
    } else if (inserting && placeInserted(id)) {
        notifyReset();
        notifyCurrent();
    } else if (orderTouched) {
        loadIds(id, m_pos < 0 ? 0 : m_pos);
    } else {
        m_buf = rowById(id);
        notifyRow(m_pos);
        notifyCurrent();
    }
}

void Table::cancel()
{
    requireActive();
    if (!editing())
        return;
    const bool inserting = m_state == State::Insert;
    m_state = State::Browse;
    m_modified = false;
    if (inserting) {
        if (m_savedPos >= 0 && m_savedPos < int(m_ids.size())) {
            m_pos = m_savedPos;
            m_curId = m_ids[m_pos];
            m_buf = rowById(m_curId);
        } else {
            reposition(0, 0);
        }
    } else if (m_curId != 0) {
        m_buf = rowById(m_curId);
    }
    Q_EMIT stateChanged();
    notifyCurrent();
}

void Table::checkBrowseMode()
{
    if (!editing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

void Table::deleteRecord()
{
    requireActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_ids.empty() || m_pos < 0)
        throw Error(QStringLiteral("'%1' 테이블에 삭제할 자료가 없습니다.").arg(m_name));
    QSqlQuery q = m_db->prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteId(m_name)));
    q.addBindValue(m_curId);
    if (!q.exec())
        throw Error(QStringLiteral("'%1' 테이블의 자료를 삭제하지 못했습니다.\r%2").arg(m_name, sqliteText(q)));
    m_cache.remove(m_curId);
    m_ids.erase(m_ids.begin() + m_pos);
    Q_EMIT afterDelete();
    const int pos = m_pos;
    if (m_ids.empty()) {
        reposition(0, 0);
    } else {
        m_pos = std::min(pos, int(m_ids.size()) - 1);
        m_curId = m_ids[m_pos];
        m_buf = rowById(m_curId);
        m_eof = m_bof = false;
    }
    notifyReset();
    notifyCurrent();
}

void Table::refreshRow(qint64 id)
{
    m_cache.remove(id);
    if (!active())
        return;
    auto it = std::find(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end())
        return;
    const int pos = int(it - m_ids.begin());
    if (id == m_curId && !editing()) {
        m_buf = rowById(id);
        notifyRow(pos);
        notifyCurrent();
    } else {
        notifyRow(pos);
    }
}

void Table::refresh()
{
    requireActive();
    checkBrowseMode();
    m_linkValues = masterValues();
    loadIds(m_curId, m_pos < 0 ? 0 : m_pos);
}

void Table::emptyTable()
{
    if (!m_db)
        throw Error(QStringLiteral("'%1' 테이블의 데이터베이스가 닫혔습니다.").arg(m_name));
    if (editing())
        cancel();
    m_db->exec(QStringLiteral("DELETE FROM %1").arg(quoteId(m_name)));
    if (active())
        loadIds(0, 0);
}

void Table::afterRollback()
{
    if (!active())
        return;
    if (editing()) {
        m_state = State::Browse;
        m_modified = false;
        Q_EMIT stateChanged();
    }
    m_linkValues = masterValues();
    loadIds(m_curId, m_pos < 0 ? 0 : m_pos);
}

// ---- searching ----------------------------------------------------------------

qint64 Table::findFirst(const QString& extraWhere, const QVariantList& extraValues)
{
    QString where = filterClause();
    QVariantList values = filterValues();
    for (const QVariant& v : values)
        if (v.isNull())
            return 0; // a detail of an empty master has no rows
    if (!extraWhere.isEmpty())
        where = where.isEmpty() ? extraWhere : where + QLatin1String(" AND (") + extraWhere + QLatin1Char(')');
    values += extraValues;
    QSqlQuery q = m_db->prepare(QStringLiteral("SELECT rowid FROM %1%2%3 LIMIT 1")
                                    .arg(quoteId(m_name), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
                                         orderClause()));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw Error(QStringLiteral("'%1' 테이블을 검색하지 못했습니다.\r%2").arg(m_name, sqliteText(q)));
    return q.next() ? q.value(0).toLongLong() : 0;
}

bool Table::positionOn(qint64 id)
{
    auto it = std::find(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end()) {
        // The row reached the disk after this cursor read its order (another
        // table object or a query wrote it): read the order again.
        loadIds(m_curId, m_pos < 0 ? 0 : m_pos);
        it = std::find(m_ids.begin(), m_ids.end(), id);
        if (it == m_ids.end())
            return false;
    }
    goTo(int(it - m_ids.begin()));
    m_eof = m_bof = false;
    return true;
}

bool Table::findKey(const QVariantList& values)
{
    requireActive();
    checkBrowseMode();
    QStringList keys = m_orderFields;
    if (keys.isEmpty() && m_rowidAliasCol >= 0)
        keys << m_fields[m_rowidAliasCol].name;
    if (values.isEmpty() || values.size() > keys.size())
        throw Error(QStringLiteral("'%1' 테이블의 검색 키가 맞지 않습니다.").arg(m_name));
    QStringList parts;
    for (int i = 0; i < values.size(); ++i) {
        const int col = fieldIndex(keys[i]);
        parts << quoteId(keys[i]) + QLatin1String(" = ?") + (col >= 0 ? comparisonCollate(col) : QString());
    }
    const qint64 id = findFirst(parts.join(QLatin1String(" AND ")), values);
    return id != 0 && positionOn(id);
}

bool Table::findNearest(const QVariantList& values)
{
    requireActive();
    checkBrowseMode();
    QStringList keys = m_orderFields;
    if (keys.isEmpty() && m_rowidAliasCol >= 0)
        keys << m_fields[m_rowidAliasCol].name;
    if (values.isEmpty() || values.size() > keys.size())
        throw Error(QStringLiteral("'%1' 테이블의 검색 키가 맞지 않습니다.").arg(m_name));
    // (k1, k2, ...) >= (v1, v2, ...) written out, so each part keeps its collation.
    QString expr;
    QVariantList binds;
    for (int i = int(values.size()) - 1; i >= 0; --i) {
        const int col = fieldIndex(keys[i]);
        const QString coll = col >= 0 ? comparisonCollate(col) : QString();
        const QString k = quoteId(keys[i]);
        if (expr.isEmpty()) {
            expr = k + QLatin1String(" >= ?") + coll;
            binds = {values[i]};
        } else {
            expr = QStringLiteral("%1 > ?%2 OR (%1 = ?%2 AND (%3))").arg(k, coll, expr);
            binds = QVariantList{values[i], values[i]} + binds;
        }
    }
    const qint64 id = findFirst(expr, binds);
    if (id == 0 || !positionOn(id)) {
        if (!m_ids.empty()) {
            goTo(int(m_ids.size()) - 1);
            m_eof = true;
            m_bof = false;
        }
        return false;
    }
    return true;
}

bool Table::locate(const QString& field, const QVariant& value, bool caseInsensitive, bool partialKey)
{
    requireActive();
    checkBrowseMode();
    const int col = fieldIndex(field);
    if (col < 0)
        throw Error(QStringLiteral("'%1' 필드를 찾을 수 없습니다. (%2)").arg(field, m_name));
    const bool text = m_fields[col].type == FieldType::Text || m_fields[col].type == FieldType::Memo;
    const QString coll = caseInsensitive && text ? QStringLiteral(" COLLATE NOCASE") : QString();
    QString expr;
    QVariantList binds;
    if (value.isNull() || (text && value.toString().isEmpty())) {
        expr = quoteId(field) + QLatin1String(" IS NULL OR ") + quoteId(field) + QLatin1String(" = ''");
    } else if (partialKey && text) {
        expr = QStringLiteral("substr(%1, 1, length(?)) = ?%2").arg(quoteId(field), coll);
        binds = {value, value};
    } else {
        expr = quoteId(field) + QLatin1String(" = ?") + coll;
        binds = {value};
    }
    const qint64 id = findFirst(expr, binds);
    return id != 0 && positionOn(id);
}

// ---- bookmarks -------------------------------------------------------------------

Table::Bookmark Table::bookmark() const { return m_curId; }

bool Table::bookmarkValid(Bookmark b) const
{
    return b != 0 && std::find(m_ids.begin(), m_ids.end(), b) != m_ids.end();
}

void Table::gotoBookmark(Bookmark b)
{
    requireActive();
    checkBrowseMode();
    auto it = std::find(m_ids.begin(), m_ids.end(), b);
    if (b == 0 || it == m_ids.end())
        throw Error(QStringLiteral("'%1' 테이블에서 표시해 둔 자료를 찾을 수 없습니다.").arg(m_name));
    goTo(int(it - m_ids.begin()));
    m_eof = m_bof = false;
}

// ---- a pending row --------------------------------------------------------------

PendingRow::PendingRow(Table* t) : m_table(t), m_inserting(t->state() == Table::State::Insert)
{
    for (int i = 0; i < t->fieldCount(); ++i)
        m_values << t->value(i);
}

void PendingRow::restore()
{
    if (m_table->editing() || !m_table->active())
        return;
    if (m_inserting)
        m_table->append();
    else
        m_table->edit();
    for (int i = 0; i < m_values.size(); ++i)
        if (!m_table->fieldInfo(i).readOnly && m_table->value(i) != m_values[i])
            m_table->setValue(i, m_values[i]);
}

} // namespace store
