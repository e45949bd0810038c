/*
 * Words a problem with its line number, throws the one too-large error, and on each step tests the
 * cancel flag before reporting progress, clamped so that overshoot still gives 1000.
 */
#include "dataio/SourceTable.h"
#include "store/Error.h"

namespace dataimport {

QString problemText(const Problem& p)
{
    if (p.line <= 0)
        return p.text;
    return QStringLiteral("%1번째 줄: %2").arg(p.line).arg(p.text);
}

void tooLarge(const QString& what)
{
    throw store::Error(QStringLiteral("파일이 너무 커서 가져올 수 없습니다.\r\r%1").arg(what));
}

void ReadControl::step(qint64 done, qint64 total) const
{
    if (cancel && cancel->load(std::memory_order_relaxed))
        throw Cancelled{};
    if (progress && total > 0)
        progress(int(qBound<qint64>(qint64(0), done * 1000 / total, qint64(1000))));
}

} // namespace dataimport
