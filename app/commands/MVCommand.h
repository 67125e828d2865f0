#pragma once

// Every change a user makes to a score is a command: it captures what it
// needs to make the change and to take it back. The editor view owns one
// command stack, hands each new command to it, executes it, and walks the
// stack back and forth for undo and redo. Commands are never merged.

#include <cstdint>

class MVBar;
class MVBaseNote;
class MVCell;
class MVPage;
class MVEditorView;
class MVNodeLink;
class MVScore;

// A node of something drawn in the bar is marked for the next scene
// update, and the bar is stamped so that the update finds it there; a
// mark outside any known bar makes the next layout and scene update visit
// the whole score.
void MVCommandDirtyInBar(MVNodeLink& link, MVBar* bar);
// Every node of the bar, for a change to the bar's own settings (its bar
// lines, repeat marker, breaks) that the layout finds in the bar's record.
void MVCommandBarChanged(MVBar* bar);
// The same for something drawn with the note: its cell's bar.
void MVCommandDirtyAtNote(MVNodeLink& link, const MVBaseNote* note);
// The same for something attached to a cell: the cell's bar.
void MVCommandDirtyInCell(MVNodeLink& link, const MVCell* cell);
// The score texts (title, composer, lyricist, copyright), for a change to
// one of them: the composer and the lyricist stand under the title's
// height. Every scene update visits them, so the mark needs no place.
void MVCommandDirtyScoreTexts(MVScore& score);
// A page's own node (its number, its frame): the page is stamped so that
// the next scene update visits it, and it alone.
void MVCommandDirtyPage(MVScore& score, MVPage* page);
// A change to something laid out with the note's voice (a connection or a
// mark starting there): the voice is laid out again, and with it the
// connections reaching into its bar, instead of every connection of the
// score. Without a voice only the score is marked.
void MVCommandLayoutAtNote(MVScore* score, MVBaseNote* note);

// The editor's reaction to a change of the parts or staves: the selection
// goes, the selection tool comes back and an open parts dialog shows the
// score again. Nothing without a view. Defined with the editor view.
void MVCommandStaveChanged(MVEditorView* view);
// Only the refresh of an open parts dialog.
void MVCommandRefreshPartsDialog(MVEditorView* view);
// A change of the pages: the selection goes (playback stops first when
// stop is set) and an open score settings dialog shows the score again.
void MVCommandPageChanged(MVEditorView* view, bool stop);
// A change the score settings dialog shows (the tempo, the time): playback
// stops, the selection tool comes back and the dialog shows the score.
void MVCommandScoreSettingsChanged(MVEditorView* view);
// The watermark: the whole view is drawn again and the dialog refreshed.
void MVCommandWatermarkChanged(MVEditorView* view);
// The view scrolled to show the bar (the score's last bar when the view
// draws none of it).
void MVCommandShowBar(MVEditorView* view, MVBar& bar);
// The view kept within the pages after they moved.
void MVCommandKeepViewOnPages(MVEditorView* view);
// The editor's automatic-beaming switch, and turning it over (through the
// main window, which shows it).
bool MVCommandAutoBeaming(const MVEditorView* view);
void MVCommandToggleAutoBeaming(MVEditorView* view);

class MVCommand {
public:
    MVCommand() = default;
    MVCommand(const MVCommand&) = delete;
    MVCommand& operator=(const MVCommand&) = delete;
    // Frees what the command owns, done or undone.
    virtual ~MVCommand() = default;

    // The undo label.
    virtual const char* GetName() const = 0;
    // Makes the change; again on every redo.
    virtual void Execute() = 0;
    virtual void Undo() = 0;
    // After every Execute and Undo, once the layout and the scene are
    // rebuilt: the command may move the editor's selection.
    virtual void NotifyEditor(MVEditorView* view) { (void)view; }
};

// A command whose execute and undo are one exchange of a kept value with
// the score's: the command holds the value the score does not have.
class MVFlipCommand : public MVCommand {
public:
    void Execute() override { Flip(); }
    void Undo() override { Flip(); }
    virtual void Flip() = 0;
};

// Commands of one user action, undone and redone as one step under one
// label.
class MVGroupCommand : public MVCommand {
public:
    static constexpr uint32_t kGrowth = 16;
    static constexpr uint32_t kNameSize = 260;

    explicit MVGroupCommand(const char* name);
    // Last added first.
    ~MVGroupCommand() override;

    static constexpr unsigned kNotAdded = ~0u;

    // Takes ownership; the index of the new member. kNotAdded, with the
    // command still the caller's, for a null command or when memory ran
    // out.
    unsigned Add(MVCommand* command);
    uint32_t GetCount() const { return m_count; }
    uint32_t GetCapacity() const { return m_capacity; }
    MVCommand* GetMember(uint32_t i) const { return i < m_count ? m_members[i] : nullptr; }

    const char* GetName() const override { return m_name; }
    // First added first.
    void Execute() override;
    // Last added first.
    void Undo() override;
    void NotifyEditor(MVEditorView* view) override;

private:
    char m_name[kNameSize] = {};
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    MVCommand** m_members = nullptr;
};

// The history of one score: entries 0 to the current index are done, the
// ones above it undone and ready for redo.
class MVCommandStack {
public:
    static constexpr uint32_t kGrowth = 16;

    MVCommandStack() = default;
    MVCommandStack(const MVCommandStack&) = delete;
    MVCommandStack& operator=(const MVCommandStack&) = delete;
    ~MVCommandStack();

    // Takes ownership. Inside an open group the command joins the group;
    // otherwise it becomes the newest entry and the redo entries go. False,
    // with the command still the caller's and not to be executed, for a
    // null command or when memory ran out.
    bool Add(MVCommand* command);
    // Opens a group; only the outermost one names it, and it becomes an
    // entry with its first command (a group left empty makes none). The
    // new depth.
    unsigned StartGroup(const char* name);
    void EndGroup();
    // Every entry deleted, newest first; no group stays open.
    void Reset();
    // The redo entries handed over to other as its redo entries, after its
    // own are deleted; false, with nothing handed over, when memory ran
    // out.
    bool MoveRedoEntriesTo(MVCommandStack& other);

    bool CanUndo() const { return currentIndex >= 0; }
    bool CanRedo() const { return currentIndex + 1 < static_cast<int32_t>(count); }
    MVCommand* GetEntry(uint32_t i) const { return i < count ? entries[i] : nullptr; }
    MVCommand* GetCurrent() const { return currentIndex >= 0 ? entries[currentIndex] : nullptr; }

    int32_t currentIndex = -1;
    uint32_t count = 0;
    uint32_t capacity = 0;
    // 0 keeps every entry.
    uint32_t maximumDepth = 0;
    uint32_t groupDepth = 0;
    MVCommand** entries = nullptr;

private:
    // Sets the capacity for count entries; false when memory ran out.
    bool Fit(uint32_t wanted);
    // The command as the newest entry, the redo entries dropped.
    bool AddEntry(MVCommand* command);
    // Takes an open group that never got a command off the history.
    void DropEmptyOpenGroup();

    // Not owned: the group StartGroup made; commands join it only while it
    // is still the current entry.
    MVGroupCommand* m_openGroup = nullptr;
    // An outermost group opened that has no entry yet, and its name.
    bool m_groupPending = false;
    char m_groupName[MVGroupCommand::kNameSize] = {};
};
