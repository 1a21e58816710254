/*
 * Runs a request and answer dialogue over a serial channel on the calling thread, polling the port
 * and pumping messages while it waits. A request goes through Exchange, which sends with SendWith
 * and then calls PollChannel until the answer is there or a stop, failure or time-out ends the
 * wait. PollChannel reads what has arrived and either cuts it into lines, the last of which
 * becomes m_reply, or feeds the byte mode callbacks. The time-out measures silence: received bytes
 * and output progress restart it, and once noted it stays set until ResetTimeout. Connect has to
 * open the port before anything can be read.
 */
#include "drivers/framework/SerialDialogue.h"

#include "platform/core/AppHook.h"
#include "platform/strings/Cp1252.h"

namespace {
constexpr uint32_t kReadCapacity = 4095;
constexpr uint32_t kFirstByteWaitMs = 100;
constexpr uint32_t kDrainSleepMs = 5;
constexpr uint32_t kReplySleepMs = 10;
} // namespace

TSerialDialogue::TSerialDialogue(ISerialChannel* channel, const TSerialDialogueOptions& options)
    : m_channel(channel), m_options(options)
{
    // With less than one read a tick the loop in PollChannel would never run and no answer could
    // arrive.
    if (m_options.ReadsPerTick < 1)
        m_options.ReadsPerTick = 1;
    m_lastActivity = brvCoreKTickCount();
}

// Connections are counted and the count is returned, 0 when the first open fails. A port found
// open at count 0 is taken over as it stands, without applySettings. A further Connect only adds
// to the count, yet it still empties the buffers and purges both queues, so unread data is lost.
int32_t TSerialDialogue::Connect(const std::function<void(ISerialChannel*)>& applySettings)
{
    if (!m_channel)
        return 0;
    int32_t res = 0;
    if (m_channel->IsPortOpen() && m_connections == 0)
        m_connections = 1;
    else if (m_connections == 0) {
        if (applySettings)
            applySettings(m_channel.Get());
        m_channel->OpenPort(&res);
        if (m_channel->IsPortOpen())
            m_connections = 1;
    } else {
        ++m_connections;
    }
    ResetTimeout();
    if (!m_channel->IsPortOpen())
        return m_connections;
    ClearBuffers();
    m_channel->Purge(&res, SERIAL_PURGE_RXCLEAR | SERIAL_PURGE_TXCLEAR);
    return m_connections;
}

// The port closes when the count falls to 0: after two Connects the first call returns 1 and
// leaves it open, the second closes it. Received data is dropped at each call.
int32_t TSerialDialogue::Disconnect()
{
    if (m_connections > 0 && --m_connections == 0 && m_channel) {
        int32_t res = 0;
        m_channel->ClosePort(&res);
    }
    ResetTimeout();
    ClearBuffers();
    return m_connections;
}

void TSerialDialogue::ResetTimeout()
{
    m_lastActivity = brvCoreKTickCount();
    m_timedOut = false;
}

bool TSerialDialogue::IsTimedOut()
{
    // A start at 0xFFFFFFF0 and a reading of 0x10 give 0x20, so 32 ms.
    const uint32_t elapsed = brvCoreKTickCount() - m_lastActivity; // unsigned: safe across the wrap
    // An override of 0 means none. The limit itself is still in time, only a longer silence sets
    // the flag, and the flag outlasts this call.
    const uint32_t limit = m_override ? m_override : m_timeoutMs;
    if (elapsed > limit)
        m_timedOut = true;
    return m_timedOut;
}

// An awaited prompt is not touched, so ExpectChar may come before a send that clears.
void TSerialDialogue::ClearBuffers()
{
    m_received.clear();
    m_line.clear();
    m_reply.clear();
    if (m_bytes && m_byteMode.Clear)
        m_byteMode.Clear();
}

void TSerialDialogue::Pump(const char16_t* text)
{
    brvCoreKVCLApp_CallProcessMessages(text, 0);
}

uint32_t TSerialDialogue::ReadAvailable()
{
    if (!m_channel || !m_channel->IsPortOpen())
        return 0;
    int32_t res = 0;
    TSerialQueueStatus st;
    m_channel->GetQueueStatus(&res, &st);
    if (res != 0) {
        m_channelFailed = true;
        return 0;
    }
    // Returning here keeps an idle poll from sitting out the first-byte wait of ReadWaiting.
    if (st.InWaiting == 0)
        return 0;
    uint8_t buffer[kReadCapacity + 1];
    uint16_t count = 0;
    m_channel->ReadWaiting(&res, buffer, kReadCapacity, kFirstByteWaitMs, &count);
    // Only noted here: bytes that came along with the failure are still kept, and the waiting loop
    // looks at the flag after it has looked for an answer.
    if (res != 0)
        m_channelFailed = true;
    if (count == 0)
        return 0;
    ResetTimeout();
    if (m_bytes) {
        if (m_byteMode.Append)
            m_byteMode.Append(buffer, count);
    } else {
        m_received.append(reinterpret_cast<const char*>(buffer), count);
    }
    return count;
}

void TSerialDialogue::PollChannel()
{
    if (!m_channel || !m_channel->IsPortOpen())
        return;
    for (int pass = 0; pass < m_options.ReadsPerTick; ++pass) {
        ReadAvailable();
        if (m_bytes) {
            if (!m_byteMode.Complete || !m_byteMode.Complete())
                break;
            if (m_byteMode.OnAnswer)
                m_byteMode.OnAnswer();
            ResetTimeout();
            break; // one answer a tick: the waiting request takes it before more is read
        } else {
            // Tests the buffer and not the number of bytes just read, because text after a prompt
            // may still lie there from the poll before.
            if (m_received.empty())
                break;
            SplitReceivedLines();
        }
    }
}

// Cuts m_received into lines and keeps an unfinished one in m_line for the next read. "OK" CR LF
// "AB" delivers "OK" and leaves "AB" in m_line. Two different end characters in a row count as one
// line end, two equal ones as two, the second closing an empty line.
void TSerialDialogue::SplitReceivedLines()
{
    while (!m_received.empty()) {
        if (m_waitChar >= 0) {
            // The awaited prompt comes first: it ends the wait even inside a line.
            const size_t p = m_received.find(static_cast<char>(m_waitChar));
            const size_t e = m_received.find_first_of("\r\n");
            // A prompt behind a line end has to wait until that line is cut. For "ab?cd" with "?"
            // awaited, m_line keeps "ab" for TakePartialLine, the "?" is dropped and "cd" stays in
            // m_received.
            if (p != std::string::npos && (e == std::string::npos || p < e)) {
                m_line.append(m_received, 0, p);
                m_received.erase(0, p + 1);
                m_charSeen = true;
                m_waitChar = -1;
                break; // the rest is cut on the next poll
            }
        }
        // The first CR or LF ends the line, so "?" LF CR is one line as well as "?" CR LF.
        const size_t i = m_received.find_first_of("\r\n");
        if (i == std::string::npos) {
            m_line += m_received;
            m_received.clear();
            if (m_line.size() > SERIAL_MAX_LINE) {
                // No end in sight: what came is not a line of this dialogue.
                if (m_waiting)
                    m_lineTooLong = true;
                m_line.clear();
            }
            break;
        }
        m_line.append(m_received, 0, i);
        size_t end = i + 1;
        if (end < m_received.size()) {
            const char next = m_received[end];
            if ((next == '\r' || next == '\n') && next != m_received[i])
                ++end;
        }
        m_received.erase(0, end);
        // The line is moved out and m_line emptied before the log and OnLineReceived run, so they
        // find the next line already started.
        const std::string line = std::move(m_line);
        m_line.clear();
        if (m_lineLog)
            m_lineLog(false, line);
        OnLineReceived(line);
    }
}

void TSerialDialogue::OnLineReceived(const std::string& line)
{
    ResetTimeout();
    // Outside an exchange a line counts as activity but is not kept. Within one, a later line
    // replaces the earlier.
    if (m_waiting)
        m_reply = line;
}

// Sends and then waits until the output queue is empty. True means the data has left the queue,
// not that it was answered. After false, SendFailureCode tells the cause from the flags.
bool TSerialDialogue::SendWith(bool clear, const std::function<bool()>& send)
{
    if (!m_channel)
        return false;
    int32_t res = 0;
    if (clear) {
        m_channel->Purge(&res, SERIAL_PURGE_RXCLEAR);
        ClearBuffers();
    }
    if (m_stop || m_timedOut)
        return false;
    if (!send()) {
        m_channelFailed = true;
        // Failed is called for the reason it records; the comma drops its code and returns false.
        return Failed(SR_ERROR, "the channel did not take the data"), false;
    }
    ResetTimeout(); // the silence of the drain counts from the send
    // Marks that there is no earlier reading, so the first status is not taken for progress. With
    // readings of 100, 60 and 60, the second restarts the time-out and the third does not.
    uint32_t lastLeft = UINT32_MAX;
    for (;;) {
        TSerialQueueStatus st;
        m_channel->GetQueueStatus(&res, &st);
        if (res != 0) {
            m_channelFailed = true;
            return Failed(SR_ERROR, "the channel failed while sending"), false;
        }
        if (st.OutLeft == 0)
            return true;
        // Bytes leaving are progress; a line held by flow control is silence and times out.
        if (st.OutLeft < lastLeft && lastLeft != UINT32_MAX)
            ResetTimeout();
        lastLeft = st.OutLeft;
        // The answer may come in while the request is still leaving, so reading goes on here.
        PollChannel();
        Pump(m_options.SendPumpText);
        brvCoreKSleep(kDrainSleepMs);
        if (m_stop || IsTimedOut())
            return false;
    }
}

bool TSerialDialogue::SendTextNow(const std::string& text)
{
    if (m_lineLog)
        m_lineLog(true, text);
    int32_t res = 0;
    const std::u16string wide = Cp1252ToU16(text);
    m_channel->SendText(&res, wide.c_str());
    return res == 0;
}

bool TSerialDialogue::SendString(const std::string& text, bool clear)
{
    return SendWith(clear, [&] { return SendTextNow(text); });
}

// Waits for the output queue as SendWith does, at the caller's pace and with a result code. The
// time-out is not restarted on entry, so silence from before the call counts.
int32_t TSerialDialogue::DrainOutput(uint32_t sleepMs, const char16_t* pumpText)
{
    if (!m_channel)
        return SR_ERROR;
    uint32_t lastLeft = UINT32_MAX;
    for (;;) {
        int32_t res = 0;
        TSerialQueueStatus st;
        m_channel->GetQueueStatus(&res, &st);
        if (res != 0) {
            m_channelFailed = true;
            return Failed(SR_ERROR, "the channel failed while sending");
        }
        if (st.OutLeft == 0)
            return SR_OK;
        if (st.OutLeft < lastLeft && lastLeft != UINT32_MAX)
            ResetTimeout();
        lastLeft = st.OutLeft;
        PollChannel();
        Pump(pumpText);
        brvCoreKSleep(sleepMs);
        if (m_stop)
            return SR_STOPPED;
        if (IsTimedOut())
            return Failed(SR_TIMEOUT, "the line did not take the data (flow control held)");
    }
}

// Records the reason and hands the code back, so callers can return it directly. The channel's own
// explanation replaces the given one when there is any, which requires m_channelFailed to be set
// before the call.
int32_t TSerialDialogue::Failed(int32_t code, std::string reason)
{
    m_reason = std::move(reason);
    if (m_channel && m_channelFailed) {
        CLWideStr why;
        if (m_channel->GetLastFailure(&why) != SERIAL_OK)
            m_reason = U16ToCp1252(why.Str());
    }
    return code;
}

int32_t TSerialDialogue::SendFailureCode() const
{
    // A stop outranks a time-out; with neither flag set the send itself failed.
    return m_stop ? SR_STOPPED : m_timedOut ? SR_TIMEOUT : SR_ERROR;
}

int32_t TSerialDialogue::Exchange(bool clear, const std::function<bool()>& send, const std::function<bool()>& answered,
                                  const char16_t* pumpText)
{
    m_reason.clear();
    m_lineTooLong = false;
    m_channelFailed = false;
    // Set before the send, because OnLineReceived keeps a reply only while this is true and one
    // may arrive during the drain.
    m_waiting = true;
    int32_t r;
    if (!SendWith(clear, send)) {
        r = SendFailureCode();
        if (r == SR_TIMEOUT)
            Failed(r, "the line did not take the request (flow control held)");
        else if (r == SR_ERROR && m_reason.empty())
            Failed(r, "the request could not be sent");
    } else {
        // The answer gets the full time-out, whatever the drain has used up.
        ResetTimeout();
        for (;;) {
            PollChannel();
            if (!answered()) {
                brvCoreKSleep(kReplySleepMs);
                Pump(pumpText);
            }
            if (m_stop) {
                r = SR_STOPPED;
                break;
            }
            // Asked again because pumping may have let the answer in. A stop wins over an answer,
            // and an answer wins over a failure or time-out seen in the same turn. The predicate
            // runs up to twice a turn, so it must not consume anything.
            if (answered()) {
                r = SR_OK;
                break;
            }
            if (m_lineTooLong) {
                r = Failed(SR_ERROR, "what came is no line (more than 64 KiB without a line end)");
                break;
            }
            if (m_channelFailed) {
                r = Failed(SR_ERROR, "the channel failed");
                break;
            }
            if (IsTimedOut()) {
                r = Failed(SR_TIMEOUT, "no answer within the time-out");
                break;
            }
        }
    }
    m_waiting = false;
    return r;
}

int32_t TSerialDialogue::SerialRequestEx(const std::string& command, bool clear, std::string* reply)
{
    // Needed even when clear is false, as an old reply would end the wait at once. Since the wait
    // ends on a non-empty reply, an empty line does not count as an answer.
    m_reply.clear();
    const std::string line = command + "\r\n";
    const int32_t r = Exchange(
        clear, [&] { return SendTextNow(line); }, [this] { return !m_reply.empty(); }, m_options.RequestPumpText);
    if (r == SR_OK && reply)
        *reply = m_reply;
    return r;
}

int32_t TSerialDialogue::SerialRequest(const std::string& command, bool clear, const std::string& expected)
{
    std::string reply;
    const int32_t r = SerialRequestEx(command, clear, &reply);
    if (r != SR_OK)
        return r;
    if (m_options.InstrumentReplies) {
        // The error test stands before "*any*", so that word accepts any answer but one starting
        // with "@". Without InstrumentReplies "*any*" is compared like any other text.
        if (!reply.empty() && reply[0] == '@')
            return Failed(SR_ERROR, "the instrument answered with the error " + reply);
        if (expected == "*any*")
            return SR_OK;
    }
    if (reply != expected)
        return Failed(SR_ERROR, "the answer \"" + reply + "\" is not the expected \"" + expected + "\"");
    return SR_OK;
}

// Needs m_bytes to be on: otherwise received data goes to the line splitter and the Complete
// callback never sees it. The byte buffer is emptied here because SendWith does so only when clear
// is set.
int32_t TSerialDialogue::RequestBytes(bool clear, const std::function<bool()>& send)
{
    if (m_byteMode.Clear)
        m_byteMode.Clear();
    return Exchange(
        clear, send, [this] { return m_byteMode.Complete && m_byteMode.Complete(); }, m_options.BytesPumpText);
}

void TSerialDialogue::ExpectChar(char c)
{
    // Kept as 0 to 255, so that no character can equal the -1 that stands for no wait.
    m_waitChar = static_cast<unsigned char>(c);
    m_charSeen = false;
}

std::string TSerialDialogue::TakePartialLine()
{
    std::string line = std::move(m_line);
    m_line.clear();
    return line;
}

int32_t TSerialDialogue::WaitForChar(char c, const char16_t* pumpText)
{
    m_reason.clear();
    m_channelFailed = false;
    // Arms the wait unless ExpectChar did so before the send, or the prompt has already come in
    // during the drain; arming again would then forget it.
    if (m_waitChar != static_cast<unsigned char>(c) && !m_charSeen)
        ExpectChar(c);
    int32_t r = SR_OK;
    if (m_stop)
        r = SR_STOPPED;
    else if (m_timedOut)
        r = Failed(SR_TIMEOUT, "no answer within the time-out");
    else {
        ResetTimeout();
        for (;;) {
            // the timer may have seen it while the loop pumped: what follows waits for later
            if (m_charSeen)
                break;
            PollChannel();
            if (m_charSeen)
                break;
            brvCoreKSleep(kReplySleepMs);
            Pump(pumpText);
            if (m_stop) {
                r = SR_STOPPED;
                break;
            }
            if (m_channelFailed) {
                r = Failed(SR_ERROR, "the channel failed");
                break;
            }
            if (IsTimedOut()) {
                r = Failed(SR_TIMEOUT, "no prompt within the time-out");
                break;
            }
        }
    }
    // Disarmed on each outcome, so a late prompt cannot satisfy the next wait.
    m_charSeen = false;
    m_waitChar = -1;
    return r;
}

// Makes at most two attempts and returns the result of the last; success and a stop are final at
// once.
int32_t TSerialDialogue::Retry(const std::function<int32_t()>& request)
{
    const int32_t r = request();
    return r == SR_ERROR || r == SR_TIMEOUT ? request() : r;
}

int32_t TSerialDialogue::WakeUp(uint32_t overrideMs)
{
    // Holds for both attempts, then goes back to 0 so that later requests use m_timeoutMs again.
    m_override = overrideMs;
    const int32_t r = Retry([this] { return SerialRequest("c", true, "?"); });
    m_override = 0;
    return r;
}
