/*
 * Carries out lyric edits so that each can be taken back: styles, single syllables, whole verse
 * lines and pastes. The style, text and move commands keep the state that is not in force and swap
 * it with the score's, so one function serves both undo and redo. The other syllable commands
 * detach and attach lyrics, and a lyric out of the score belongs to the command that holds it and
 * is deleted with it. The paste settles in its constructor which note each lyric goes to, so that
 * executing it only attaches lyrics and sets aside those they replace.
 */
#include "app/commands/MVLyricCommands.h"

#include <algorithm>
#include <utility>
#include <new>
#include <utility>

#include "app/model/MVBar.h"
#include "app/model/MVNodeLink.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"

namespace {

// The highest verse accepted, inclusive. Verse 0 has style fields of its own in the score; verses
// 1 to 5 use entries 0 to 4 of the style vectors.
constexpr unsigned char kMVLyricCommandsLastVerse = 5;

// Lyrics hang on main notes only.
MVNote* MVLyricPlainNote(MVBaseNote* note)
{
    // Null comes back as null, so callers can pass a binding's note unchecked and test the result
    // once.
    if (!note || note->GetNoteClassType() != MVNoteClassNote)
        return nullptr;
    return static_cast<MVNote*>(note);
}

bool MVLyricFontInUse(const LFontAttributes& font) { return font.szFamily[0] != '\0' && font.size > 0; }

// The line's own font, as GetLyricFont would take it.
bool MVLyricLineHasFont(const MVScore& score, unsigned char line)
{
    if (line == 0)
        return MVLyricFontInUse(score.verse0LyricFont);
    const uint64_t i = line - 1u;
    return line <= kMVLyricCommandsLastVerse && i < score.verseLyricFonts.GetCount() &&
           MVLyricFontInUse(score.verseLyricFonts[i]);
}

// A colour has no value that means "none", so a separate flag tells whether the line has its own.
// Both vectors must reach the entry before it is read.
bool MVLyricLineHasColour(const MVScore& score, unsigned char line)
{
    if (line == 0)
        return score.bVerse0ColorSet;
    const uint64_t i = line - 1u;
    return line <= kMVLyricCommandsLastVerse && i < score.verseLyricColors.GetCount() &&
           i < score.verseLyricColorSet.GetCount() && score.verseLyricColorSet[i];
}

bool MVLyricInList(const MVNote& note, const MVLyric* lyric)
{
    for (const MVLyric* l = note.lyrics.GetHead(); l; l = l->next)
        if (l == lyric)
            return true;
    return false;
}

} // namespace

// --- Styles ------------------------------------------------------------------

void MVSetScoreLyricDefaultPropCommand::Flip()
{
    // Both current values are read before either setter runs, then kept for the next flip.
    const LFontAttributes font = m_score.defaultLyricFont;
    const LGuiColor colour = m_score.defaultLyricColor;
    m_score.SetDefaultLyricFont(m_font);
    m_score.SetDefaultLyricColor(m_colour);
    m_font = font;
    m_colour = colour;
}

MVSetScoreLyricPropCommand::MVSetScoreLyricPropCommand(MVScore& score, unsigned char line,
                                                       const LFontAttributes* font, const LGuiColor* colour)
    : m_score(score), m_line(line), m_font(font ? *font : LFontAttributes("", 1.0f, 0, 0, 1.0f)),
      m_colour(colour ? *colour : LGuiColor{}), m_colourSet(colour != nullptr)
{
}

void MVSetScoreLyricPropCommand::Exchange()
{
    // Leaving here makes both execute and undo do nothing for a line past the last verse.
    if (m_line > kMVLyricCommandsLastVerse)
        return;
    // A line without its own font is stored with an empty family. Otherwise undo would fix the
    // line to the font in effect now instead of letting it follow the default again.
    LFontAttributes font = m_score.GetLyricFont(m_line);
    if (!MVLyricLineHasFont(m_score, m_line))
        font.SetFamily("");
    const LGuiColor colour = m_score.GetLyricColor(m_line);
    // Read before the setters below, which change what this test looks at.
    const bool colourSet = MVLyricLineHasColour(m_score, m_line);
    m_score.SetLyricFont(m_line, m_font);
    if (m_colourSet) {
        m_score.SetLyricColor(m_line, m_colour);
    } else {
        m_score.ResetLyricColor(m_line);
        // The first line's reset keeps its flag, which would leave it on
        // the colour of the moment instead of following the default.
        if (m_line == 0)
            m_score.bVerse0ColorSet = false;
    }
    m_font = font;
    m_colour = colour;
    m_colourSet = colourSet;
}

// --- Syllables ---------------------------------------------------------------

MVAttachLyricTextCommand::MVAttachLyricTextCommand(MVScore& score, MVNote* note, MVLyric* lyric,
                                                   const MVCellBinding& binding)
    : m_score(score), m_note(note), m_lyric(lyric), m_binding(binding)
{
    // A note named by the binding wins; the note passed in only fills a gap.
    if (!m_binding.note)
        m_binding.note = note;
}

MVAttachLyricTextCommand::~MVAttachLyricTextCommand()
{
    // The flag is set from construction on, so a lyric whose attachment was refused or not yet
    // executed is deleted here as well.
    if (m_detached)
        delete m_lyric;
}

void MVAttachLyricTextCommand::Execute()
{
    // A refusal leaves m_detached set: the command stays the owner, and an undo that follows does
    // nothing.
    if (!m_lyric || !m_detached || m_lyric->verse > kMVLyricCommandsLastVerse || !MVLyricPlainNote(m_binding.note))
        return;
    // The binding goes in first because AttachLyric is given no note and has to find it through
    // the lyric.
    m_score.SetLyricBinding(*m_lyric, m_binding);
    m_score.AttachLyric(m_lyric, nullptr);
    m_detached = false;
}

void MVAttachLyricTextCommand::Undo()
{
    if (!m_lyric || m_detached)
        return;
    m_score.DetachLyric(m_lyric);
    m_detached = true;
}

MVSetLyricTextCommand::MVSetLyricTextCommand(MVScore& score, MVLyric* lyric, const char* text, bool hyphen,
                                             bool extender)
    : m_score(score), m_lyric(lyric), m_text(text ? text : ""), m_hyphen(hyphen), m_extender(extender)
{
}

void MVSetLyricTextCommand::Flip()
{
    if (!m_lyric)
        return;
    // The former text is copied before the assignment overwrites it, then moved into m_text for
    // the next flip.
    LStringLongTemplate<char> former(m_lyric->text);
    m_score.AssignLyricString(*m_lyric, m_text);
    m_text = static_cast<LStringLongTemplate<char>&&>(former);
    bool flagChanged = false;
    // Only a flag that really differs counts as a change. An edit of the text alone skips the
    // layout branch below and leaves the rest to AssignLyricString.
    if (m_lyric->bHyphen != m_hyphen) {
        std::swap(m_lyric->bHyphen, m_hyphen);
        flagChanged = true;
    }
    if (m_lyric->bExtender != m_extender) {
        std::swap(m_lyric->bExtender, m_extender);
        flagChanged = true;
    }
    if (flagChanged) {
        // The line is laid out with the syllable's voice, and with it the
        // lines reaching into its bar, instead of every lyric of the score.
        MVBaseNote* note = m_lyric->binding.note;
        const MVCell* cell = note ? note->GetCell() : nullptr;
        if (cell && cell->bar) {
            // The scope lasts to the end of this branch, so the dirtying, the scene mark and the
            // layout call all run inside it.
            MVNodeLink::PlacedScope placed;
            m_lyric->Dirty();
            cell->bar->MarkSceneChanged();
            MVCommandLayoutAtNote(&m_score, note);
        } else {
            // Without a bar there is no place to lay out locally, so the score is flagged instead.
            m_lyric->Dirty();
            m_score.bLayoutDirty = true;
        }
    }
}

MVCommand* MVSetLyricTextExecution(MVScore& score, MVLyric* lyric, const char* text, bool hyphen, bool extender)
{
    if (!lyric)
        return nullptr;
    return new (std::nothrow) MVSetLyricTextCommand(score, lyric, text, hyphen, extender);
}

// The held pointer is null while the lyric is in the score, and deleting null does nothing.
MVDeleteLyricCommand::~MVDeleteLyricCommand() { delete m_held; }

void MVDeleteLyricCommand::Execute()
{
    if (!m_lyric || m_held)
        return;
    MVNote* note = MVLyricPlainNote(m_lyric->binding.note);
    // The lyric must be in the list of the note its binding names. If not, m_held stays null, so
    // undo does nothing either.
    if (!note || !MVLyricInList(*note, m_lyric))
        return;
    // What DetachLyric returns is kept for undo, which gives it to AttachLyric as the place to put
    // the lyric back.
    m_previous = m_score.DetachLyric(m_lyric);
    m_held = m_lyric;
}

void MVDeleteLyricCommand::Undo()
{
    if (!m_held)
        return;
    m_score.AttachLyric(m_lyric, m_previous);
    m_held = nullptr;
}

MVCommand* MVDeleteLyricExecution(MVScore& score, MVLyric* lyric)
{
    // Membership in the note's list is not tested here but when the command executes.
    if (!lyric || !MVLyricPlainNote(lyric->binding.note))
        return nullptr;
    return new (std::nothrow) MVDeleteLyricCommand(score, lyric);
}

MVMoveLyricCommand::MVMoveLyricCommand(MVScore& score, MVNote* note, MVLyric* lyric,
                                       const MVCellBinding& formerBinding)
    : m_score(score), m_note(note), m_lyric(lyric), m_binding(formerBinding),
      m_valid(lyric && note && MVLyricPlainNote(formerBinding.note) && MVLyricPlainNote(lyric->binding.note) &&
              MVLyricInList(*note, lyric))
{
    // The tool changes only the binding: a drag that ended on another note
    // leaves the lyric in the list of the note it left. Moved into the
    // new note's list now, the score is the one redo gives and the lyric
    // is where its binding says.
    MVNote* bound = m_valid ? MVLyricPlainNote(lyric->binding.note) : nullptr;
    // Example: a lyric dragged from note A to note B is still in A's list. It moves to B's list
    // here, m_note becomes B and m_binding keeps the place on A, so the first undo takes it back
    // to A.
    if (bound && bound != note) {
        const MVCellBinding dragged = lyric->binding;
        // For the detach the binding must name the note whose list holds the lyric; the dragged
        // binding returns before the attach, which uses it to find the new list.
        lyric->binding.note = note;
        m_score.DetachLyric(lyric);
        lyric->binding = dragged;
        m_score.AttachLyric(lyric, nullptr);
        m_note = bound;
    }
}

void MVMoveLyricCommand::Flip()
{
    if (!m_valid)
        return;
    // Copied before the note is overwritten below, so the stored binding is the one in force when
    // the flip began.
    const MVCellBinding current = m_lyric->binding;
    MVNote* target = MVLyricPlainNote(m_binding.note);
    // The lists change only when the bound note does; a move beside the same note exchanges the
    // binding alone.
    if (target != m_note) {
        // Out of the list that holds it, which the binding may no longer
        // name after a drag.
        m_lyric->binding.note = m_note;
        m_score.DetachLyric(m_lyric);
        m_score.SetLyricBinding(*m_lyric, m_binding);
        m_score.AttachLyric(m_lyric, nullptr);
        m_note = target;
    } else {
        m_score.SetLyricBinding(*m_lyric, m_binding);
    }
    m_binding = current;
}

// --- Verses ------------------------------------------------------------------

MVDeleteLyricVerseCommand::~MVDeleteLyricVerseCommand()
{
    // The vector holds lyrics only between execute and undo, so after an undo there is nothing to
    // delete.
    for (MVLyric* lyric : m_lyrics)
        delete lyric;
}

void MVDeleteLyricVerseCommand::Execute()
{
    // A filled vector means the verse is already out; a second run would mix two sets of lyrics.
    if (!m_lyric || !m_lyrics.IsEmpty())
        return;
    m_score.DetachLyricVerse(m_lyric, m_lyrics, m_fromStaveStart);
}

void MVDeleteLyricVerseCommand::Undo()
{
    for (MVLyric* lyric : m_lyrics)
        m_score.AttachLyric(lyric, nullptr);
    // Emptying the vector hands the lyrics back to the score. If they stayed listed, the
    // destructor would delete lyrics still in use.
    m_lyrics.SetCount(0);
}

void MVAlginLyricVerseVerticallyCommand::Execute()
{
    if (!m_lyric)
        return;
    // The clicked lyric's own height is the target, and m_changes receives what each lyric was
    // moved by.
    m_score.MoveLyricVerseVertically(m_lyric, m_lyric->binding.y, m_changes, m_fromStaveStart);
}

void MVAlginLyricVerseVerticallyCommand::Undo()
{
    if (!m_lyric)
        return;
    // The changes are applied again with the opposite sign: 4 becomes -4. They are matched by walk
    // order, so the walk must meet the same lyrics as it did on execute.
    for (float& change : m_changes)
        change = -change;
    m_score.MoveLyricVerseVertically(m_lyric, m_changes, m_fromStaveStart);
    m_changes.SetCount(0);
}

// --- Paste -------------------------------------------------------------------

MVPasteLyricsCommand::MVPasteLyricsCommand(MVScore& score, MVNote& anchor, LVector<MVLoadedFreeLyric>& lyrics)
    : m_score(score), m_anchor(anchor), m_lyrics(static_cast<LVector<MVLoadedFreeLyric>&&>(lyrics))
{
    // Whatever the move left behind, the caller's vector ends up empty, so each lyric has a single
    // owner.
    lyrics.SetCount(0);
    constexpr int32_t kVoices = 4;
    MVNote* backwardStart[kVoices] = {};
    MVNote* forwardStart[kVoices] = {};
    // An anchor outside a cell leaves the starting notes null, and the linking then deletes the
    // lyrics.
    if (MVCell* cell = m_anchor.GetCell()) {
        const float at = m_anchor.GetBarPosition();
        for (int32_t v = 0; v < kVoices; ++v) {
            backwardStart[v] = cell->voices[v].notes.GetHead();
            // Each voice starts from its own first note at or after the
            // anchor, so that every voice's lyrics find their notes.
            for (MVNote* n = cell->voices[v].notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
                if (n->GetBarPosition() >= at) {
                    forwardStart[v] = n;
                    break;
                }
        }
    }
    uint64_t before[kVoices] = {};
    uint64_t after[kVoices] = {};
    for (MVLoadedFreeLyric& record : m_lyrics) {
        MVLyric*& lyric = record.loaded.lyric;
        if (!lyric)
            continue;
        // Only the linking below gives it a note.
        lyric->binding.note = nullptr;
        // Voices and verses come from outside: they index the cell's voices
        // and the verse styles.
        if (record.voice < 0 || record.voice >= kVoices || record.loaded.binding.noteIndex == -1 ||
            lyric->verse > kMVLyricCommandsLastVerse) {
            delete lyric;
            lyric = nullptr;
            continue;
        }
        // Counted apart by direction: index -3 adds to before, index 0 to after. The linking stops
        // once it has met that many.
        ++(record.loaded.binding.noteIndex < 0 ? before : after)[record.voice];
    }
    for (int32_t v = 0; v < kVoices; ++v) {
        LinkFreeLyricsWithNotes(v, before[v], backwardStart[v], false);
        LinkFreeLyricsWithNotes(v, after[v], forwardStart[v], true);
    }
    // After this pass a record holds either null or a lyric with a note, which the search for
    // duplicates and the execution rely on.
    for (MVLoadedFreeLyric& record : m_lyrics)
        if (record.loaded.lyric && !record.loaded.lyric->binding.note) {
            delete record.loaded.lyric;
            record.loaded.lyric = nullptr;
        }
    DropDuplicates();
}

MVPasteLyricsCommand::~MVPasteLyricsCommand()
{
    // Ownership follows m_executed: once executed the score has the pasted lyrics and the command
    // the replaced ones, before that or after an undo the command has the pasted ones.
    if (m_executed) {
        for (MVLyric* lyric : m_displaced)
            delete lyric;
    } else {
        for (MVLoadedFreeLyric& record : m_lyrics)
            delete record.loaded.lyric;
    }
}

void MVPasteLyricsCommand::DeleteVoiceLyrics(int32_t voice)
{
    for (MVLoadedFreeLyric& record : m_lyrics)
        if (record.voice == voice && record.loaded.lyric) {
            delete record.loaded.lyric;
            record.loaded.lyric = nullptr;
        }
}

// Walks the voice's notes and the records side by side, one note on for each change of note index,
// not by the size of the change. Example: indices 0, 0, 1, 3 over note, rest, note, note put two
// lyrics on the first note, one on the second and one on the third.
void MVPasteLyricsCommand::LinkFreeLyricsWithNotes(int32_t voice, uint64_t count, MVNote* start, bool forward)
{
    if (count == 0)
        return;
    if (!start) {
        DeleteVoiceLyrics(voice);
        return;
    }
    MVScoreNoteVoiceIterator it(*start, &m_score);
    auto step = [&it, forward] { forward ? it.Next() : it.Prev(); };
    auto skipRests = [&it, &step] {
        while (it.IsValid() && it.Get()->IsRest())
            step();
    };
    skipRests();
    const uint64_t n = m_lyrics.GetCount();
    uint64_t taken = 0;
    bool first = true;
    int32_t previous = 0;
    for (uint64_t k = 0; k < n && taken < count; ++k) {
        // Going backwards the records are read from the last to the first, in step with the
        // iterator moving to earlier notes.
        MVLoadedFreeLyric& record = m_lyrics[forward ? k : n - 1 - k];
        const int32_t index = record.loaded.binding.noteIndex;
        // Keeps negative indices for the backward pass and the others for the forward pass.
        if (!record.loaded.lyric || record.voice != voice || (index < 0) == forward)
            continue;
        // The first record takes the starting note itself; previous holds no real index until
        // then.
        if (!first && index != previous && it.IsValid()) {
            step();
            skipRests();
        }
        first = false;
        previous = index;
        ++taken;
        // The voice has run out of notes, so this lyric and the remaining ones of this direction
        // are dropped.
        if (!it.IsValid()) {
            delete record.loaded.lyric;
            record.loaded.lyric = nullptr;
            continue;
        }
        const MVLoadedCellBinding& b = record.loaded.binding;
        m_score.SetLyricBinding(*record.loaded.lyric, MVCellBinding{b.x, b.y, b.dx, it.Get()});
    }
}

void MVPasteLyricsCommand::DropDuplicates()
{
    struct Planned {
        const MVBaseNote* note;
        unsigned verse;
        uint64_t index;
    };
    LVector<Planned> planned;
    for (uint64_t i = 0; i < m_lyrics.GetCount(); ++i)
        if (const MVLyric* lyric = m_lyrics[i].loaded.lyric)
            if (!planned.Add(Planned{lyric->binding.note, lyric->verse, i}))
                return;
    // Sorting by note, then verse, then record index brings duplicates together with the latest
    // last. std::less is used because it orders unrelated pointers reliably.
    std::sort(planned.begin(), planned.end(), [](const Planned& a, const Planned& b) {
        if (a.note != b.note)
            return std::less<const MVBaseNote*>()(a.note, b.note);
        return a.verse != b.verse ? a.verse < b.verse : a.index < b.index;
    });
    // A later lyric of the same verse and note would replace the earlier
    // one while both belong to the paste.
    for (uint64_t i = 0; i + 1 < planned.GetCount(); ++i)
        if (planned[i].note == planned[i + 1].note && planned[i].verse == planned[i + 1].verse) {
            MVLyric*& lyric = m_lyrics[planned[i].index].loaded.lyric;
            delete lyric;
            lyric = nullptr;
        }
}

uint64_t MVPasteLyricsCommand::GetPastedCount() const
{
    uint64_t n = 0;
    for (const MVLoadedFreeLyric& record : m_lyrics)
        n += record.loaded.lyric != nullptr;
    return n;
}

void MVPasteLyricsCommand::Execute()
{
    if (m_executed)
        return;
    for (MVLoadedFreeLyric& record : m_lyrics) {
        MVLyric* lyric = record.loaded.lyric;
        MVNote* note = lyric ? MVLyricPlainNote(lyric->binding.note) : nullptr;
        if (!note)
            continue;
        // Searched before the attach, which would otherwise add a second lyric of this verse for
        // the search to find.
        MVLyric* existing = note->SearchLyricVerse(lyric->verse);
        // Without room to keep it the former lyric stays beside the new one.
        if (existing && m_displaced.Add(existing))
            m_score.DetachLyric(existing);
        m_score.AttachLyric(lyric, nullptr);
    }
    m_executed = true;
}

void MVPasteLyricsCommand::Undo()
{
    if (!m_executed)
        return;
    // The pasted lyrics leave first, so that the replaced ones do not return beside a lyric of the
    // same verse.
    for (MVLoadedFreeLyric& record : m_lyrics)
        if (record.loaded.lyric)
            m_score.DetachLyric(record.loaded.lyric);
    for (MVLyric* lyric : m_displaced)
        m_score.AttachLyric(lyric, nullptr);
    m_displaced.SetCount(0);
    m_executed = false;
}

MVCommand* MVPasteLyricsExecution(MVScore& score, MVNote& anchor, LVector<MVLoadedFreeLyric>& lyrics)
{
    if (lyrics.IsEmpty())
        return nullptr;
    // If the allocation fails the constructor does not run, and the lyrics stay with the caller.
    return new (std::nothrow) MVPasteLyricsCommand(score, anchor, lyrics);
}
