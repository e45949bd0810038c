/*
 * Loads the splash picture or a built-in substitute, takes its size and draws it.
 */
#include "frame/uSplash.h"
#include "platform/Pictures.h"
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TFrmSplash::TFrmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    m_pic = pictures::load(QStringLiteral("splash.jpg"));
    if (m_pic.isNull())
        m_pic = pictures::builtIn(QSize(480, 300), QStringLiteral("애완동물\n고객 관리"));
    resize(m_pic.size());
    // Centring uses rect(), so the resize to the picture must come first; without a screen the
    // position is left alone.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TFrmSplash::paintEvent(QPaintEvent*)
{
    QPainter(this).drawPixmap(rect(), m_pic);
}
