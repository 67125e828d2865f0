// The URL-scheme handler: addresses of the program's scheme reach the
// callback of their script name decoded, others are refused; a scope hands
// the address to the operation waiting for it. The percent coding and the
// query-string table around it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "library/core/LEncoders.h"
#include "library/core/LRBTree.h"
#include "library/core/LString.h"
#include "library/net/LURISchemeHandler.h"

namespace {

struct Delivery {
    std::string script;
    std::string text;
};
std::vector<Delivery> gDeliveries;

void Record(const char* text, long user)
{
    gDeliveries.push_back({reinterpret_cast<const char*>(user), text});
}

void RecordOther(const char* text, long user)
{
    gDeliveries.push_back({std::string("other ") + reinterpret_cast<const char*>(user), text});
}

long Name(const char* name)
{
    return reinterpret_cast<long>(name);
}

TEST(LURISchemeHandler, DeliversDecodedAddressesToTheirScript)
{
    LURISchemeHandler handler;
    handler.ScriptAdd("googleauth", &Record, Name("googleauth"));
    handler.ScriptAdd("msauth", &Record, Name("msauth"));
    handler.ScriptAdd("drop", &Record, Name("drop"));
    const struct {
        const char* address;
        const char* script; // null: nothing is called
        const char* text;
    } cases[] = {
        {"reriru.duveziz:googleauth?code=4%2F0Ab", "googleauth", "googleauth?code=4/0Ab"},
        {"reriru.duveziz://msauth/?code=x", "msauth", "msauth/?code=x"},
        {"reriru.duveziz:drop%3Fx=1", "drop", "drop?x=1"}, // decoded before the name is cut
        {"reriru.duveziz:googleauth#state", "googleauth", "googleauth#state"},
        {"reriru.duveziz:googleauth/", "googleauth", "googleauth/"},
        {"reriru.duveziz:GoogleAuth?code=1", nullptr, nullptr}, // names are case-sensitive
        {"reriru.duveziz:unknown?code=1", nullptr, nullptr},
        {"reriru.duveziz:", nullptr, nullptr},
        {"reriru.duveziz:/", nullptr, nullptr},
        {"reriru.duveziz://?code=1", nullptr, nullptr},
        {"reriru.duveziz:googleauth//", nullptr, nullptr}, // one trailing slash goes, not two
        {"https://googleauth?code=1", nullptr, nullptr},   // other schemes are refused
        {"googleauth?code=1", nullptr, nullptr},
        {"reriru.duvezizgoogleauth?code=1", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        gDeliveries.clear();
        handler.Invoke(c.address);
        if (!c.script) {
            EXPECT_TRUE(gDeliveries.empty());
            continue;
        }
        ASSERT_EQ(gDeliveries.size(), 1u);
        EXPECT_EQ(gDeliveries[0].script, c.script);
        EXPECT_EQ(gDeliveries[0].text, c.text);
    }
    handler.Invoke(nullptr);
}

TEST(LURISchemeHandler, AddingANameAgainReplacesItsCallbackAndRemovingEndsIt)
{
    LURISchemeHandler handler;
    handler.ScriptAdd("dropboxauth", &Record, Name("first"));
    handler.ScriptAdd("dropboxauth", &RecordOther, Name("second"));
    handler.ScriptAdd("googleauth", &Record, Name("google"));
    gDeliveries.clear();
    handler.Invoke("reriru.duveziz:dropboxauth?code=1");
    ASSERT_EQ(gDeliveries.size(), 1u);
    EXPECT_EQ(gDeliveries[0].script, "other second");

    handler.ScriptRemove("nothing");
    handler.ScriptRemove("dropboxauth");
    gDeliveries.clear();
    handler.Invoke("reriru.duveziz:dropboxauth?code=1");
    handler.Invoke("reriru.duveziz:googleauth?code=2");
    ASSERT_EQ(gDeliveries.size(), 1u);
    EXPECT_EQ(gDeliveries[0].script, "google");
}

// Polls its signals in short steps, as a progress dialog does, and keeps
// what the wait reports.
class WaitingProcess : public LProcessInterfaceVoid {
public:
    bool IsToStop() override { return stop; }
    int ProcessWaitSignal(LSignalObjectRef signal, unsigned ms) override
    {
        LSignalObjectGroup group;
        group.Add(signal);
        return ProcessWaitSignalObjectGroup(group, ms);
    }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) override
    {
        for (unsigned waited = 0; ms == kLProcessWaitForever || waited < ms; waited += 10) {
            if (stop)
                return LProcessWaitStopRequested;
            if (group.WaitSignal(10))
                return LProcessWaitSignaled;
        }
        return LProcessWaitTimedOut;
    }
    void SetStatus(const char* text, int line) override { log.push_back(std::to_string(line) + " " + text); }
    void SetProgressIndeterminateOn() override { log.push_back("indeterminate on"); }
    void SetProgressIndeterminateOff() override { log.push_back("indeterminate off"); }

    std::atomic<bool> stop{false};
    std::vector<std::string> log;
};

TEST(LURISchemeHandlerScope, AWaitingOperationGetsTheRedirect)
{
    LURISchemeHandlerScope scope("googleauth");
    WaitingProcess process;
    // The redirect arrives while the operation waits.
    std::thread browser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        LURISchemeHandler::instance->Invoke("reriru.duveziz:googleauth?code=4%2F0Ab&scope=a+b");
    });
    EXPECT_EQ(scope.WaitForInvocation(process, nullptr), LProcessResultDone);
    browser.join();
    EXPECT_STREQ(scope.GetText().GetString(), "googleauth?code=4/0Ab&scope=a b");
    const std::vector<std::string> expected = {"indeterminate on", "0 Waiting for redirect from web browser",
                                               "1 Click Cancel if there is a problem in the browser.",
                                               "indeterminate off"};
    EXPECT_EQ(process.log, expected);
}

TEST(LURISchemeHandlerScope, StopsExtraSignalsAndTheEndOfTheScope)
{
    {
        // The user stops.
        LURISchemeHandlerScope scope("msauth");
        WaitingProcess process;
        std::thread user([&process] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            process.stop = true;
        });
        EXPECT_EQ(scope.WaitForInvocation(process, nullptr), LProcessResultStopped);
        user.join();
    }
    {
        // An extra signal ends the wait as stopped, even with the redirect in.
        LURISchemeHandlerScope scope("msauth");
        LSignalObject extra;
        extra.Set();
        WaitingProcess process;
        EXPECT_EQ(scope.WaitForInvocation(process, &extra), LProcessResultStopped);
        LURISchemeHandler::instance->Invoke("reriru.duveziz://msauth?code=1");
        EXPECT_EQ(scope.WaitForInvocation(process, &extra), LProcessResultStopped);
        extra.Reset();
        EXPECT_EQ(scope.WaitForInvocation(process, &extra), LProcessResultDone);
        EXPECT_STREQ(scope.GetText().GetString(), "msauth?code=1");
        // A stop while both wait fails as 2: neither signal was set.
        LURISchemeHandlerScope other("other");
        process.stop = true;
        EXPECT_EQ(other.WaitForInvocation(process, &extra), LProcessResultFailed);
    }
    // Once the scope is gone its redirect finds nobody.
    LURISchemeHandler::instance->Invoke("reriru.duveziz://msauth?code=late");
    SUCCEED();
}

TEST(LURICoding, DecodingWithAndWithoutStops)
{
    const struct {
        const char* text;
        const char* stops; // null: the whole text
        const char* decoded;
        uint64_t consumed;
    } cases[] = {
        {"50%25+off", nullptr, "50% off", 9},
        {"%4", nullptr, "", 2},
        {"%", nullptr, "", 1},
        {"%00", nullptr, "", 3},
        {"%e2%82%AC", nullptr, "\xE2\x82\xAC", 9},
        {"name=value", "=", "name", 4},
        {"=value", "=&", "", 0}, // a leading stop consumes nothing
        {"a%3Db&c", "&", "a=b", 5},
        {"a%26b&c", "=&", "a&b", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LStringLongTemplate<char> out;
        LStringLongTemplateWriter<char> writer(out);
        const uint64_t consumed = c.stops ? LURIDecodeToWriterDirect(writer, c.text, c.stops)
                                          : LURIDecodeToWriterDirect(writer, c.text);
        writer.Finish();
        EXPECT_STREQ(out.GetString(), c.decoded);
        EXPECT_EQ(consumed, c.consumed);
    }
    // The one-character stop form and the fixed-capacity writer.
    char small[4];
    LFixedLengthStringWriterTemplate<char> fixed(small, 3);
    EXPECT_EQ(LURIDecodeToWriterDirect(fixed, "abcdef?x", '?'), 6u);
    fixed.Finish();
    EXPECT_STREQ(small, "abc");
}

TEST(LURICoding, EncodingByteByByte)
{
    LStringLongTemplate<char> out;
    LStringLongTemplateWriter<char> writer(out);
    for (const char* p = "a b/\xC3\xBC!-._~*"; *p; ++p)
        LURIEncodeToWriterDirect(writer, *p);
    writer.Finish();
    EXPECT_STREQ(out.GetString(), "a%20b%2F%C3%BC!-._~%2A");
}

TEST(LURICoding, QueryStringsFillTheTable)
{
    LHashTableTemplate<char, LStringLongKeyTemplate<char>> table;
    table.LoadHTTPString("a=1&b=&=3&c");
    EXPECT_STREQ(table.GetString("a", "<none>"), "1");
    EXPECT_STREQ(table.GetString("b", "<none>"), "");
    EXPECT_STREQ(table.GetString("c", "<none>"), "");
    EXPECT_STREQ(table.GetString("", "<none>"), "<none>");

    LHashTableTemplate<char, LStringLongKeyTemplate<char>> coded;
    coded.LoadHTTPString("x%3D1=y%26z&code=4%2F0Ab+c&&state=s");
    EXPECT_STREQ(coded.GetString("x=1", "<none>"), "y&z");
    EXPECT_STREQ(coded.GetString("code", "<none>"), "4/0Ab c");
    EXPECT_STREQ(coded.GetString("state", "<none>"), "s");

    LHashTableTemplate<char, LStringLongKeyTemplate<char>> empty;
    empty.LoadHTTPString("");
    empty.LoadHTTPString(nullptr);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(LParseGetTo, CopyUpToTheStop)
{
    LStringLongTemplate<char> out("old");
    EXPECT_EQ(LParseGetToCharacter("key=value", '=', out), 3u);
    EXPECT_STREQ(out.GetString(), "key");
    EXPECT_EQ(LParseGetToCharacter("no stop", '=', out), 7u);
    EXPECT_STREQ(out.GetString(), "no stop");
    EXPECT_EQ(LParseGetToCharacters("a b;c", ";, ", out), 1u);
    EXPECT_STREQ(out.GetString(), "a");
    EXPECT_EQ(LParseGetToCharacters(";x", ";", out), 0u);
    EXPECT_STREQ(out.GetString(), "");

    LStringLongTemplate<char> line("> ");
    LStringLongTemplateWriter<char> writer(line);
    EXPECT_EQ(LParseGetToEndOfLine("first\r\nsecond", writer), 5u);
    EXPECT_STREQ(line.GetString(), "> first");
}

} // namespace
