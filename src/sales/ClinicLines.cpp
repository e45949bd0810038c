/*
 * Sums ClinicTmp's outpay with one query on the data module's connection, leaving the lines as
 * they are.
 */
#include "sales/ClinicLines.h"
#include "store/Query.h"
#include "store/uDm.h"

namespace sales {

double clinicLinesTotal()
{
    store::Query q(Dm->db());
    q.setSql(QStringLiteral("Select SUM(outpay) as TotalPay from ClinicTmp"));
    q.open();
    return q.isEmpty() ? 0.0 : q.fieldByName(QStringLiteral("TotalPay")).asFloat();
}

} // namespace sales
