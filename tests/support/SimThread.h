#pragma once
// A simulated instrument playing its script in a thread of its own, for tests that talk to it
// over its pseudo-terminal. Stopped and joined on destruction, so no test can hang on it.

#include "tools/instsim/InstSim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

class TSimThread {
public:
    explicit TSimThread(const QString& script = {})
    {
        QString why;
        EXPECT_TRUE(sim.Open(&why)) << why.toStdString();
        int line = 0;
        if (!script.isEmpty()) {
            EXPECT_TRUE(sim.AddScript(script, &line, &why)) << line << ": " << why.toStdString();
        }
    }
    ~TSimThread()
    {
        sim.Stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    void Start()
    {
        m_thread = std::thread([this] {
            m_ok = sim.Run();
            m_done = true;
        });
    }
    // Waits for the script's end (its own time-outs bound the wait); true when every step was met.
    bool Join()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_ok;
    }
    bool Done() const { return m_done; }
    uint16_t Port() const { return static_cast<uint16_t>(sim.PortNumber()); }
    std::string FailureText() const
    {
        const TInstSimFailure& f = sim.Failure();
        return std::to_string(f.line) + ": " + f.reason.toStdString() + "; came \"" + TInstSim::EscapeText(f.came) +
               "\"";
    }

    TInstSim sim;

private:
    std::thread m_thread;
    std::atomic<bool> m_ok{false};
    std::atomic<bool> m_done{false};
};
