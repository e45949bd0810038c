#pragma once
#include "store/Schema.h"
#include <QHash>
#include <QObject>
#include <QVariant>
#include <QVector>

namespace store {

class Database;
class DataSet;

struct FieldInfo {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;
    QString caption;
    bool visible = true;
    QString displayFormat;
    bool readOnly = false;
    int displayWidth = 0;
};

// A handle on one field of a data set's current row (or edit buffer).
class Field {
public:
    Field() = default;
    Field(DataSet* ds, int index) : m_ds(ds), m_index(index) {}

    bool isValid() const { return m_ds && m_index >= 0; }
    explicit operator bool() const { return isValid(); }
    int index() const { return m_index; }
    const FieldInfo& info() const;
    FieldInfo& info();
    QString name() const { return info().name; }
    FieldType type() const { return info().type; }

    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    double asFloat() const;
    int asInteger() const;
    bool asBoolean() const;
    QByteArray asBytes() const;
    // As a grid shows it: numbers through the display format.
    QString displayText() const;

    void setValue(const QVariant& v);
    void setAsString(const QString& s);
    void setAsFloat(double v);
    void setAsInteger(int v);
    void setAsBoolean(bool v);
    void setBytes(const QByteArray& b);
    void clear();

    void setDisplayLabel(const QString& caption) { info().caption = caption; }
    void setVisible(bool v) { info().visible = v; }
    void setDisplayFormat(const QString& f) { info().displayFormat = f; }
    void setDisplayWidth(int w) { info().displayWidth = w; }

private:
    DataSet* m_ds = nullptr;
    int m_index = -1;
};

// Conversions shared by tables and queries.
QString variantToText(const QVariant& v, FieldType t);
QString formatForDisplay(const QVariant& v, const FieldInfo& f);

// What tables and queries share: fields, a current row, navigation with
// end tests, and the change signals grids and bound widgets follow.
class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(QObject* parent = nullptr) : QObject(parent) {}

    virtual QString name() const = 0;
    virtual bool active() const = 0;

    int fieldCount() const { return int(m_fields.size()); }
    const FieldInfo& fieldInfo(int i) const { return m_fields.at(i); }
    FieldInfo& fieldInfo(int i) { return m_fields[i]; }
    int fieldIndex(const QString& name) const;
    Field field(int i) { return Field(this, i); }
    // Throws Error when the field does not exist.
    Field fieldByName(const QString& name);
    // An invalid Field when the field does not exist.
    Field findField(const QString& name);

    // Current row (or edit buffer).
    virtual QVariant value(int col) const = 0;
    virtual void setValue(int col, const QVariant& v);
    // Any row by position, for grids.
    virtual QVariant valueAt(int row, int col) = 0;

    virtual int recordCount() const = 0;
    virtual int recNo() const = 0;      // 1-based; 0 when there is no row
    virtual void setRecNo(int n) = 0;
    bool isEmpty() const { return recordCount() == 0; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int n);

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    // Called by the database.
    virtual void afterRollback() {}
    virtual void databaseGone() {}

Q_SIGNALS:
    void currentChanged();   // another row became current or its values changed
    void rowsReset();        // the set of rows or their order changed
    void rowChanged(int row);
    void fieldChanged(int col); // a value was set in the edit buffer
    void stateChanged();
    void opened();
    void closed();
    void afterPost();
    void afterDelete();

protected:
    // Moves to a row position (0-based) without end flags; subclasses load it.
    virtual void goTo(int row) = 0;
    virtual void checkBrowseMode() {}

    void notifyCurrent();
    void notifyReset();
    void notifyRow(int row);

    QVector<FieldInfo> m_fields;
    // Empties m_fields; whoever fills them again calls this first.
    void clearFields();

private:
    // Names as callers spell them → column.
    mutable QHash<QString, int> m_fieldLookup;

protected:
    bool m_eof = true;
    bool m_bof = true;
    int m_disabled = 0;
    bool m_pendingReset = false;
    bool m_pendingCurrent = false;
};

} // namespace store
