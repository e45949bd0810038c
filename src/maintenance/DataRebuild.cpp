#include "maintenance/DataRebuild.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include "store/uDm.h"
#include <QHash>
#include <exception>

namespace datarebuild {

QList<Step> steps(TDm& dm)
{
    return {{dm.DbUser, {1}},         {dm.DbSetup, {2}},       {dm.DbDamdang, {3}},      {dm.DbStyle, {4}},
            {dm.DbCarePay, {5}},      {dm.DbSangpum, {6}},     {dm.DbCompany, {7}},      {dm.DbSangpumIn, {8}},
            {dm.DbSangpumIntmp, {9}}, {dm.DbBarcode, {10}},    {dm.DbGomast, {11}},      {dm.DbPet, {12}},
            {dm.DbInout, {13}},       {dm.DbSangpumOut, {14, 15}}, {dm.DbInoutChk, {16}}, {dm.DbHotel, {17}},
            {dm.DbAccount, {18}},     {dm.DbGaejung, {19}},    {dm.DbLabel, {20}},       {dm.DbClinicStyle, {21}},
            {dm.DbClinic, {22}},      {dm.DbClinictmp, {23}},  {dm.DbCross, {24}}};
}

void run(TDm& dm, const std::function<void(int position)>& progress)
{
    auto report = [&](int p) {
        if (progress)
            progress(p);
    };
    store::Database& db = *dm.db();
    if (db.transactionDepth() > 0)
        throw store::Error(QStringLiteral("저장 중인 자료가 있어 정리할 수 없습니다."));

    // VACUUM refuses to run while any statement of the connection is open,
    // so every table shuts; where each stood is kept for afterwards.
    QHash<store::Table*, int> at;
    for (store::Table* t : dm.tables())
        if (t->active())
            at.insert(t, t->recNo());
    auto reopen = [&] {
        dm.openAll();
        // Masters come first in the list, so a detail is placed after its
        // master has moved and reloaded it.
        for (store::Table* t : dm.tables()) {
            const int n = at.value(t, 0);
            if (n > 0 && n <= t->recordCount())
                t->setRecNo(n);
        }
    };

    const QList<Step> all = steps(dm);
    report(0);
    dm.closeAll();
    QString failure;
    try {
        for (int i = 0; i < all.size(); ++i) {
            db.exec(QStringLiteral("REINDEX %1").arg(store::quoteId(all[i].table->name())));
            // The bar fills only when the file itself has been rewritten.
            if (i + 1 < all.size())
                for (int p : all[i].bar)
                    report(p);
        }
        // VACUUM's copy of the file stays in memory: the cleanup writes
        // nothing outside the data directory.
        db.exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
        try {
            db.exec(QStringLiteral("VACUUM"));
        } catch (...) {
            db.exec(QStringLiteral("PRAGMA temp_store=DEFAULT"));
            throw;
        }
        db.exec(QStringLiteral("PRAGMA temp_store=DEFAULT"));
    } catch (const store::Error& e) {
        failure = e.text();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("알 수 없는 오류가 났습니다.");
    }
    // Whatever stopped the run, the tables open again before anything is
    // said; when even that fails, both reasons go in one message.
    try {
        reopen();
    } catch (const store::Error& e) {
        if (failure.isEmpty())
            throw;
        throw store::Error(QStringLiteral("%1\r\r자료를 다시 열지 못했습니다.\r%2\r\r"
                                          "다른 프로그램이 자료 파일을 쓰고 있다면 끝낸 뒤 '자료 정리'를 다시 누르세요.")
                               .arg(failure, e.text()));
    }
    if (!failure.isEmpty())
        throw store::Error(failure);
    for (int p : all.last().bar)
        report(p);
}

} // namespace datarebuild
