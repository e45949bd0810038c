// The customer screen on a shop of real size: opening it, and moving from one
// customer to the next with the detail panel and the six lists following
// (each move runs the event loop so the grids repaint). Whole-run timing.
#include "customers/ui/uCustomer.h"
#include "platform/uSkin.h"
#include "shopgen.h"
#include "store/CreateDB.h"
#include "store/uDm.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <memory>
#include <vector>

namespace {
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    skin::apply(app); // the program's own font and style, as a shop sees it
    QTextStream out(stdout);

    std::unique_ptr<QTemporaryDir> tmp;
    const QString dataDir = shopgen::benchShop(tmp);
    TDm dm(dataDir);
    Dm = &dm;

    std::vector<double> opens;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        auto screen = std::make_unique<TFrmCustomer>();
        screen->show();
        QApplication::processEvents();
        opens.push_back(t.nsecsElapsed() / 1e6);
    }

    TFrmCustomer screen;
    screen.show();
    QApplication::processEvents();
    std::vector<double> moves;
    dm.DbGomast->first();
    const int count = qEnvironmentVariableIntValue("VETLY_BENCH_MOVES") > 0 ? qEnvironmentVariableIntValue("VETLY_BENCH_MOVES") : 1000;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        dm.DbGomast->next();
        QApplication::processEvents();
        moves.push_back(t.nsecsElapsed() / 1e6);
    }
    std::vector<double> logic;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer t;
        t.start();
        dm.DbGomast->next();
        logic.push_back(t.nsecsElapsed() / 1e6);
        QApplication::processEvents();
    }
    out << "  of which the move and the signals, before repainting: " << median(logic) << " ms" << Qt::endl;
    screen.hide();
    std::vector<double> hidden;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer t;
        t.start();
        dm.DbGomast->next();
        QApplication::processEvents();
        hidden.push_back(t.nsecsElapsed() / 1e6);
    }
    out << "  the same with the screen hidden (no painting): " << median(hidden) << " ms" << Qt::endl;
    out << "customers: " << dm.DbGomast->recordCount() << Qt::endl;
    out << "open the customer screen (median of 7): " << median(opens) << " ms   target < 500 ms" << Qt::endl;
    out << "move to the next customer, panel and six lists repainted (median of " << count << "): " << median(moves)
        << " ms   target < 5 ms" << Qt::endl;
    Dm = nullptr;
    return 0;
}
