/*
 * Builds requests, sends them over the serial channel, and collects and decodes the replies.
 * SendRequest purges the channel, empties the answer, picks a transaction id, has BuildRequest
 * make the packet and WriteChannel put it on the line. WaitAnswer then feeds received bytes to the
 * answer buffer until that judges them complete. CheckAnswer and the GetReply methods read this
 * same buffer, so they must run before the next request clears it. SendFileData runs the same
 * cycle itself for each block, because its packets carry a checksum and file bytes that
 * BuildRequest does not take.
 */
#include "drivers/OrvikB/GeoCOM.h"

#include "platform/core/AppHook.h"
#include "platform/core/SerialChannel.h"
#include "platform/core/TextFileWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Transaction ids use only the low three bits of the identifier, so this flag can be or-ed in
// without changing them: id 3 becomes 0x43.
constexpr uint8_t kChecksumBit = 0x40;
constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kLF = 0x0A;
constexpr uint8_t kEscape = 0xDD;
constexpr const char* kJobFolder = "A:\\GSI\\";

struct TKindInfo {
    const char16_t* label;
    uint16_t rpc;
};

// Labels and RPC numbers of the binary kinds, by kind.
TKindInfo InfoOf(int32_t kind)
{
    // A null label marks a kind that cannot be sent. Callers test the label and not the number,
    // since NullProc is valid with RPC 0.
    switch (kind) {
    case GEOCOM_NULLPROC:
        return {u"NullProc", 0};
    case GEOCOM_IS_BIN_MODE_SUPPORTED:
        return {u"IsBinModeSupported", 113};
    case GEOCOM_UNKNOWN_COMMAND1:
        return {u"UnknownCommand1", 115};
    case GEOCOM_UNKNOWN_COMMAND2:
        return {u"UnknownCommand2", 0};
    case GEOCOM_LIST_JOBS:
        return {u"ListJobs", 7011};
    case GEOCOM_LIST_JOBS_CONTINUE:
        return {u"ListJobsContinue", 7012};
    case GEOCOM_LIST_JOBS_END:
        return {u"ListJobsEnd", 7013};
    case GEOCOM_FIL_OPEN_READ:
    case GEOCOM_FIL_OPEN_WRITE:
        return {u"FIL_Open", 7018};
    case GEOCOM_FIL_CLOSE:
        return {u"FIL_Close", 7005};
    case GEOCOM_FIL_DELETE:
        return {u"FIL_Delete", 7004};
    case GEOCOM_SEND_JOB_ROW:
        return {u"SendJobRow", 7027};
    case GEOCOM_FIL_SET_CURR_DIR:
        return {u"FIL_SetCurrDir", 7008};
    case GEOCOM_FIL_INQUIRE_DEVICE:
        return {u"FIL_InquireDevice", 7015};
    case GEOCOM_UNKNOWN_COMMAND5:
        return {u"UnknownCommand5", 7018};
    case GEOCOM_UNKNOWN_COMMAND6:
        return {u"UnknownCommand6", 7018};
    case GEOCOM_FILE_DATA:
        return {u"SendFileData", 7017};
    case GEOCOM_FIL_RENAME:
        return {u"FIL_Rename", 7031};
    case GEOCOM_COM_SWITCH_OFF:
        return {u"COM_SwitchOffTPS", 112};
    default:
        return {nullptr, 0};
    }
}

void SetName(GeoComPacket& p, const char16_t* name)
{
    // Stops one short of the array, so a longer name is cut to 127 characters and still gets its
    // zero; a null name becomes an empty one.
    size_t n = 0;
    for (; name && name[n] && n + 1 < std::size(p.Name); ++n)
        p.Name[n] = name[n];
    p.Name[n] = 0;
}

// Fills the packet; false when header and payload do not fit its bytes.
bool BuildBinaryPacket(GeoComPacket& p, const char16_t* name, uint8_t id, uint16_t rpc, const std::string& payload)
{
    SetName(p, name);
    // The payload starts after the checksum byte when there is one, which leaves room for 1019
    // payload bytes with a checksum and 1020 without.
    const size_t header = (id & kChecksumBit) ? 5 : 4;
    if (header + payload.size() > sizeof p.Bytes)
        return false;
    p.Bytes[0] = '!';
    p.Bytes[1] = id;
    p.Bytes[2] = uint8_t(rpc >> 8);
    p.Bytes[3] = uint8_t(rpc & 0xFF);
    std::memcpy(p.Bytes + header, payload.data(), payload.size());
    p.Count = int32_t(header + payload.size());
    // Summed last, because it covers header and payload; byte 4 holds the sum itself and is
    // skipped. The sum wraps at 256: the header 21 41 1B 69 with no payload gives E6.
    // ParseBinaryPacket repeats the same sum.
    if (id & kChecksumBit) {
        uint8_t sum = 0;
        for (int32_t i = 0; i < p.Count; ++i)
            if (i != 4)
                sum = uint8_t(sum + p.Bytes[i]);
        p.Bytes[4] = sum;
    }
    return true;
}

std::string Text(const void* argument)
{
    return argument ? std::string(static_cast<const char*>(argument)) : std::string();
}

std::string WithZero(const std::string& s)
{
    return s + '\0';
}

std::string Bytes(std::initializer_list<uint8_t> b)
{
    return std::string(b.begin(), b.end());
}

// The handle travels in the pointer value itself, so the argument is not dereferenced; only its
// lowest byte is kept.
uint8_t HandleOf(const void* argument)
{
    return uint8_t(reinterpret_cast<intptr_t>(argument) & 0xFF);
}

bool EndsWithCrLf(const uint8_t* d, size_t n)
{
    return n >= 2 && d[n - 2] == kCR && d[n - 1] == kLF;
}

bool StartsWith(const uint8_t* d, size_t n, const char* text)
{
    // The length is compared first, so a short answer is not read past its end.
    const size_t t = std::strlen(text);
    return n >= t && std::memcmp(d, text, t) == 0;
}

std::string TrimBlanks(const std::string& s)
{
    // An all-blank string has no first character to find and must leave here, before the position
    // is used in substr.
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

} // namespace

// ---- answer buffer ----

void TGeoCOMAnswerBuffer::AppendAnswer(const uint8_t* bytes, size_t count)
{
    if (!bytes)
        return;
    // an LF first into an empty answer ends the reply before it (its CR completed that one)
    if (m_length == 0 && count > 0 && bytes[0] == kLF) {
        ++bytes;
        --count;
    }
    // Bytes beyond the 4096 of the buffer are dropped without notice to the caller.
    const size_t n = std::min(count, GEOCOM_ANSWER_MAX - m_length);
    std::memcpy(m_data + m_length, bytes, n);
    m_length += n;
    // A chunk that ends in CR gets its LF at once, so the answer counts as complete even if the
    // real LF is still on the way. That late LF is then dropped above, when it arrives as the
    // first byte of the next, empty answer.
    if (m_length > 0 && m_data[m_length - 1] == kCR && m_length < GEOCOM_ANSWER_MAX)
        m_data[m_length++] = kLF;
}

// Decides by the first byte which form the answer has and whether its end has come. Since a CR
// inside a binary packet is escaped, CR LF can serve as its end mark. A packet with a wrong
// checksum stays incomplete, so WaitAnswer runs into its timeout instead of returning it.
bool TGeoCOMAnswerBuffer::IsAnswerIncomplete() const
{
    const uint8_t* d = m_data;
    const size_t n = m_length;
    if (n == 0)
        return true;
    switch (d[0]) {
    case '!': {
        TGeoComParsed p;
        return !(n > 4 && TGeoCOM::ParseBinaryPacket(d, n, false, p) && EndsWithCrLf(d, n));
    }
    case '%':
        return !(n > 5 && StartsWith(d, n, "%R1P") && EndsWithCrLf(d, n));
    case '@':
        // An answer starting with '@' is complete from its first byte, with no line end awaited.
        return false;
    default:
        return true;
    }
}

// Tests the collected answer against what one kind of check expects. The numbers are a set of
// their own and not the request kinds; an unknown number or an incomplete answer fails.
bool TGeoCOMAnswerBuffer::CheckAnswer(int32_t checkKind, uint8_t transactionId) const
{
    if (IsAnswerIncomplete())
        return false;
    const uint8_t* d = m_data;
    const size_t n = m_length;
    switch (checkKind) {
    case 1:
        // Accepts whatever stands between the two parts, so the transaction id does not matter
        // here: "%R1P,0,0:0" with its line end passes.
        return StartsWith(d, n, "%R1P,0") && n >= 4 && std::memcmp(d + n - 4, ":0\r\n", 4) == 0;
    case 2: {
        char expected[40];
        // The whole answer must match, id included: for id 3 it is "%R1P,0,3:0,1" and CR LF.
        std::snprintf(expected, sizeof expected, "%%R1P,0,%d:0,1\r\n", int(transactionId));
        return n == std::strlen(expected) && std::memcmp(d, expected, n) == 0;
    }
    case 3:
    case 4:
    case 6:
    case 8:
        return d[0] == '@';
    case 7:
        // Ten bytes as received: four of header, four of payload and CR LF, for a packet without
        // checksum or escapes.
        return n == 10 && d[0] == '!' && EndsWithCrLf(d, n);
    case 9: {
        TGeoComParsed p;
        return TGeoCOM::ParseBinaryPacket(d, n, false, p) && p.Code == 0;
    }
    default:
        return false;
    }
}

// ---- client ----

TGeoCOM::TGeoCOM(ISerialChannel* channel) : m_channel(channel) {}

uint8_t TGeoCOM::NextTransactionId()
{
    // Counts 1 to 7 and then 1 again; 0 is stepped over.
    m_id = uint8_t((m_id + 1) % 8);
    if (m_id == 0)
        m_id = 1;
    return m_id;
}

// Makes the packet without touching the channel or the client's state, so the id must come from
// the caller. File data is refused, as it needs a handle and bytes that only SendFileData has.
bool TGeoCOM::BuildRequest(int32_t kind, const void* argument, uint8_t id, GeoComPacket& packet) const
{
    const TKindInfo info = InfoOf(kind);
    if (!info.label || kind == GEOCOM_FILE_DATA)
        return false;
    std::string payload;
    switch (kind) {
    case GEOCOM_NULLPROC:
        SetName(packet, info.label);
        payload = "\r\n%R1Q,0:\r\n";
        break;
    case GEOCOM_IS_BIN_MODE_SUPPORTED: {
        SetName(packet, info.label);
        char text[32];
        std::snprintf(text, sizeof text, "%%R1Q,113,%d:\r\n", int(id));
        payload = text;
        break;
    }
    case GEOCOM_UNKNOWN_COMMAND1:
        payload = Bytes({0, 0, 0, 1});
        break;
    case GEOCOM_LIST_JOBS:
        payload = WithZero(std::string(kJobFolder) + "*.GSI");
        break;
    case GEOCOM_FIL_OPEN_READ:
    case GEOCOM_FIL_DELETE:
        payload = WithZero(Text(argument)) + Bytes({0, 0, 0});
        break;
    case GEOCOM_FIL_OPEN_WRITE:
        payload = WithZero(Text(argument)) + Bytes({3, 1, 0});
        break;
    case GEOCOM_FIL_CLOSE:
        // The handle goes into the last of four bytes, the same place where GetReplyHandle finds
        // it in a reply.
        payload = Bytes({0, 0, 0, HandleOf(argument)});
        break;
    case GEOCOM_SEND_JOB_ROW:
        payload = Bytes({0, 0, 0, HandleOf(argument), 0x01, 0xC2, 0xFF, 0xFF, 0xFF, 0xFF});
        break;
    case GEOCOM_FIL_SET_CURR_DIR:
    case GEOCOM_FIL_INQUIRE_DEVICE:
        payload = WithZero(Text(argument));
        break;
    case GEOCOM_UNKNOWN_COMMAND5:
        // This kind and the next send the same RPC and closing bytes as the open for reading and
        // the open for writing, but put the job folder before the name.
        payload = WithZero(kJobFolder + Text(argument)) + Bytes({0, 0, 0});
        break;
    case GEOCOM_UNKNOWN_COMMAND6:
        payload = WithZero(kJobFolder + Text(argument)) + Bytes({3, 1, 0});
        break;
    case GEOCOM_FIL_RENAME: {
        const auto* r = static_cast<const TGeoComRename*>(argument);
        // Two zero-ended names, the old one first; a null argument still sends both zeros, so the
        // field count stays the same.
        payload = WithZero(r ? Text(r->OldName) : std::string()) + WithZero(r ? Text(r->NewName) : std::string());
        break;
    }
    case GEOCOM_COM_SWITCH_OFF:
        payload = Bytes({0, 0, 0, 0});
        break;
    default:
        break; // no payload
    }
    // The ASCII kinds are copied as they are: they have no binary header, and their texts are far
    // shorter than the packet.
    if (kind == GEOCOM_NULLPROC || kind == GEOCOM_IS_BIN_MODE_SUPPORTED) {
        packet.Count = int32_t(payload.size());
        std::memcpy(packet.Bytes, payload.data(), payload.size());
        return true;
    }
    return BuildBinaryPacket(packet, info.label, id, info.rpc, payload);
}

bool TGeoCOM::EscapeLine(const GeoComPacket& packet, std::string& line)
{
    line.clear();
    for (int32_t i = 0; i < packet.Count; ++i) {
        if (packet.Bytes[i] == kCR)
            line += "\xDD\x02";
        else
            line += char(packet.Bytes[i]);
    }
    line += "\r\n";
    // The limit includes the line end, so 1022 bytes fit if none is a CR; each CR costs one byte
    // more.
    return line.size() <= GEOCOM_LINE_MAX;
}

bool TGeoCOM::SendRequest(int32_t kind, const void* argument)
{
    // Cleared first, so that LastRequestKind gives 0 after a refusal or a failed write.
    m_lastKind = 0;
    const TKindInfo info = InfoOf(kind);
    if (!info.label || kind == GEOCOM_FILE_DATA)
        return false;
    int32_t r = 0;
    // Leftovers of an earlier exchange must go from both the channel and the buffer before
    // sending, or they would be taken for the answer to this request.
    m_channel->Purge(&r, SERIAL_PURGE_RXCLEAR | SERIAL_PURGE_TXCLEAR);
    ClearAnswer();
    const bool ascii = kind == GEOCOM_NULLPROC || kind == GEOCOM_IS_BIN_MODE_SUPPORTED;
    const uint8_t before = m_id;
    // NullProc carries no id and so does not use one up.
    const uint8_t id = kind == GEOCOM_NULLPROC ? m_id : NextTransactionId();
    GeoComPacket packet;
    if (!BuildRequest(kind, argument, id, packet)) {
        // A refused request gives its id back; one that fails while being written keeps the new
        // id.
        m_id = before;
        return false;
    }
    bool sent = false;
    if (ascii) {
        Log(u">> " + std::u16string(info.label) + u": " + FormatPacketDump(size_t(packet.Count), packet.Bytes));
        sent = WriteChannel(packet.Bytes, size_t(packet.Count), false);
    } else {
        // The line is built only to learn whether it fits. Testing it here keeps a refused request
        // out of the log and allows the id to be restored.
        std::string line;
        if (!EscapeLine(packet, line)) {
            m_id = before; // too long for the line: refused, nothing sent
            return false;
        }
        sent = SendBinaryPacket(packet);
    }
    m_lastKind = sent ? kind : 0;
    return sent;
}

bool TGeoCOM::SendBinaryPacket(const GeoComPacket& packet)
{
    // Logs the packet before escaping, and before the write, so a failed write also appears in the
    // log.
    Log(u">> " + std::u16string(packet.Name) + u" : " + FormatPacketDump(size_t(packet.Count), packet.Bytes));
    return WriteChannel(packet.Bytes, size_t(packet.Count), true);
}

bool TGeoCOM::WriteChannel(const uint8_t* bytes, size_t count, bool escape)
{
    uint8_t buffer[GEOCOM_LINE_MAX] = {};
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        const bool twice = escape && bytes[i] == kCR;
        // Two bytes are kept free for the line end. The buffer is filled completely before the
        // channel is touched, so a packet that is too long sends nothing, not even a part.
        if (n + (twice ? 2 : 1) + 2 > sizeof buffer)
            return false;
        if (twice) {
            buffer[n++] = kEscape;
            buffer[n++] = 0x02;
        } else {
            buffer[n++] = bytes[i];
        }
    }
    buffer[n++] = kCR;
    buffer[n++] = kLF;
    int32_t r = 0;
    m_channel->WriteBytes(&r, buffer, uint16_t(n));
    return r == 0;
}

void TGeoCOM::Log(const std::u16string& line) const
{
    if (m_log)
        m_log->WriteLogLine(line.c_str());
}

bool TGeoCOM::WaitAnswer(uint32_t timeoutMs)
{
    const uint32_t start = brvCoreKTickCount();
    while (IsAnswerIncomplete()) {
        uint8_t buffer[256];
        uint32_t got = 0;
        int32_t r = 0;
        m_channel->ReadBytes(&r, buffer, sizeof buffer, &got);
        if (r == 0 && got > 0) {
            AppendAnswer(buffer, got);
            continue;
        }
        // The time is looked at only when a read brought nothing, so arriving data is still taken
        // after the limit, and the wait can overrun it by a pause.
        if (brvCoreKTickCount() - start > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

bool TGeoCOM::Execute(int32_t kind, const void* argument, uint32_t timeoutMs)
{
    // True means a complete answer arrived, not that the instrument accepted the request; the
    // return code is left to CheckAnswer or the GetReply methods.
    return SendRequest(kind, argument) && WaitAnswer(timeoutMs);
}

// Sends one block, waits for its answer and only then sends the next. True means that each block
// got a complete answer; after a failure the blocks already sent are not taken back. No data gives
// true without a packet or a callback.
bool TGeoCOM::SendFileData(uint8_t handle, const uint8_t* data, size_t count, TProgress progress, void* user)
{
    size_t sent = 0;
    while (sent < count) {
        if (progress)
            progress(this, int32_t(sent * 100 / count), user);
        // 1000 bytes go as 450, 450 and 100, with 0, 45 and 90 reported before them. Even if each
        // byte needed escaping, a full block would still fit the line.
        const size_t n = std::min<size_t>(GEOCOM_MAX_ROW, count - sent);
        // The block length is written twice, high byte first: 450 gives 01 C2 01 C2.
        std::string payload =
            Bytes({0, 0, 0, handle, uint8_t(n >> 8), uint8_t(n & 0xFF), uint8_t(n >> 8), uint8_t(n & 0xFF)});
        payload.append(reinterpret_cast<const char*>(data + sent), n);
        payload += Bytes({0, 0xFF, 0xFF, 0xFF, 0xFF});
        int32_t r = 0;
        m_channel->Purge(&r, SERIAL_PURGE_RXCLEAR | SERIAL_PURGE_TXCLEAR);
        ClearAnswer();
        GeoComPacket packet;
        const uint8_t id = NextTransactionId();
        if (!BuildBinaryPacket(packet, InfoOf(GEOCOM_FILE_DATA).label, uint8_t(id | kChecksumBit), 7017, payload) ||
            !SendBinaryPacket(packet))
            return false;
        m_lastKind = GEOCOM_FILE_DATA;
        if (!WaitAnswer(3000))
            return false;
        sent += n;
    }
    return true;
}

// ---- readers ----

bool TGeoCOM::ParseBinaryPacket(const uint8_t* bytes, size_t count, bool keepLineEnd, TGeoComParsed& out)
{
    // Fills out, which is meaningful only when the result is true.
    if (!bytes || count < 4)
        return false;
    if (!keepLineEnd) {
        // The line end belongs to the line and not to the packet; left in, it would count as
        // payload and spoil the checksum.
        if (count > 0 && bytes[count - 1] == kLF)
            --count;
        if (count > 0 && bytes[count - 1] == kCR)
            --count;
    }
    GeoComPacket& p = out.Packet;
    size_t n = 0;
    for (size_t i = 0; i < count && n < sizeof p.Bytes; ++i) {
        if (bytes[i] == kEscape && i + 1 < count && bytes[i + 1] == 0x02) {
            p.Bytes[n++] = kCR;
            ++i;
        } else {
            p.Bytes[n++] = bytes[i];
        }
    }
    p.Count = int32_t(n);
    // Tested again, because removing escapes can shrink four received bytes to fewer.
    if (n < 4)
        return false;
    out.Identifier = p.Bytes[1];
    out.HeaderSize = (out.Identifier & kChecksumBit) ? 5 : 4;
    if (n < out.HeaderSize)
        return false;
    out.Code = uint16_t((p.Bytes[2] << 8) | p.Bytes[3]);
    // Must follow the unescaping, since the sender summed the plain bytes.
    if (out.Identifier & kChecksumBit) {
        uint8_t sum = 0;
        for (size_t i = 0; i < n; ++i)
            if (i != 4)
                sum = uint8_t(sum + p.Bytes[i]);
        if (sum != p.Bytes[4])
            return false;
    }
    return true;
}

std::string TGeoCOM::GetReplyText() const
{
    const uint8_t* d = m_answer.Data();
    const size_t len = m_answer.Length();
    if (len == 1 && d[0] == '@')
        return "@";
    TGeoComParsed p;
    if (!ParseBinaryPacket(d, len, false, p))
        return "@W127 (bad packet)";
    // This one nonzero code gives the plain "@" and not an error text.
    if (p.Code == 0x0F54)
        return "@";
    if (p.Code != 0) {
        char text[16];
        // Both halves in hex without leading zeros: code 0x0105 gives "@1,5".
        std::snprintf(text, sizeof text, "@%X,%X", unsigned(p.Code >> 8), unsigned(p.Code & 0xFF));
        return text;
    }
    const size_t header = p.HeaderSize;
    const size_t count = size_t(p.Packet.Count);
    if (count < header + 2)
        return "@";
    // The payload is a two-byte length, two bytes that are skipped, then the text. A length above
    // 450 is refused; a smaller one is still cut to the bytes present, so with 20 bytes and a
    // header of 4 at most 12 are taken.
    size_t length = size_t((p.Packet.Bytes[header] << 8) | p.Packet.Bytes[header + 1]);
    if (length > GEOCOM_MAX_ROW)
        return "@W127 (packet payload too long)";
    // never more than the packet holds
    length = std::min(length, count > header + 4 ? count - header - 4 : size_t(0));
    std::string text(reinterpret_cast<const char*>(p.Packet.Bytes + header + 4), length);
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text.empty() ? "@" : text;
}

// Gives 255 when the answer is malformed or too short to hold a handle.
uint8_t TGeoCOM::GetReplyHandle() const
{
    TGeoComParsed p;
    if (!ParseBinaryPacket(m_answer.Data(), m_answer.Length(), false, p) || size_t(p.Packet.Count) < p.HeaderSize + 4)
        return 255;
    return p.Packet.Bytes[p.HeaderSize + 3];
}

// Joins the two zero-ended fields at the start of the payload, trimmed of blanks: "JOB1  " and
// "GSI" give "JOB1.GSI". An incomplete answer or a nonzero return code gives an empty string, a
// malformed packet "@W127".
std::string TGeoCOM::GetReplyFileName() const
{
    if (IsAnswerIncomplete())
        return {};
    TGeoComParsed p;
    if (!ParseBinaryPacket(m_answer.Data(), m_answer.Length(), false, p))
        return "@W127";
    if (p.Code != 0)
        return {};
    const size_t count = size_t(p.Packet.Count);
    if (count < p.HeaderSize + 3)
        return "@W127";
    const char* b = reinterpret_cast<const char*>(p.Packet.Bytes);
    size_t i = p.HeaderSize;
    // Each call moves i past one field, so the name must be read before the extension. A field
    // without its zero ends with the packet.
    auto next = [&] {
        const size_t start = i;
        while (i < count && b[i] != '\0')
            ++i;
        std::string t(b + start, i - start);
        if (i < count)
            ++i; // the zero
        return TrimBlanks(t);
    };
    const std::string name = next();
    const std::string ext = next();
    return name + "." + ext;
}

// Hex first, four blanks, then the characters, with control codes as dots: 21 41 0D gives
// "{21}{41}{0D}    !A.".
std::u16string TGeoCOM::FormatPacketDump(size_t count, const uint8_t* bytes)
{
    std::u16string out;
    char hex[8];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, "{%02X}", unsigned(bytes[i]));
        out.append(hex, hex + 4);
    }
    out += u"    ";
    for (size_t i = 0; i < count; ++i)
        out += bytes[i] >= 32 ? char16_t(bytes[i]) : u'.';
    return out;
}
