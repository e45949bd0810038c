/*
 * Collects digits and cuts a slice from them: with "12345678" in the buffer, take(3, 4) returns
 * "3456".
 */
#include "customers/KbReader.h"

void KbReader::feed(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        m_buffer += c;
}

QString KbReader::take(int readStart, int readEnd)
{
    const QString data = m_buffer;
    m_buffer.clear();
    if (readStart < 1 || readEnd < 1)
        return QString();
    return data.mid(readStart - 1, readEnd);
}
