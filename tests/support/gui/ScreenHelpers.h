#pragma once
#include "platform/report/Report.h"
#include <QApplication>
#include <QInputMethodEvent>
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
