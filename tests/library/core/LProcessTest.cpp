/*
 * Checks the interfaces through which long work asks whether to stop, waits, and reports errors,
 * status and progress. One fake overrides just the abstract operations, so the base class's own
 * behaviour shows; another writes its calls into a log that is compared as a whole, order
 * included. The tests go from the base's forever waits and formatted errors, through the void
 * implementation with real waits on signal objects, to the wrappers that hand calls on to a
 * parent. A wrapper works through the parent it was given, so each test declares the parent first
 * and it outlives the wrapper.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "library/core/LProcess.h"
#include "library/core/LThread.h"

namespace {

// Records every call it gets; its waits answer with a fixed result.
class RecordingInterface : public LProcessInterface {
public:
    // The question is logged too, so a test can tell a wrapper that asked its parent from one that
    // answered by itself.
    bool IsToStop() override
    {
        log.push_back("stop?");
        return stop;
    }
    int ProcessWait(unsigned ms) override
    {
        log.push_back("wait " + std::to_string(ms));
        return waitResult;
    }
    int ProcessWaitSignal(LSignalObjectRef, unsigned ms) override
    {
        log.push_back("signal " + std::to_string(ms));
        return waitResult;
    }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned ms) override
    {
        log.push_back("group " + std::to_string(ms));
        return waitResult;
    }
    void SetError(const char* text) override { log.push_back(std::string("error ") + text); }
    void SetStatus(const char* text, int line) override
    {
        log.push_back("status " + std::to_string(line) + " " + text);
    }
    // Kept as numbers in a list of their own, so that tests can compare doubles with a tolerance
    // rather than as text.
    void SetProgress(double fraction) override { progress.push_back(fraction); }
    void SetProgressIndeterminateOn() override { log.push_back("indeterminate on"); }
    void SetProgressIndeterminateOff() override { log.push_back("indeterminate off"); }

    bool stop = false;
    // One answer for all three kinds of wait; a test sets it before the calls to see that it comes
    // back unchanged.
    int waitResult = LProcessWaitSignaled;
    std::vector<std::string> log;
    std::vector<double> progress;
};

// Only the abstract operations; everything else is the base's.
class BareInterface : public LProcessInterface {
public:
    bool IsToStop() override { return false; }
    int ProcessWait(unsigned ms) override
    {
        waits.push_back(ms);
        // The three waits answer 0, 1 and 2, so a forever wait that ends up in the wrong timed
        // wait is seen by its return value.
        return 0;
    }
    int ProcessWaitSignal(LSignalObjectRef, unsigned ms) override
    {
        waits.push_back(ms);
        return 1;
    }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned ms) override
    {
        waits.push_back(ms);
        return 2;
    }
    std::vector<unsigned> waits;
};

class ErrorCollector : public BareInterface {
public:
    // The string copies the text, so an entry stays valid whatever becomes of the buffer it was
    // formatted in.
    void SetError(const char* text) override { errors.push_back(text); }
    std::vector<std::string> errors;
};

} // namespace

TEST(LProcessInterface, ForeverWaitsUseTheTimedWaitsWithoutLimit)
{
    BareInterface process;
    LSignalObject signal;
    LSignalObjectGroup group;
    EXPECT_EQ(process.ProcessWaitUntilStopped(), 0);
    EXPECT_EQ(process.ProcessWaitSignalForever(signal), 1);
    EXPECT_EQ(process.ProcessWaitSignalObjectGroupForever(group), 2);
    // No limit is the largest 32-bit value passed as an ordinary limit, so an implementer of the
    // timed waits must treat that number as forever.
    EXPECT_EQ(process.waits, (std::vector<unsigned>{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}));
}

TEST(LProcessInterface, SetErrorFFormatsAndCutsAtACharacterBoundary)
{
    ErrorCollector process;
    process.SetErrorF("Cannot open \"%s\" (%d)", "a.score", 2);

    // 8190 bytes of 'x' and a two-byte character: only its first byte fits.
    const std::string filler(8190, 'x');
    // A hex escape takes in every hex digit that follows, so the text after \xA9 must not begin
    // with one; the 't' of "tail" ends it.
    process.SetErrorF("%s\xC3\xA9tail", filler.c_str());
    // 8189 bytes and the same character: it fits whole, the rest is cut.
    process.SetErrorF("%s\xC3\xA9tail", filler.substr(1).c_str());

    // An ASSERT, because the lines below index the list.
    ASSERT_EQ(process.errors.size(), 3u);
    EXPECT_EQ(process.errors[0], "Cannot open \"a.score\" (2)");
    // 8190 + 2 = 8192 bytes is one too many, so the character is dropped whole; 8189 + 2 = 8191
    // just fits. Together the two results fix the room at 8191 bytes of text.
    EXPECT_EQ(process.errors[1], filler);
    EXPECT_EQ(process.errors[2], filler.substr(1) + "\xC3\xA9");
}

TEST(LProcessInterfaceVoid, NeverStopsAndWaitsOnlyForTheSignal)
{
    LProcessInterfaceVoid process;
    LSignalObject signal;
    EXPECT_FALSE(process.IsToStop());
    // A plain wait has no signal to miss, so running out its time counts as Signaled, while the
    // signal waits below answer the same event with TimedOut.
    EXPECT_EQ(process.ProcessWait(0), LProcessWaitSignaled);
    EXPECT_EQ(process.ProcessWait(1), LProcessWaitSignaled);
    EXPECT_EQ(process.ProcessWaitSignal(signal, 0), LProcessWaitTimedOut);
    EXPECT_EQ(process.ProcessWaitSignal(signal, 5), LProcessWaitTimedOut);
    signal.Set();
    // Seeing the signal must not reset it, or the forever wait on the next line would hang.
    EXPECT_EQ(process.ProcessWaitSignal(signal, 0), LProcessWaitSignaled);
    EXPECT_EQ(process.ProcessWaitSignalForever(signal), LProcessWaitSignaled);
    // A signal without a pipe can never come: the wait fails at once.
    EXPECT_EQ(process.ProcessWaitSignalForever(LSignalObjectRef()), LProcessWaitTimedOut);
}

TEST(LProcessInterfaceVoid, ForeverWaitEndsWhenAnotherThreadSetsTheSignal)
{
    LProcessInterfaceVoid process;
    LSignalObject signal;
    // The signal may be set before or after the wait begins, and both orders must end it. The join
    // keeps the thread from outliving the signal it refers to.
    std::thread setter([&] { signal.Set(); });
    EXPECT_EQ(process.ProcessWaitSignalForever(signal), LProcessWaitSignaled);
    setter.join();
}

TEST(LProcessInterfaceVoid, GroupWaits)
{
    LProcessInterfaceVoid process;
    LSignalObjectGroup empty;
    // Even without a limit an empty group returns at once.
    EXPECT_EQ(process.ProcessWaitSignalObjectGroupForever(empty), LProcessWaitTimedOut);

    LSignalObject first, second;
    LSignalObjectGroup group;
    ASSERT_TRUE(group.Add(first));
    ASSERT_TRUE(group.Add(second));
    EXPECT_EQ(process.ProcessWaitSignalObjectGroup(group, 0), LProcessWaitTimedOut);
    // One set member is enough, and here it is not the first one added.
    second.Set();
    EXPECT_EQ(process.ProcessWaitSignalObjectGroup(group, 0), LProcessWaitSignaled);
    EXPECT_EQ(process.ProcessWaitSignalObjectGroupForever(group), LProcessWaitSignaled);
}

TEST(LProcessInterfaceNested, ForwardsStopWaitsAndErrorsButNotStatusOrProgress)
{
    class Nested : public LProcessInterfaceNested {
    public:
        using LProcessInterfaceNested::LProcessInterfaceNested;
    };
    RecordingInterface parent;
    parent.stop = true;
    // The expectations spell this answer as 1, which pins the value of the constant as well.
    parent.waitResult = LProcessWaitStopRequested;
    Nested nested(parent);
    LSignalObject signal;
    LSignalObjectGroup group;

    EXPECT_TRUE(nested.IsToStop());
    EXPECT_EQ(nested.ProcessWait(7), 1);
    EXPECT_EQ(nested.ProcessWaitSignal(signal, 8), 1);
    EXPECT_EQ(nested.ProcessWaitSignalObjectGroup(group, 9), 1);
    EXPECT_EQ(nested.ProcessWaitUntilStopped(), 1);
    EXPECT_EQ(nested.ProcessWaitSignalForever(signal), 1);
    EXPECT_EQ(nested.ProcessWaitSignalObjectGroupForever(group), 1);
    nested.SetError("disk full");
    nested.SetStatus("hidden", 0);
    nested.SetProgress(0.5);
    nested.SetProgressIndeterminateOn();

    // Status, progress and the indeterminate call must leave no entry. 4294967295 is the forever
    // limit, arriving through the parent's timed waits.
    EXPECT_EQ(parent.log, (std::vector<std::string>{"stop?", "wait 7", "signal 8", "group 9",
                                                    "wait 4294967295", "signal 4294967295",
                                                    "group 4294967295", "error disk full"}));
    EXPECT_TRUE(parent.progress.empty());
}

TEST(LProcessInterfaceSubProcess, MapsProgressIntoItsRangeAndStatusOneLineDown)
{
    struct Case {
        double offset, scale, progress, expected;
    };
    // Expected is offset + scale * progress: 0.5 + 0.25 * 0.4 = 0.6. Progress 0 and 1 give the two
    // ends of the range, 0.25 and 0.75.
    const Case cases[] = {
        {0.25, 0.5, 0.5, 0.5},
        {0.25, 0.5, 0.0, 0.25},
        {0.25, 0.5, 1.0, 0.75},
        {0.0, 1.0, 0.3, 0.3},
        {0.5, 0.25, 0.4, 0.6},
    };
    for (const Case& c : cases) {
        RecordingInterface parent;
        LProcessInterfaceSubProcess sub(parent, c.offset, c.scale);
        sub.SetProgress(c.progress);
        ASSERT_EQ(parent.progress.size(), 1u);
        EXPECT_DOUBLE_EQ(parent.progress[0], c.expected) << c.offset << " " << c.scale << " " << c.progress;
    }

    RecordingInterface parent;
    LProcessInterfaceSubProcess sub(parent, 0.25, 0.5);
    sub.SetStatus("Reading parts", 0);
    sub.SetStatus("Movement 2", 1);
    sub.SetProgressIndeterminateOn();
    sub.SetProgressIndeterminateOff();
    sub.SetError("bad chunk");
    // Line numbers go up by one, 0 to 1 and 1 to 2. The indeterminate calls stop at the wrapper,
    // and the error passes unchanged.
    EXPECT_EQ(parent.log, (std::vector<std::string>{"status 1 Reading parts", "status 2 Movement 2",
                                                    "error bad chunk"}));
}

TEST(LProcessInterfaceSubProcess, NestsOverAnotherSubProcess)
{
    RecordingInterface parent;
    LProcessInterfaceSubProcess outer(parent, 0.5, 0.5);
    LProcessInterfaceSubProcess inner(outer, 0.0, 0.5);
    // The inner range turns 1.0 into 0.0 + 0.5 * 1.0 = 0.5, and the outer one turns that into 0.5
    // + 0.5 * 0.5 = 0.75. Each level also adds one to the status line, so 0 arrives as 2.
    inner.SetProgress(1.0);
    inner.SetStatus("deep", 0);
    ASSERT_EQ(parent.progress.size(), 1u);
    EXPECT_DOUBLE_EQ(parent.progress[0], 0.75);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"status 2 deep"}));
}
