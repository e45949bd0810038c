/*
 * Converts column values to text, numbers and booleans and back, and moves a current row through a
 * set of records. A Field holds only a data set pointer and a column index, so it reads and writes
 * the current row through DataSet::value() and setValue(). The typed setters convert and check
 * before they hand a value on. Navigation works out a target row, calls the subclass's goTo() and
 * keeps the two end flags. Row signals pass through the notify methods, which hold them back while
 * controls are disabled.
 */
#include "store/DataSet.h"
#include "base/uCommon.h"
#include "store/Error.h"
#include <cmath>

namespace store {

namespace {

double parseNumber(const QString& text, const FieldInfo& f)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        throw Error(QStringLiteral("'%1'은(는) '%2' 항목에 맞는 숫자가 아닙니다.").arg(text, f.caption));
    return d;
}

qint64 parseInteger(const QString& text, const FieldInfo& f)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    // Parsing in 64 bits first lets "2147483648" be refused here instead of wrapping in the int
    // cast of asInteger().
    if (!ok || v < INT_MIN || v > INT_MAX)
        throw Error(QStringLiteral("'%1'은(는) '%2' 항목에 맞는 정수가 아닙니다.").arg(text, f.caption));
    return v;
}

bool isNumericType(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::Float || t == FieldType::Auto;
}

} // namespace

QString variantToText(const QVariant& v, FieldType t)
{
    if (v.isNull())
        return QString();
    switch (t) {
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Float:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3. From 1e15 up
        // the text turns to exponent form.
        return QString::number(v.toDouble(), 'g', 15);
    case FieldType::Integer:
    case FieldType::Auto:
        return QString::number(v.toLongLong());
    case FieldType::Blob:
    case FieldType::Graphic:
        // Latin-1 maps each byte to one character, so setAsString() can turn the text back into
        // the same bytes.
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

QString formatForDisplay(const QVariant& v, const FieldInfo& f)
{
    if (v.isNull())
        return QString();
    if (isNumericType(f.type) && !f.displayFormat.isEmpty())
        return common::FormatFloat(f.displayFormat, v.toDouble());
    return variantToText(v, f.type);
}

// ---- Field ---------------------------------------------------------------

const FieldInfo& Field::info() const
{
    if (!isValid())
        throw Error(QStringLiteral("존재하지 않는 필드입니다."));
    return m_ds->fieldInfo(m_index);
}

// The reference is to the data set's own column entry, so a caption or format set through one
// Field shows in every other handle on that column.
FieldInfo& Field::info()
{
    if (!isValid())
        throw Error(QStringLiteral("존재하지 않는 필드입니다."));
    return m_ds->fieldInfo(m_index);
}

QVariant Field::value() const
{
    // Called only for its throw: an invalid handle would otherwise go through a null data set
    // pointer.
    info();
    return m_ds->value(m_index);
}

bool Field::isNull() const { return value().isNull(); }

QString Field::asString() const { return variantToText(value(), type()); }

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    // Text is parsed strictly and may throw, whereas null above reads as zero.
    if (type() == FieldType::Text || type() == FieldType::Memo)
        return parseNumber(v.toString(), info());
    return v.toDouble();
}

int Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (type() == FieldType::Text || type() == FieldType::Memo)
        return int(parseInteger(v.toString(), info()));
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (type() == FieldType::Float)
        return int(std::llround(v.toDouble()));
    return int(v.toLongLong());
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull())
        return false;
    if (type() == FieldType::Text || type() == FieldType::Memo) {
        const QString s = v.toString().trimmed();
        // Unknown words read as false without an error; setAsString() on a Boolean field throws
        // for them instead.
        return s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1")
               || s.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
    }
    return v.toDouble() != 0.0;
}

QByteArray Field::asBytes() const { return value().toByteArray(); }

QString Field::displayText() const { return formatForDisplay(value(), info()); }

// Picks the route by field type first, then by what the variant holds. Null always ends in
// clear(), whatever the type.
void Field::setValue(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) {
        clear();
        return;
    }
    switch (type()) {
    case FieldType::Text:
    case FieldType::Memo:
        setAsString(v.toString());
        return;
    case FieldType::Integer:
    case FieldType::Auto:
        // Strings take the parsing route because toLongLong() would turn bad text into 0 silently.
        // Doubles take the range check and rounding, so 2.6 is stored as 3.
        if (v.typeId() == QMetaType::QString)
            setAsString(v.toString());
        else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            setAsFloat(v.toDouble());
        else
            m_ds->setValue(m_index, QVariant(v.toLongLong()));
        return;
    case FieldType::Float:
        if (v.typeId() == QMetaType::QString)
            setAsString(v.toString());
        else
            setAsFloat(v.toDouble());
        return;
    case FieldType::Boolean:
        if (v.typeId() == QMetaType::QString)
            setAsString(v.toString());
        else
            setAsBoolean(v.toBool());
        return;
    case FieldType::Blob:
    case FieldType::Graphic:
        setBytes(v.toByteArray());
        return;
    }
}

void Field::setAsString(const QString& s)
{
    const FieldInfo& f = info();
    switch (f.type) {
    case FieldType::Text:
    case FieldType::Memo:
        // Empty text is stored as a null string, so the two cannot be told apart later. Blanks
        // alone are kept here, while the number and boolean branches trim them and clear the
        // field.
        m_ds->setValue(m_index, s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s));
        return;
    case FieldType::Integer:
    case FieldType::Auto:
        if (s.trimmed().isEmpty())
            clear();
        else
            m_ds->setValue(m_index, QVariant(parseInteger(s, f)));
        return;
    case FieldType::Float:
        if (s.trimmed().isEmpty())
            clear();
        else
            m_ds->setValue(m_index, QVariant(parseNumber(s, f)));
        return;
    case FieldType::Boolean: {
        const QString t = s.trimmed();
        if (t.isEmpty()) {
            clear();
        } else if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1")
                   || t.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0) {
            setAsBoolean(true);
        } else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0")
                   || t.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0) {
            setAsBoolean(false);
        } else {
            throw Error(QStringLiteral("'%1'은(는) '%2' 항목에 맞는 값(True/False)이 아닙니다.").arg(s, f.caption));
        }
        return;
    }
    case FieldType::Blob:
    case FieldType::Graphic:
        setBytes(s.toLatin1());
        return;
    }
}

void Field::setAsFloat(double v)
{
    const FieldInfo& f = info();
    if (!std::isfinite(v))
        throw Error(QStringLiteral("'%1' 항목에 맞는 숫자가 아닙니다.").arg(f.caption));
    switch (f.type) {
    case FieldType::Float:
        m_ds->setValue(m_index, QVariant(v));
        return;
    case FieldType::Integer:
    case FieldType::Auto:
        // The range is tested before rounding, which also keeps llround() within what it can
        // represent.
        if (v < INT_MIN || v > INT_MAX)
            throw Error(QStringLiteral("'%1' 항목에 담을 수 없는 큰 수입니다.").arg(f.caption));
        m_ds->setValue(m_index, QVariant(qint64(std::llround(v))));
        return;
    case FieldType::Boolean:
        setAsBoolean(v != 0.0);
        return;
    default:
        // Text fields get the number in the same 15-digit form variantToText() writes.
        setAsString(QString::number(v, 'g', 15));
    }
}

void Field::setAsInteger(int v)
{
    if (type() == FieldType::Float)
        m_ds->setValue(m_index, QVariant(double(v)));
    else if (type() == FieldType::Integer || type() == FieldType::Auto)
        m_ds->setValue(m_index, QVariant(qint64(v)));
    else if (type() == FieldType::Boolean)
        setAsBoolean(v != 0);
    else
        setAsString(QString::number(v));
}

void Field::setAsBoolean(bool v)
{
    // Booleans are stored as the integers 1 and 0; variantToText() turns them back into words.
    if (type() == FieldType::Boolean || type() == FieldType::Integer)
        m_ds->setValue(m_index, QVariant(qint64(v ? 1 : 0)));
    else if (type() == FieldType::Float)
        m_ds->setValue(m_index, QVariant(v ? 1.0 : 0.0));
    else
        setAsString(v ? QStringLiteral("True") : QStringLiteral("False"));
}

// setAsString() sends blob fields here and this sends the other types there, so the type test is
// what stops the two calling each other forever.
void Field::setBytes(const QByteArray& b)
{
    if (type() == FieldType::Blob || type() == FieldType::Graphic)
        m_ds->setValue(m_index, b.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(b));
    else
        setAsString(QString::fromUtf8(b));
}

// info() runs first for its validity check; the comma operator guarantees that order.
void Field::clear() { info(), m_ds->setValue(m_index, QVariant()); }

// ---- DataSet -------------------------------------------------------------

void DataSet::clearFields()
{
    m_fields.clear();
    // The lookup holds column positions and misses, so it must go with the columns, or a name
    // could lead to another query's column.
    m_fieldLookup.clear();
}

int DataSet::fieldIndex(const QString& name) const
{
    // Rules look fields up by name on every line of a sale: a scan of
    // case-blind comparisons over forty fields was a tenth of a sale.
    const auto hit = m_fieldLookup.constFind(name);
    if (hit != m_fieldLookup.constEnd())
        return *hit;
    const QString n = name.trimmed();
    int found = -1;
    // With duplicate names the first column wins.
    for (int i = 0; i < m_fields.size() && found < 0; ++i)
        if (m_fields[i].name.compare(n, Qt::CaseInsensitive) == 0)
            found = i;
    // Misses are kept too: rules ask for fields a table may not have.
    if (m_fieldLookup.size() > 512)
        m_fieldLookup.clear();
    // The key is the caller's own spelling, so "price" and " Price " take two entries for one
    // column. The clearing above keeps the table to 513 entries at most.
    m_fieldLookup.insert(name, found);
    return found;
}

Field DataSet::fieldByName(const QString& name)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("'%1' 필드를 찾을 수 없습니다. (%2)").arg(name, this->name()));
    return Field(this, i);
}

Field DataSet::findField(const QString& name)
{
    const int i = fieldIndex(name);
    return i < 0 ? Field() : Field(this, i);
}

// A data set that does not override this is read-only: Field setters that reach it throw.
void DataSet::setValue(int, const QVariant&)
{
    throw Error(QStringLiteral("'%1'은(는) 읽기 전용입니다.").arg(name()));
}

void DataSet::first()
{
    checkBrowseMode();
    if (recordCount() == 0) {
        // Both flags set lets a loop that runs until eof() skip an empty set.
        m_bof = m_eof = true;
        return;
    }
    goTo(0);
    // The flags are set after the move. With a single row eof() is still false, so a loop visits
    // that row before next() ends it.
    m_bof = true;
    m_eof = false;
}

void DataSet::last()
{
    checkBrowseMode();
    if (recordCount() == 0) {
        m_bof = m_eof = true;
        return;
    }
    goTo(recordCount() - 1);
    m_eof = true;
    m_bof = false;
}

void DataSet::next() { moveBy(1); }
void DataSet::prior() { moveBy(-1); }

// An end flag is raised by stepping past an end, not by landing on the end row. With 3 rows and
// the third current, next() gives target 3, which is pulled back to 2 with eof set; the row stays
// current and goTo() is not called.
void DataSet::moveBy(int n)
{
    checkBrowseMode();
    const int count = recordCount();
    if (count == 0) {
        m_bof = m_eof = true;
        return;
    }
    const int cur = recNo() - 1;
    int target = cur + n;
    m_bof = m_eof = false;
    if (target >= count) {
        target = count - 1;
        m_eof = true;
    } else if (target < 0) {
        target = 0;
        m_bof = true;
    }
    if (target != cur)
        goTo(target);
}

void DataSet::disableControls() { ++m_disabled; }

// Calls nest, and only the one that brings the count to zero sends what was held back. An extra
// call does nothing.
void DataSet::enableControls()
{
    if (m_disabled == 0)
        return;
    if (--m_disabled > 0)
        return;
    const bool reset = m_pendingReset;
    const bool current = m_pendingCurrent;
    // Cleared before the signals go out, so a handler that disables controls again starts with
    // nothing pending.
    m_pendingReset = m_pendingCurrent = false;
    if (reset)
        Q_EMIT rowsReset();
    // A reset also announces the current row, after the rows themselves, so that views have
    // rebuilt before they follow it.
    if (reset || current)
        Q_EMIT currentChanged();
}

void DataSet::notifyCurrent()
{
    if (m_disabled > 0) {
        m_pendingCurrent = true;
        return;
    }
    Q_EMIT currentChanged();
}

void DataSet::notifyReset()
{
    if (m_disabled > 0) {
        m_pendingReset = true;
        return;
    }
    Q_EMIT rowsReset();
}

void DataSet::notifyRow(int row)
{
    if (m_disabled > 0) {
        // The row number is not kept: several changes made while disabled fold into one reset.
        m_pendingReset = true;
        return;
    }
    Q_EMIT rowChanged(row);
}

} // namespace store
