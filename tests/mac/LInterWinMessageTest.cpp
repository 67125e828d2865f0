/*
 * Sends and posts messages from a window to the handler bound to it, on the main thread and from
 * workers, and checks when they arrive and when they are dropped. The fixture binds one Handler to
 * one Window; both only record what reaches them. Delayed posts and messages from workers wait in
 * the run loop until a test turns it with RunOnce, so a test controls the moment of delivery. The
 * boolean results say whether a message was accepted, which is not the same as delivered.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "mac/windows/LInterWinMessage.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"

namespace {

// Stands in for a window. It notes the commands it is given, and clearing its open flag makes it
// refuse messages, as a closing window does.
class Window : public LInterWinMessageWindow {
public:
    bool CanReceiveInterWinMessages() const override { return open; }
    bool SendInterWinCommand(long command, long detail) override
    {
        commands.push_back({command, detail, false});
        return true;
    }
    bool PostInterWinCommand(long command, long detail, bool delayed) override
    {
        commands.push_back({command, detail, delayed});
        return true;
    }
    struct Command {
        long command, detail;
        // Holds the delayed argument of a post; a command that was sent has false here.
        bool posted;
    };
    std::vector<Command> commands;
    bool open = true;
};

class Handler : public LInterWinMessageHandler {
public:
    void EvInterWinMessage(int id, long data1, long data2) override
    {
        // Notes the thread as well, so that a test can tell whether a worker's message was handled
        // on the loop's thread.
        messages.push_back({id, data1, data2, LIsOnLoop()});
    }
    static bool LIsOnLoop() { return PRunLoopGetMain().IsLoopThread(); }
    struct Message {
        int id;
        long data1, data2;
        bool onLoop;
    };
    std::vector<Message> messages;
};

class LInterWinMessageTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The 5 does not filter anything: messages with other ids, such as 3 and 4, reach the
        // handler too.
        handler.HandleInterWinMessage(window, 5);
        ASSERT_EQ(handler.GetBoundWindow(), &window);
    }

    // The order of these members matters. The loop keeps a pointer to the clock and has to be
    // installed before messages are posted; destruction runs backwards, so the handler goes before
    // its window and the loop before its clock.
    PManualClock clock;
    PRef<PNullRunLoop> loop = PRef<PNullRunLoop>::Adopt(new PNullRunLoop(&clock));
    PRunLoopInstallation installation{loop.Get()};
    Window window;
    Handler handler;
};

} // namespace

TEST_F(LInterWinMessageTest, OnTheMainThreadSendAndUndelayedPostDeliverAtOnceAndDelayedPostAfterTheTurn)
{
    EXPECT_TRUE(LIOSEventHandler::Send(&window, 3, 10, 20));
    EXPECT_TRUE(LIOSEventHandler::Post(&window, 4, 11, 21, false));
    // The loop has not turned yet, so both messages were handled inside the calls themselves.
    ASSERT_EQ(handler.messages.size(), 2u);
    EXPECT_EQ(handler.messages[0].id, 3);
    EXPECT_EQ(handler.messages[1].data2, 21);

    EXPECT_TRUE(LIOSEventHandler::Post(&window, 6, 1, 2, true));
    EXPECT_EQ(handler.messages.size(), 2u);
    loop->RunOnce(0);
    ASSERT_EQ(handler.messages.size(), 3u);
    EXPECT_EQ(handler.messages[2].id, 6);
}

TEST_F(LInterWinMessageTest, MessagesWithoutALiveReceiverAreDropped)
{
    // This window has no handler bound to it, which makes Send answer false, unlike the closed
    // window below, where the binding still exists.
    Window other;
    EXPECT_FALSE(LIOSEventHandler::Send(&other, 3, 0, 0));
    EXPECT_FALSE(LIOSEventHandler::Post(nullptr, 3, 0, 0, false));

    // A closing window receives nothing, but the message was accepted.
    window.open = false;
    EXPECT_TRUE(LIOSEventHandler::Send(&window, 3, 0, 0));
    window.open = true;
    EXPECT_TRUE(handler.messages.empty());

    // Posted, then the handler goes: the message on its way is dropped.
    EXPECT_TRUE(LIOSEventHandler::Post(&window, 3, 0, 0, true));
    // Ends the binding while a message is still queued. Delivery has to look the receiver up
    // again, and later sends find no record and return false.
    handler.InterWinMessageHandlerDestroy();
    EXPECT_EQ(gIOSEventHandlerList.FindMatch(&window), nullptr);
    loop->RunOnce(0);
    EXPECT_TRUE(handler.messages.empty());
    EXPECT_FALSE(LIOSEventHandler::Send(&window, 3, 0, 0));
}

TEST_F(LInterWinMessageTest, AMessageWhoseSenderHasGoneChangesNothing)
{
    Window sender;
    // A live sender's messages arrive, at once and after the turn.
    EXPECT_TRUE(LIOSEventHandler::Send(&window, 3, 0, 0, &sender));
    EXPECT_TRUE(LIOSEventHandler::Post(&window, 4, 0, 0, true, &sender));
    loop->RunOnce(0);
    ASSERT_EQ(handler.messages.size(), 2u);

    // Its window closed while the message was on its way, or before it
    // was sent: accepted, but nothing arrives.
    EXPECT_TRUE(LIOSEventHandler::Post(&window, 5, 0, 0, true, &sender));
    // The sender is checked at delivery too, not just when posting: message 5 was accepted while
    // it was open and is still dropped.
    sender.open = false;
    loop->RunOnce(0);
    EXPECT_TRUE(LIOSEventHandler::Send(&window, 6, 0, 0, &sender));
    EXPECT_EQ(handler.messages.size(), 2u);

    // Its object freed first, the message posted from the main thread or a
    // worker: dropped without touching the freed sender.
    auto* freed = new Window;
    EXPECT_TRUE(LIOSEventHandler::Post(&window, 7, 0, 0, true, freed));
    std::thread([&] { EXPECT_TRUE(LIOSEventHandler::Post(&window, 8, 0, 0, false, freed)); }).join();
    delete freed;
    loop->RunOnce(0);
    EXPECT_EQ(handler.messages.size(), 2u);

    // Without a sender nothing is checked.
    EXPECT_TRUE(LIOSEventHandler::Post(&window, 9, 0, 0, true));
    loop->RunOnce(0);
    ASSERT_EQ(handler.messages.size(), 3u);
    EXPECT_EQ(handler.messages[2].id, 9);
}

TEST_F(LInterWinMessageTest, IdMinusOneIsACommandForTheWindow)
{
    EXPECT_TRUE(LIOSEventHandler::Send(&window, -1, 1001, 7));
    EXPECT_TRUE(LIOSEventHandler::Post(&window, -1, 1002, 8, true));
    // No loop turn was needed: even the delayed command goes straight to the window, which gets
    // the delay as an argument. The first data value becomes the command and the second its
    // detail.
    ASSERT_EQ(window.commands.size(), 2u);
    EXPECT_EQ(window.commands[0].command, 1001);
    EXPECT_EQ(window.commands[1].detail, 8);
    EXPECT_TRUE(window.commands[1].posted);
    EXPECT_TRUE(handler.messages.empty());
}

TEST_F(LInterWinMessageTest, ABindingIsOneRecordPerWindowAndNegativeIdsDoNotBind)
{
    Handler second;
    second.HandleInterWinMessage(window, -2);
    EXPECT_EQ(second.GetBoundWindow(), nullptr);
    // A second call for a bound handler adds no record, so the count below stays at 1.
    handler.HandleInterWinMessage(window, 9); // already bound: nothing
    EXPECT_EQ(gIOSEventHandlerList.GetCount(), 1u);
    EXPECT_TRUE(gIOSEventHandlerList.Contains(gIOSEventHandlerList.FindMatch(&window)));
    EXPECT_FALSE(gIOSEventHandlerList.Contains(nullptr));
    EXPECT_TRUE(LIOSEventHandler::Remove(nullptr));
}

TEST_F(LInterWinMessageTest, AWorkersSendReturnsAfterTheMainThreadHandledIt)
{
    bool sent = false;
    // Send blocks the worker until the main thread has handled the message, so this thread has to
    // keep turning the loop before it joins; joining first would leave the send waiting. The flag
    // is read only after the join, which makes the worker's write visible.
    std::thread worker([&] { sent = LIOSEventHandler::Send(&window, 12, 34, 56); });
    // The worker's message wakes the loop; it is handled in this turn.
    while (handler.messages.empty())
        loop->RunOnce(-1);
    worker.join();
    EXPECT_TRUE(sent);
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0].data1, 34);
    EXPECT_TRUE(handler.messages[0].onLoop);
}

TEST_F(LInterWinMessageTest, AWorkersSendGivesUpAtItsLimitWhileTheMainThreadWaitsForIt)
{
    // The limit and the timeout count outlive this test. The old limit is kept to be put back, and
    // the count is compared with its earlier value, not with zero.
    const unsigned before = LIOSEventHandler::SetSendLimit(20);
    const unsigned long timeouts = LIOSEventHandler::GetSendTimeoutCount();
    testing::internal::CaptureStderr();
    // Both start as true, so a false below can only come from Send.
    bool sent[2] = {true, true};
    // The main thread waits for the worker instead of turning the loop.
    std::thread([&] {
        sent[0] = LIOSEventHandler::Send(&window, 1, 0, 0);
        sent[1] = LIOSEventHandler::Send(&window, 2, 0, 0);
    }).join();
    const std::string log = testing::internal::GetCapturedStderr();
    // Restored ahead of the ASSERT further down, which would leave the test early and pass the
    // short limit on to later tests.
    LIOSEventHandler::SetSendLimit(before);

    EXPECT_FALSE(sent[0]);
    EXPECT_FALSE(sent[1]);
    EXPECT_EQ(LIOSEventHandler::GetSendTimeoutCount(), timeouts + 2);
    // Logged once in the process, however often it happens.
    static bool loggedBefore = false;
    size_t lines = 0;
    for (size_t at = log.find("did not handle"); at != std::string::npos; at = log.find("did not handle", at + 1))
        ++lines;
    // When the test is repeated in the same process the line has already been logged, so 0 is
    // expected instead of 1.
    EXPECT_EQ(lines, loggedBefore ? 0u : 1u);
    loggedBefore = true;
    // Giving up does not withdraw the message. A false from Send means it was not handled in time,
    // and it may still be handled later, so sending it again could deliver it twice.
    EXPECT_TRUE(handler.messages.empty());
    // The messages still arrive, in order, once the loop turns.
    loop->RunOnce(0);
    ASSERT_EQ(handler.messages.size(), 2u);
    EXPECT_EQ(handler.messages[0].id, 1);
    EXPECT_EQ(handler.messages[1].id, 2);
}
