#pragma once

#include <QByteArray>
#include <QIODevice>

// A write-only device that takes at most capacity bytes and refuses the rest, like a full disk:
// for checking that writers report short writes.
class nyLimitedDevice : public QIODevice
{
public:
    explicit nyLimitedDevice(qint64 capacity) : m_capacity(capacity) { open(QIODevice::WriteOnly); }
    // The bytes taken so far.
    const QByteArray& written() const { return m_written; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 room = m_capacity - m_written.size();
        if (room <= 0)
            return -1;
        const qint64 n = qMin(room, size);
        m_written.append(data, int(n));
        return n;
    }

private:
    qint64 m_capacity;
    QByteArray m_written;
};
