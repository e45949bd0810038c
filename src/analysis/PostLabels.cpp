/*
 * Prepares address labels: it converts and checks the sheet settings, gives the geometry and the
 * places of the texts on a label, and fills the Label table from a customer list. The settings
 * travel as lists in one fixed order (top, bottom, left, right, height), so keys, captions, texts
 * and the error index all match by position. parseLabelSettings measures with labelSheet, so the
 * check sees the same margins and height a caller gets. fillLabels stands apart from these and
 * works on the shared Dm tables.
 */
#include "analysis/PostLabels.h"
#include "base/CodePage.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <cmath>

using store::DataSet;
using store::Error;

namespace analysis {

namespace {

constexpr qreal kPrinterEdge = 5;   // taken off every margin box

// The longest start of text that fits `bytes` windows-949 bytes.
QString cut(const QString& text, int bytes)
{
    // Drops whole characters until the rest fits, so a two-byte Hangul syllable is never halved:
    // "가나" takes 4 bytes and with a limit of 3 becomes "가".
    QString out = text;
    while (!out.isEmpty() && codepage::cp949Length(out) > bytes)
        out.chop(1);
    return out;
}

} // namespace

const QStringList& labelKeys()
{
    static const QStringList keys{QStringLiteral("위여백"), QStringLiteral("아래여백"), QStringLiteral("왼쪽여백"),
                                  QStringLiteral("오른여백"), QStringLiteral("라벨높이")};
    return keys;
}

const QStringList& labelBoxNames()
{
    // The first caption has a space that its ini key lacks, so the two lists cannot replace each
    // other.
    static const QStringList names{QStringLiteral("위 여백"), QStringLiteral("아래여백"), QStringLiteral("왼쪽여백"),
                                   QStringLiteral("오른여백"), QStringLiteral("라벨높이")};
    return names;
}

QStringList labelTexts(const LabelSettings& s)
{
    QStringList out;
    for (double v : {s.top, s.bottom, s.left, s.right, s.height})
        out << QString::number(v, 'g', 15);
    return out;
}

// *out is written only on success, *bad and *error only on failure. Boxes are checked in order and
// the first wrong one is reported.
bool parseLabelSettings(const QStringList& texts, LabelSettings* out, int* bad, QString* error)
{
    double v[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        // value() gives an empty text past the end, so a list that is too short fails as a box
        // without a number.
        const QString t = texts.value(i).trimmed();
        v[i] = t.toDouble(&ok);
        if (!ok || !std::isfinite(v[i])) {
            *bad = i;
            *error = QStringLiteral("'%1'에는 mm 단위의 숫자를 입력하세요. (지금: '%2')").arg(labelBoxNames()[i], t);
            return false;
        }
        // A margin may be 0, but the height (index 4) must be above it.
        if (v[i] < 0 || (i == 4 && v[i] <= 0)) {
            *bad = i;
            *error = QStringLiteral("'%1'에는 0보다 큰 숫자를 입력하세요.").arg(labelBoxNames()[i]);
            return false;
        }
    }
    const LabelSettings s{v[0], v[1], v[2], v[3], v[4]};
    const LabelSheet sheet = labelSheet(s, false);
    // Measured on the finished sheet, not on the raw boxes. The defaults 14, 10 and 34 give 9 + 5
    // + 35 = 49 mm of the 297.
    if (sheet.margins.top() + sheet.margins.bottom() + sheet.labelHeight > sheet.paper.height()) {
        *bad = 4;
        *error = QStringLiteral("라벨높이와 위, 아래 여백을 더하면 용지보다 깁니다.");
        return false;
    }
    if (sheet.margins.left() + sheet.margins.right() + sheet.labelWidth > sheet.paper.width()) {
        *bad = 2;
        *error = QStringLiteral("왼쪽, 오른 여백이 너무 커서 라벨이 용지에 들어가지 않습니다.");
        return false;
    }
    *out = s;
    return true;
}

LabelSheet labelSheet(const LabelSettings& s, bool numbers)
{
    LabelSheet sheet;
    // A box below 5 mm gives a margin of 0 and not a negative one: 14 becomes 9, 3 becomes 0.
    auto margin = [](double box) { return qMax<qreal>(0, box - kPrinterEdge); };
    // QMarginsF takes left, top, right, bottom, which is not the order of the settings.
    sheet.margins = QMarginsF(margin(s.left), margin(s.top), margin(s.right), margin(s.bottom));
    sheet.labelHeight = s.height + 1;
    sheet.numbers = numbers;
    return sheet;
}

const QVector<LabelItem>& labelItems()
{
    // The widths keep neighbours apart on the 100 mm label: Name ends at 24.6 + 36.6 = 61.2, just
    // before the fixed text at 61.4, and the address lines end at 99.5. A wider item needs its
    // neighbour moved.
    static const QVector<LabelItem> items{
        {QStringLiteral("juso1"), {}, 8.5, 4.5, 91, 10, false},
        {QStringLiteral("juso2"), {}, 8.5, 9.8, 91, 10, false},
        {QStringLiteral("Gono"), {}, 8.5, 17.2, 16, 9, true},
        {QStringLiteral("Name"), {}, 24.6, 16.9, 36.6, 12, false},
        {{}, QStringLiteral("님 귀하"), 61.4, 17.2, 38, 10, false},
        {QStringLiteral("post"), {}, 61.4, 24.1, 38, 13, false},
    };
    return items;
}

LabelFill fillLabels(DataSet& customers)
{
    // The enum indexes both names and col, so a new field must be added at the same place in the
    // enum and in names.
    enum { Dmyn, Dmto, Name, Gono, Juso11, Juso12, Post1, Juso21, Juso22, Post2, Count };
    static const char* const names[Count] = {"Dmyn",   "Dmto",   "Name",   "Gono",   "Juso11",
                                             "Juso12", "Post1",  "Juso21", "Juso22", "Post2"};
    int col[Count];
    for (int i = 0; i < Count; ++i) {
        col[i] = customers.fieldIndex(QString::fromLatin1(names[i]));
        // All fields are looked up before anything is deleted, so a list that lacks one leaves the
        // Label table as it was.
        if (col[i] < 0)
            throw Error(QStringLiteral("고객 목록에 '%1' 항목이 없어 라벨을 만들 수 없습니다.").arg(names[i]));
    }

    store::Table* t = Dm->DbLabel;
    // The Label fields' sizes, to cut a longer customer text to them.
    auto size = [t](const char* field) { return t->fieldInfo(t->fieldIndex(QString::fromLatin1(field))).size; };
    // The size of juso1 serves for both address lines.
    const int nameSize = size("Name"), gonoSize = size("Gono"), jusoSize = size("juso1"), postSize = size("post");

    LabelFill result;
    // Opened ahead of the DELETE, so emptying the table and writing the new rows belong to one
    // transaction.
    store::Transaction tx(*Dm->db());
    Dm->db()->exec(QStringLiteral("DELETE FROM Label"));
    // The DELETE went to the database past the table object, which has to read again before rows
    // are appended.
    t->refresh();
    t->disableControls();
    try {
        auto text = [&](int row, int c) { return customers.valueAt(row, col[c]).toString(); };
        const int rows = customers.recordCount();
        for (int r = 0; r < rows; ++r) {
            if (text(r, Dmyn).trimmed() != QStringLiteral("발송함"))
                continue;
            const QString to = text(r, Dmto).trimmed();
            // The place chosen decides three source columns together, so home and work address
            // parts never mix on one label.
            int j1, j2, post;
            if (to == QStringLiteral("자택")) {
                j1 = Juso11, j2 = Juso12, post = Post1;
            } else if (to == QStringLiteral("직장")) {
                j1 = Juso21, j2 = Juso22, post = Post2;
            } else {
                ++result.noPlace;
                continue;
            }
            t->append();
            t->fieldByName(QStringLiteral("Gono")).setAsString(cut(text(r, Gono), gonoSize));
            t->fieldByName(QStringLiteral("Name")).setAsString(cut(text(r, Name), nameSize));
            t->fieldByName(QStringLiteral("juso1")).setAsString(cut(text(r, j1), jusoSize));
            t->fieldByName(QStringLiteral("juso2")).setAsString(cut(text(r, j2), jusoSize));
            t->fieldByName(QStringLiteral("post")).setAsString(cut(text(r, post), postSize));
            t->post();
            ++result.labels;
        }
        tx.commit();
    } catch (...) {
        // A throw between append() and post() leaves a half-filled row being edited; it is given
        // up before the controls come back on. commit() is inside the try, so its failure passes
        // here too.
        if (t->state() != store::Table::State::Browse)
            t->cancel();
        t->enableControls();
        throw;
    }
    t->enableControls();
    return result;
}

} // namespace analysis
