/*
 * Lets a report walk a store table or query row by row. The walk moves the data set's own cursor,
 * so the table and query wrappers note the current row and disable controls when built. Their
 * destructors try to return to that row, then enable controls again.
 */
#include "platform/report/Sources.h"
#include "store/Error.h"
#include "store/Query.h"
#include "store/Table.h"

namespace report {

bool DataSetSource::first()
{
    if (!m_ds->active())
        throw store::Error(QStringLiteral("'%1'이(가) 열려 있지 않습니다.").arg(m_ds->name()));
    m_ds->first();
    return !m_ds->eof();
}

bool DataSetSource::next()
{
    m_ds->next();
    return !m_ds->eof();
}

QVariant DataSetSource::value(const QString& field) const
{
    // A name is resolved on first use and its index kept, so later rows skip the lookup.
    auto it = m_index.constFind(field);
    if (it == m_index.constEnd())
        it = m_index.insert(field, m_ds->fieldByName(field).index());
    return m_ds->value(*it);
}

QStringList DataSetSource::fields() const
{
    // Asked for on every row; the data set's fields stay while it is walked.
    if (m_fields.size() != m_ds->fieldCount()) {
        m_fields.clear();
        for (int i = 0; i < m_ds->fieldCount(); ++i)
            m_fields << m_ds->fieldInfo(i).name;
    }
    return m_fields;
}

TableSource::TableSource(store::Table* t) : DataSetSource(t), m_table(t)
{
    if (m_table->active() && !m_table->isEmpty())
        m_mark = m_table->bookmark();
    m_table->disableControls();
}

TableSource::~TableSource()
{
    // A store error caught here can't escape the destructor, and enableControls() still runs.
    try {
        if (m_mark >= 0 && m_table->bookmarkValid(m_mark))
            m_table->gotoBookmark(m_mark);
    } catch (const store::Error&) {
        // The row went away meanwhile; the table stays where the walk ended.
    }
    m_table->enableControls();
}

QuerySource::QuerySource(store::Query* q) : DataSetSource(q), m_recNo(q->recNo())
{
    q->disableControls();
}

QuerySource::~QuerySource()
{
    // With 5 saved and 3 records now, the cursor stays put.
    if (m_recNo > 0 && m_recNo <= m_ds->recordCount())
        m_ds->setRecNo(m_recNo);
    m_ds->enableControls();
}

} // namespace report
