#pragma once
// The serial dialogue of the driver control forms: reading the channel, cutting what comes into
// lines, the silence time-out, sending with the output drain, requests answered by one line,
// the retry rule and the wake-up probe. The forms differ only in options (reads per timer tick,
// instrument error replies, the texts handed to the message pump) and hook in a line log and,
// for binary protocols, a byte mode.
//
// Result of every request: 0 success, 1 stopped by the user, 2 error, 3 time-out (no data for
// longer than the time-out). Texts are 8-bit (Windows-1252) as the line carries them.

#include "platform/com/SmartRef.h"
#include "platform/core/SerialChannel.h"

#include <cstdint>
#include <functional>
#include <string>

inline constexpr int32_t SR_OK = 0;
inline constexpr int32_t SR_STOPPED = 1;
inline constexpr int32_t SR_ERROR = 2;
inline constexpr int32_t SR_TIMEOUT = 3;

struct TSerialDialogueOptions {
    // Reads per call of PollChannel (the timer tick): 10 in the GSI form, 1 in the Pardel form.
    int ReadsPerTick = 10;
    // SerialRequest takes a reply starting with "@" as the instrument's error and the expected
    // text "*any*" as any reply; otherwise the reply must equal the expected text exactly.
    bool InstrumentReplies = true;
    // What the wait loops hand to the message pump.
    const char16_t* SendPumpText = u"TOrvikControlForm::SendString()";
    const char16_t* RequestPumpText = u"TOrvikControlForm::SerialRequestEx_Standard()";
    const char16_t* BytesPumpText = u"TOrvikControlForm::SerialRequestEx_GeoCOM()";
};

// A binary protocol (GeoCOM): received bytes go to Append instead of into lines, and a request
// waits until Complete says the answer is whole.
struct TSerialByteMode {
    std::function<void(const uint8_t* bytes, size_t count)> Append;
    std::function<bool()> Complete;
    std::function<void()> Clear;    // forget the answer (a request's clear flag, Connect)
    std::function<void()> OnAnswer; // a whole answer came (the time-out restarts too)
};

// Longest line kept while waiting for its end: noise at a wrong speed has none.
inline constexpr size_t SERIAL_MAX_LINE = 64 * 1024;

class TSerialDialogue {
public:
    explicit TSerialDialogue(ISerialChannel* channel, const TSerialDialogueOptions& options = {});

    ISerialChannel* Channel() const { return m_channel.Get(); }
    const TSerialDialogueOptions& Options() const { return m_options; }

    // Hooks: every text sent and every line received (sent = true for what goes out).
    void SetLineLog(std::function<void(bool sent, const std::string& text)> log) { m_lineLog = std::move(log); }
    void SetByteMode(TSerialByteMode mode)
    {
        m_byteMode = std::move(mode);
        m_bytes = true;
    }
    void SetLineMode() { m_bytes = false; }
    bool InByteMode() const { return m_bytes; }

    // The nesting count of Connect/Disconnect. Connect opens the port at count 0, after
    // applySettings has put the line parameters on the channel; 0 = the port could not be
    // opened (the channel's GetLastFailure says why).
    int32_t Connect(const std::function<void(ISerialChannel*)>& applySettings);
    int32_t Disconnect();
    int32_t ConnectionCount() const { return m_connections; }

    // Silence time-out: the settings' time-out, or the override when it is not 0.
    void SetTimeoutMs(uint32_t ms) { m_timeoutMs = ms; }
    uint32_t TimeoutMs() const { return m_timeoutMs; }
    void SetTimeoutOverride(uint32_t ms) { m_override = ms; }
    uint32_t TimeoutOverride() const { return m_override; }
    void ResetTimeout();
    bool IsTimedOut();
    bool TimeoutFlag() const { return m_timedOut; }

    // The Stop button.
    void SetStop(bool stop) { m_stop = stop; }
    bool StopFlag() const { return m_stop; }

    // The timer's work: reads what waits and cuts it into lines (or hands it to the byte mode).
    void PollChannel();
    // Empties the received text, the line being assembled and the reply (byte mode: Clear).
    void ClearBuffers();

    // Sends the text and waits until the line has taken it. False on stop, time-out (also while
    // flow control holds the line) or a failed write.
    bool SendString(const std::string& text, bool clear);
    // The same with a sender of its own (byte mode requests).
    bool SendWith(bool clear, const std::function<bool()>& send);
    // Waits until the output queue is empty, sleeping sleepMs between polls: 0, 1, 2 or 3.
    int32_t DrainOutput(uint32_t sleepMs, const char16_t* pumpText);

    // Sends command + CR LF and waits for a reply line.
    int32_t SerialRequestEx(const std::string& command, bool clear, std::string* reply);
    int32_t SerialRequest(const std::string& command, bool clear, const std::string& expected);
    // Byte mode: sends with the sender and waits for a whole answer.
    int32_t RequestBytes(bool clear, const std::function<bool()>& send);
    // The retry rule: a request that gives 2 or 3 is made once more and that result counts.
    static int32_t Retry(const std::function<int32_t()>& request);
    // The wake-up probe: "c" answered by "?", with the time-out override for its length.
    int32_t WakeUp(uint32_t overrideMs);

    // Prompt dialogues (a command answered by lines and ended by a prompt character): once a
    // character is awaited, it ends the wait wherever it stands in what comes, also inside a
    // line; what came before it stays the line being assembled, what follows is cut into lines
    // on the next poll. ExpectChar arms the wait before the command goes out, so a prompt that
    // comes while the command drains counts; WaitForChar then waits for it with the silence
    // time-out: 0 seen, 1 stopped (also abort), 2 the channel failed, 3 time-out.
    void ExpectChar(char c);
    void StopExpectingChar() { m_waitChar = -1; }
    bool CharSeen() const { return m_charSeen; }
    int32_t WaitForChar(char c, const char16_t* pumpText);
    // The line being assembled, handed out and forgotten (a last row without its line end).
    std::string TakePartialLine();

    // Why the last request ended with 2 or 3, in words (tools print it).
    const std::string& FailureReason() const { return m_reason; }
    const std::string& Reply() const { return m_reply; }
    // What came and is not yet a whole line.
    std::string PendingText() const { return m_line + m_received; }

private:
    uint32_t ReadAvailable();
    void SplitReceivedLines();
    void OnLineReceived(const std::string& line);
    void Pump(const char16_t* text);
    bool SendTextNow(const std::string& text);
    // Sends, then waits until answered() or stop, a line past its bound, a failed channel or
    // the time-out.
    int32_t Exchange(bool clear, const std::function<bool()>& send, const std::function<bool()>& answered,
                     const char16_t* pumpText);
    int32_t SendFailureCode() const;
    int32_t Failed(int32_t code, std::string reason);

    TSmartRef<ISerialChannel> m_channel;
    TSerialDialogueOptions m_options;
    std::function<void(bool, const std::string&)> m_lineLog;
    TSerialByteMode m_byteMode;
    bool m_bytes = false;

    int32_t m_connections = 0;
    uint32_t m_timeoutMs = 10000;
    uint32_t m_override = 0;
    uint32_t m_lastActivity = 0;
    bool m_timedOut = false;
    bool m_stop = false;
    bool m_waiting = false;
    bool m_lineTooLong = false;   // a line ran past SERIAL_MAX_LINE while waiting
    bool m_channelFailed = false; // the channel failed while waiting (the device went away)
    int m_waitChar = -1;          // the awaited prompt character, -1 for none
    bool m_charSeen = false;
    std::string m_received; // not yet cut into lines
    std::string m_line;     // the line being assembled
    std::string m_reply;
    std::string m_reason;
};
