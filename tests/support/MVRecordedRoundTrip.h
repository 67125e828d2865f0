#pragma once

// The round trip of one command case over a fixture, for commands done
// through the stack and for changes a tool has made and the editor only
// records: done (or recorded), undone, redone and, with endUndone, undone
// again, with the very same objects throughout. The driver deletes the
// command in the state it is left in, so a leak or a double free of what
// the command holds shows under the sanitizers.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "app/commands/MVCommand.h"
#include "app/model/MVScore.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVScoreDump.h"

namespace mvtest {

struct CommandCase {
    CommandCase(const char* n, const char* l, std::function<MVCommand*(MVScore&)> m, bool r,
                std::function<void(MVScore&)> c = {}, std::function<void(MVScore&)> u = {})
        : name(n), label(l), make(std::move(m)), recorded(r), check(std::move(c)), undone(std::move(u))
    {
    }

    const char* name;
    // Checked against the command's undo label when given.
    const char* label;
    // Builds the command to do; or, when recorded, makes the change as the
    // tool would and returns the command that records it.
    std::function<MVCommand*(MVScore&)> make;
    bool recorded = false;
    // On the done score.
    std::function<void(MVScore&)> check;
    // On the undone score.
    std::function<void(MVScore&)> undone;
};

inline void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// How a case sees the score: the canonical dump, or one that adds what a
// family of commands changes.
using CaseDump = std::function<std::string(MVScore&, ObjectIds&)>;

inline void RunCommandCase(MVScore& score, const CommandCase& c, bool endUndone, const CaseDump& dumper = {})
{
    const CaseDump dump = dumper ? dumper : CaseDump([](MVScore& s, ObjectIds& i) { return DumpScore(s, i); });
    CommandDriver driver(score);
    ObjectIds ids;
    MVCommand* command = c.recorded ? nullptr : c.make(score);
    score.CommitChange();
    score.UpdateScene(&driver.root);
    const std::string before = dump(score, ids);
    if (c.recorded)
        command = c.make(score);
    ASSERT_NE(command, nullptr);
    if (c.label) {
        EXPECT_STREQ(command->GetName(), c.label);
    }
    if (c.recorded) {
        score.CommitChange();
        score.UpdateScene(&driver.root);
        if (!driver.stack.Add(command)) {
            delete command;
            FAIL() << "not recorded";
        }
    } else {
        ASSERT_TRUE(driver.Do(command));
    }
    if (c.check)
        c.check(score);
    const std::string done = dump(score, ids);
    EXPECT_NE(before, done);
    ASSERT_TRUE(driver.Undo());
    EXPECT_EQ(before, dump(score, ids)) << ids.Map();
    if (c.undone)
        c.undone(score);
    ASSERT_TRUE(driver.Redo());
    EXPECT_EQ(done, dump(score, ids)) << ids.Map();
    if (c.check)
        c.check(score);
    if (endUndone) {
        ASSERT_TRUE(driver.Undo());
        EXPECT_EQ(before, dump(score, ids)) << ids.Map();
    }
}

// A command that must change nothing: done, undone and redone through the
// driver, the score stays as it was.
inline void ExpectCommandChangesNothing(MVScore& score, MVCommand* command, const CaseDump& dumper = {})
{
    ASSERT_NE(command, nullptr);
    const CaseDump dump = dumper ? dumper : CaseDump([](MVScore& s, ObjectIds& i) { return DumpScore(s, i); });
    CommandDriver driver(score);
    ObjectIds ids;
    const std::string before = dump(score, ids);
    ASSERT_TRUE(driver.Do(command));
    EXPECT_EQ(before, dump(score, ids)) << ids.Map();
    ASSERT_TRUE(driver.Undo());
    EXPECT_EQ(before, dump(score, ids)) << ids.Map();
    ASSERT_TRUE(driver.Redo());
    EXPECT_EQ(before, dump(score, ids)) << ids.Map();
}

} // namespace mvtest
