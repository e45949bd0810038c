/*
 * Builds the data layer the screens share: one database connection, its tables and queries, and a
 * grid model for each table and for most queries. Construction prepares the connection, creates
 * the tables, sets their orders and master links, and only then opens them all. The order of
 * creation is kept in m_tables and drives both opening and closing. The queries are created but
 * not opened here.
 */
#include "store/uDm.h"
#include "store/Audit.h"
#include "store/CreateDB.h"

using namespace store;

TDm* Dm = nullptr;

// The new table and its model are both children of this object, so Qt deletes them with it; the
// caller gets the table back and the model through the pointer.
Table* TDm::table(const char* name, TableModel** model)
{
    auto* t = new Table(m_db.get(), QString::fromLatin1(name), this);
    t->setObjectName(QStringLiteral("Db") + t->name());
    *model = new TableModel(t, this);
    // Position in this list matters: a detail must be added after its master, as DbPet is after
    // DbGomast, because openAll() walks it forwards and closeAll() backwards.
    m_tables << t;
    return t;
}

TDm::TDm(const QString& dataDir, QObject* parent)
    : QObject(parent), m_dataDir(dataDir), m_db(std::make_unique<Database>(CreateDB::databasePath(dataDir)))
{
    prepareConnection();
    // Masters come before their details so a detail opens on the master's row.
    DbUser = table("User", &DsUser);
    DbSetup = table("Setup", &DsSetup);
    DbDamdang = table("Damdang", &DsDamdang);
    DbStyle = table("Style", &DsStyle);
    DbCarePay = table("CarePay", &DsCarePay);
    DbSangpum = table("Sangpum", &DsSangpum);
    DbCompany = table("Company", &DsCompany);
    DbSangpumIn = table("SangpumIn", &DsSangpumIpgo);
    DbSangpumIntmp = table("SangpumInTmp", &DsSangpumIntmp);
    DbBarcode = table("Barcode.db", &DsBarcode);
    DbGomast = table("Gomast", &DsGomast);
    DbPet = table("Pet", &DsPet);
    DbInout = table("Inout", &DsInout);
    DbSangpumOut = table("SangpumOut", &DsSangpumOut);
    DbInoutChk = table("InoutChk", &DsInoutChk);
    DbHotel = table("Hotel.db", &DsHotel);
    DbAccount = table("Account", &DsAccount);
    DbGaejung = table("GAEJUNG", &DsGaejung);
    DbLabel = table("Label.db", &DsLabel);
    DbClinicStyle = table("ClinicStyle", &DsClinicStyle);
    DbClinic = table("Clinic", &DsClinic);
    DbClinictmp = table("Clinictmp", &DsClinictmp);
    DbCross = table("Cross.db", &DsCross);
    DbTemp1 = table("Temp1.db", &DsTemp1);
    DbContract = table("Contract", &DsContract);
    DbUserList = table("UserList", &DsUserList);

    // Orders and links are set while every table is still closed, so openAll() opens each with its
    // order and master already in place.
    DbSangpumIn->setIndexFieldNames(QStringLiteral("Companycode"));
    DbSangpumIn->setMasterSource(DbCompany, QStringLiteral("Code"), QStringLiteral("Companycode"));
    DbPet->setIndexName(QStringLiteral("IGONO"));
    DbInout->setIndexFieldNames(QStringLiteral("Gono"));
    DbSangpumOut->setIndexFieldNames(QStringLiteral("Gono"));
    DbInoutChk->setIndexName(QStringLiteral("IGono"));
    DbClinic->setIndexFieldNames(QStringLiteral("Gono"));
    DbCross->setIndexFieldNames(QStringLiteral("Gono"));
    for (Table* d : {DbPet, DbInout, DbSangpumOut, DbInoutChk, DbClinic, DbCross})
        d->setMasterSource(DbGomast, QStringLiteral("Gono"));

    QrAnalyze = new Query(m_db.get(), QStringLiteral("QrAnalyze"), this);
    QrTotal = new Query(m_db.get(), QStringLiteral("QrTotal"), this);
    QrSms = new Query(m_db.get(), QStringLiteral("QrSms"), this);
    QrYeyak = new Query(m_db.get(), QStringLiteral("QrYeyak"), this);
    QrYeyakChk = new Query(m_db.get(), QStringLiteral("QrYeyakChk"), this);
    DsAnalyze = new TableModel(QrAnalyze, this);
    DsTotal = new TableModel(QrTotal, this);
    DsSms = new TableModel(QrSms, this);
    DsYeyak = new TableModel(QrYeyak, this);
    // Connected after DsAnalyze was built, so on each open the model rebuilds its columns first
    // and the number formats are set next.
    connect(QrAnalyze, &DataSet::opened, this, &TDm::QrAnalyzeAfterOpen);

    openAll();
}

TDm::~TDm()
{
    // Must happen in the destructor body: m_db is destroyed right after it, while the tables, as
    // QObject children, are deleted later still.
    closeAll();
    // Another instance may have taken over the global pointer; it is cleared only when it points
    // here.
    if (Dm == this)
        Dm = nullptr;
}

void TDm::prepareConnection()
{
    // DbSangpumIntmp opens on this same table name, so this has to come before openAll().
    CreateDB::createWorkTable(*m_db, QStringLiteral("SangpumInTmp"));
    // Before any table opens: nothing the program writes goes unlogged.
    audit::install(*m_db);
}

void TDm::openAll()
{
    for (Table* t : m_tables)
        t->open();
}

void TDm::closeAll()
{
    // Details first, so none reloads while its master shuts.
    for (auto it = m_tables.rbegin(); it != m_tables.rend(); ++it)
        (*it)->close();
}

void TDm::QrAnalyzeAfterOpen()
{
    for (int i = 0; i < QrAnalyze->fieldCount(); ++i) {
        // Taken by reference, so the format lands in the query's own field info, which DsAnalyze
        // looks up for each cell it displays. Auto, text and other field types keep their format.
        FieldInfo& f = QrAnalyze->fieldInfo(i);
        if (f.type == FieldType::Float || f.type == FieldType::Integer)
            f.displayFormat = QString::fromLatin1(kAnalyzeFormat);
    }
}
