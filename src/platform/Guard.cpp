/*
 * Runs a handler and turns a store::Error or std::exception into an error box and a false result;
 * anything else thrown passes through.
 */
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "store/Error.h"
#include <exception>

bool guarded(QWidget* parent, const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const store::Error& e) {
        Prompter::get().error(e.text(), parent);
    } catch (const std::exception& e) {
        Prompter::get().error(QString::fromLocal8Bit(e.what()), parent);
    }
    return false;
}
