#include "platform/ui/WindowMessages.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <vector>

namespace {
class TRecorder : public TMessageForm<QWidget> {
public:
    std::vector<unsigned> seen;
    bool HandleMessage(TMessage& m) override
    {
        seen.push_back(m.Msg);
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
    EXPECT_EQ(w.seen, std::vector<unsigned>({1030}));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.seen, std::vector<unsigned>({1030, 2147, 1025})) << "posted messages arrive in order";
    EXPECT_EQ(SendMessage(&w, 9999), 0) << "unhandled message answers 0";
}

TEST(WindowMessages, MessagesToAGoneWindowAreDropped)
{
    auto* w = new TRecorder;
    QPointer<QWidget> guard(w);
    PostMessage(w, 1030);
    delete w;
    QCoreApplication::processEvents();
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(PostMessage(nullptr, 1030));
    EXPECT_EQ(SendMessage(nullptr, 1030), 0);
}
