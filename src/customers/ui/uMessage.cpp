/*
 * Shows a frameless greeting window with two lines of text over a picture, but only when there is
 * something to greet. greetingCheck fetches the lines for today's date and runs the dialog modally
 * through the prompter. Button, picture click and keys all end in accept.
 */
#include "customers/ui/uMessage.h"
#include "customers/Greeting.h"
#include "base/Clock.h"
#include "platform/Pictures.h"
#include "platform/Prompter.h"
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QSize kWindow(420, 320);
constexpr int kStripHeight = 78;
} // namespace

TFrmMessage::TFrmMessage(const QStringList& lines, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(kWindow);

    // The picture is the window's background; the strip lies over its foot.
    m_picture = new QLabel(this);
    // rect() already has the final size, because setFixedSize ran first.
    m_picture->setGeometry(rect());
    m_picture->setPixmap(pictures::builtIn(kWindow, QStringLiteral("축하합니다")));
    m_picture->setScaledContents(true);
    m_picture->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so eventFilter watches for the mouse release.
    m_picture->installEventFilter(this);

    auto* strip = new QFrame(this);
    // With a height of 320 and a strip of 78, the strip starts at 242. Being created after the
    // picture, it is stacked above it.
    strip->setGeometry(0, height() - kStripHeight, width(), kStripHeight);
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    strip->setPalette(pal);

    // value() gives an empty text when the list is too short.
    m_first = new QLabel(lines.value(0), strip);
    m_second = new QLabel(lines.value(1), strip);
    QFont bold = m_first->font();
    bold.setBold(true);
    m_first->setFont(bold);
    m_second->setFont(bold);
    m_close = new QPushButton(QStringLiteral("닫기"), strip);
    m_close->setDefault(true);

    auto* text = new QVBoxLayout;
    text->addWidget(m_first);
    text->addWidget(m_second);
    auto* lay = new QHBoxLayout(strip);
    lay->addLayout(text, 1);
    lay->addWidget(m_close, 0, Qt::AlignVCenter);

    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    m_close->setFocus();
}

QString TFrmMessage::firstLine() const { return m_first->text(); }
QString TFrmMessage::secondLine() const { return m_second->text(); }

bool TFrmMessage::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_picture && e->type() == QEvent::MouseButtonRelease) {
        accept();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TFrmMessage::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Left to QDialog, Esc would reject instead of accept.
    case Qt::Key_Escape:
        accept();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void greetingCheck(QWidget* parent)
{
    const QStringList lines = greeting::lines(Clock::today());
    // No lines means no window at all.
    if (lines.isEmpty())
        return;
    TFrmMessage dlg(lines, parent);
    Prompter::get().run(dlg);
}
