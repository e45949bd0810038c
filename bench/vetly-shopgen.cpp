// vetly-shopgen DIR [--scale F]: writes a large made-up shop into DIR, to
// start the program on (--home DIR) for demos or to time it by hand.
#include "shopgen.h"
#include "store/Error.h"
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

// Returns 2 so that main can hand the result straight back, which keeps a wrong command line apart
// from exit code 1, a run that failed.
int usage()
{
    std::fprintf(stderr, "usage: vetly-shopgen DIR [--scale F]\n"
                         "  Writes a shop of 20,000 customers and 400,000 history rows (times F) into DIR.\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString dir;
    double scale = 1.0;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A trailing --scale without a value fails the second test, falls through to the dash
        // branch below and ends in the usage text.
        if (a == QLatin1String("--scale") && i + 1 < args.size()) {
            bool ok = false;
            scale = args[++i].toDouble(&ok);
            if (!ok || scale <= 0)
                return usage();
        } else if (a.startsWith(QLatin1String("--scale="))) {
            bool ok = false;
            // The eight characters of "--scale=" are skipped, so "--scale=0.5" parses "0.5".
            scale = a.mid(8).toDouble(&ok);
            if (!ok || scale <= 0)
                return usage();
        } else if (a.startsWith(QLatin1Char('-')) || !dir.isEmpty()) {
            // Reached by an unknown option and also by a second directory, since only one is
            // accepted.
            return usage();
        } else {
            dir = a;
        }
    }
    if (dir.isEmpty())
        return usage();
    // mkpath also succeeds for a directory that already exists; refusing one that holds a database
    // is left to generate.
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "vetly-shopgen: cannot create %s\n", qPrintable(dir));
        return 1;
    }

    try {
        const shopgen::Report r = shopgen::generate(dir, shopgen::Size().scaled(scale));
        for (const auto& t : r.rows)
            std::printf("%-12s %9d\n", qPrintable(t.first), t.second);
        std::printf("%-12s %9lld rows\n", "total", static_cast<long long>(r.totalRows));
        std::printf("database     %s\n", qPrintable(QDir::toNativeSeparators(r.databaseFile)));
        std::printf("size         %.1f MB\n", r.bytes / 1048576.0);
        std::printf("time         %.2f s\n", r.elapsedMs / 1000.0);
    } catch (const store::Error& e) {
        // Error texts may break lines with '\r', which would send a terminal back over the same
        // line, so a copy is changed to '\n'.
        std::fprintf(stderr, "vetly-shopgen: %s\n", qPrintable(QString(e.text()).replace(QLatin1Char('\r'), QLatin1Char('\n'))));
        return 1;
    }
    return 0;
}
