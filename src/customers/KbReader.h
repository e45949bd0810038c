#pragma once
#include <QString>

// The keyboard-type card reader: digits typed by the reader are collected;
// Enter cuts the customer number out by ReadStart / ReadEnd.
class KbReader {
public:
    // A typed character; only "0"-"9" are kept.
    void feed(QChar c);
    bool hasDigits() const { return !m_buffer.isEmpty(); }
    const QString& buffer() const { return m_buffer; }
    // Enter: the number starting at readStart (1-based), readEnd characters
    // long; the buffer is emptied in every case.
    QString take(int readStart, int readEnd);
    void clear() { m_buffer.clear(); }

private:
    QString m_buffer;
};
