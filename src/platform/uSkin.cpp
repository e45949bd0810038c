/*
 * Gives the application its style, palette and font, and sizes single windows by their title or
 * their screen. apply works on the whole application, while fitTitle and sizeToScreen each adjust
 * the one window they are given and keep no state.
 */
#include "platform/uSkin.h"
#include <algorithm>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QStyleFactory>

namespace skin {

void apply(QApplication& app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QPalette p;
    p.setColor(QPalette::Window, QColor(0xEE, 0xF1, 0xF5));
    p.setColor(QPalette::WindowText, QColor(0x20, 0x24, 0x2A));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xF4, 0xF7, 0xFB));
    p.setColor(QPalette::Text, QColor(0x20, 0x24, 0x2A));
    p.setColor(QPalette::Button, QColor(0xE2, 0xE7, 0xEE));
    p.setColor(QPalette::ButtonText, QColor(0x20, 0x24, 0x2A));
    p.setColor(QPalette::Highlight, QColor(0x2F, 0x6E, 0xBA));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFB, 0xE6));
    p.setColor(QPalette::ToolTipText, QColor(0x20, 0x24, 0x2A));
    // The calls above set a colour for all states at once, so the disabled shades must come after
    // them or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x90, 0x96, 0xA0));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x90, 0x96, 0xA0));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x90, 0x96, 0xA0));
    app.setPalette(p);

    const QStringList families = QFontDatabase::families();
    // The first installed family wins; with none of them the application's font stays as it was.
    for (const char* name : {"NanumBarunGothic", "NanumGothic", "Noto Sans CJK KR"}) {
        if (families.contains(QString::fromLatin1(name))) {
            QFont f(QString::fromLatin1(name));
            f.setPointSize(10);
            app.setFont(f);
            break;
        }
    }
}

void fitTitle(QWidget* window)
{
    // The title bar's font is the desktop's and often larger than ours.
    QFont f = window->font();
    f.setPointSizeF(f.pointSizeF() * 1.2);
    // Icon, minimize, maximize and close, as wide as they are drawn on Windows.
    constexpr int kFrameParts = 4 * 46;
    // A title 300 pixels wide needs 300 + 184 = 484. The title is measured as it is now, so set it
    // before calling; a wider minimum already in place is kept.
    const int need = QFontMetrics(f).horizontalAdvance(window->windowTitle()) + kFrameParts;
    if (window->minimumWidth() < need)
        window->setMinimumWidth(need);
}

void sizeToScreen(QWidget* window, const QSize& least, double share)
{
    const QScreen* screen = window->screen();
    if (!screen) {
        window->resize(least);
        return;
    }
    // Room for the frame's title bar and borders.
    const QSize room = screen->availableGeometry().size() - QSize(16, 40);
    // With 1920 by 1040 available the room is 1904 by 1000, and a share of 0.8 gives 1523 by 800.
    const QSize wanted(std::max(least.width(), int(room.width() * share)),
                       std::max(least.height(), int(room.height() * share)));
    // The room has the last word: a least width of 1100 shrinks to 1008 on a screen 1024 wide.
    window->resize(wanted.boundedTo(room));
}

} // namespace skin
