#include "customers/YearlyRefresh.h"
#include "customers/Birthdays.h"
#include "store/Database.h"
#include "store/uDm.h"

namespace birthdays {

namespace {

// Only a date never typed is skipped: empty, or the entry box's blank mask.
bool hasDate(const QString& stored) { return !stored.isEmpty() && stored != QStringLiteral("    -  -"); }

} // namespace

int refreshYear(const QDate& today, const std::function<void(int, int)>& progress)
{
    store::Table* t = Dm->DbGomast;
    const int year = today.year();
    const int total = t->recordCount();
    if (total == 0)
        return 0;

    const store::Table::Bookmark where = t->bookmark();
    store::Field fBirth = t->fieldByName(QStringLiteral("BirthDay"));
    store::Field fbEm = t->fieldByName(QStringLiteral("bEm"));
    store::Field fyBirth = t->fieldByName(QStringLiteral("ybirthDay"));
    store::Field fNai = t->fieldByName(QStringLiteral("Nai"));
    store::Field fMarry = t->fieldByName(QStringLiteral("MarryDay"));
    store::Field fmEm = t->fieldByName(QStringLiteral("mEm"));
    store::Field fyMarry = t->fieldByName(QStringLiteral("yMarryday"));

    // One transaction: one commit on disk instead of one per customer, and a
    // failure part way leaves last year's dates whole rather than half done.
    // The detail lists stay put while the cursor runs through every customer.
    store::Transaction tx(*Dm->db());
    t->disableControls();
    int done = 0;
    try {
        for (t->first(); done < total && !t->eof(); t->next()) {
            t->edit();
            const QString birth = fBirth.asString();
            if (hasDate(birth)) {
                const YearDate r = resolveThisYear(birth, fbEm.asString(), year);
                if (r.kind != YearDate::Failed) {
                    if (r.kind == YearDate::Set && r.date != fyBirth.asString())
                        fyBirth.setAsString(r.date);
                    if (const auto age = koreanAge(birth, year); age && *age != fNai.asInteger())
                        fNai.setAsInteger(*age);
                }
            }
            const QString marry = fMarry.asString();
            if (hasDate(marry)) {
                const YearDate r = resolveThisYear(marry, fmEm.asString(), year);
                if (r.kind == YearDate::Set && r.date != fyMarry.asString())
                    fyMarry.setAsString(r.date);
            }
            t->post();
            ++done;
            if (progress)
                progress(done, total);
        }
        tx.commit();
    } catch (...) {
        // The rollback then shows every list what is on disk again.
        t->cancel();
        t->enableControls();
        throw;
    }
    // Back on the customer the screen showed.
    if (t->bookmarkValid(where))
        t->gotoBookmark(where);
    t->enableControls();
    return done;
}

} // namespace birthdays
