#pragma once
#include "platform/DbControls.h"
#include "platform/report/Report.h"
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <memory>

// Hangul cannot go through key clicks; an input method commits it, one
// syllable at a time.
inline void typeHangul(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QInputMethodEvent e;
        e.setCommitString(QString(c));
        QApplication::sendEvent(w, &e);
    }
}

// Every text of a laid-out report, page after page, in placing order.
inline QStringList texts(const report::Document& d)
{
    QStringList out;
    for (const report::Page& p : d.pages)
        for (const report::Item& it : p.items)
            if (it.kind == report::Item::Text)
                out << it.text;
    return out;
}

// Returns once every call already posted to the event loop has run: a step a
// screen queues after a key or a change of focus is over by then, whether it
// did something or not.
inline void runPostedCalls()
{
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(qApp, [ran] { *ran = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(*ran);
}

// Shown and made the active window, as the clerk sees a screen: focus and
// key events then go where they would at the counter.
inline void activate(QWidget& w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// A screen's child by its object name; a missing one ends the test run, as
// every check after it would be about nothing.
template <class W = QLineEdit>
W* box(QWidget& screen, const QString& name)
{
    auto* w = screen.findChild<W*>(name);
    if (!w)
        qFatal("no %s %s", W::staticMetaObject.className(), qPrintable(name));
    return w;
}
inline QComboBox* list(QWidget& screen, const QString& name) { return box<QComboBox>(screen, name); }
inline DbGrid* grid(QWidget& screen, const QString& name) { return box<DbGrid>(screen, name); }

// A button by its caption, spaces and all.
inline QPushButton* button(QWidget& screen, const QString& caption)
{
    for (QPushButton* b : screen.findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    qFatal("no button %s", qPrintable(caption));
    return nullptr;
}

// Types into a box as a user would and leaves it with Enter.
inline void typeAndLeave(QWidget& screen, const QString& name, const QString& text)
{
    QLineEdit* e = box(screen, name);
    e->setFocus();
    QVERIFY(e->hasFocus());
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
}

// The texts of a drop-down's items, in order.
inline QStringList items(QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}
