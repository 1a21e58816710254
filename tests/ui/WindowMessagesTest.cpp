/*
 * Checks how window messages reach a form's HandleMessage: a sent one runs at once and returns
 * Result, a posted one waits for the event loop. The test windows log the numbers they receive, so
 * order and loss can be read from the log. Posted messages belong to the window object, not to its
 * address, and are lost when it is deleted.
 */
#include "platform/ui/WindowMessages.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
class TRecorder : public TMessageForm<QWidget> {
public:
    std::vector<unsigned> seen;
    bool HandleMessage(TMessage& m) override
    {
        seen.push_back(m.Msg);
        // Only 1030 is handled: LParam 7 gives Result 14. Other numbers are logged too, but false
        // leaves them unhandled.
        if (m.Msg == 1030) {
            m.Result = m.LParam * 2;
            return true;
        }
        return false;
    }
};
} // namespace

TEST(WindowMessages, SentIsHandledAtOncePostedWaitsForTheQueue)
{
    TRecorder w;
    EXPECT_TRUE(PostMessage(&w, 2147));
    EXPECT_TRUE(PostMessage(&w, 1025));
    EXPECT_EQ(SendMessage(&w, 1030, 0, 7), 14);
    // The two posted earlier are still waiting, so the sent message has overtaken them.
    EXPECT_EQ(w.seen, std::vector<unsigned>({1030}));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.seen, std::vector<unsigned>({1030, 2147, 1025})) << "posted messages arrive in order";
    EXPECT_EQ(SendMessage(&w, 9999), 0) << "unhandled message answers 0";
}

TEST(WindowMessages, MessagesToAGoneWindowAreDropped)
{
    // What each window received, kept outside the windows so it outlives them.
    struct TLoggingWindow : public TMessageForm<QWidget> {
        explicit TLoggingWindow(std::vector<std::pair<int, unsigned>>& log, int id) : m_log(log), m_id(id) {}
        bool HandleMessage(TMessage& m) override
        {
            m_log.emplace_back(m_id, m.Msg);
            return true;
        }
        std::vector<std::pair<int, unsigned>>& m_log;
        int m_id;
    };
    std::vector<std::pair<int, unsigned>> log;
    auto* gone = new TLoggingWindow(log, 1);
    auto* stays = new TLoggingWindow(log, 2);
    EXPECT_TRUE(PostMessage(gone, 1030));
    EXPECT_TRUE(PostMessage(stays, 1025));
    EXPECT_TRUE(PostMessage(gone, 2147));
    delete gone;
    // A new window may take the gone one's address: it must not get the gone one's messages.
    auto* successor = new TLoggingWindow(log, 3);
    QCoreApplication::processEvents();
    // Only window 2 has an entry: both messages to window 1 are lost, and window 3 received
    // nothing.
    EXPECT_EQ(log, (std::vector<std::pair<int, unsigned>>{{2, 1025}}));
    delete successor;
    delete stays;
    EXPECT_FALSE(PostMessage(nullptr, 1030));
    EXPECT_EQ(SendMessage(nullptr, 1030), 0);
}
