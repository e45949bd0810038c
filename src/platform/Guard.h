#pragma once
#include <functional>

class QWidget;

// Qt cannot carry an exception through its event loop, so every handler a
// user sets off (button, key, menu item) runs inside this: a failure shows
// its text in the error box and the screen stays open. True when fn finished.
bool guarded(QWidget* parent, const std::function<void()>& fn);

// Wraps a handler for connect(): connect(b, &QPushButton::clicked, this, guard(this, [=]{...}));
inline auto guard(QWidget* parent, std::function<void()> fn)
{
    return [parent, fn = std::move(fn)]() { guarded(parent, fn); };
}
