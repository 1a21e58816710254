/*
 * Serves parsed rows from a line reader through a queue of reused slots. Peek fills the queue,
 * Take empties it from the front, and Scan walks it before reading on in the lines. New rows come
 * through ReadNext, which filters and counts them.
 */
#include "drivers/framework/GsiRowSource.h"

#include "platform/storage/Stream.h"

#include <algorithm>

TGsiRowSource::TGsiRowSource(IStream* stream)
{
    // read errors end the reading as the end of the stream does
    if (stream && SUCCEEDED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
        m_lines = std::make_unique<TGsiLineReader>(stream);
}

bool TGsiRowSource::ReadNext(TGsiRowItem& item, bool withSource)
{
    if (!m_lines)
        return false;
    // With damaged rows kept, text is never null, which the ReadDamagedGsiRow call below relies
    // on.
    CLWideStr* text = withSource ? &item.Source : m_keepDamaged ? &m_scanText : nullptr;
    while (m_lines->Next(item.Row, text)) {
        if (!item.Row.IsValid) {
            if (withSource)
                ++m_invalid;
            if (!m_keepDamaged || !ReadDamagedGsiRow(text->Str(), {}, {}, item.Row))
                continue;
        }
        if (!m_skip || !m_skip(item.Row)) {
            if (withSource && item.Row.CutShort)
                ++m_cut;
            return true;
        }
    }
    return false;
}

const TGsiRowItem* TGsiRowSource::Peek(size_t ahead)
{
    while (m_held <= ahead) {
        // With 3 slots, m_head 2 and m_held 1, the rotation brings the held row to slot 0 and the
        // next is read into slot 1. Rows move, so a pointer from an earlier Peek may not outlast a
        // later one.
        if (m_head + m_held == m_slots.size()) {
            if (m_head > 0) {
                std::rotate(m_slots.begin(), m_slots.begin() + ptrdiff_t(m_head), m_slots.end());
                m_head = 0;
            } else {
                m_slots.emplace_back();
            }
        }
        if (!ReadNext(m_slots[m_head + m_held], true))
            return nullptr;
        ++m_held;
    }
    return &m_slots[m_head + ahead];
}

bool TGsiRowSource::Take(TGsiRowItem& item)
{
    if (m_held == 0)
        return ReadNext(item, true);
    // the slot is parsed afresh when it is reused: its row is copied once, its text swapped
    item.Row = m_slots[m_head].Row;
    std::swap(item.Source, m_slots[m_head].Source);
    ++m_head;
    if (--m_held == 0)
        m_head = 0;
    return true;
}

void TGsiRowSource::Scan(const std::function<bool(const TGsiRowItem&)>& visit)
{
    for (size_t i = 0; i < m_held; ++i)
        if (!visit(m_slots[m_head + i]))
            return;
    if (!m_lines)
        return;
    // Later calls read these lines again, so the place is noted before the first read.
    const uint64_t back = m_lines->Position();
    m_lines->Hold(true);
    TGsiRowItem item;
    while (ReadNext(item, false) && visit(item)) {
    }
    m_lines->Rewind(back);
    m_lines->Hold(false);
}

void TGsiRowSource::SetSkip(bool (*skip)(const GSIFormat::ORVIKGSIROW& row))
{
    m_skip = skip;
    if (!skip)
        return;
    // Packs the kept rows in order: if the second of three goes, the third swaps into its slot and
    // m_held becomes 2.
    size_t kept = 0;
    for (size_t i = 0; i < m_held; ++i)
        if (!skip(m_slots[m_head + i].Row)) {
            if (kept != i)
                std::swap(m_slots[m_head + kept], m_slots[m_head + i]);
            ++kept;
        }
    m_held = kept;
    if (m_held == 0)
        m_head = 0;
}
