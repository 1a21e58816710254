#pragma once
// The rows of a GSI stream as a reader needs them, one at a time: a row is taken, handed on and
// its buffers reused. The look-ahead a reader needs is kept (Peek) or read past and forgotten
// (Scan), so that a long file is never held as parsed rows. Invalid rows are not handed out: they
// are counted, so that the reader can tell the host how many it could not read.

#include "drivers/framework/GsiLineReader.h"
#include "drivers/framework/GsiRowCodec.h"

#include <functional>
#include <memory>
#include <vector>

class TGsiRowSource {
public:
    // Reads from the stream's start; a stream that cannot be moved there has no rows.
    explicit TGsiRowSource(IStream* stream);
    TGsiRowSource(const TGsiRowSource&) = delete;
    TGsiRowSource& operator=(const TGsiRowSource&) = delete;

    // The next row to be taken, or `ahead` rows after it; null past the end. The row stays held
    // until it is taken.
    const TGsiRowItem* Peek(size_t ahead = 0);
    // Moves the next row into item (its buffers are reused); false at the end.
    bool Take(TGsiRowItem& item);
    // Visits the rows after the last one taken, in order, while visit answers true, without
    // keeping them (nor their source text); the source is left as it was.
    void Scan(const std::function<bool(const TGsiRowItem&)>& visit);
    // From now on rows for which skip answers true are not in the file (also those already held).
    void SetSkip(bool (*skip)(const GSIFormat::ORVIKGSIROW& row));
    // From now on a row that does not parse is handed out as ReadDamagedGsiRow reads it (IsValid
    // clear, its damaged words marked), so that the reader opens what it stood for; it is still
    // counted as invalid. A row of which no word's index reads is still passed over.
    void SetKeepDamaged(bool keep) { m_keepDamaged = keep; }
    // Invalid rows passed over or handed out damaged so far (each once, also when it was scanned first).
    int64_t InvalidRows() const { return m_invalid; }
    // Rows handed out that end inside a word (the word is left out, the whole ones kept).
    int64_t CutRows() const { return m_cut; }

private:
    // The next row for the reader; a scan (withSource false) looks ahead and counts nothing.
    bool ReadNext(TGsiRowItem& item, bool withSource);

    std::unique_ptr<TGsiLineReader> m_lines;
    // The rows held ahead are m_slots[m_head .. m_head + m_held); slots and their buffers are
    // reused, so that a long read does not allocate a row for every line.
    std::vector<TGsiRowItem> m_slots;
    size_t m_head = 0;
    size_t m_held = 0;
    bool (*m_skip)(const GSIFormat::ORVIKGSIROW& row) = nullptr;
    bool m_keepDamaged = false;
    CLWideStr m_scanText; // the line text a scan reads a damaged row from
    int64_t m_invalid = 0;
    int64_t m_cut = 0;
};
