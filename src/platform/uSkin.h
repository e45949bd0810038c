#pragma once
class QApplication;

// The one built-in look every window shares: Fusion style, a fixed palette
// and a Korean UI font.
namespace skin {
void apply(QApplication& app);
}
