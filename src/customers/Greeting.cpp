#include "customers/Greeting.h"
#include "customers/Birthdays.h"
#include "frame/uCommon.h"
#include "store/Database.h"
#include "store/uDm.h"
#include <cmath>

namespace greeting {

namespace {

const QString kBlankDate = QStringLiteral("    -  -");

// A date is near when it is at most window days before or after today; a
// date that does not read as one never is.
bool near(const QString& dateText, const QDate& today, double window)
{
    if (!common::IsDateText(dateText))
        return false;
    const QDate date = QDate::fromString(dateText, Qt::ISODate);
    return date.isValid() && std::abs(double(today.daysTo(date))) <= window;
}

double setupWindow(const char* field)
{
    store::Table* setup = Dm->DbSetup;
    if (!setup->active() || setup->isEmpty())
        return 0;
    return setup->fieldByName(QString::fromLatin1(field)).asFloat();
}

bool hasDate(const QString& stored) { return !stored.isEmpty() && stored != kBlankDate; }

} // namespace

QStringList lines(const QDate& today)
{
    store::Table* customers = Dm->DbGomast;
    if (!customers->active() || customers->isEmpty())
        return {};
    const QString name = customers->fieldByName(QStringLiteral("Name")).asString();
    const QString birth = customers->fieldByName(QStringLiteral("ybirthDay")).asString();
    const QString marry = customers->fieldByName(QStringLiteral("yMarryday")).asString();
    const bool birthNear = near(birth, today, setupWindow("BirthChk"));
    const bool marryNear = near(marry, today, setupWindow("MarryChk"));

    if (birthNear && marryNear)
        return {name + QStringLiteral("님의 ") + birth + QStringLiteral("일 생일과"),
                marry + QStringLiteral("일 ") + QStringLiteral("기념일를 축하드립니다.")};
    if (birthNear)
        return {name + QStringLiteral("님의 ") + birth + QStringLiteral("일"), QStringLiteral("생일을 축하드립니다.")};
    if (marryNear)
        return {name + QStringLiteral("님의 ") + marry + QStringLiteral("일 "), QStringLiteral("기념일을 축하드립니다.")};
    return {};
}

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
                const birthdays::YearDate r = birthdays::resolveThisYear(birth, fbEm.asString(), year);
                if (r.kind != birthdays::YearDate::Failed) {
                    if (r.kind == birthdays::YearDate::Set && r.date != fyBirth.asString())
                        fyBirth.setAsString(r.date);
                    if (const auto age = birthdays::koreanAge(birth, year); age && *age != fNai.asInteger())
                        fNai.setAsInteger(*age);
                }
            }
            const QString marry = fMarry.asString();
            if (hasDate(marry)) {
                const birthdays::YearDate r = birthdays::resolveThisYear(marry, fmEm.asString(), year);
                if (r.kind == birthdays::YearDate::Set && r.date != fyMarry.asString())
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

} // namespace greeting
