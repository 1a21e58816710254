/*
 * Passes byte pieces from a writing thread to a storing one under one mutex and one condition
 * variable. The bytes of a piece count as held from Put until Done, so the limit covers the queue
 * and the piece being stored alike.
 */
#include "platform/cadengine/CadSavePieces.h"

bool CCadSavePieces::Put(const uint8_t* p, size_t n)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // With nothing held, a piece of any size passes; one longer than the limit would otherwise
    // wait forever.
    m_Changed.wait(lock, [&] { return m_Stopped || m_Held == 0 || m_Held + n <= m_Limit; });
    if (m_Stopped)
        return false;
    std::vector<uint8_t> piece;
    if (!m_Spare.empty()) {
        piece = std::move(m_Spare.back());
        m_Spare.pop_back();
    }
    // Counted before the lock is released, so the room just found stays taken during the copy.
    m_Held += n;
    lock.unlock();
    piece.assign(p, p + n); // outside the lock: the storer goes on meanwhile
    lock.lock();
    m_Queued.push_back(std::move(piece));
    m_Changed.notify_all();
    return true;
}

void CCadSavePieces::End()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_Ended = true;
    m_Changed.notify_all();
}

const std::vector<uint8_t>* CCadSavePieces::Next()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [&] { return !m_Queued.empty() || m_Ended; });
    if (m_Queued.empty())
        return nullptr;
    m_Storing = std::move(m_Queued.front());
    m_Queued.pop_front();
    return &m_Storing;
}

void CCadSavePieces::Done()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_Held -= m_Storing.size();
    m_Spare.push_back(std::move(m_Storing));
    m_Storing = {};
    m_Changed.notify_all();
}

void CCadSavePieces::Stop()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_Stopped = true;
    m_Changed.notify_all();
}
