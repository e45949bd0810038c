#pragma once
#include "store/Database.h"
#include "store/Query.h"
#include "store/Table.h"
#include "store/TableModel.h"
#include <QList>
#include <QObject>
#include <memory>

// The data module: the one set of shared table and query objects every
// screen works on, with their grid models and master-detail links. A post or
// delete on any of them is on disk when it returns (the store commits each
// one unless a transaction is open), so what one dialog saves is what the
// screen underneath shows.
class TDm : public QObject {
    Q_OBJECT
public:
    // Opens the database in dataDir and every table. Throws store::Error.
    explicit TDm(const QString& dataDir, QObject* parent = nullptr);
    ~TDm() override;

    store::Database* db() const { return m_db.get(); }
    const QString& dataDir() const { return m_dataDir; }
    QList<store::Table*> tables() const { return m_tables; }

    // What this program keeps on its connection beside the file: the goods
    // lines' work table and the change log. Again after the connection was
    // reopened (a restore).
    void prepareConnection();

    // For work that needs the tables shut (restoring files): close and reopen all.
    void closeAll();
    void openAll();

    store::Table *DbUser, *DbSetup, *DbDamdang, *DbStyle, *DbCarePay, *DbSangpum, *DbCompany, *DbSangpumIn,
        *DbSangpumIntmp, *DbBarcode, *DbGomast, *DbPet, *DbInout, *DbSangpumOut, *DbInoutChk, *DbHotel, *DbAccount,
        *DbGaejung, *DbLabel, *DbClinicStyle, *DbClinic, *DbClinictmp, *DbCross, *DbTemp1, *DbContract,
        *DbUserList;

    store::TableModel *DsUser, *DsSetup, *DsDamdang, *DsStyle, *DsCarePay, *DsSangpum, *DsCompany, *DsSangpumIpgo,
        *DsSangpumIntmp, *DsBarcode, *DsGomast, *DsPet, *DsInout, *DsSangpumOut, *DsInoutChk, *DsHotel, *DsAccount,
        *DsGaejung, *DsLabel, *DsClinicStyle, *DsClinic, *DsClinictmp, *DsCross, *DsTemp1, *DsContract,
        *DsUserList;

    store::Query *QrAnalyze, *QrTotal, *QrSms, *QrYeyak, *QrYeyakChk;
    store::TableModel *DsAnalyze, *DsTotal, *DsSms, *DsYeyak;

    static constexpr const char* kAnalyzeFormat = "###,##0;-###,##0";

private:
    store::Table* table(const char* name, store::TableModel** model);
    void QrAnalyzeAfterOpen();

    QString m_dataDir;
    std::unique_ptr<store::Database> m_db;
    QList<store::Table*> m_tables;
};

// The one instance, alive from start-up to the end of the run.
extern TDm* Dm;
