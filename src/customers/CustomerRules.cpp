#include "customers/CustomerRules.h"
#include "base/Clock.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QSqlQuery>

using store::Error;
using store::Table;

namespace customer {

namespace {

const QString kGono = QStringLiteral("Gono");

// Gono is a 16-byte field; a wider setting could not be stored.
constexpr int kMaxWidth = 16;
constexpr int kDefaultWidth = 8;

// The tables that carry a customer's number besides Gomast. Yeyak is left
// out on purpose: a reservation keeps the number it was booked under.
const char* const kHistoryTables[] = {"Inout", "Pet", "InoutChk", "SangpumOut", "Hotel", "Clinic", "Cross"};

bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString pad(qint64 n, int width) { return QString::number(n).rightJustified(width, QLatin1Char('0')); }

store::Database& database()
{
    if (!Dm || !Dm->db())
        throw Error(QStringLiteral("데이터 모듈이 준비되지 않았습니다."));
    return *Dm->db();
}

bool numberOnDisk(const QString& gono)
{
    QSqlQuery q = database().prepare(QStringLiteral("SELECT 1 FROM \"Gomast\" WHERE \"Gono\" = ? LIMIT 1"));
    q.addBindValue(gono);
    if (!q.exec())
        store::Database::check(q, QStringLiteral("고객번호를 확인하지 못했습니다."));
    return q.next();
}

// The new number as it will be stored: digits only, padded to the width so
// "124" and "00124" are one number to the search, the card and this check.
QString normalizedNewNumber(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        throw Error(QStringLiteral("새 번호를 입력하세요."));
    const int width = numberWidth();
    const std::optional<QString> n = formatNumber(t, width);
    if (!n)
        throw Error(QStringLiteral("고객번호는 숫자로만 입력하세요."));
    // A card gives only `width` characters, and the next number reads only
    // that many: a longer number could never be read back.
    if (n->size() > width)
        throw Error(QStringLiteral("고객번호는 %1자리까지 입력할 수 있습니다.").arg(width));
    return *n;
}

} // namespace

int numberWidth()
{
    Table* s = Dm ? Dm->DbSetup : nullptr;
    if (!s || !s->active() || (s->isEmpty() && !s->editing()))
        return kDefaultWidth;
    const store::Field f = s->findField(QStringLiteral("ReadEnd"));
    if (!f)
        return kDefaultWidth;
    bool ok = false;
    const int w = f.asString().trimmed().toInt(&ok);
    // 0 or a negative width would give numbers without digits.
    if (!ok || w < 1 || w > kMaxWidth)
        return kDefaultWidth;
    return w;
}

QString nextNumber(int width)
{
    if (width < 1)
        width = kDefaultWidth;
    // The table's own Gono order (NOCASE, then row id), read from the end.
    QSqlQuery q = database().prepare(QStringLiteral(
        "SELECT \"Gono\" FROM \"Gomast\" ORDER BY \"Gono\" COLLATE NOCASE DESC, rowid DESC LIMIT 1"));
    if (!q.exec())
        store::Database::check(q, QStringLiteral("마지막 고객번호를 읽지 못했습니다."));
    if (!q.next())
        return pad(1, width);
    const QString last = q.value(0).toString();
    const QString head = last.left(width);
    bool ok = allDigits(head);
    const qint64 n = ok ? head.toLongLong(&ok) : 0;
    if (!ok)
        throw Error(QStringLiteral("마지막 고객번호 '%1'의 앞 %2자리가 숫자가 아니어서 새 고객번호를 정할 수 없습니다.")
                        .arg(last)
                        .arg(width));
    return pad(n + 1, width);
}

std::optional<QString> formatNumber(const QString& typed, int width)
{
    const QString t = typed.trimmed();
    if (!allDigits(t))
        return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return pad(n, width < 1 ? 1 : width);
}

void appendNewCustomer(const QString& gono, const QString& name)
{
    Table* g = Dm->DbGomast;
    // The list shows a new customer at its number, as after any lookup by number.
    g->setIndexName(QStringLiteral("IGONO"));
    g->append();
    try {
        const QString today = Clock::todayText();
        g->fieldByName(kGono).setAsString(gono);
        g->fieldByName(QStringLiteral("Name")).setAsString(name);
        g->fieldByName(QStringLiteral("Incount")).setAsFloat(1);
        g->fieldByName(QStringLiteral("IssueCnt")).setAsInteger(0);
        g->fieldByName(QStringLiteral("Outpay")).setAsFloat(0);
        g->fieldByName(QStringLiteral("BonusJanPay")).setAsFloat(0);
        g->fieldByName(QStringLiteral("MiPay")).setAsFloat(0);
        g->fieldByName(QStringLiteral("FirstDate")).setAsString(today);
        g->fieldByName(QStringLiteral("LastDate")).setAsString(today);
        g->fieldByName(QStringLiteral("Dmto")).setAsString(QStringLiteral("자택"));
        g->fieldByName(QStringLiteral("Dmyn")).setAsString(QStringLiteral("발송함"));
        g->fieldByName(QStringLiteral("Nai")).setAsInteger(0);
    } catch (...) {
        g->cancel();
        throw;
    }
}

QString composeTel1(const QString& tel11, const QString& tel12, const QString& tel13)
{
    return tel11 + QLatin1Char(')') + tel12 + QLatin1Char('-') + tel13;
}

QString shownTel(const QString& stored)
{
    for (QChar c : stored)
        if (c.isDigit())
            return stored;
    return QString();
}

void renumber(const QString& oldNo, const QString& newNo)
{
    Table* g = Dm->DbGomast;
    const QString to = normalizedNewNumber(newNo);
    // Its own number counts as taken too, saved or not.
    if (to == oldNo || numberOnDisk(to))
        throw Error(QStringLiteral("이미 있는 번호입니다.\r\r다른 번호를 입력하세요"));

    const Table::State state = g->state();
    if (state != Table::State::Browse && g->fieldByName(kGono).asString() != oldNo)
        throw Error(QStringLiteral("편집 중인 고객의 번호가 '%1'이 아닙니다.").arg(oldNo));

    if (state == Table::State::Insert) {
        // Not saved yet: nothing on disk carries its number, so the number
        // changes in the pending row only, and "취소" still drops the customer.
        g->fieldByName(kGono).setAsString(to);
        return;
    }
    if (!numberOnDisk(oldNo))
        throw Error(QStringLiteral("고객번호 '%1'인 고객이 없습니다.").arg(oldNo));

    // Whatever the member dialog holds unsaved is set aside, so the
    // renumbering commits the number alone, and put back afterwards: the
    // dialog still saves or cancels it.
    const bool wasEditing = state == Table::State::Edit;
    const qint64 editedRow = g->rowId();
    QVector<QVariant> pending;
    if (wasEditing) {
        for (int i = 0; i < g->fieldCount(); ++i)
            pending << g->value(i);
        g->cancel();
    }
    const int gonoCol = g->fieldIndex(kGono);
    auto resume = [&] {
        if (!wasEditing || !g->active())
            return;
        g->edit();
        for (int i = 0; i < pending.size() && i < g->fieldCount(); ++i) {
            if (i == gonoCol || g->fieldInfo(i).readOnly)
                continue;
            if (pending[i] != g->value(i))
                g->setValue(i, pending[i]);
        }
    };

    try {
        store::Transaction tx(database());
        for (const char* t : kHistoryTables)
            database().exec(QStringLiteral("UPDATE %1 SET \"Gono\" = ? WHERE \"Gono\" = ? COLLATE NOCASE")
                                .arg(store::quoteId(QString::fromLatin1(t))),
                            {to, oldNo});
        g->setIndexName(QStringLiteral("IGONO"));
        // The row the dialog was editing, even when another shares its number.
        const bool onRow = wasEditing && g->rowId() == editedRow && editedRow != 0;
        if (!onRow && !g->findKey({oldNo}))
            throw Error(QStringLiteral("고객번호 '%1'인 고객이 없습니다.").arg(oldNo));
        g->edit();
        g->fieldByName(kGono).setAsString(to);
        g->post();
        tx.commit();
    } catch (...) {
        try {
            resume();
        } catch (...) {
        }
        throw;
    }
    resume();

    // Linked histories followed the customer's new number already; Hotel is
    // not linked, and a refresh costs little.
    for (Table* t : {Dm->DbPet, Dm->DbInout, Dm->DbSangpumOut, Dm->DbInoutChk, Dm->DbClinic, Dm->DbCross, Dm->DbHotel})
        if (t->active() && !t->editing())
            t->refresh();
}

} // namespace customer
