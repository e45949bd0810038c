#pragma once
class QApplication;
class QSize;
class QWidget;

// The one built-in look every window shares: Fusion style, a fixed palette
// and a Korean UI font.
namespace skin {
void apply(QApplication& app);

// A window at least as wide as its title needs beside the frame's icon and
// buttons, so the title bar never cuts an instruction it carries.
void fitTitle(QWidget* window);

// A working window sized to share (0..1) of the screen it opens on, never
// smaller than least nor larger than the screen: it grows on a large screen
// and still fits a small one.
void sizeToScreen(QWidget* window, const QSize& least, double share);
}
