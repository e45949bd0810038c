#pragma once
#include "platform/report/Report.h"
#include <QApplication>
#include <QInputMethodEvent>
#include <QStringList>
#include <QWidget>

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
