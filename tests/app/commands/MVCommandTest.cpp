// The command stack and groups: undo and redo bookkeeping, the redo entries
// dropped by a new command, nested groups under the outer name, the growth
// of both arrays, the depth limit, and groups left open by a reset or an
// undo, and redo entries handed to another stack and back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands/MVCommand.h"

namespace {

// Logs what is done to it and when it is deleted.
struct Log {
    std::vector<std::string> events;
    int alive = 0;
};

class Counting : public MVCommand {
public:
    Counting(Log& log, std::string name) : m_log(log), m_name(std::move(name)) { ++m_log.alive; }
    ~Counting() override
    {
        --m_log.alive;
        m_log.events.push_back("delete " + m_name);
    }
    const char* GetName() const override { return m_name.c_str(); }
    void Execute() override { m_log.events.push_back("do " + m_name); }
    void Undo() override { m_log.events.push_back("undo " + m_name); }
    void NotifyEditor(MVEditorView*) override { m_log.events.push_back("notify " + m_name); }

private:
    Log& m_log;
    std::string m_name;
};

// As the editor drives the stack: add, then execute.
void Do(MVCommandStack& stack, MVCommand* command)
{
    ASSERT_TRUE(stack.Add(command));
    command->Execute();
}

void Undo(MVCommandStack& stack)
{
    if (!stack.CanUndo())
        return;
    stack.entries[stack.currentIndex--]->Undo();
}

void Redo(MVCommandStack& stack)
{
    if (!stack.CanRedo())
        return;
    stack.entries[++stack.currentIndex]->Execute();
}

class Swap : public MVFlipCommand {
public:
    explicit Swap(int& value) : m_value(value) {}
    const char* GetName() const override { return "Flip"; }
    void Flip() override { std::swap(m_value, m_kept); }

private:
    int& m_value;
    int m_kept = 7;
};

} // namespace

TEST(MVCommandStack, UndoRedoAndANewCommand)
{
    Log log;
    {
        MVCommandStack stack;
        EXPECT_FALSE(stack.CanUndo());
        EXPECT_FALSE(stack.CanRedo());
        Undo(stack);
        Redo(stack);
        EXPECT_EQ(stack.currentIndex, -1);
        EXPECT_EQ(stack.count, 0u);
        EXPECT_EQ(stack.capacity, 0u);

        for (const char* name : {"a", "b", "c"})
            Do(stack, new Counting(log, name));
        Undo(stack);
        Undo(stack);
        EXPECT_EQ(stack.currentIndex, 0);
        EXPECT_TRUE(stack.CanRedo());
        Redo(stack);
        Undo(stack);
        log.events.clear();
        // The undone ones go when a new command comes.
        Do(stack, new Counting(log, "d"));
        EXPECT_EQ(log.events, (std::vector<std::string>{"delete b", "delete c", "do d"}));
        EXPECT_EQ(stack.count, 2u);
        EXPECT_EQ(stack.currentIndex, 1);
        EXPECT_STREQ(stack.GetCurrent()->GetName(), "d");
        EXPECT_FALSE(stack.CanRedo());
        EXPECT_FALSE(stack.Add(nullptr));
        EXPECT_EQ(log.alive, 2);
        log.events.clear();
    }
    EXPECT_EQ(log.events, (std::vector<std::string>{"delete d", "delete a"})) << "newest first";
    EXPECT_EQ(log.alive, 0);

    int value = 1;
    MVCommandStack stack;
    Do(stack, new Swap(value));
    EXPECT_EQ(value, 7);
    Undo(stack);
    EXPECT_EQ(value, 1);
    Redo(stack);
    EXPECT_EQ(value, 7);
}

TEST(MVCommandStack, NestedGroupsMakeOneEntry)
{
    Log log;
    MVCommandStack stack;
    Do(stack, new Counting(log, "before"));
    EXPECT_EQ(stack.StartGroup("Outer"), 1u);
    Do(stack, new Counting(log, "a"));
    EXPECT_EQ(stack.StartGroup("Inner"), 2u);
    Do(stack, new Counting(log, "b"));
    stack.EndGroup();
    Do(stack, new Counting(log, "c"));
    stack.EndGroup();
    EXPECT_EQ(stack.groupDepth, 0u);
    stack.EndGroup();
    EXPECT_EQ(stack.groupDepth, 0u) << "ending with none open";

    ASSERT_EQ(stack.count, 2u);
    EXPECT_STREQ(stack.GetCurrent()->GetName(), "Outer");
    auto* group = static_cast<MVGroupCommand*>(stack.GetCurrent());
    EXPECT_EQ(group->GetCount(), 3u);
    log.events.clear();
    Undo(stack);
    EXPECT_EQ(log.events, (std::vector<std::string>{"undo c", "undo b", "undo a"}));
    log.events.clear();
    Redo(stack);
    group->NotifyEditor(nullptr);
    EXPECT_EQ(log.events, (std::vector<std::string>{"do a", "do b", "do c", "notify a", "notify b", "notify c"}));

    // The name is cut to 259 characters.
    const std::string longName(300, 'n');
    MVGroupCommand named(longName.c_str());
    EXPECT_EQ(std::string(named.GetName()), std::string(259, 'n'));
}

// A group that received no command is no step of the history: the redo
// entries and, at the depth limit, the oldest entry stay.
TEST(MVCommandStack, AGroupWithoutCommandsLeavesTheHistoryAsItWas)
{
    Log log;
    MVCommandStack stack;
    stack.maximumDepth = 2;
    Do(stack, new Counting(log, "a"));
    Do(stack, new Counting(log, "b"));
    EXPECT_EQ(stack.StartGroup("Nothing"), 1u);
    EXPECT_EQ(stack.StartGroup("Inner"), 2u);
    stack.EndGroup();
    stack.EndGroup();
    EXPECT_EQ(stack.groupDepth, 0u);
    ASSERT_EQ(stack.count, 2u);
    EXPECT_STREQ(stack.GetEntry(0)->GetName(), "a");
    EXPECT_STREQ(stack.GetCurrent()->GetName(), "b");

    Undo(stack);
    stack.StartGroup("Nothing");
    stack.EndGroup();
    EXPECT_TRUE(stack.CanRedo());
    EXPECT_STREQ(stack.GetCurrent()->GetName(), "a");
    EXPECT_EQ(log.alive, 2);

    // The first command of a group makes its entry, under the group's name.
    Redo(stack);
    stack.StartGroup("Later");
    Do(stack, new Counting(log, "c"));
    stack.EndGroup();
    ASSERT_EQ(stack.count, 2u);
    EXPECT_STREQ(stack.GetEntry(0)->GetName(), "b");
    EXPECT_STREQ(stack.GetCurrent()->GetName(), "Later");
    EXPECT_EQ(static_cast<MVGroupCommand*>(stack.GetCurrent())->GetCount(), 1u);
}

TEST(MVCommandStack, ArraysGrowAndShrinkBySixteen)
{
    Log log;
    MVCommandStack stack;
    Do(stack, new Counting(log, "1"));
    EXPECT_EQ(stack.capacity, 16u);
    for (int i = 2; i <= 16; ++i)
        Do(stack, new Counting(log, std::to_string(i)));
    EXPECT_EQ(stack.capacity, 16u);
    Do(stack, new Counting(log, "17"));
    EXPECT_EQ(stack.capacity, 32u);
    for (int i = 18; i <= 64; ++i)
        Do(stack, new Counting(log, std::to_string(i)));
    EXPECT_EQ(stack.capacity, 64u);
    // Back to nine done, then a tenth: 64 slots for 10 entries become 16.
    for (int i = 0; i < 55; ++i)
        Undo(stack);
    Do(stack, new Counting(log, "new"));
    EXPECT_EQ(stack.count, 10u);
    EXPECT_EQ(stack.capacity, 16u);
    EXPECT_EQ(log.alive, 10);
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_STREQ(stack.GetEntry(i)->GetName(), std::to_string(i + 1).c_str());

    MVGroupCommand group("Group");
    EXPECT_EQ(group.GetCapacity(), 16u);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(group.Add(new Counting(log, "m")), static_cast<unsigned>(i));
    EXPECT_EQ(group.GetCapacity(), 16u);
    group.Add(new Counting(log, "m16"));
    EXPECT_EQ(group.GetCapacity(), 32u) << "one slot always free";
    EXPECT_EQ(group.GetCount(), 16u);
    EXPECT_EQ(group.Add(nullptr), MVGroupCommand::kNotAdded);
}

// Redo entries held on a stack of their own while new steps come and go,
// then handed back in place of the steps undone meanwhile.
TEST(MVCommandStack, RedoEntriesMoveToAnotherStackAndBack)
{
    Log log;
    const auto names = [](const MVCommandStack& stack) {
        std::vector<std::string> all;
        for (uint32_t i = 0; i < stack.count; ++i)
            all.push_back(stack.GetEntry(i)->GetName());
        return all;
    };
    MVCommandStack stack, held;
    for (int i = 0; i < 20; ++i)
        Do(stack, new Counting(log, std::to_string(i)));
    for (int i = 0; i < 19; ++i)
        Undo(stack);
    ASSERT_TRUE(stack.MoveRedoEntriesTo(held));
    EXPECT_EQ(names(stack), (std::vector<std::string>{"0"}));
    EXPECT_FALSE(stack.CanRedo());
    EXPECT_EQ(held.count, 19u);
    EXPECT_EQ(held.currentIndex, -1);
    Do(stack, new Counting(log, "new"));
    Undo(stack);
    log.events.clear();
    // Sixteen slots grow at once to take the nineteen.
    ASSERT_TRUE(held.MoveRedoEntriesTo(stack));
    EXPECT_EQ(log.events, (std::vector<std::string>{"delete new"}));
    EXPECT_EQ(stack.count, 20u);
    EXPECT_EQ(stack.capacity, 32u);
    EXPECT_EQ(stack.currentIndex, 0);
    EXPECT_STREQ(stack.GetEntry(19)->GetName(), "19");
    EXPECT_EQ(held.count, 0u);
    EXPECT_EQ(log.alive, 20);
    // Nothing to hand over: only the redo entries go.
    Redo(stack);
    ASSERT_TRUE(held.MoveRedoEntriesTo(stack));
    EXPECT_EQ(names(stack), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(log.alive, 2);
    EXPECT_TRUE(stack.MoveRedoEntriesTo(stack));
    EXPECT_EQ(stack.count, 2u);
}

TEST(MVCommandStack, MaximumDepthDropsTheOldest)
{
    Log log;
    MVCommandStack stack;
    stack.maximumDepth = 3;
    for (const char* name : {"a", "b", "c", "d", "e"})
        Do(stack, new Counting(log, name));
    EXPECT_EQ(stack.count, 3u);
    EXPECT_EQ(stack.currentIndex, 2);
    EXPECT_STREQ(stack.GetEntry(0)->GetName(), "c");
    EXPECT_STREQ(stack.GetEntry(2)->GetName(), "e");
    EXPECT_EQ(log.alive, 3);
}

// A reset or an undo while a group is open: later commands start entries
// of their own instead of joining whatever is current.
TEST(MVCommandStack, GroupLeftOpenTakesNothingMore)
{
    Log log;
    MVCommandStack stack;
    Do(stack, new Counting(log, "plain"));
    stack.StartGroup("Open");
    Do(stack, new Counting(log, "member"));
    stack.Reset();
    EXPECT_EQ(stack.groupDepth, 0u);
    EXPECT_EQ(log.alive, 0);
    Do(stack, new Counting(log, "after reset"));
    EXPECT_EQ(stack.count, 1u);
    EXPECT_STREQ(stack.GetCurrent()->GetName(), "after reset");

    stack.StartGroup("First");
    Do(stack, new Counting(log, "x"));
    stack.EndGroup();
    stack.StartGroup("Second");
    Do(stack, new Counting(log, "y"));
    Undo(stack);
    // The current entry is now the first group; the command must not join it.
    Do(stack, new Counting(log, "z"));
    EXPECT_EQ(stack.groupDepth, 0u);
    ASSERT_EQ(stack.count, 3u);
    EXPECT_STREQ(stack.GetCurrent()->GetName(), "z");
    EXPECT_EQ(static_cast<MVGroupCommand*>(stack.GetEntry(1))->GetCount(), 1u);
}
