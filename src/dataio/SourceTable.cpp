#include "dataio/SourceTable.h"

namespace dataimport {

QString problemText(const Problem& p)
{
    if (p.line <= 0)
        return p.text;
    return QStringLiteral("%1번째 줄: %2").arg(p.line).arg(p.text);
}

} // namespace dataimport
