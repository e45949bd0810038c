#include "frame/Startup.h"
#include "platform/Prompter.h"
#include "store/CreateDB.h"
#include "store/DataLock.h"

using store::CreateDB;

namespace startup {

QString lockText(const store::DataLock& lock, const QString& dataDir)
{
    if (lock.unwritable())
        return QStringLiteral("데이터 폴더에 기록할 수 없습니다.\r%1\r\r폴더의 쓰기 권한을 확인하세요.").arg(dataDir);
    return QStringLiteral("다른 프로그램이 이 데이터 폴더를 사용하고 있습니다.\r%1").arg(dataDir);
}

Data prepareData(const std::function<void()>& beforePrompt)
{
    bool prompted = false;
    auto prompter = [&]() -> Prompter& {
        if (!prompted && beforePrompt)
            beforePrompt();
        prompted = true;
        return Prompter::get();
    };
    Data out;
    const auto located = CreateDB::locate();
    if (!located.ok) {
        prompter().error(located.message);
        out.exitCode = 1;
        return out;
    }
    // Decided before anything touches the data: a second copy on the same
    // directory ends without a word, as it always has.
    out.lock = std::make_unique<store::DataLock>(located.dataDir);
    if (!out.lock->tryLock()) {
        if (!out.lock->unwritable())
            return out;
        prompter().error(lockText(*out.lock, located.dataDir));
        out.exitCode = 1;
        return out;
    }
    if (!located.note.isEmpty())
        prompter().message(located.note, Prompter::Kind::Warning);

    auto r = CreateDB::createOrRepair(located.dataDir);
    // Starting anew writes every table into the file: only on a clear "예",
    // never on Enter alone.
    if (!r.ok && r.emptyDatabase
        && prompter().ask(r.message
                              + QStringLiteral("\r\r설정 파일에는 사용하던 자료가 있었다고 되어 있습니다.\r"
                                               "새 자료로 시작한 뒤 [자료 관리 → 자료 복구]로 백업한 자료를 되살릴 수 있습니다.\r\r"
                                               "새 자료로 시작하시겠습니까?"),
                          Prompter::Kind::Caution))
        r = CreateDB::createOrRepair(located.dataDir, true);
    if (r.ok)
        r = CreateDB::upgrade(r);
    if (!r.ok) {
        if (!r.emptyDatabase)
            prompter().error(r.message);
        out.exitCode = 1;
        return out;
    }
    out.dataDir = r.dataDir;
    return out;
}

} // namespace startup
