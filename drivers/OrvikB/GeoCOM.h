#pragma once
// The GeoCOM client of the tsdrvOrvikB control form: one request at a time over the form's serial
// channel, the answer collected into a buffer and tested. Two wire forms: GeoCOM ASCII ("%R1Q,"
// requests, "%R1P," replies) for the first probes, binary packets ("!") for the file service.
//
// Binary packet: "!", identifier (transaction id 1..7, bit 0x40 = a checksum byte follows the
// header), RPC number or return code (16-bit, high byte first), [checksum], payload. On the line
// every 0x0D of a packet goes as 0xDD 0x02 and the packet ends with CR LF.
//
// Every reader stays within the bytes it was given: short or malformed answers give the "@" texts
// below, never a read past the data.

#include <cstddef>
#include <cstdint>
#include <string>

struct ISerialChannel;
struct IBrvTextFileWriter;

// Request kinds of SendRequest.
enum TGeoCOMRequest : int32_t {
    GEOCOM_NULLPROC = 1,
    GEOCOM_IS_BIN_MODE_SUPPORTED = 2,
    GEOCOM_UNKNOWN_COMMAND1 = 3,
    GEOCOM_UNKNOWN_COMMAND2 = 4,
    GEOCOM_LIST_JOBS = 5,
    GEOCOM_LIST_JOBS_CONTINUE = 6,
    GEOCOM_LIST_JOBS_END = 7,
    GEOCOM_FIL_OPEN_READ = 8,
    GEOCOM_FIL_OPEN_WRITE = 9,
    GEOCOM_FIL_CLOSE = 10,
    GEOCOM_FIL_DELETE = 11,
    GEOCOM_SEND_JOB_ROW = 12,
    GEOCOM_FIL_SET_CURR_DIR = 13,
    GEOCOM_FIL_INQUIRE_DEVICE = 14,
    GEOCOM_UNKNOWN_COMMAND5 = 15,
    GEOCOM_UNKNOWN_COMMAND6 = 16,
    GEOCOM_FILE_DATA = 17, // SendFileData only
    GEOCOM_FIL_RENAME = 18,
    GEOCOM_COM_SWITCH_OFF = 19,
};

// A request or a parsed reply.
struct GeoComPacket {
    char16_t Name[128] = {};
    int32_t Count = 0;
    uint8_t Bytes[1024] = {};
};

// The parts of a parsed binary packet (unescaped).
struct TGeoComParsed {
    uint8_t Identifier = 0;
    uint16_t Code = 0; // RPC of a request, return code of a reply
    size_t HeaderSize = 0;
    GeoComPacket Packet; // the unescaped bytes, header included
};

// The argument of GEOCOM_FIL_RENAME.
struct TGeoComRename {
    const char* OldName;
    const char* NewName;
};

inline constexpr size_t GEOCOM_ANSWER_MAX = 4096;
inline constexpr size_t GEOCOM_LINE_MAX = 1024;
inline constexpr uint32_t GEOCOM_MAX_ROW = 450;

class TGeoCOMAnswerBuffer {
public:
    void ClearAnswer() { m_length = 0; }
    void AppendAnswer(const uint8_t* bytes, size_t count);
    bool IsAnswerIncomplete() const;
    bool CheckAnswer(int32_t checkKind, uint8_t transactionId) const;
    const uint8_t* Data() const { return m_data; }
    size_t Length() const { return m_length; }

private:
    uint8_t m_data[GEOCOM_ANSWER_MAX] = {};
    size_t m_length = 0;
};

class TGeoCOM {
public:
    explicit TGeoCOM(ISerialChannel* channel);
    void SetLogSink(IBrvTextFileWriter* sink) { m_log = sink; }

    void ResetTransactionId() { m_id = 1; }
    uint8_t GetTransactionId() const { return m_id; }
    uint8_t NextTransactionId();
    int32_t LastRequestKind() const { return m_lastKind; }

    TGeoCOMAnswerBuffer& AnswerBuffer() { return m_answer; }
    void ClearAnswer() { m_answer.ClearAnswer(); }
    void AppendAnswer(const uint8_t* bytes, size_t count) { m_answer.AppendAnswer(bytes, count); }
    bool IsAnswerIncomplete() const { return m_answer.IsAnswerIncomplete(); }
    bool CheckAnswer(int32_t checkKind) const { return m_answer.CheckAnswer(checkKind, m_id); }
    std::u16string AnswerDumpText() const { return FormatPacketDump(m_answer.Length(), m_answer.Data()); }

    // Sends one request and does not wait; false for a refused kind or a request too long for
    // the line (nothing is sent then). argument: a zero-ended path or name, a handle as
    // intptr_t, or a TGeoComRename, by kind.
    bool SendRequest(int32_t kind, const void* argument = nullptr);
    bool Execute(int32_t kind, const void* argument, uint32_t timeoutMs);
    bool WaitAnswer(uint32_t timeoutMs);
    // Sends data into an open file in checksummed packets of up to 450 bytes; the callback gets
    // the percentage sent before each packet.
    using TProgress = void (*)(TGeoCOM* geocom, int32_t percentage, void* user);
    bool SendFileData(uint8_t handle, const uint8_t* data, size_t count, TProgress progress, void* user);

    std::string GetReplyText() const;
    uint8_t GetReplyHandle() const;
    std::string GetReplyFileName() const;

    static std::u16string FormatPacketDump(size_t count, const uint8_t* bytes);
    static bool ParseBinaryPacket(const uint8_t* bytes, size_t count, bool keepLineEnd, TGeoComParsed& out);
    // The request's packet without line escaping (tests and the log); false for a refused kind.
    bool BuildRequest(int32_t kind, const void* argument, uint8_t id, GeoComPacket& packet) const;
    // The line form of a packet: 0x0D escaped, CR LF appended; false when it does not fit 1024.
    static bool EscapeLine(const GeoComPacket& packet, std::string& line);

private:
    bool SendBinaryPacket(const GeoComPacket& packet);
    bool WriteChannel(const uint8_t* bytes, size_t count, bool escape);
    void Log(const std::u16string& line) const;

    ISerialChannel* m_channel;
    IBrvTextFileWriter* m_log = nullptr;
    uint8_t m_id = 1;
    int32_t m_lastKind = 0;
    TGeoCOMAnswerBuffer m_answer;
};
