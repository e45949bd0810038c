#pragma once
#include <QByteArray>
#include <cstddef>
#include <cstdint>

// Takes a fuzzer's input apart: single bytes for choices, pieces for data.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    uint8_t byte() { return empty() ? 0 : m_data[m_at++]; }
    // The next piece: its length in one byte, then that many bytes.
    QByteArray piece()
    {
        const size_t n = qMin<size_t>(byte(), m_size - m_at);
        QByteArray b(reinterpret_cast<const char*>(m_data + m_at), qsizetype(n));
        m_at += n;
        return b;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};
