/*
 * Supplies window pictures: load() reads one from the program's "pic" folder, and builtIn() paints
 * one from a gradient, a paw and a title. The two do not call each other; a caller tests load()
 * for a null pixmap and picks.
 */
#include "platform/Pictures.h"
#include "base/ProgramDir.h"
#include <QDir>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>

namespace pictures {

QPixmap load(const QString& name)
{
    QPixmap p;
    const QString path = QDir(ProgramDir::file(QStringLiteral("pic"))).filePath(name);
    if (QFile::exists(path))
        p.load(path);
    return p;
}

QPixmap builtIn(const QSize& size, const QString& title)
{
    // An unset QSize is -1 by -1 and takes the default size.
    QPixmap p(size.isValid() ? size : QSize(480, 300));
    QPainter g(&p);
    QLinearGradient grad(0, 0, p.width(), p.height());
    grad.setColorAt(0, QColor(0x2F, 0x6E, 0xBA));
    grad.setColorAt(1, QColor(0x7F, 0xC8, 0xC4));
    g.fillRect(p.rect(), grad);
    g.setRenderHint(QPainter::Antialiasing);
    // A paw: four toes and a pad.
    g.setBrush(QColor(255, 255, 255, 60));
    g.setPen(Qt::NoPen);
    // One unit is a tenth of the shorter side, so the paw scales with the picture: 480 by 300
    // gives 30 and a pad centred at (390, 210).
    const int u = qMin(p.width(), p.height()) / 10;
    const QPoint c(p.width() - 3 * u, p.height() - 3 * u);
    g.drawEllipse(c, int(u * 1.4), int(u * 1.2));
    for (int i = 0; i < 4; ++i) {
        const int dx = (i - 1) * u - u / 2;
        const int dy = (i == 0 || i == 3) ? -int(u * 1.6) : -int(u * 2.3);
        g.drawEllipse(c + QPoint(dx + u / 2, dy), u / 2, int(u * 0.65));
    }
    if (!title.isEmpty()) {
        QFont f = g.font();
        // A height of 300 gives 33 pixels; below 126 the floor of 14 holds.
        f.setPixelSize(qMax(14, p.height() / 9));
        f.setBold(true);
        g.setFont(f);
        // The paw was drawn with NoPen, under which text would not show.
        g.setPen(Qt::white);
        g.drawText(p.rect().adjusted(u, u, -u, -u), Qt::AlignLeft | Qt::AlignTop, title);
    }
    return p;
}

} // namespace pictures
