#include "frame/ProgramDir.h"
#include "store/CreateDB.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vetly"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VETLY_VERSION_TEXT));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Vetly: 애완동물 가게 고객·판매 관리 프로그램.\n"
        "Prepares the shop's data directory (creating or repairing every table and\n"
        "bringing older layouts up to date), opens it, and prints its path."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption home(QStringLiteral("home"),
                            QStringLiteral("Program directory (ini files, pic/, Data/, Backup/). "
                                           "Default: $VETLY_HOME, else the executable's folder."),
                            QStringLiteral("DIR"));
    parser.addOption(home);
    parser.process(app);

    ProgramDir::set(ProgramDir::resolve(parser.value(home), QCoreApplication::applicationDirPath()));

    QTextStream err(stderr);
    QTextStream out(stdout);
    const auto result = store::CreateDB::run();
    if (!result.ok) {
        err << QString(result.message).replace(QLatin1Char('\r'), QLatin1Char('\n')) << Qt::endl;
        return 1;
    }
    QCoreApplication::setApplicationName(QStringLiteral("애완동물"));
    try {
        TDm dm(result.dataDir);
        Dm = &dm;
        out << result.dataDir << Qt::endl;
    } catch (const store::Error& e) {
        err << QString(e.text()).replace(QLatin1Char('\r'), QLatin1Char('\n')) << Qt::endl;
        return 1;
    }
    return 0;
}
