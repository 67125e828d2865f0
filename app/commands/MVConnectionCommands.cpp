/*
 * Builds the undoable commands for ties, slurs, glissandi, shift slides, string articulations,
 * bends and finger picking. Most work by exchange: the command keeps the object or value the score
 * does not have at the moment, and Execute and Undo swap the two, so they must alternate. The
 * three pitch-to-pitch kinds share templates that reach the score through a small adapter for each
 * kind, while slurs are also taken out of the score's list. A destructor frees an object only
 * while it belongs to the command. The functions ending in Execution return null for an invalid
 * request or when memory runs out.
 */
#include "app/commands/MVConnectionCommands.h"

#include <new>

#include "app/model/MVArrayUtil.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"

bool MVIsValidFingerPicking(int32_t type)
{
    return type >= MVFingerPickingNone && type <= kMVHighestFingerPicking;
}

// Automatic counts as valid, because setting it gives the choice of side back to the layout. The
// test relies on Up being the lowest enumerator and Auto the highest.
bool MVIsValidOrientation(int32_t orientation)
{
    return orientation >= MVOrientationUp && orientation <= MVOrientationAuto;
}

namespace {

// What differs between the three pitch-to-pitch kinds.
template <class C>
struct MVConnCmdKind;

// The adapters give the templates below one set of names for three sets of score methods. Current
// is what the pitch holds now, and the exchange reads it after Attach to see whether the joining
// worked. A connection type without an adapter does not compile, since the general template is
// only declared.
template <>
struct MVConnCmdKind<MVGlissando> {
    static MVGlissando* Current(const MVPitch& p) { return p.Marks().glissando; }
    static void Detach(MVScore& s, MVGlissando* c) { s.DetachGlissando(c); }
    static MVGlissando* Attach(MVScore& s, MVGlissando* c, MVPitch* a, MVPitch* b)
    {
        return s.AttachGlissando(c, a, b);
    }
    static void Destroy(MVScore& s, MVGlissando* c) { s.DestroyGlissando(c); }
};

template <>
struct MVConnCmdKind<MVShiftSlide> {
    static MVShiftSlide* Current(const MVPitch& p) { return p.Marks().shiftSlide; }
    static void Detach(MVScore& s, MVShiftSlide* c) { s.DetachShiftSlide(c); }
    static MVShiftSlide* Attach(MVScore& s, MVShiftSlide* c, MVPitch* a, MVPitch* b)
    {
        return s.AttachShiftSlide(c, a, b);
    }
    // The score has no destroyer of its own for slides: out of its list,
    // then deleted.
    static void Destroy(MVScore& s, MVShiftSlide* c)
    {
        MVVectorRemove(s.shiftSlides, c);
        delete c;
    }
};

template <>
struct MVConnCmdKind<MVStringArticulation> {
    static MVStringArticulation* Current(const MVPitch& p) { return p.Marks().stringArticulation; }
    static void Detach(MVScore& s, MVStringArticulation* c) { s.DetachStringArticulation(c); }
    static MVStringArticulation* Attach(MVScore& s, MVStringArticulation* c, MVPitch* a, MVPitch* b)
    {
        return s.AttachStringArticulation(c, a, b);
    }
    static void Destroy(MVScore& s, MVStringArticulation* c) { s.DestroyStringArticulation(c); }
};

// Replaces the start pitch's connection of the kind by the stored one (to
// the stored end), and stores the one it replaced with its end. A stored
// connection that is the pitch's own is only re-targeted. When the stored
// one cannot be joined (memory ran out), the pitch keeps what it had.
template <class C>
void MVConnCmdExchange(MVScore& score, C*& stored, MVPitch* start, MVPitch*& storedEnd)
{
    using K = MVConnCmdKind<C>;
    // A stored connection ending at the start pitch would join the pitch to itself.
    if (!start || (stored && storedEnd == start))
        return;
    // Example: pitch A has an old connection to C, and the command stores a new one with end B.
    // The old one is detached, the new one joins A to B, and the command is left with the old one
    // and C; the next call swaps them back. If the stored one is the old one itself, it is moved
    // from C to B and the command remembers C. The former end is read before Detach, because a
    // detached connection has no ends.
    C* taken = K::Current(*start);
    MVPitch* takenEnd = taken ? taken->end : nullptr;
    if (taken)
        K::Detach(score, taken);
    if (stored && storedEnd) {
        K::Attach(score, stored, start, storedEnd);
        // On failure stored and storedEnd stay unchanged, so a later call can try the same
        // exchange again.
        if (K::Current(*start) != stored) {
            if (taken && takenEnd)
                K::Attach(score, taken, start, takenEnd);
            return;
        }
    }
    stored = taken;
    storedEnd = takenEnd;
}

// A stored connection the score no longer holds: not the start pitch's,
// bound to nothing.
template <class C>
void MVConnCmdFreeStored(MVScore& score, C* stored, MVPitch* start)
{
    using K = MVConnCmdKind<C>;
    // After a re-target the stored pointer is the connection still bound to the pitch, and it must
    // outlive the command; the tests exclude it. The pitch is read here, so it must still exist
    // when the command is deleted.
    if (stored && start && K::Current(*start) != stored && !stored->start && !stored->end)
        K::Destroy(score, stored);
}

// The deletions: detaches a connection bound to both pitches, and binds
// one bound to neither again to its pitches, unless the start pitch has
// taken another meanwhile.
template <class C>
void MVConnCmdToggle(MVScore* score, C* c, MVPitch* start, MVPitch* end)
{
    using K = MVConnCmdKind<C>;
    if (!score || !c)
        return;
    // The direction comes from the connection's present state, not from a flag in the command. A
    // connection with just one end set matches neither case and is left alone.
    if (c->start && c->end) {
        K::Detach(*score, c);
        return;
    }
    if (!start || !end || c->start || c->end)
        return;
    if (K::Current(*start))
        return;
    K::Attach(*score, c, start, end);
}

// A deletion's connection once it is the command's: it was bound when
// the command was made, and it is bound to nothing now.
template <class C>
void MVConnCmdFreeDeleted(MVScore* score, C* c, MVPitch* start)
{
    // After an undone deletion the connection has its ends again and stays with the score.
    if (score && c && start && !c->start && !c->end)
        MVConnCmdKind<C>::Destroy(*score, c);
}

// Does for a pitch what MVCommandLayoutAtNote does for a note; without a note or a voice only the
// score is marked.
void MVConnCmdMarkChanged(MVScore* score, MVPitch* pitch)
{
    if (MVVoice* voice = pitch && pitch->note ? pitch->note->GetVoice() : nullptr)
        voice->MarkChanged();
    if (score)
        score->bLayoutDirty = true;
}

// The slur and string-articulation sides: the stored value goes to the
// object, with the user flag exactly when it is not automatic; the stored
// value becomes the object's former one, or automatic when the layout had
// chosen it.
void MVConnCmdExchangeSide(MVScore* score, MVBaseNote* start, MVOrientation& value, bool& userSet,
                           MVOrientation& stored)
{
    // Example: the layout chose a side and the command stores Up. The object becomes Up with the
    // flag set, and the command keeps Auto. Undo writes Auto back with the flag clear, keeps Up,
    // and marks the layout so that a side is chosen again. If the layout had already chosen Up,
    // the first call changes only the flag and marks nothing. The value to keep is worked out
    // before the flag is overwritten.
    const MVOrientation former = value;
    const MVOrientation keep = userSet ? former : MVOrientationAuto;
    value = stored;
    userSet = stored != MVOrientationAuto;
    if (former != stored)
        MVCommandLayoutAtNote(score, start);
    stored = keep;
}

// A slur held by a command leaves the score's list, so that layout, the
// files and later commands never meet it detached; it comes back at its
// former place. Returns whether it was listed.
bool MVConnCmdUnlistSlur(MVScore& score, const MVSlur* slur, uint64_t& place)
{
    LVector<MVSlur*>& list = score.slurs;
    // From a, b, c, d, taking out b gives a, c, d and place 1; the others keep their order, so the
    // place stays meaningful.
    for (uint64_t i = 0; i < list.GetCount(); ++i)
        if (list[i] == slur) {
            for (uint64_t k = i + 1; k < list.GetCount(); ++k)
                list[k - 1] = list[k];
            list.SetCount(list.GetCount() - 1);
            place = i;
            return true;
        }
    return false;
}

bool MVConnCmdRelistSlur(MVScore& score, MVSlur* slur, uint64_t place)
{
    LVector<MVSlur*>& list = score.slurs;
    // Add comes first because it is the step that can fail. Putting b back at place 1 of a, c, d
    // appends it, moves d and c up one slot and writes b between a and c.
    if (!list.Add(slur))
        return false;
    // A list that became shorter meanwhile takes the slur at its end. The count is at least 1
    // here, so the subtraction does not wrap.
    if (place > list.GetCount() - 1)
        place = list.GetCount() - 1;
    for (uint64_t k = list.GetCount() - 1; k > place; --k)
        list[k] = list[k - 1];
    list[place] = slur;
    return true;
}

} // namespace

// --- Ties ---------------------------------------------------------------------------------

MVSetTieCommand::MVSetTieCommand(MVScore* score, MVPitch* pitch, MVTie* tie)
    : m_score(score), m_pitch(pitch), m_tie(tie)
{
}

// Flip clears m_tie once the pitch has the tie, so what is left here belongs to the command.
MVSetTieCommand::~MVSetTieCommand()
{
    if (m_tie) {
        if (m_score)
            m_score->DestroyTie(m_tie);
        else
            delete m_tie;
    }
}

// One class adds and removes: made with a tie, the first Flip puts it on the pitch; made with
// null, the first Flip takes the pitch's tie off and holds it. The next Flip goes the other way.
void MVSetTieCommand::Flip()
{
    if (!m_score || !m_pitch)
        return;
    if (m_tie) {
        // The pitch took another tie meanwhile: this one stays held.
        if (m_pitch->Marks().tie)
            return;
        m_score->SetPitchTie(m_pitch, m_tie);
        if (m_pitch->Marks().tie == m_tie)
            m_tie = nullptr;
        return;
    }
    if (m_pitch->Marks().tie)
        m_tie = m_score->SetPitchTie(m_pitch, nullptr);
}

MVSetTieCommand* MVAddTieExecution(MVScore* score, MVPitch* pitch)
{
    if (!score || !pitch || !pitch->note || pitch->IsRest() || pitch->Marks().tie)
        return nullptr;
    MVTie* tie = score->CreateTie();
    if (!tie)
        return nullptr;
    auto* command = new (std::nothrow) MVSetTieCommand(score, pitch, tie);
    if (!command)
        delete tie;
    return command;
}

MVSetTieOrientationCommand::MVSetTieOrientationCommand(MVScore* score, MVTie* tie, MVOrientation orientation)
    : m_score(score), m_tie(MVIsValidOrientation(orientation) ? tie : nullptr), m_orientation(orientation)
{
}

// An invalid orientation left m_tie null in the constructor, which turns the command into one that
// does nothing. Side and flag are exchanged as a pair, and a change of the flag alone also marks
// the layout, unlike in MVConnCmdExchangeSide.
void MVSetTieOrientationCommand::Flip()
{
    if (!m_tie)
        return;
    const MVOrientation former = m_tie->orientation;
    const bool formerSet = m_tie->bOrientationSet;
    m_tie->orientation = m_orientation;
    m_tie->bOrientationSet = m_set;
    if (former != m_orientation || formerSet != m_set)
        MVCommandLayoutAtNote(m_score, m_tie->from ? m_tie->from->note : nullptr);
    m_orientation = former;
    m_set = formerSet;
}

// --- Slurs --------------------------------------------------------------------------------

MVCreateSlurCommand::MVCreateSlurCommand(MVScore* score, MVSlur* slur)
    : m_score(score), m_slur(slur), m_start(slur ? slur->start : nullptr), m_end(slur ? slur->end : nullptr)
{
}

MVCreateSlurCommand::~MVCreateSlurCommand()
{
    if (m_held && m_score)
        m_score->DestroySlur(m_held);
}

// Acts only on a held slur, which is what Undo leaves behind, so this is the redo. The ends were
// copied from the slur when the command was made, so it must have been bound by then.
void MVCreateSlurCommand::Execute()
{
    if (!m_score || !m_slur || !m_held)
        return;
    // The list comes first: when it cannot grow, the slur is still detached and held, and nothing
    // has changed.
    if (m_listed && !MVConnCmdRelistSlur(*m_score, m_slur, m_place))
        return;
    m_score->AttachSlur(m_slur, m_start, m_end);
    if (m_slur->start) {
        m_held = nullptr;
    } else if (m_listed) {
        // A slur that could not be attached leaves the list again. The local place is thrown away,
        // so m_place still names the former position for a later try.
        uint64_t place = 0;
        MVConnCmdUnlistSlur(*m_score, m_slur, place);
    }
}

void MVCreateSlurCommand::Undo()
{
    if (!m_score || !m_slur || m_held)
        return;
    m_score->DetachSlur(m_slur);
    // Remembering whether the slur was listed keeps Execute from adding one to the list that was
    // not there before.
    m_listed = MVConnCmdUnlistSlur(*m_score, m_slur, m_place);
    m_held = m_slur;
}

MVDeleteSlurCommand::MVDeleteSlurCommand(MVScore* score, MVSlur* slur)
    : m_score(score), m_slur(slur), m_start(slur ? slur->start : nullptr), m_end(slur ? slur->end : nullptr)
{
}

MVDeleteSlurCommand::~MVDeleteSlurCommand()
{
    if (m_held && m_score && !m_held->start && !m_held->end)
        m_score->DestroySlur(m_held);
}

void MVDeleteSlurCommand::Execute()
{
    // Only a slur this command saw bound.
    if (!m_score || !m_slur || m_held || !m_start || !m_end)
        return;
    // From here until Undo binds it again the command holds the slur, and m_place is its former
    // index if it was listed.
    m_score->DetachSlur(m_slur);
    m_listed = MVConnCmdUnlistSlur(*m_score, m_slur, m_place);
    m_held = m_slur;
}

void MVDeleteSlurCommand::Undo()
{
    if (!m_score || !m_held)
        return;
    // Same steps as the redo of a created slur: relist, attach, and on failure unlist again and
    // keep holding it.
    if (m_listed && !MVConnCmdRelistSlur(*m_score, m_slur, m_place))
        return;
    m_score->AttachSlur(m_slur, m_start, m_end);
    if (m_slur->start) {
        m_held = nullptr;
    } else if (m_listed) {
        uint64_t place = 0;
        MVConnCmdUnlistSlur(*m_score, m_slur, place);
    }
}

MVSetSlurOrientationCommand::MVSetSlurOrientationCommand(MVScore* score, MVSlur* slur, MVOrientation orientation)
    : m_score(score), m_slur(MVIsValidOrientation(orientation) ? slur : nullptr), m_orientation(orientation)
{
}

void MVSetSlurOrientationCommand::Flip()
{
    if (m_slur)
        MVConnCmdExchangeSide(m_score, m_slur->start, m_slur->placement, m_slur->bPlacementSet, m_orientation);
}

// --- Glissandi ----------------------------------------------------------------------------

MVCreateGlissandoCommand::MVCreateGlissandoCommand(MVScore& score, MVGlissandoType type, MVPitch* start,
                                                   MVPitch* end)
    : m_score(score), m_start(MVIsValidGlissandoType(type) && end && end != start ? start : nullptr), m_end(end)
{
    // A null m_start marks a refused request: Flip and the destructor then do nothing.
    if (!m_start)
        return;
    // The pitch's own glissando of the type is kept bound until Execute,
    // which re-targets it, so that undo finds its former end.
    MVGlissando* own = m_start->Marks().glissando;
    m_glissando = own && own->type == type ? own : score.CreateGlissando(type);
}

MVCreateGlissandoCommand::~MVCreateGlissandoCommand()
{
    MVConnCmdFreeStored(m_score, m_glissando, m_start);
}

void MVCreateGlissandoCommand::Flip()
{
    MVConnCmdExchange(m_score, m_glissando, m_start, m_end);
}

MVCreateGlissandoCommand* MVCreateGlissandoExecution(MVScore& score, MVGlissandoType type, MVPitch* start,
                                                     MVPitch* end)
{
    // Null also for a request that would change nothing: the same type to the same end. The same
    // type to another end re-targets, and another type replaces the pitch's glissando.
    if (!start || !end || !MVIsValidGlissandoType(type) || start == end)
        return nullptr;
    const MVGlissando* own = start->Marks().glissando;
    if (own && own->type == type && own->end == end)
        return nullptr;
    return new (std::nothrow) MVCreateGlissandoCommand(score, type, start, end);
}

MVDeleteGlissandoCommand::MVDeleteGlissandoCommand(MVScore* score, MVGlissando* glissando)
    : m_score(score),
      m_glissando(glissando),
      m_start(glissando ? glissando->start : nullptr),
      m_end(glissando ? glissando->end : nullptr)
{
}

MVDeleteGlissandoCommand::~MVDeleteGlissandoCommand()
{
    MVConnCmdFreeDeleted(m_score, m_glissando, m_start);
}

// Detaches only, so a second Execute does not bind the glissando again; Undo finds it without
// ends, and MVConnCmdToggle binds it.
void MVDeleteGlissandoCommand::Execute()
{
    if (m_score && m_glissando && m_glissando->start)
        m_score->DetachGlissando(m_glissando);
}

void MVDeleteGlissandoCommand::Undo()
{
    MVConnCmdToggle(m_score, m_glissando, m_start, m_end);
}

// --- Shift slides -------------------------------------------------------------------------

MVCreateStringSlideCommand::MVCreateStringSlideCommand(MVScore* score, MVShiftSlide* slide, MVPitch* start,
                                                       MVPitch* end)
    : m_score(score), m_slide(slide), m_start(score && end && end != start ? start : nullptr), m_end(end)
{
}

MVCreateStringSlideCommand::~MVCreateStringSlideCommand()
{
    if (m_score)
        MVConnCmdFreeStored(*m_score, m_slide, m_start);
}

void MVCreateStringSlideCommand::Flip()
{
    if (m_score)
        MVConnCmdExchange(*m_score, m_slide, m_start, m_end);
}

MVCreateStringSlideCommand* MVCreateShiftSlideExecution(MVScore& score, bool showSymbol, MVPitch* start,
                                                        MVPitch* end)
{
    if (!start || !end || start == end)
        return nullptr;
    MVShiftSlide* own = start->Marks().shiftSlide;
    if (own && own->end == end)
        return nullptr;
    // An own slide going elsewhere is reused and keeps its symbol setting; showSymbol counts only
    // for a new one.
    MVShiftSlide* slide = own ? own : score.CreateShiftSlide(showSymbol);
    if (!slide)
        return nullptr;
    auto* command = new (std::nothrow) MVCreateStringSlideCommand(&score, slide, start, end);
    // Only a slide made here is destroyed; the pitch's own is still bound.
    if (!command && !own)
        MVConnCmdKind<MVShiftSlide>::Destroy(score, slide);
    return command;
}

MVDeleteStringSlideCommand::MVDeleteStringSlideCommand(MVScore* score, MVShiftSlide* slide)
    : m_score(score), m_slide(slide), m_start(slide ? slide->start : nullptr), m_end(slide ? slide->end : nullptr)
{
}

MVDeleteStringSlideCommand::~MVDeleteStringSlideCommand()
{
    MVConnCmdFreeDeleted(m_score, m_slide, m_start);
}

// The first call finds both ends set and detaches; the next finds none and binds the slide again
// to the pitches copied by the constructor.
void MVDeleteStringSlideCommand::Flip()
{
    MVConnCmdToggle(m_score, m_slide, m_start, m_end);
}

MVSetStringSlideShowSymbolCommand::MVSetStringSlideShowSymbolCommand(MVScore* score, MVShiftSlide* slide)
    : m_score(score), m_slide(slide), m_show(slide ? !slide->bShowSymbol : false)
{
}

// m_show starts as the opposite of the setting the slide had when the command was made, and is
// exchanged with it here. Layout is marked only when the value changes.
void MVSetStringSlideShowSymbolCommand::Flip()
{
    if (!m_slide)
        return;
    const bool former = m_slide->bShowSymbol;
    m_slide->bShowSymbol = m_show;
    if (former != m_show)
        MVCommandLayoutAtNote(m_score, m_slide->start ? m_slide->start->note : nullptr);
    m_show = former;
}

// --- String articulations -----------------------------------------------------------------

MVCreateStringArticulationCommand::MVCreateStringArticulationCommand(MVScore& score, MVStringArticulationType type,
                                                                     bool showSymbol, MVPitch* start, MVPitch* end)
    : m_score(score),
      m_start(MVIsValidStringArticulationType(type) && end && end != start ? start : nullptr),
      m_end(end)
{
    if (!m_start)
        return;
    // With the same type the pitch's own articulation stays bound and the first Flip only moves
    // its end. With another type a new one is made, and the exchange keeps the old one with its
    // end for undo.
    MVStringArticulation* own = m_start->Marks().stringArticulation;
    if (own && own->type == type) {
        m_articulation = own;
        return;
    }
    m_articulation = score.CreateStringArticulation(type, showSymbol);
    // A hammer-on turned into a pull-off stays on the side the user chose.
    if (m_articulation && own && own->bPlacementSet && own->placement != MVOrientationAuto) {
        if (m_articulation->placement != own->placement)
            score.bLayoutDirty = true;
        m_articulation->placement = own->placement;
        m_articulation->bPlacementSet = true;
    }
}

MVCreateStringArticulationCommand::~MVCreateStringArticulationCommand()
{
    MVConnCmdFreeStored(m_score, m_articulation, m_start);
}

void MVCreateStringArticulationCommand::Flip()
{
    MVConnCmdExchange(m_score, m_articulation, m_start, m_end);
}

MVCreateStringArticulationCommand* MVCreateStringArticulationExecution(MVScore& score, MVStringArticulationType type,
                                                                       bool showSymbol, MVPitch* start, MVPitch* end)
{
    if (!start || !end || !MVIsValidStringArticulationType(type) || start == end)
        return nullptr;
    const MVStringArticulation* own = start->Marks().stringArticulation;
    if (own && own->type == type && own->end == end)
        return nullptr;
    return new (std::nothrow) MVCreateStringArticulationCommand(score, type, showSymbol, start, end);
}

MVDeleteStringArticulationCommand::MVDeleteStringArticulationCommand(MVScore* score,
                                                                     MVStringArticulation* articulation)
    : m_score(score),
      m_articulation(articulation),
      m_start(articulation ? articulation->start : nullptr),
      m_end(articulation ? articulation->end : nullptr)
{
}

MVDeleteStringArticulationCommand::~MVDeleteStringArticulationCommand()
{
    MVConnCmdFreeDeleted(m_score, m_articulation, m_start);
}

void MVDeleteStringArticulationCommand::Flip()
{
    MVConnCmdToggle(m_score, m_articulation, m_start, m_end);
}

MVSetStringArticulationPlacementCommand::MVSetStringArticulationPlacementCommand(MVScore* score,
                                                                                 MVStringArticulation* articulation,
                                                                                 MVOrientation placement)
    : m_score(score), m_articulation(MVIsValidOrientation(placement) ? articulation : nullptr), m_placement(placement)
{
}

// An articulation that is detached at this moment gives no note, and a change of side then marks
// only the score.
void MVSetStringArticulationPlacementCommand::Flip()
{
    if (m_articulation)
        MVConnCmdExchangeSide(m_score, m_articulation->start ? m_articulation->start->note : nullptr,
                              m_articulation->placement, m_articulation->bPlacementSet, m_placement);
}

MVSetStringArticulationShowSymbolCommand::MVSetStringArticulationShowSymbolCommand(
    MVScore* score, MVStringArticulation* articulation)
    : m_score(score), m_articulation(articulation), m_show(articulation ? !articulation->bShowSymbol : false)
{
}

void MVSetStringArticulationShowSymbolCommand::Flip()
{
    if (!m_articulation)
        return;
    const bool former = m_articulation->bShowSymbol;
    m_articulation->bShowSymbol = m_show;
    if (former != m_show)
        MVCommandLayoutAtNote(m_score, m_articulation->start ? m_articulation->start->note : nullptr);
    m_show = former;
}

// --- Bends and finger picking -------------------------------------------------------------

MVSetBendCommand::MVSetBendCommand(MVScore* score, MVPitch* pitch, MVBend* bend)
    : m_score(score), m_pitch(score ? pitch : nullptr), m_bend(bend)
{
}

MVSetBendCommand::~MVSetBendCommand()
{
    if (m_bend) {
        m_bend->link.Clear();
        delete m_bend;
    }
}

// Works like the tie command: a held bend goes onto the pitch, and with none held the pitch's bend
// comes off and is held. m_score needs no test, because the constructor drops the pitch when there
// is no score.
void MVSetBendCommand::Flip()
{
    if (!m_pitch)
        return;
    if (m_bend) {
        // The pitch took another bend meanwhile: this one stays held.
        if (m_pitch->Marks().bend)
            return;
        m_score->SetPitchBend(m_pitch, m_bend);
        if (m_pitch->Marks().bend == m_bend)
            m_bend = nullptr;
        return;
    }
    if (m_pitch->Marks().bend)
        m_bend = m_score->SetPitchBend(m_pitch, nullptr);
}

MVSetBendCommand* MVSetBendExecution(MVScore& score, MVPitch& pitch, const MVBendInfo& info)
{
    if (pitch.Marks().bend)
        return nullptr;
    MVBend* bend = MVScore::CreateBend(info);
    if (!bend)
        return nullptr;
    auto* command = new (std::nothrow) MVSetBendCommand(&score, &pitch, bend);
    if (!command)
        delete bend;
    return command;
}

MVSetBendInfoCommand::MVSetBendInfoCommand(MVScore* score, MVBend* bend, const MVBendInfo& info)
    : m_score(score), m_bend(bend), m_info(info)
{
    // Levels index the table of amounts.
    for (int8_t& v : m_info.values)
        if (v > MVBendInfo::kHighestStep)
            v = MVBendInfo::kHighestStep;
}

// The two settings are exchanged whole, so the same call serves undo.
void MVSetBendInfoCommand::Flip()
{
    if (!m_bend)
        return;
    const MVBendInfo former = m_bend->info;
    m_bend->info = m_info;
    m_info = former;
    // Only the drawing changes: the bend's node is made again, nothing is
    // laid out.
    MVCommandDirtyAtNote(m_bend->link, m_bend->pitch ? m_bend->pitch->note : nullptr);
}

MVDeleteBendCommand::MVDeleteBendCommand(MVScore* score, MVBend* bend)
    : m_score(score), m_bend(score ? bend : nullptr), m_pitch(bend ? bend->pitch : nullptr)
{
}

MVDeleteBendCommand::~MVDeleteBendCommand()
{
    // Only a bend this command took off.
    if (m_bend && m_pitch && !m_bend->pitch) {
        m_bend->link.Clear();
        delete m_bend;
    }
}

// The bend's own pitch pointer decides the direction. While the bend is off, m_pitch remembers
// where it goes back, and the command owns it.
void MVDeleteBendCommand::Flip()
{
    if (!m_bend)
        return;
    if (m_bend->pitch) {
        m_score->SetPitchBend(m_bend->pitch, nullptr);
        return;
    }
    // Back on its pitch, unless the pitch took another bend meanwhile.
    if (m_pitch && !m_pitch->Marks().bend)
        m_score->SetPitchBend(m_pitch, m_bend);
}

MVSetFingerPickingCommand::MVSetFingerPickingCommand(MVScore* score, MVPitch* pitch, MVFingerPickingType type)
    : m_score(score), m_pitch(MVIsValidFingerPicking(type) ? pitch : nullptr), m_type(type)
{
}

// An invalid type left m_pitch null, so nothing happens. Otherwise the stored type and the pitch's
// change places, and the layout is marked even when they are equal.
void MVSetFingerPickingCommand::Flip()
{
    if (!m_pitch)
        return;
    const MVFingerPickingType former = m_pitch->fingering;
    m_pitch->fingering = m_type;
    m_type = former;
    MVConnCmdMarkChanged(m_score, m_pitch);
}
