#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The one description of every table: fields in order with type, byte size
// and grid metadata, and indexes. Creation, repair, upgrade and every grid
// read it from here.
namespace store {

enum class FieldType { Text, Integer, Float, Boolean, Auto, Memo, Blob, Graphic };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;            // text: bytes in windows-949; memo/blob: bytes kept in the row
    QString caption;         // grid caption; the field name when none
    bool hidden = false;     // not shown in grids
    QString displayFormat;   // numbers in grids, e.g. ",0;-,0"
    bool readOnly = false;   // auto-increment fields
};

struct IndexDef {
    QString name;            // as the program names it ("IGONO"); empty for the primary
    QStringList fields;
};

struct TableDef {
    QString name;            // "Gomast"
    QString fileName;        // "Gomast.DB", as the start-up list writes it
    QList<FieldDef> fields;
    QStringList primary;     // fields of the primary index; empty for Setup and User
    QList<IndexDef> indexes; // secondary, in creation order

    const FieldDef* field(const QString& name) const;
    int fieldIndex(const QString& name) const;
    const IndexDef* index(const QString& name) const;
    bool hasAutoKey() const; // primary is one auto field (the row id)
};

// Every table, in the order start-up creates them.
const QList<TableDef>& schema();
// The change log: one row per post or delete of a shop table, written by the
// store itself. Not one of the shop's tables above (a backup from before it
// existed is still a whole shop), but created and repaired like them.
const TableDef& auditTable();
// By name (the change log's too), ignoring case and any ".db" extension; nullptr when unknown.
const TableDef* findTable(const QString& name);
// Physical name of a secondary index: indexes share one namespace in SQLite.
QString physicalIndexName(const TableDef& t, const IndexDef& ix);
// SQL column type of a field type.
const char* sqlType(FieldType t);
// Double-quoted SQL identifier.
QString quoteId(const QString& name);

} // namespace store
