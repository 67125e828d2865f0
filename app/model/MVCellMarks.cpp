/*
 * Creates, attaches, moves and detaches the marks of a cell, and holds the dynamics table and the
 * chord chart comparisons. Membership is stored twice, in the owner's list and in the mark's cell
 * pointer, and the helper templates change both together. A move detaches the mark, shifts its
 * offset, puts it at the head of the target's list and then widens the bar if that bar ends its
 * system. Dynamics types, handbell types and chord infos are checked before such a mark is created
 * or enters a cell.
 */
#include <cmath>
#include <cstring>
#include <new>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPredefinedChords.h"
#include "app/model/MVScore.h"
#include "library/core/LCharsets.h"

namespace {

// Rows are found by position alone: one inserted or moved without the same change to the enum
// shifts the name and velocity of the types after it. With too few rows the array would still
// compile, and the missing ones would have a null name.
struct MVCellMarksDynamic {
    const char* name;
    uint32_t velocity;
};

// Indexed by MVDynamicsType.
constexpr MVCellMarksDynamic kMVCellMarksDynamics[kMVDynamicsTypeCount] = {
    {"Pianississimo", 20},
    {"Pianissimo", 39},
    {"Piano", 61},
    {"Mezzo-piano", 71},
    {"Mezzo-forte", 84},
    {"Forte", 98},
    {"Fortissimo", 113},
    {"Fortississimo", 127},
    {"Forte piano", 78},
    {"Rinforzando", 78},
    {"Sforzando", 78},
    {"Sforzato", 78},
    {"Forzando", 78},
    {"Pianissississississimo", 20},
    {"Pianississississimo", 20},
    {"Pianissississimo", 20},
    {"Fortissississimo", 127},
    {"Fortississississimo", 127},
    {"Fortissississississimo", 127},
};

// Used for a type outside the table; the same 78 that rows such as Sforzando have.
constexpr uint32_t kMVCellMarksOtherVelocity = 78;
// Room right of a mark that ends its system, stave heights.
constexpr float kMVCellMarksEndRoom = 0.4f;
// Growth of this much or less is skipped, so rounding in a recomputed position does not alter the
// width again.
constexpr float kMVCellMarksWidthTolerance = 0.0001f;

// Compares addresses, not contents, and walks the whole list when the mark is absent.
template <class T>
bool MVCellMarksContains(const LList<T>& list, const T* mark)
{
    for (const T* m = list.GetHead(); m; m = static_cast<const T*>(m->next))
        if (m == mark)
            return true;
    return false;
}

// False when the mark is not in the list.
template <class T>
bool MVCellMarksUnlink(LList<T>& list, T* mark)
{
    // Detach takes an iterator, so the mark has to be found again by walking. IsValid is tested
    // before Get, and an absent mark ends in false with the list unchanged.
    LListIterator<T> it(list.GetHead());
    while (it.IsValid() && it.Get() != mark)
        it.Next();
    return it.IsValid() && list.Detach(it) == mark;
}

// A mark found twice would turn its list into a loop.
template <class T>
void MVCellMarksAddHead(LList<T>& list, T* mark, MVCell* cell)
{
    // New marks go to the head, so moving a list one mark at a time from its head reverses its
    // order.
    if (!MVCellMarksContains(list, mark))
        list.AddHead(mark);
    mark->cell = cell;
    // A new mark has no node yet: the scene must visit its bar.
    if (cell && cell->bar)
        cell->bar->MarkSceneChanged();
}

// listOf picks the list out of the mark's cell, which lets one body serve four kinds of mark. A
// mark that its cell does not list is left as it was, cell pointer included; loops that empty a
// list test that pointer to know when to stop.
template <class T>
void MVCellMarksDetach(LList<T>& (*listOf)(MVCell&), T* mark)
{
    if (!mark || !mark->cell)
        return;
    LList<T>& list = listOf(*mark->cell);
    if (!MVCellMarksContains(list, mark))
        return;
    mark->link.Clear();
    MVCellMarksUnlink(list, mark);
    mark->cell = nullptr;
}

// These four give MVCellMarksDetach the list that belongs to each type of mark.
LList<MVCellText>& MVCellMarksTexts(MVCell& cell) { return cell.cellTexts; }
LList<MVDynamics>& MVCellMarksDynamicsList(MVCell& cell) { return cell.dynamics; }
LList<MVChord>& MVCellMarksChords(MVCell& cell) { return cell.chords; }
LList<MVHandbellMark>& MVCellMarksHandbells(MVCell& cell) { return cell.handbellMarks; }

// A name read past its 32 bytes would overrun.
void MVCellMarksCopyName(char (&to)[32], const char (&from)[32])
{
    // A name that fills all 32 bytes without a terminator loses its last character, so at most 31
    // are kept.
    std::memcpy(to, from, sizeof to);
    to[sizeof to - 1] = 0;
}

// Ranks roots in the order of the C major scale, so A and B come after G. Any other first
// character, such as a lower-case letter or the terminator of an empty name, ranks last at 7.
uint32_t MVCellMarksRootRank(char letter)
{
    switch (letter) {
    case 'C': return 0;
    case 'D': return 1;
    case 'E': return 2;
    case 'F': return 3;
    case 'G': return 4;
    case 'A': return 5;
    case 'B': return 6;
    default: return 7;
    }
}

// Types index the glyph and velocity tables: one from a file or a command
// that lies outside them never enters the model.
bool MVCellMarksValidDynamics(MVDynamicsType type)
{
    return type >= 0 && type < kMVDynamicsTypeCount;
}

bool MVCellMarksValidHandbell(MVHandbellMarkType type)
{
    return type >= 0 && type < kMVHandbellMarkTypeCount;
}

// A stored count above kMaxStrings is cut to it, so loops and comparisons over frets stay bounded
// even for an info that was never validated.
uint32_t MVCellMarksStringCount(const MVChordInfo& info)
{
    return info.stringCount < MVChordInfo::kMaxStrings ? info.stringCount : MVChordInfo::kMaxStrings;
}

} // namespace

// --- Dynamics ----------------------------------------------------------

uint32_t MVGetDynamicVelocity(MVDynamicsType type)
{
    // The cast lets one comparison reject both ends: a type of -1 becomes 4294967295 and takes the
    // fallback velocity.
    const uint32_t index = static_cast<uint32_t>(type);
    return index < static_cast<uint32_t>(kMVDynamicsTypeCount) ? kMVCellMarksDynamics[index].velocity
                                                               : kMVCellMarksOtherVelocity;
}

const char* MVGetDynamicName(MVDynamicsType type)
{
    const uint32_t index = static_cast<uint32_t>(type);
    // An unknown type gives an empty string, not null, so callers can use the result as text
    // without a check.
    return index < static_cast<uint32_t>(kMVDynamicsTypeCount) ? kMVCellMarksDynamics[index].name : "";
}

// --- Chord info --------------------------------------------------------

bool MVChordInfo::operator==(const MVChordInfo& other) const
{
    // The id and value fields take no part: charts that look the same are equal even if those
    // differ.
    if (stringCount != other.stringCount || baseFret != other.baseFret || barres != other.barres ||
        display != other.display)
        return false;
    // The counts are equal by now, so one serves both sides; frets past it may differ without
    // making the charts unequal.
    if (std::memcmp(frets, other.frets, MVCellMarksStringCount(*this)) != 0)
        return false;
    return std::strncmp(name, other.name, sizeof name) == 0;
}

// A strict ordering for sorting chords: by root first, then by the rest of the name in byte order.
// Gm comes before Am because rank 4 is below 5, and C7 before Cm because '7' is below 'm'.
bool MVChordInfo::CompareCMajor(const MVChordInfo& a, const MVChordInfo& b)
{
    const uint32_t rankA = MVCellMarksRootRank(a.name[0]);
    const uint32_t rankB = MVCellMarksRootRank(b.name[0]);
    if (rankA != rankB)
        return rankA < rankB;
    // Equal ranks of 0 to 6 mean equal first letters, which can be skipped. At rank 7 the first
    // characters may differ and must be compared, and skipping one in an empty name would step
    // past its terminator.
    const size_t skip = rankA == 7 ? 0 : 1;
    return std::strncmp(a.name + skip, b.name + skip, sizeof a.name - skip) < 0;
}

// Tells whether at least two strings are stopped at the fret of this row, row 0 being baseFret
// itself. With baseFret 3, row 2 asks for fret 5, so two entries of frets must be 5.
bool MVChordInfo::IsMultiplePlayString(unsigned row) const
{
    // The sum is made in 64 bits so that a large base fret cannot wrap round to a small, playable
    // one.
    const uint64_t fret = static_cast<uint64_t>(baseFret) + row;
    // A muted string is never played, whatever the row.
    if (fret >= kFretMuted)
        return false;
    const uint32_t n = MVCellMarksStringCount(*this);
    int first = -1;
    int last = -1;
    for (uint32_t i = 0; i < n; ++i) {
        if (frets[i] != fret)
            continue;
        if (first < 0)
            first = static_cast<int>(i);
        last = static_cast<int>(i);
    }
    // The two indexes differ only if a second string matched; a single match sets both to the same
    // one.
    return first >= 0 && first != last;
}

// The gate for creating a chord, for moving one into a cell and for changing its chart.
bool MVIsValidChordInfo(const MVChordInfo& info)
{
    return info.stringCount >= 1 && info.stringCount <= MVChordInfo::kMaxStrings && MVIsValidChordId(info.id);
}

// --- Creation ----------------------------------------------------------

MVCellText* MVScore::CreateCellText()
{
    // The result is in no cell until it is attached, and is null when memory runs out.
    // AttachCellText ignores null, so a failed creation can be passed straight on.
    return new (std::nothrow) MVCellText;
}

MVDynamics* MVScore::CreateDynamics(MVDynamicsType type)
{
    if (!MVCellMarksValidDynamics(type))
        return nullptr;
    return new (std::nothrow) MVDynamics(type);
}

MVHandbellMark* MVScore::CreateHandbellMark(MVHandbellMarkType type)
{
    if (!MVCellMarksValidHandbell(type))
        return nullptr;
    return new (std::nothrow) MVHandbellMark(type);
}

MVChord* MVScore::CreateChord(const MVChordInfo& info)
{
    if (!MVIsValidChordInfo(info))
        return nullptr;
    MVChord* chord = new (std::nothrow) MVChord;
    if (!chord)
        return nullptr;
    chord->chordInfo = info;
    // The copied info may carry a name without an end, and later comparisons and readers rely on
    // one.
    chord->chordInfo.name[sizeof chord->chordInfo.name - 1] = 0;
    chord->font = chordNameFont;
    chord->colour = chordNameColor;
    return chord;
}

MVDynamicTempo* MVScore::CreateDynamicTempo(MVDynamicTempoType type, const MVDynamicTempoProp* props)
{
    MVDynamicTempo* tempo =
        props ? new (std::nothrow) MVDynamicTempo(type, *props) : new (std::nothrow) MVDynamicTempo(type);
    if (tempo)
        tempo->properties.text[sizeof tempo->properties.text - 1] = 0;
    return tempo;
}

// --- Attaching and moving ----------------------------------------------

void MVScore::AttachCellText(MVCellText* text, MVCell* cell)
{
    // A text that already has a cell is refused, since the same next pointer cannot serve two
    // lists; detach it first.
    if (!text || !cell || text->cell)
        return;
    MVCellMarksAddHead(cell->cellTexts, text, cell);
    IncreaseBarBodyWidthToFit(*text);
}

void MVScore::AttachDynamicTempo(MVDynamicTempo* tempo, MVCell* cell)
{
    // A change already in a bar would be linked twice.
    if (!tempo || !cell || !cell->bar || tempo->cell || tempo->bar)
        return;
    // Tempo changes are linked in the bar's list, not the cell's. The cell is still recorded,
    // because detaching finds the list through it.
    MVCellMarksAddHead(cell->bar->dynamicTempos, tempo, cell);
    tempo->bar = cell->bar;
    IncreaseBarBodyWidthToFit(*tempo);
}

void MVScore::AttachHandbellMark(MVHandbellMark* mark, MVCell* cell)
{
    if (!mark || !cell || mark->cell || !MVCellMarksValidHandbell(mark->type))
        return;
    MVCellMarksAddHead(cell->handbellMarks, mark, cell);
    IncreaseBarBodyWidthToFit(*mark);
}

void MVScore::MoveDynamics(MVDynamics* dynamics, MVCell* target, float dx)
{
    // The type is checked before the detach, so a refused mark stays in its old cell. A null
    // target means detach only and is allowed for any type. A mark without a cell passes through
    // the detach untouched, so this also serves for a first attachment.
    if (!dynamics || (target && !MVCellMarksValidDynamics(dynamics->type)))
        return;
    DetachDynamics(dynamics);
    dynamics->binding.x += dx;
    if (!target)
        return;
    MVCellMarksAddHead(target->dynamics, dynamics, target);
    IncreaseBarBodyWidthToFit(*dynamics);
}

void MVScore::MoveChord(MVChord* chord, MVCell* target, float dx)
{
    // The info matters only when there is a target: a chord with an invalid one can still be taken
    // out of its cell.
    if (!chord || (target && !MVIsValidChordInfo(chord->chordInfo)))
        return;
    DetachChord(chord);
    chord->binding.x += dx;
    if (!target)
        return;
    MVCellMarksAddHead(target->chords, chord, target);
    IncreaseBarBodyWidthToFit(*chord);
}

void MVScore::MoveHandbellMark(MVHandbellMark* mark, MVCell* target, float dx)
{
    // Here a null target is refused and the mark stays put, unlike the moves of dynamics and
    // chords, where it detaches.
    if (!mark || !target || !MVCellMarksValidHandbell(mark->type))
        return;
    DetachHandbellMark(mark);
    mark->binding.x += dx;
    AttachHandbellMark(mark, target);
}

// --- Detaching ---------------------------------------------------------

void MVScore::DetachCellText(MVCellText* text)
{
    MVCellMarksDetach(MVCellMarksTexts, text);
}

void MVScore::DetachDynamics(MVDynamics* dynamics)
{
    MVCellMarksDetach(MVCellMarksDynamicsList, dynamics);
}

void MVScore::DetachChord(MVChord* chord)
{
    MVCellMarksDetach(MVCellMarksChords, chord);
}

void MVScore::DetachHandbellMark(MVHandbellMark* mark)
{
    MVCellMarksDetach(MVCellMarksHandbells, mark);
}

void MVScore::DetachDynamicTempo(MVDynamicTempo* tempo)
{
    // The list is reached through the cell and not through the change's own bar pointer, so the
    // cell must lie in the bar that lists the change.
    if (!tempo || !tempo->cell || !tempo->cell->bar)
        return;
    LList<MVDynamicTempo>& list = tempo->cell->bar->dynamicTempos;
    if (!MVCellMarksContains(list, tempo))
        return;
    tempo->link.Clear();
    MVCellMarksUnlink(list, tempo);
    tempo->cell = nullptr;
    tempo->bar = nullptr;
}

// --- Fonts and chord charts ------------------------------------------------

void MVScore::SetCellTextFont(MVCellText* text, const LFontAttributes& font)
{
    if (!text)
        return;
    text->font.SetFamily(font.szFamily);
    text->font.size = font.size;
    text->font.sizeUnit = font.sizeUnit;
    text->font.secondFactor = font.secondFactor;
    text->font.style = font.style;
    text->link.Dirty();
}

bool MVScore::SetChordInfo(MVChord* chord, const MVChordInfo& info)
{
    // Validation comes before the first write, so on false the chord still has its whole old
    // chart.
    if (!chord || !MVIsValidChordInfo(info))
        return false;
    MVChordInfo& to = chord->chordInfo;
    MVCellMarksCopyName(to.name, info.name);
    std::memcpy(to.frets, info.frets, sizeof to.frets);
    to.value = info.value;
    to.stringCount = info.stringCount;
    to.baseFret = info.baseFret;
    to.barres = info.barres;
    to.display = info.display;
    to.id = info.id;
    chord->link.Dirty();
    return true;
}

// --- Bar widening --------------------------------------------------------

template <class T>
float MVScore::IncreaseBarBodyWidthToFit(T& mark)
{
    // Returns the width added, or 0 when the bar was left alone. The mark must already be in its
    // cell, which is why the attach and move functions call this last.
    const MVCell* cell = mark.GetCell();
    MVBar* bar = cell ? cell->bar : nullptr;
    if (!IsBarLaidOut(bar))
        return 0;
    // Bars inside a system keep their width: the system's justification
    // owns it.
    const bool lastInSystem = bar->index + 1 == barCount || bars[bar->index + 1]->system != bar->system;
    // The last bar of the score ends its system too, and testing for it first keeps the read of
    // bars[index + 1] inside the array.
    if (!lastInSystem)
        return 0;
    const float needed = mark.GetBarPosition() + kMVCellMarksEndRoom;
    // A position that is no number would leave the bar without a width.
    if (!std::isfinite(needed) || !(needed - bar->bodyWidth > kMVCellMarksWidthTolerance))
        return 0;
    // Growth is taken out of extraWidth as far as that goes. With bodyWidth 5.0, extraWidth 0.3
    // and needed 5.2, the increase of 0.2 leaves 0.1 extra; with needed 5.5 the extra stops at 0
    // instead of going negative.
    const float increase = needed - bar->bodyWidth;
    bar->bodyWidth = needed;
    const float extra = bar->extraWidth - increase;
    bar->extraWidth = extra > 0 ? extra : 0.0f;
    return increase;
}

// The template's body is in this source file, so a mark type used from another one needs its
// instantiation here or the program will not link.
template float MVScore::IncreaseBarBodyWidthToFit<MVCellText>(MVCellText&);
template float MVScore::IncreaseBarBodyWidthToFit<MVDynamics>(MVDynamics&);
template float MVScore::IncreaseBarBodyWidthToFit<MVChord>(MVChord&);
template float MVScore::IncreaseBarBodyWidthToFit<MVDynamicTempo>(MVDynamicTempo&);
template float MVScore::IncreaseBarBodyWidthToFit<MVHandbellMark>(MVHandbellMark&);
template float MVScore::IncreaseBarBodyWidthToFit<MVLyric>(MVLyric&);

void MVScore::UnbindCellMarksFromNote(const MVBaseNote* note)
{
    // The note's own list of bindings: no walk over the score's cells.
    MVUnbindFromNote(note, MVBoundNote::kOwnerCellMark);
}
