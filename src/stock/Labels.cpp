/*
 * Builds the label rows in two steps: scratchLines() copies the stock-in lines out of the work
 * table into plain structs, and fill() turns those structs into rows of the Barcode table, one row
 * per label. Working from a copy means fill() no longer depends on the stock-in table or its
 * cursor. blankCount() checks the typed number that becomes the blanks argument of fill().
 */
#include "stock/Labels.h"
#include "base/CodePage.h"
#include "base/uCommon.h"
#include "store/uDm.h"

using store::Table;

namespace labels {

namespace {

// The longest start of text that fits `bytes` windows-949 bytes.
QString cut(const QString& text, int bytes)
{
    QString out = text;
    // Bytes are counted, not characters, because a Hangul syllable takes two bytes in windows-949:
    // 11 syllables are 22 bytes, so a limit of 20 drops one. Removing whole characters never
    // leaves half a syllable.
    while (!out.isEmpty() && codepage::cp949Length(out) > bytes)
        out.chop(1);
    return out;
}

} // namespace

QString priceText(double pay)
{
    return QStringLiteral("\\") + common::FormatFloat(QStringLiteral("#,000"), pay);
}

QList<LabelLine> scratchLines()
{
    QList<LabelLine> out;
    Table* t = Dm->DbSangpumIntmp;
    if (t->isEmpty())
        return out;
    // The loop moves the table's own cursor, so the current row is marked here and returned to
    // afterwards.
    const auto mark = t->bookmark();
    t->disableControls();
    for (t->first(); !t->eof(); t->next()) {
        LabelLine l;
        l.barcode = t->fieldByName(QStringLiteral("BarCode")).asString();
        l.name = t->fieldByName(QStringLiteral("SangpumName")).asString();
        l.su = t->fieldByName(QStringLiteral("Su")).asInteger();
        l.salePay = t->fieldByName(QStringLiteral("SalePay")).asFloat();
        l.print = t->fieldByName(QStringLiteral("prnstatus")).asBoolean();
        out << l;
    }
    if (t->bookmarkValid(mark))
        t->gotoBookmark(mark);
    t->enableControls();
    return out;
}

int fill(const QList<LabelLine>& lines, int blanks, const Progress& progress)
{
    Table* t = Dm->DbBarcode;
    store::Transaction tx(*Dm->db());
    Dm->db()->exec(QStringLiteral("DELETE FROM Barcode"));
    // The DELETE went straight to the database, so the open table has to reread before rows are
    // appended.
    t->refresh();
    int rows = 0;
    auto add = [&](const QString& code, const QString& name, const QString& price) {
        t->append();
        t->fieldByName(QStringLiteral("Barcode")).setAsString(code);
        t->fieldByName(QStringLiteral("SangpumName")).setAsString(name);
        t->fieldByName(QStringLiteral("Danga")).setAsString(price);
        t->post();
        ++rows;
    };
    for (int i = 0; i < blanks; ++i)
        add(QStringLiteral("0"), QString(), QString());
    int index = 0;
    for (const LabelLine& l : lines) {
        ++index;
        const QString code = l.barcode.trimmed();
        // Reported before the skip test, so the line count also advances over lines that get no
        // label.
        if (progress)
            progress(index, 0, l.su);
        if (!l.print || l.su <= 0 || code.isEmpty())
            continue;
        // The label table keeps 20 bytes of the name, as much as a label shows.
        const QString name = cut(l.name, 20);
        const QString price = priceText(l.salePay);
        for (int i = 0; i < l.su; ++i) {
            add(code, name, price);
            if (progress)
                progress(index, i + 1, l.su);
        }
    }
    tx.commit();
    return rows;
}

int blankCount(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // toInt() clears ok for empty text, letters, fractions and numbers too big for an int; these
    // give -1, as a negative number does.
    return ok && n >= 0 ? n : -1;
}

} // namespace labels
