#include "frame/Application.h"
#include "base/Login.h"
#include "base/ProgramDir.h"
#include "frame/uLogin.h"
#include "frame/uMain.h"
#include "frame/uSplash.h"
#include "frame/Startup.h"
#include "dataio/DataExport.h"
#include "maintenance/BackupJob.h"
#include "platform/Prompter.h"
#include "platform/uSkin.h"
#include "store/CreateDB.h"
#include "store/DataLock.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>
#include <QTimer>
#include <functional>
#include <memory>
#ifndef Q_OS_WIN
#include <csignal>
#endif

namespace {

struct Options {
    QString home;
    bool prepareOnly = false;
    bool backupOnly = false;
    QString exportDir;
    bool help = false;
    bool version = false;
    QString error;
    QString helpText;
};

Options parse(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Vetly: 애완동물 가게 고객·판매 관리 프로그램.\n"
        "Starts the program. Before the window opens it prepares the shop's data directory\n"
        "(creating or repairing every table and bringing older layouts up to date)."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    QCommandLineOption home(QStringLiteral("home"),
                            QStringLiteral("Program directory (ini files, pic/, Data/, Backup/). "
                                           "Default: $VETLY_HOME, else the executable's folder."),
                            QStringLiteral("DIR"));
    QCommandLineOption prepare(QStringLiteral("prepare"),
                               QStringLiteral("Only prepare the data directory, print its path and exit (no window)."));
    QCommandLineOption backup(QStringLiteral("backup"),
                              QStringLiteral("Back up the data directory into the backup folder, print the archive's "
                                             "path and exit (no window). Exits non-zero with the reason on failure."));
    QCommandLineOption exportTo(QStringLiteral("export"),
                                QStringLiteral("Export every table into DIR (Vetly.xlsx, one CSV file per table, "
                                               "files/ for pictures, README.txt), print the folder and each table's "
                                               "rows and exit (no window). Exits non-zero with the reason on failure."),
                                QStringLiteral("DIR"));
    // The entry routine takes these two before anything else; they are here
    // so that --help lists them.
    QCommandLineOption migrate(QStringLiteral("migrate"),
                               QStringLiteral("Bring another program's Paradox tables (*.DB) in DIR into a new shop: "
                                              "lists the tables and a dry run's report, asks, migrates (no window)."),
                               QStringLiteral("DIR"));
    QCommandLineOption yes(QStringLiteral("yes"), QStringLiteral("With --migrate: migrate without asking."));
    parser.addOption(home);
    parser.addOption(prepare);
    parser.addOption(backup);
    parser.addOption(exportTo);
    parser.addOption(migrate);
    parser.addOption(yes);
    Options o;
    if (!parser.parse(args)) {
        o.error = parser.errorText();
        return o;
    }
    o.home = parser.value(home);
    o.prepareOnly = parser.isSet(prepare);
    o.backupOnly = parser.isSet(backup);
    o.exportDir = parser.value(exportTo);
    if (parser.isSet(exportTo) && o.exportDir.trimmed().isEmpty())
        o.error = QStringLiteral("--export: 내보낼 폴더를 정하세요.");
    o.help = parser.isSet(help);
    o.version = parser.isSet(version);
    // Options are read before the application object exists, so Qt cannot
    // name the program in its usage line.
    o.helpText = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("vetly"));
    return o;
}

QString executableDir(const char* argv0)
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        return QFileInfo(self.canonicalFilePath()).absolutePath();
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

QString plain(const QString& message) { return Prompter::displayText(message); }

// The steps after the lock: create or repair every table, then the upgrade.
// An empty database where a shop was stops the command: no one is there to ask.
store::CreateDB::Result prepare(const QString& dataDir)
{
    auto r = store::CreateDB::createOrRepair(dataDir);
    if (!r.ok)
        return r;
    return store::CreateDB::upgrade(r);
}

// Without a window: prepare the data directory, open it, print where it is.
int prepareOnly()
{
    QTextStream err(stderr);
    const auto located = store::CreateDB::locate();
    if (!located.ok) {
        err << plain(located.message) << Qt::endl;
        return 1;
    }
    store::DataLock lock(located.dataDir);
    if (!lock.tryLock()) {
        err << plain(startup::lockText(lock, located.dataDir)) << Qt::endl;
        return 1;
    }
    if (!located.note.isEmpty())
        err << plain(located.note) << Qt::endl;
    const auto result = prepare(located.dataDir);
    if (!result.ok) {
        err << plain(result.message) << Qt::endl;
        return 1;
    }
    try {
        TDm dm(result.dataDir);
        QTextStream(stdout) << result.dataDir << Qt::endl;
    } catch (const store::Error& e) {
        err << plain(e.text()) << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

bool useKorean(QCoreApplication& app)
{
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    QLocale::setDefault(korean);
    // Qt's folder on a system that has it; beside the program where it is
    // shipped with the program.
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    for (const QString& folder : folders) {
        auto* t = new QTranslator(&app);
        if (t->load(korean, QStringLiteral("qtbase"), QStringLiteral("_"), folder) && QCoreApplication::installTranslator(t))
            return true;
        delete t;
    }
    return false;
}

int runVetly(int argc, char* argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Options are read before any window system is touched, so --help and
    // --prepare work on a machine without a display.
    const Options o = parse(args);
    if (!o.error.isEmpty()) {
        QTextStream(stderr) << o.error << Qt::endl;
        return 2;
    }
    if (o.help) {
        QTextStream(stdout) << o.helpText;
        return 0;
    }
    if (o.version) {
        QTextStream(stdout) << "vetly " << VETLY_VERSION_TEXT << Qt::endl;
        return 0;
    }
#ifndef Q_OS_WIN
    // Past a file-size limit a write must fail with an error we report, not
    // end the program in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    ProgramDir::set(ProgramDir::resolve(o.home, executableDir(argv[0])));
    // A new shop folder named on the command line is made, so "--home ~/shop" just works.
    if (!o.home.isEmpty())
        QDir().mkpath(ProgramDir::path());
    if (o.prepareOnly) {
        QCoreApplication app(argc, argv);
        return prepareOnly();
    }
    if (o.backupOnly) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout), err(stderr);
        return runUnattendedBackup(out, err);
    }
    if (!o.exportDir.isEmpty()) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout), err(stderr);
        // A relative folder counts from where the command was given.
        return dataexport::runExport(QDir::current().absoluteFilePath(o.exportDir), out, err);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(VETLY_VERSION_TEXT));
    useKorean(app);
    skin::apply(app);

    auto splash = std::make_unique<TFrmSplash>();
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    const startup::Data data = startup::prepareData([&] { splash->hide(); });
    if (data.dataDir.isEmpty())
        return data.exitCode;
    QApplication::setApplicationName(QStringLiteral("애완동물"));
    QApplication::setApplicationDisplayName(QStringLiteral("애완동물"));

    std::unique_ptr<TDm> dm;
    try {
        dm = std::make_unique<TDm>(data.dataDir);
    } catch (const store::Error& e) {
        splash->hide();
        Prompter::get().error(e.text());
        return 1;
    }
    Dm = dm.get();

    int code = 0;
    {
        TFrmMain main;
        splash.reset();
        {
            TFrmLogIn loginDialog;
            Prompter::get().run(loginDialog);
        }
        main.show();
        // Without a window manager no activation arrives; run its steps once here.
        QTimer::singleShot(0, &main, &TFrmMain::formActivate);
        if (login::current().loggedIn)
            code = app.exec();
        else
            main.close(); // a cancelled first login ends the program, with no reminder
    }
    Dm = nullptr;
    return code;
}
