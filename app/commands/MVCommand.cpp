/*
 * Marks parts of a score for the next layout and scene update, and keeps the undo history with its
 * groups. The marking helpers look up the bar, voice or page a change belongs to, so that the
 * update finds the place. The command stack owns its entries, and a group is itself a command that
 * owns its members and passes Execute, Undo and NotifyEditor on to them. The stack executes and
 * undoes nothing; it adds, moves and deletes commands. A group opened with StartGroup stays off
 * the history until Add brings its first command.
 */
#include "app/commands/MVCommand.h"

#include <cstring>
#include <new>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVNodeLink.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "library/core/LCharsets.h"

void MVCommandDirtyInBar(MVNodeLink& link, MVBar* bar)
{
    if (!bar) {
        link.Dirty();
        return;
    }
    // The scope has to be alive during the Dirty call: it says that the place is known, whereas
    // the call above, made without it, counts as a mark outside any bar.
    MVNodeLink::PlacedScope placed;
    link.Dirty();
    bar->MarkSceneChanged();
}

void MVCommandBarChanged(MVBar* bar)
{
    if (!bar)
        return;
    MVNodeLink::PlacedScope placed;
    bar->MarkChanged();
    bar->MarkSceneChanged();
}

void MVCommandDirtyAtNote(MVNodeLink& link, const MVBaseNote* note)
{
    const MVCell* cell = note ? note->GetCell() : nullptr;
    MVCommandDirtyInBar(link, cell ? cell->bar : nullptr);
}

void MVCommandDirtyInCell(MVNodeLink& link, const MVCell* cell)
{
    MVCommandDirtyInBar(link, cell ? cell->bar : nullptr);
}

void MVCommandDirtyScoreTexts(MVScore& score)
{
    MVNodeLink::PlacedScope placed;
    score.title.link.Dirty();
    score.composerText.link.Dirty();
    score.lyricistText.link.Dirty();
    score.copyrightText.link.Dirty();
}

void MVCommandDirtyPage(MVScore& score, MVPage* page)
{
    if (!page)
        return;
    uint32_t index = 0;
    // A page that is not found leaves index at pageCount or pageCapacity, whichever is smaller,
    // and the test below uses that to tell it from a shown page.
    while (index < score.pageCount && index < score.pageCapacity && score.pages[index] != page)
        ++index;
    MVNodeLink::PlacedScope placed;
    page->link.Dirty();
    // A page the score does not show yet is stamped when it comes.
    if (index >= score.pageCount || index >= score.pageCapacity)
        return;
    if (!score.StampPage(index, MVNodeLink::Tick()))
        // Without memory for the stamps every root visits every page.
        score.sceneWholeStamp = MVNodeLink::Tick();
}

void MVCommandLayoutAtNote(MVScore* score, MVBaseNote* note)
{
    if (MVVoice* voice = note ? note->GetVoice() : nullptr)
        voice->MarkChanged();
    if (score)
        score->bLayoutDirty = true;
}

// --- MVGroupCommand --------------------------------------------------------------

MVGroupCommand::MVGroupCommand(const char* name)
{
    utf8strlcpy(m_name, name ? name : "", sizeof(m_name));
    // Without memory the capacity stays 0; the stack's Add checks for that and refuses such a
    // group before it becomes an entry.
    m_members = new (std::nothrow) MVCommand*[kGrowth];
    m_capacity = m_members ? kGrowth : 0;
}

MVGroupCommand::~MVGroupCommand()
{
    for (uint32_t i = m_count; i-- > 0;)
        delete m_members[i];
    delete[] m_members;
}

unsigned MVGroupCommand::Add(MVCommand* command)
{
    if (!command)
        return kNotAdded;
    // One slot always stays free.
    if (m_count + 1 >= m_capacity) {
        // With 16 slots this runs when the sixteenth member arrives (15 + 1 >= 16) and makes 32.
        // The old array goes only after the copy, so a failed allocation leaves the group as it
        // was.
        MVCommand** grown = new (std::nothrow) MVCommand*[m_capacity + kGrowth];
        if (!grown)
            return kNotAdded;
        for (uint32_t i = 0; i < m_count; ++i)
            grown[i] = m_members[i];
        delete[] m_members;
        m_members = grown;
        m_capacity += kGrowth;
    }
    m_members[m_count] = command;
    return m_count++;
}

void MVGroupCommand::Execute()
{
    for (uint32_t i = 0; i < m_count; ++i)
        m_members[i]->Execute();
}

void MVGroupCommand::Undo()
{
    for (uint32_t i = m_count; i-- > 0;)
        m_members[i]->Undo();
}

void MVGroupCommand::NotifyEditor(MVEditorView* view)
{
    for (uint32_t i = 0; i < m_count; ++i)
        m_members[i]->NotifyEditor(view);
}

// --- MVCommandStack --------------------------------------------------------------

MVCommandStack::~MVCommandStack() { Reset(); }

// Capacity moves in steps of 16 and need not equal wanted. Growing rounds up: from 16, a wanted 17
// gives 32. Shrinking starts only when more than 16 slots would be spare: from 48, a wanted 20
// removes (48 - 20 - 1) / 16 = 1 step and leaves 32.
bool MVCommandStack::Fit(uint32_t wanted)
{
    uint32_t fitted = capacity;
    if (wanted > fitted)
        fitted += (wanted - fitted + kGrowth - 1) / kGrowth * kGrowth;
    else if (fitted > wanted + kGrowth)
        fitted -= (fitted - wanted - 1) / kGrowth * kGrowth;
    if (fitted == capacity)
        return true;
    MVCommand** array = new (std::nothrow) MVCommand*[fitted];
    if (!array)
        return false;
    for (uint32_t i = 0; i < count && i < fitted; ++i)
        array[i] = entries[i];
    delete[] entries;
    entries = array;
    capacity = fitted;
    return true;
}

bool MVCommandStack::Add(MVCommand* command)
{
    if (!command)
        return false;
    if (groupDepth > 0) {
        // The group's first command makes its entry.
        if (m_groupPending) {
            MVGroupCommand* group = new (std::nothrow) MVGroupCommand(m_groupName);
            // The group must be able to hold a member before it is entered, because AddEntry
            // deletes the redo entries and that cannot be taken back.
            if (!group || !group->GetCapacity() || !AddEntry(group)) {
                delete group;
                return false;
            }
            m_groupPending = false;
            m_openGroup = group;
        }
        // A group closed by a reset or left by an undo takes nothing more:
        // the command starts an entry of its own.
        if (m_openGroup && GetCurrent() == m_openGroup) {
            if (m_openGroup->Add(command) != MVGroupCommand::kNotAdded)
                return true;
            DropEmptyOpenGroup();
            return false;
        }
        // Setting the depth to 0 closes the group for good; EndGroup calls still to come find
        // depth 0 and do nothing.
        groupDepth = 0;
        m_openGroup = nullptr;
    }
    return AddEntry(command);
}

bool MVCommandStack::AddEntry(MVCommand* command)
{
    // Room first, so that a failure changes nothing.
    if (count == capacity && !Fit(count + 1))
        return false;
    int32_t index = currentIndex + 1;
    for (uint32_t i = static_cast<uint32_t>(index); i < count; ++i) {
        delete entries[i];
        entries[i] = nullptr;
    }
    count = static_cast<uint32_t>(index);
    // With a maximum of 3 and three entries done, index is 3: the oldest is deleted, the other two
    // move down, and the new command lands at index 2, so the count stays 3.
    if (maximumDepth > 0 && static_cast<uint32_t>(index) >= maximumDepth) {
        delete entries[0];
        for (uint32_t i = 1; i < count; ++i)
            entries[i - 1] = entries[i];
        --count;
        --index;
    }
    // Only a shrink is left to do, and a failed one keeps the larger
    // array.
    Fit(count + 1);
    entries[index] = command;
    count = static_cast<uint32_t>(index) + 1;
    currentIndex = index;
    return true;
}

unsigned MVCommandStack::StartGroup(const char* name)
{
    if (groupDepth == 0) {
        // The entry waits for the first command: a group that gets none
        // leaves the history (and its redo entries) as it was.
        utf8strlcpy(m_groupName, name ? name : "", sizeof(m_groupName));
        m_groupPending = true;
        m_openGroup = nullptr;
    }
    return ++groupDepth;
}

void MVCommandStack::EndGroup()
{
    if (groupDepth > 0 && --groupDepth == 0) {
        DropEmptyOpenGroup();
        m_openGroup = nullptr;
        m_groupPending = false;
    }
}

void MVCommandStack::DropEmptyOpenGroup()
{
    // Only when no command ever joined it (memory ran out on the first).
    if (!m_openGroup || GetCurrent() != m_openGroup || m_openGroup->GetCount() != 0 ||
        currentIndex + 1 != static_cast<int32_t>(count))
        return;
    delete m_openGroup;
    entries[currentIndex] = nullptr;
    --count;
    --currentIndex;
    m_openGroup = nullptr;
}

bool MVCommandStack::MoveRedoEntriesTo(MVCommandStack& other)
{
    if (&other == this)
        return true;
    // Entries from first on are undone here; kept counts the done entries of other, which stay.
    // Room is made before anything is deleted, so a failure leaves the entries of both stacks
    // unchanged.
    const uint32_t first = static_cast<uint32_t>(currentIndex + 1);
    const uint32_t moved = count > first ? count - first : 0;
    const uint32_t kept = static_cast<uint32_t>(other.currentIndex + 1);
    if (moved > 0 && other.capacity < kept + moved && !other.Fit(kept + moved))
        return false;
    for (uint32_t i = other.count; i-- > kept;) {
        delete other.entries[i];
        other.entries[i] = nullptr;
    }
    other.count = kept;
    for (uint32_t i = 0; i < moved; ++i) {
        other.entries[kept + i] = entries[first + i];
        entries[first + i] = nullptr;
    }
    other.count = kept + moved;
    count = first;
    return true;
}

// The stack can be used again afterwards: with capacity 0 the next Add allocates through Fit.
// maximumDepth is kept.
void MVCommandStack::Reset()
{
    for (uint32_t i = count; i-- > 0;)
        delete entries[i];
    delete[] entries;
    entries = nullptr;
    currentIndex = -1;
    count = 0;
    capacity = 0;
    groupDepth = 0;
    m_openGroup = nullptr;
    m_groupPending = false;
}
