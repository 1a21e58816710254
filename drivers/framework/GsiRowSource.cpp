#include "drivers/framework/GsiRowSource.h"

#include "platform/storage/Stream.h"

#include <algorithm>

TGsiRowSource::TGsiRowSource(IStream* stream)
{
    // read errors end the reading as the end of the stream does
    if (stream && SUCCEEDED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
        m_stream = stream;
}

bool TGsiRowSource::ReadNext(TGsiRowItem& item, bool withSource)
{
    if (!m_stream)
        return false;
    while (ReadGsiRow(m_stream, item.Row, withSource ? &item.Source : nullptr))
        if (!m_skip || !m_skip(item.Row))
            return true;
    return false;
}

const TGsiRowItem* TGsiRowSource::Peek(size_t ahead)
{
    while (m_ahead.size() <= ahead) {
        TGsiRowItem item;
        if (!ReadNext(item, true))
            return nullptr;
        m_ahead.push_back(std::move(item));
    }
    return &m_ahead[ahead];
}

bool TGsiRowSource::Take(TGsiRowItem& item)
{
    if (m_ahead.empty())
        return ReadNext(item, true);
    item = std::move(m_ahead.front());
    m_ahead.pop_front();
    return true;
}

void TGsiRowSource::Scan(const std::function<bool(const TGsiRowItem&)>& visit)
{
    for (const TGsiRowItem& item : m_ahead)
        if (!visit(item))
            return;
    if (!m_stream)
        return;
    uint64_t back = 0;
    if (FAILED(m_stream->Seek(0, STREAM_SEEK_CUR, &back)))
        return;
    TGsiRowItem item;
    while (ReadNext(item, false) && visit(item)) {
    }
    m_stream->Seek(int64_t(back), STREAM_SEEK_SET, nullptr);
}

void TGsiRowSource::SetSkip(bool (*skip)(const GSIFormat::ORVIKGSIROW& row))
{
    m_skip = skip;
    if (skip)
        m_ahead.erase(
            std::remove_if(m_ahead.begin(), m_ahead.end(), [skip](const TGsiRowItem& r) { return skip(r.Row); }),
            m_ahead.end());
}
