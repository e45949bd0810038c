#pragma once
#include "dataio/SourceTable.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Customers and pets brought in from another program's list. A mapping says
// which field each source column fills; prepare() checks every row and gives
// the rows as they will be stored with every problem by line; write() puts a
// clean plan into the shop in one transaction, or nothing at all.
//
// Pets are imported after their customers, in a run of their own: a pet's
// customer number must belong to a customer already in the shop.
namespace dataimport {

enum class Target { Customers, Pets };

// "Gomast" or "Pet".
QString tableName(Target t);
// The fields a column can fill, in the table's order (not the row id, the
// photo, nor a pet's owner name, which comes from its customer).
QStringList importableFields(Target t);
// The field's caption with its name, for the mapping's choices: "성명 (Name)".
QString fieldLabel(Target t, const QString& field);

// One field name per source column; empty: the column is not imported.
using Mapping = QStringList;

// A field whose name or caption is the column's title (case ignored), each
// field at most once. The program's own export titles its columns with the
// field names, so it maps itself.
Mapping suggestMapping(Target t, const QStringList& header);
// The mapping kept in Vetly.ini for this header (section "ImportMap"), or
// the suggestion when none is kept or it no longer fits the header.
Mapping rememberedMapping(Target t, const QStringList& header);
void rememberMapping(Target t, const QStringList& header, const Mapping& mapping);
// The ini key of a header: the table and a hash of its titles.
QString mappingKey(Target t, const QStringList& header);

struct Plan {
    Target target = Target::Customers;
    QStringList fields;            // stored columns, in the table's order
    QList<int> lines;              // the file line of each row
    QList<QVariantList> rows;      // values per field (null: left empty)
    QList<Problem> problems;       // sorted by line; the reader's too
    int newNumbers = 0;            // customers given a number by the program

    bool clean() const { return problems.isEmpty(); }
};

// Checks and fills every row; reads the shop (numbers in use, owners'
// names) but writes nothing.
Plan prepare(Target t, const SourceTable& source, const Mapping& mapping);

// Inserts a clean plan's rows in one transaction; returns how many. Throws
// store::Error, with nothing written, for a plan with problems or when any
// row fails.
int write(const Plan& plan);

// A date as typed in a list (YYYY-MM-DD, YYYY.MM.DD, YYYY/MM/DD, YYYYMMDD;
// month and day may have one digit when separated) as stored: "YYYY-MM-DD";
// empty when it is no date.
QString normalizedDate(const QString& text);

} // namespace dataimport
