#pragma once
// The pieces of a drawing stream written on one thread and stored by another, a bounded amount of
// them waiting at once: the writing of a drawing goes on while the stream's room is made in the
// file and its earlier pieces are stored, without the drawing being held whole.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class CCadSavePieces {
public:
    // At most held bytes wait at once (a piece longer than that waits alone).
    explicit CCadSavePieces(size_t held) : m_Limit(held) {}
    CCadSavePieces(const CCadSavePieces&) = delete;
    CCadSavePieces& operator=(const CCadSavePieces&) = delete;

    // The writer's side. Put queues a copy of the n bytes at p once there is room; false once
    // stopped. End: no more pieces will come.
    bool Put(const uint8_t* p, size_t n);
    void End();
    // The storer's side. Next gives the next piece, waiting for it, or null at the end; the piece
    // is given back with Done once stored. Stop ends the exchange: the writer is refused from
    // then on.
    const std::vector<uint8_t>* Next();
    void Done();
    void Stop();

private:
    const size_t m_Limit;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<std::vector<uint8_t>> m_Queued;
    std::vector<std::vector<uint8_t>> m_Spare; // stored pieces, their memory used again
    std::vector<uint8_t> m_Storing;
    size_t m_Held = 0; // queued and being stored
    bool m_Ended = false, m_Stopped = false;
};
