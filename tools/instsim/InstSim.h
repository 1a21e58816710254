#pragma once
// A simulated instrument on a pseudo-terminal: clients open its device like a serial port and
// the simulator plays a script against them (tests, and users without hardware).
//
// Script, one step a line ('#' starts a comment line; TEXT takes \r \n \t \\ \xHH):
//   timeout MS        limit of the later expects (default 10000)
//   expect TEXT       the next bytes that come are exactly TEXT
//   expect-line TEXT  the next line (ended by CR LF, CR or LF) is TEXT; "*" takes any line
//   send TEXT         sends TEXT
//   delay MS          waits, reading what comes
//   drop I,J          bytes I to J (from 0) of the next send are not sent
//   garble I=HH       byte I of the next send becomes HH (hex)
//   split N MS        the next send goes out in N pieces, MS apart
// Every wait is bounded: by the timeout of an expect or by the length of a delay.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct TInstSimStep {
    enum Kind { Timeout, Expect, ExpectLine, Send, Delay, Reply };
    Kind kind = Send;
    int line = 0;                                     // line of the script; 0 for a step added by code
    QString source;                                   // the script line
    std::string text;                                 // bytes to expect or send
    uint32_t ms = 0;                                  // timeout, delay
    std::vector<std::pair<uint32_t, uint32_t>> drops; // byte ranges of a send left out
    std::vector<std::pair<uint32_t, uint8_t>> garbles;
    uint32_t splitCount = 0, splitMs = 0;
    // Reply: the answer to the line that came (empty sends nothing).
    std::function<std::string(const std::string& line)> reply;
};

struct TInstSimFailure {
    int line = 0;
    QString step;     // the step's script line (or what code added)
    QString reason;   // what went wrong
    std::string came; // the bytes that came instead (unconsumed input)
};

class TInstSim {
public:
    TInstSim();
    ~TInstSim();
    TInstSim(const TInstSim&) = delete;
    TInstSim& operator=(const TInstSim&) = delete;

    // Makes the pseudo-terminal (raw, its slave held open so clients may come and go).
    bool Open(QString* why = nullptr);
    QString DevicePath() const { return m_device; }
    uint32_t PortNumber() const;

    // Parses a script and appends its steps. A bad script appends nothing and tells the line.
    bool AddScript(const QString& script, int* badLine = nullptr, QString* why = nullptr);
    void AddStep(TInstSimStep step) { m_steps.push_back(std::move(step)); }
    // Computed reply: waits for the next line and sends what the function makes of it.
    void AddReply(std::function<std::string(const std::string& line)> reply, uint32_t timeoutMs = 0);

    // Plays the steps in order; false at the first one not met (see Failure). Call once, from
    // any thread.
    bool Run();
    const TInstSimFailure& Failure() const { return m_failure; }
    // Waits, at most ms, until the clients have read all that was sent (a program that ends at
    // once would take the last answer with its device). True when nothing is left unread.
    bool WaitDrained(uint32_t ms);
    // Ends a running Run from another thread (it fails with "stopped").
    void Stop();

    // What came from the clients, and the transcript of both directions (safe at any time).
    std::string Received() const;
    std::string Transcript() const;

    // Escapes for the texts of scripts and reports: \r \n \t \\ and \xHH for other controls
    // and bytes above 126. Decode: false on a bad escape.
    static std::string EscapeText(const std::string& bytes);
    static bool DecodeText(const QString& text, std::string* bytes, QString* why);

private:
    bool RunStep(const TInstSimStep& step);
    bool Expect(const TInstSimStep& step);
    bool ExpectLine(const TInstSimStep& step, std::string* line);
    bool Send(const TInstSimStep& step, const std::string& bytes);
    bool WriteAll(const std::string& bytes, uint64_t deadline);
    // Reads what comes until the deadline (ms of the steady clock), or until some bytes came
    // when untilData is set. False when stopped or the device failed.
    bool Pump(uint64_t deadline, bool untilData);
    bool Fail(const TInstSimStep& step, const QString& reason);
    void Log(const char* dir, const std::string& bytes);

    int m_master = -1;
    int m_slave = -1;
    int m_stopPipe[2] = {-1, -1};
    QString m_device;
    std::vector<TInstSimStep> m_steps;
    uint32_t m_timeoutMs = 10000;
    std::string m_in;      // what came and no step has taken yet
    bool m_skipLf = false; // a line ended by CR at the end of what had come
    TInstSimFailure m_failure;
    uint64_t m_start = 0;
    mutable std::mutex m_mutex; // guards the two below
    std::string m_received;
    std::string m_transcript;
};
