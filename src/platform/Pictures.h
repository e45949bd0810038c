#pragma once
#include <QPixmap>
#include <QString>

// Optional pictures in the program directory's "pic" folder; a missing or
// unreadable file gives a null pixmap and the window keeps its own look.
namespace pictures {
QPixmap load(const QString& name);   // e.g. "splash.jpg"
// The built-in picture drawn when no file is there.
QPixmap builtIn(const QSize& size, const QString& title);
} // namespace pictures
