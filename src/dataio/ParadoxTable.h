#pragma once
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QVariant>
#include <memory>
#include <vector>

// A Paradox level-7 table (.DB) with its blob file (.MB), read by our own
// code: the files come from another program, so every figure in a header is
// checked against the file's real size before anything is read through it,
// and a file that does not add up is refused whole with a message naming
// the table. What is wrong with one value (a text that is not windows-949, a
// memo whose blob is gone) is a problem of its row; the row is still given.
namespace paradox {

enum class Type {
    Alpha,      // text, windows-949, NUL-padded
    Date,       // QDate
    Short,      // qint64
    Long,       // qint64
    Money,      // double
    Number,     // double
    Logical,    // bool
    Memo,       // QString
    Blob,       // QByteArray
    FmtMemo,    // QString (the text part)
    Ole,        // QByteArray
    Graphic,    // QByteArray
    Time,       // QTime
    Timestamp,  // QDateTime
    AutoInc,    // qint64
    Bcd,        // double
    Bytes,      // QByteArray
};

struct Field {
    QString name;
    Type type = Type::Alpha;
    quint8 code = 0;   // the type byte as stored
    int size = 0;      // bytes in the record
    int offset = 0;    // from the record's start
};

// A thrown refusal of a whole table; text is Korean and names the table.
struct Error {
    QString text;
};

struct RowProblem {
    int row = 0;       // 1-based
    QString field;
    QString text;      // Korean
};

// Type name as the user knows it ("문자", "숫자", ...).
QString typeName(Type t);
bool isText(Type t);
bool isNumber(Type t);
bool isBinary(Type t);

class Table {
public:
    // Reads the files of one table: "DIR/Name.DB" and, when a field needs
    // it, "DIR/Name.MB" (any case). Throws Error when the table cannot be
    // read whole.
    static std::unique_ptr<Table> open(const QString& dbPath);
    // The same from memory (the blob file may be empty when no field needs
    // it); name is used in messages.
    static std::unique_ptr<Table> fromBytes(const QString& name, const QByteArray& db, const QByteArray& mb);

    ~Table();

    QString name() const { return name_; }
    const QList<Field>& fields() const { return fields_; }
    int fieldIndex(const QString& name) const;   // case-blind; -1 when missing
    int rowCount() const { return int(records_.size()); }
    bool hasBlobs() const { return needsBlobs_; }

    // One row's values, a null QVariant for a NULL. Problems of single
    // values are appended to problems (row is 1-based there).
    QVariantList row(int index, QList<RowProblem>* problems = nullptr) const;
    // One value, for callers that take a few fields of many rows.
    QVariant value(int index, int field, QList<RowProblem>* problems = nullptr) const;

private:
    Table() = default;
    void parse();
    QVariant blob(int row, const Field& f, const uchar* p, QList<RowProblem>* problems) const;
    // The value's bytes where the row says they are; a problem when they are not there.
    QVariant blobBytes(int row, const Field& f, const uchar* p, QList<RowProblem>* problems) const;
    QString text(int row, const Field& f, const uchar* p, int size, QList<RowProblem>* problems) const;

    QString name_;
    std::unique_ptr<QFile> dbFile_;
    std::unique_ptr<QFile> mbFile_;
    QByteArray dbBytes_;   // when read from memory
    QByteArray mbBytes_;
    const uchar* db_ = nullptr;
    qint64 dbSize_ = 0;
    const uchar* mb_ = nullptr;
    qint64 mbSize_ = 0;
    bool needsBlobs_ = false;
    int recordSize_ = 0;
    QList<Field> fields_;
    std::vector<qint64> records_;   // offset of each record in the .DB
    mutable QStringDecoder decoder_{"windows-949", QStringDecoder::Flag::Stateless};
};

// The tables in a directory: every *.DB (any case), sorted by name.
QStringList tableFiles(const QString& dir);

} // namespace paradox
