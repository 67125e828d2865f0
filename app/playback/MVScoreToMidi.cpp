// The driver of the score-to-MIDI conversion: set-up, the bar walk through
// repeats, voltas and jump marks, the tempo and time-signature events, and
// the finishing of the tracks.

#include "app/playback/MVScoreToMidi.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/model/MVNoteTime.h"
#include "app/model/MVPart.h"
#include "app/model/MVScoreIterator.h"

namespace {

// Converts a score into MIDI tracks by walking its bars in playing order and placing the notes on
// one running tick count. Process clears the old state, then runs SetUp, Walk and Finish, each
// only if the one before succeeded. For a bar, Walk updates the tempo, asks VoltaPlays whether an
// ending is due, lets PlayBar write the events and has RepeatsAndJumps choose the next bar.
// m_passed holds both endings met and jumps taken, told apart by their mark. Tracks and open ties
// build up per stave until Finish closes them and fills the song.
bool MVPlaybackIsAlCoda(int32_t mark)
{
    return mark == MVBarRepeatDalSegnoAlCoda || mark == MVBarRepeatDaCapoAlCoda;
}

bool MVPlaybackIsAlFine(int32_t mark)
{
    return mark == MVBarRepeatDalSegnoAlFine || mark == MVBarRepeatDaCapoAlFine;
}

// The ending set of a bar: its bracket's passes, else its own volta
// number; 0 without one.
uint32_t MVPlaybackBarVoltaPasses(const MVBar& bar, const MVVoltaBracket** bracket)
{
    // A bracket wins over the bar's own number, even when its passes are 0. The out pointer is set
    // to null when there is no bracket, so the caller can use it to tell the two forms apart.
    const MVVoltaBracket* b = bar.GetVoltaBracket();
    if (bracket)
        *bracket = b;
    if (b)
        return b->passes;
    return bar.voltaNumber;
}

// True only where an ending begins, so that an ending of several bars is counted once per visit.
// Without a bracket, the bit of value 2 in voltaType marks the beginning.
bool MVPlaybackIsFirstVoltaBar(const MVBar& bar)
{
    if (const MVVoltaBracket* b = bar.GetVoltaBracket())
        return b->startBar == &bar;
    return bar.voltaNumber != 0 && (bar.voltaType & 2) != 0;
}

bool MVPlaybackEndingPlays(uint32_t passes, uint32_t pass)
{
    // With kPassSet the low bits are a set in which bit 0 stands for pass 1: pass 3 tests bit 2.
    // The range check keeps the shift valid and the flag bit out of the test. Without the flag the
    // value is a single pass number.
    if (passes & MVVoltaBracket::kPassSet)
        return pass >= 1 && pass <= 31 && (passes & (1u << (pass - 1))) != 0;
    return passes == pass;
}

// The highest ending a set names, 0 for none.
uint32_t MVPlaybackHighestEnding(uint32_t passes)
{
    if (passes & MVVoltaBracket::kPassSet) {
        // Scans from the top, so the first bit found is the highest ending. A set with bits 0 and
        // 2 names endings 1 and 3 and gives 3.
        for (int bit = 30; bit >= 0; --bit)
            if (passes & (1u << bit))
                return static_cast<uint32_t>(bit) + 1;
        return 0;
    }
    return passes;
}

} // namespace

// Song, score and records are held by reference and must outlive the converter. The default range
// is the whole score; an empty score sets no range here, and SetUp turns it down.
MVScoreToMidi::MVScoreToMidi(LMidiSong& song, const MVScore& score, LArray<MVMidiEventData>& records, bool silentEnd)
    : m_song(song), m_score(score), m_records(records), m_silentEnd(silentEnd)
{
    if (score.barCount) {
        startBar = score.GetBar(0);
        endBar = score.GetBar(score.barCount - 1);
    }
}

// A null note, or one without a cell, bar or voice, leaves the range as it was. The exact
// durations are summed first and rounded once, just as PlayBar rounds a note's position, so the
// start note itself is not taken for one that lies before the start.
void MVScoreToMidi::SetStartNote(const MVNote* note)
{
    if (!note || !m_score.barCount)
        return;
    const MVCell* cell = note->GetCell();
    if (!cell || !cell->bar || !note->voice)
        return;
    startBar = cell->bar;
    double time = 0;
    for (const MVBaseNote* n = note->voice->notes.GetHead(); n && n != note; n = n->next)
        time += MVComputeNoteDurationExact(n);
    startTime = static_cast<uint32_t>(std::llround(time));
}

// Tells whether playing order can differ from written order. A begin-repeat line alone does not
// count, since nothing returns to it without an end-repeat, but any mark does, even a lone segno
// or coda.
bool MVScoreToMidi::HasRepetition() const
{
    for (uint32_t i = 0; i < m_score.barCount; ++i) {
        const MVBar* bar = m_score.GetBar(i);
        if (bar && (bar->repeatMark != MVBarRepeatNone || bar->endBarLine == MVBarLineEndRepeat ||
                    bar->endBarLine == MVBarLineDoubleRepeat))
            return true;
    }
    return false;
}

void MVScoreToMidi::Reset()
{
    m_barCache.Free();
    m_cellDynamics.Free();
    // The hairpins are owned through raw pointers and must be deleted before their lists are
    // freed. The loop relies on m_staveCount still being the count of the last run, which is why
    // Reset comes before SetUp reads the new one.
    for (uint32_t s = 0; s < m_staveCount && m_staveHairpins.Get(); ++s) {
        for (MVTimedHairpin* h : m_staveHairpins[s])
            delete h;
    }
    m_staveHairpins.Free();
    m_accidentals.Free();
    m_ties.Free();
    m_tracks.Free();
    m_staveChannel.Free();
    m_repeats.Clear();
    m_passed.Clear();
    m_playedGlissandi.SetCount(0);
}

MVPlaybackState* MVScoreToMidi::FindPlaybackState(LList<MVPlaybackState>& list, const MVBar* bar)
{
    // Records with a mark are jumps taken from the same bar, kept in the same list; only those
    // with mark 0 count visits.
    for (MVPlaybackState* s = list.GetHead(); s; s = s->next)
        if (s->bar == bar && s->mark == 0)
            return s;
    return nullptr;
}

MVPlaybackState* MVScoreToMidi::FindPlaybackStateWithMaxPlayTimes(LList<MVPlaybackState>& list, const MVBar* bar)
{
    if (!bar)
        return nullptr;
    MVPlaybackState* best = nullptr;
    for (MVPlaybackState* s = list.GetHead(); s; s = s->next)
        if (s->bar == bar && s->mark == 0 && (!best || s->count > best->count))
            best = s;
    return best;
}

void MVScoreToMidi::AppendSlientNote(uint32_t tick, LMidiTrack& track)
{
    // A note-on with velocity 0 makes no sound but gives the track an event at this tick, so a
    // track can be made to last until the song's end.
    track.AppendEvent(LMidiEvent(static_cast<int32_t>(tick), 0x90, 0, 0));
    track.AppendEvent(LMidiEvent(static_cast<int32_t>(tick + 1), 0x80, 0, 0));
}

int MVScoreToMidi::ApplyInstrument(LMidiTrack& track, const MVStave* stave) const
{
    if (!stave)
        return 0;
    const uint8_t channel = stave->staffType == MVStaffTypePercussion ? kMVPercussionChannel : 0;
    // Program changes carry a 7-bit data byte, hence the mask. The channel goes into the low half
    // of the status byte.
    track.AppendEvent(LMidiEvent(0, static_cast<uint8_t>(0xC0 | channel), stave->instrument & 0x7F, 0));
    return channel;
}

uint32_t MVScoreToMidi::GetBarDuration(const MVBar& bar)
{
    // A cached duration of 0 means not yet computed, so a bar whose length really is 0 is worked
    // out again on each call.
    MVBarCacheParams* cache = bar.index < m_barCount && m_barCache.Get() ? &m_barCache[bar.index] : nullptr;
    if (cache && cache->duration)
        return cache->duration;
    const uint32_t denominator = bar.timeSignature.beatUnit;
    // Written lengths count 32 units to a 256th note, so a quarter is 2048. A 3/4 bar gives (256 /
    // 4) * 3 * 32 = 6144, and so does 6/8. A beat unit of 0 gives 0 instead of a division by zero.
    const uint32_t notated = denominator ? (256 / denominator) * bar.timeSignature.beats * 32 : 0;
    uint32_t longest = 0;
    for (uint32_t s = 0; s < bar.cellCount && s < m_score.staveCount; ++s) {
        const MVCell* cell = bar.GetCell(s);
        if (!cell)
            continue;
        for (const MVVoice& voice : cell->voices) {
            double exact = 0;
            for (const MVBaseNote* n = voice.notes.GetHead(); n; n = n->next)
                exact += MVComputeNoteDurationExact(n);
            const uint32_t sum = static_cast<uint32_t>(std::llround(exact));
            if (sum > longest)
                longest = sum;
        }
    }
    // An overfull voice stretches the bar: five quarters in a 4/4 bar make 10240 against the
    // notated 8192. Fermata holds are not part of this length; PlayBar adds those itself.
    const uint32_t duration = notated > longest ? notated : longest;
    if (cache)
        cache->duration = duration;
    return duration;
}

// --- Process ---------------------------------------------------------------

int MVScoreToMidi::Process(LProcessInterface& process)
{
    // The old hairpins, ties and visit counts have to go first, or a second run would go on from
    // the state of the first.
    Reset();
    m_recordCount = 0;
    m_recordCapacity = 0;
    m_records.Free();
    m_overBudget = false;
    const int setUp = SetUp(process);
    if (setUp != LProcessResultDone)
        return setUp;
    const int walked = Walk(process);
    if (walked != LProcessResultDone)
        return walked;
    return Finish(process);
}

int MVScoreToMidi::SetUp(LProcessInterface& process)
{
    m_barCount = m_score.barCount;
    m_staveCount = m_score.staveCount;
    if (!m_barCount || !m_staveCount || !m_score.bars.Get() || !m_score.staves.Get())
        return LProcessResultFailed;
    // One stave with playback switched on is enough. If all are off, Finish would append no track,
    // so the conversion fails here before any work.
    bool audible = false;
    for (uint32_t s = 0; s < m_staveCount; ++s)
        if (const MVStave* stave = m_score.GetStave(s); stave && stave->bPlayback)
            audible = true;
    if (!audible)
        return LProcessResultFailed;

    // Widened before the product, so that a large score cannot overflow 32 bits and end up with
    // too small an array.
    const uint64_t cells = static_cast<uint64_t>(m_barCount) * m_staveCount;
    if (!m_barCache.SetArrayCapacity(m_barCount) || !m_cellDynamics.SetArrayCapacity(cells) ||
        !m_staveHairpins.SetArrayCapacity(m_staveCount) || !m_accidentals.SetArrayCapacity(m_staveCount) ||
        !m_ties.SetArrayCapacity(static_cast<uint64_t>(m_staveCount) * 4 * kMVStepCount) ||
        !m_tracks.SetArrayCapacity(m_staveCount) || !m_staveChannel.SetArrayCapacity(m_staveCount))
        return LProcessResultFailed;
    PreprocessHairpin();

    // A missing or out-of-range end falls back to the first or last bar of the score. The two may
    // come in either order: a start at 12 and an end at 4 play bars 4 to 12.
    uint32_t a = startBar && startBar->index < m_barCount ? startBar->index : 0;
    uint32_t b = endBar && endBar->index < m_barCount ? endBar->index : m_barCount - 1;
    m_firstBar = a < b ? a : b;
    m_lastBar = a < b ? b : a;

    m_song.SetTimeDivision(kMVMidiTicksPerQuarter);
    const MVBar& first = *m_score.bars[0];
    m_currentTempo = LMidiTempoEvent();
    // Forced, so the song has a tempo at tick 0 even where it equals the default that
    // m_currentTempo was just reset to. A zero tempo or beat unit in the first bar still adds
    // nothing.
    AppendTempoEvent(0, first.tempo, first.tempoBeatUnit, true);

    if (process.IsToStop())
        return LProcessResultStopped;

    // Channels: percussion on 9; fewer than 16 staves one channel each,
    // leaving 9 out; with more, one per instrument (BuildInstrumentChannels).
    for (uint32_t s = 0; s < m_staveCount; ++s) {
        const MVStave* stave = m_score.GetStave(s);
        // Staves 0 to 8 keep their number and the later ones move up by one: stave 9 gets channel
        // 10, stave 14 gets 15. With 16 or more staves the numbers can pass 15; a stave that keeps
        // such a number is skipped wherever events are written.
        int32_t channel = static_cast<int32_t>(s <= 8 ? s : s + 1);
        if (stave && stave->staffType == MVStaffTypePercussion)
            channel = kMVPercussionChannel;
        m_staveChannel[s] = channel;
    }
    if (m_staveCount >= 16)
        BuildInstrumentChannels(m_firstBar);
    for (uint32_t s = 0; s < m_staveCount; ++s) {
        const MVStave* stave = m_score.GetStave(s);
        const int32_t channel = ChannelForStave(s);
        if (stave && channel >= 0 && channel <= 15)
            m_tracks[s].AppendEvent(LMidiEvent(0, static_cast<uint8_t>(0xC0 | channel), stave->instrument & 0x7F, 0));
    }

    // When playing starts inside the score, the bars before it are never visited, so their signs
    // are collected here. Without this, a repeat end or a dal segno in the played part would not
    // know where to return to.
    if (playRepeats) {
        m_repeatStart = m_segno = m_coda1 = m_coda2 = m_toCoda = m_codaAfterToCoda = m_lastVoltaBar = -1;
        m_pass = 1;
        if (m_firstBar > 0) {
            // Searches backwards, so the nearest repeat start before the first bar wins. If there
            // is none, m_repeatStart stays -1 and a repeat returns to bar 0.
            for (int64_t i = static_cast<int64_t>(m_firstBar) - 1; i >= 0; --i) {
                if (process.IsToStop())
                    return LProcessResultStopped;
                const MVBarLineType line = m_score.bars[i]->endBarLine;
                if (line == MVBarLineBeginRepeat || line == MVBarLineDoubleRepeat) {
                    m_repeatStart = i;
                    break;
                }
            }
            for (uint32_t i = 0; i < m_firstBar; ++i) {
                if (process.IsToStop())
                    return LProcessResultStopped;
                const int32_t mark = m_score.bars[i]->repeatMark;
                if (mark == MVBarRepeatCoda) {
                    if (m_coda1 < 0)
                        m_coda1 = i;
                    else if (m_coda2 < 0)
                        m_coda2 = i;
                    // Takes the first coda after the To Coda and then leaves it alone. With To
                    // Coda on bar 6 and codas on 4, 12 and 20, it becomes 12.
                    if (m_toCoda >= 0 && m_codaAfterToCoda < m_toCoda)
                        m_codaAfterToCoda = i;
                } else if (mark == MVBarRepeatSegno && m_segno < 0) {
                    m_segno = i;
                } else if (mark == MVBarRepeatToCoda && m_toCoda < 0) {
                    m_toCoda = i;
                }
                if (m_segno >= 0 && m_toCoda >= 0 && m_codaAfterToCoda >= m_toCoda)
                    break;
            }
        }
        // Jumps can play bars more than once or not at all, so the share of the work done is not
        // known ahead. Without repeats, Walk reports a plain fraction.
        process.SetProgressIndeterminateOn();
    }
    return LProcessResultDone;
}

void MVScoreToMidi::BuildInstrumentChannels(uint32_t barIndex)
{
    // The table is rebuilt for each bar played, so instruments that are absent from the bar take
    // up no channel. Staves without a cell, and those outside the filter, keep the channel they
    // had.
    for (bool& has : m_instrumentHasChannel)
        has = false;
    m_nextFreeChannel = 0;
    const MVBar* bar = m_score.GetBar(barIndex);
    if (!bar)
        return;
    for (uint32_t s = 0; s < m_staveCount; ++s) {
        const MVStave* stave = m_score.GetStave(s);
        if (!stave || !bar->GetCell(s) || (staveFilter >= 0 && static_cast<int32_t>(s) != staveFilter))
            continue;
        if (stave->staffType == MVStaffTypePercussion) {
            m_staveChannel[s] = kMVPercussionChannel;
            continue;
        }
        const uint8_t instrument = stave->instrument;
        if (!m_instrumentHasChannel[instrument]) {
            uint8_t channel = 15;
            // Hands out 0 to 8, then 10 to 14, in the order the instruments appear, stepping over
            // the percussion channel. When those 14 are used up, every further instrument shares
            // channel 15.
            if (m_nextFreeChannel < 14) {
                channel = m_nextFreeChannel < 9 ? m_nextFreeChannel : static_cast<uint8_t>(m_nextFreeChannel + 1);
                ++m_nextFreeChannel;
            }
            m_instrumentChannel[instrument] = channel;
            m_instrumentHasChannel[instrument] = true;
        }
        m_staveChannel[s] = m_instrumentChannel[instrument];
    }
}

int32_t MVScoreToMidi::ChannelForStave(uint32_t staveIndex)
{
    // The result can be -1 or above 15; callers check for 0 to 15 before they build a status byte
    // from it.
    return staveIndex < m_staveCount ? m_staveChannel[staveIndex] : -1;
}

void MVScoreToMidi::EmitTimeSignature(const MVBar& bar, uint32_t tick)
{
    // Written only on a change. The flag is needed besides the comparison because the first bar
    // has no earlier signature to compare with.
    if (m_timeSignatureEmitted && bar.timeSignature == m_lastTimeSignature)
        return;
    m_timeSignatureEmitted = true;
    m_lastTimeSignature = bar.timeSignature;
    const uint32_t d = bar.timeSignature.beatUnit ? bar.timeSignature.beatUnit : 1;
    // MIDI stores the denominator as a power of two: 4 becomes 2 and 8 becomes 3. A beat unit of 0
    // is treated as 1, as its logarithm does not exist.
    const uint8_t power = static_cast<uint8_t>(std::lround(std::log2(static_cast<double>(d))));
    m_song.timeSignatures.AddTail(new (std::nothrow) LMidiTimeSignatureEvent(
        static_cast<int32_t>(tick), static_cast<uint8_t>(bar.timeSignature.beats), power, 24, 8));
}

int MVScoreToMidi::Walk(LProcessInterface& process)
{
    uint32_t e = m_firstBar;
    m_barTick = 0;
    m_timeSignatureEmitted = false;
    uint32_t visits = 0;
    while (e <= m_lastBar && !m_endAfterBar) {
        // Counts skipped endings as well as played bars, so that signs which send the walk round
        // in a circle end in a failure and not in an endless loop.
        if (++visits > kMVScoreToMidiMaxBarVisits)
            return LProcessResultFailed;
        UpdateTempoEvents(e, m_barTick);
        if (playRepeats) {
            uint32_t next = e;
            // A skipped ending takes no time: m_barTick stays as it is and the loop tries the bar
            // named in next, which may itself begin another ending.
            if (!VoltaPlays(e, next)) {
                e = next;
                continue;
            }
        }
        const MVBar& bar = *m_score.bars[e];
        EmitTimeSignature(bar, m_barTick);
        if (m_staveCount >= 16)
            BuildInstrumentChannels(e);
        uint32_t length = 0;
        bool stopped = false;
        // PlayBar returns false both for a stop and for a failure; only the stopped flag tells
        // them apart.
        if (!PlayBar(process, e, length, stopped))
            return stopped ? LProcessResultStopped : LProcessResultFailed;
        bool step = true;
        uint32_t next = e;
        if (playRepeats) {
            RepeatsAndJumps(e, next, step);
        } else {
            process.SetProgress(static_cast<double>(e - m_firstBar) / (m_lastBar - m_firstBar + 1));
        }
        // A repeat start is stored as the bar whose end line carries the sign, so the walk goes on
        // one bar after it. Jumps to a bar itself, such as the segno, come with step off.
        e = step ? next + 1 : next;
        // Events store their tick as a signed 32-bit number, so a song that would run past that
        // limit fails before the count is moved on.
        if (static_cast<uint64_t>(m_barTick) + length > 0x7FFFFFFFu)
            return LProcessResultFailed;
        m_barTick += length;
    }
    return LProcessResultDone;
}

bool MVScoreToMidi::VoltaPlays(uint32_t e, uint32_t& next)
{
    const MVBar& bar = *m_score.bars[e];
    const MVVoltaBracket* bracket = nullptr;
    const uint32_t passes = MVPlaybackBarVoltaPasses(bar, &bracket);
    // Bars inside an ending simply play; the decision falls on its first bar, and a skip leaps
    // over the rest.
    if (!passes || !MVPlaybackIsFirstVoltaBar(bar))
        return true;
    MVPlaybackState* state = FindPlaybackState(m_passed, &bar);
    m_lastVoltaBar = e;
    if (!state) {
        // An ending first met on a later pass of its section (ending 2
        // after one jump back) counts on from that pass.
        MVPlaybackState* added = new (std::nothrow) MVPlaybackState;
        if (added) {
            added->bar = &bar;
            added->count = m_pass;
            m_passed.AddHead(added);
        }
        return true;
    }
    // Counted even when the ending is then skipped. Ending 1 plays on the first visit with count
    // 1; after the jump back its count is 2, it is skipped, and ending 2 is met for the first time
    // on pass 2 and plays.
    ++state->count;
    const MVPlaybackState* most = FindPlaybackStateWithMaxPlayTimes(m_passed, &bar);
    const uint32_t pass = most ? most->count : state->count;
    if (MVPlaybackEndingPlays(passes, pass))
        return true;
    // Skip the bracket.
    const uint32_t j = MVFindVoltaEndBar(m_score, e);
    const bool open = bracket ? bracket->bOpen : (bar.voltaType & 8) != 0;
    // A closed ending, one that ends with a repeat sign, or one that reaches the last bar is left
    // at its end. An open ending without that sign runs on, so the search below goes to the next
    // ending or past the next repeat end. If it is drawn over bar 5 only and the repeat sign is on
    // bar 7, the walk goes on at bar 8.
    if (j >= m_lastBar || !open) {
        next = j > m_lastBar ? j : j + 1;
        return false;
    }
    const MVBarLineType line = m_score.bars[j]->endBarLine;
    if (line == MVBarLineEndRepeat || line == MVBarLineDoubleRepeat) {
        next = j + 1;
        return false;
    }
    uint32_t k = j + 1;
    for (; k <= m_lastBar; ++k) {
        const MVBar& candidate = *m_score.bars[k];
        if (MVPlaybackBarVoltaPasses(candidate, nullptr) && MVPlaybackIsFirstVoltaBar(candidate))
            break;
        const MVBarLineType l = candidate.endBarLine;
        if (l == MVBarLineEndRepeat || l == MVBarLineDoubleRepeat) {
            ++k;
            break;
        }
    }
    next = k;
    return false;
}

bool MVScoreToMidi::RepeatsAndJumps(uint32_t played, uint32_t& e, bool& step)
{
    const MVBar& bar = *m_score.bars[played];
    e = played;
    step = true;
    bool repeating = false;
    if (bar.endBarLine == MVBarLineBeginRepeat) {
        m_repeatStart = played;
        m_pass = 1;
    } else if (bar.endBarLine == MVBarLineEndRepeat || bar.endBarLine == MVBarLineDoubleRepeat) {
        MVPlaybackState* state = FindPlaybackState(m_repeats, &bar);
        if (!state) {
            // A repeat first met on a later pass of its section (the end of
            // ending 2) has those passes behind it already.
            state = new (std::nothrow) MVPlaybackState;
            if (state) {
                state->bar = &bar;
                state->count = m_pass - 1;
                m_repeats.AddHead(state);
            }
        }
        // If no record could be made, the count is set so high that the repeat is not taken, since
        // an uncounted repeat would never finish.
        const uint32_t count = state ? ++state->count : 0xFFFFFFFFu;
        int64_t passes = bar.repeatPlayCount;
        // An ending counts only if it lies in the current section. The highest ending needs one
        // pass more after it: an ending for passes 1 and 2 returns twice, so passes becomes 3 even
        // where the bar asks for 2.
        if (m_lastVoltaBar >= 0 && (m_repeatStart < 0 || m_lastVoltaBar >= m_repeatStart)) {
            const uint32_t k = MVPlaybackHighestEnding(MVPlaybackBarVoltaPasses(*m_score.bars[m_lastVoltaBar], nullptr));
            if (k && static_cast<int64_t>(k) + 1 > passes)
                passes = static_cast<int64_t>(k) + 1;
        }
        // With a play count of 2 and no endings, the first visit has count 1 and returns, setting
        // m_pass to 2. The second has count 2 and goes on.
        if (static_cast<int64_t>(count) < passes) {
            repeating = true;
            m_pass = count + 1;
            if (m_repeatStart >= 0) {
                e = static_cast<uint32_t>(m_repeatStart);
                step = true;
            } else {
                e = 0;
                step = false;
            }
        } else {
            // The section is finished, so the passes start again at 1. A double repeat sign also
            // opens the next section.
            m_pass = 1;
            if (bar.endBarLine == MVBarLineDoubleRepeat)
                m_repeatStart = played;
        }
    }

    // A jump back to before the first bar leaves the marks alone.
    const uint32_t here = e;
    if (here < m_firstBar)
        return true;
    const int32_t mark = bar.repeatMark;
    if (mark == MVBarRepeatNone)
        return true;
    // The repeat is played out before the bar's jump leaves it: the jump
    // waits for the pass that goes on.
    const bool moves = mark != MVBarRepeatSegno && mark != MVBarRepeatCoda;
    if (repeating && moves)
        return true;
    // A jump is identified by its bar and mark together and is taken once. On the second arrival
    // the walk goes straight on, or it would circle for good.
    auto taken = [&]() {
        for (MVPlaybackState* s = m_passed.GetHead(); s; s = s->next)
            if (s->bar == &bar && s->mark == mark)
                return true;
        return false;
    };
    auto take = [&]() {
        MVPlaybackState* s = new (std::nothrow) MVPlaybackState;
        if (!s)
            return;
        s->bar = &bar;
        s->count = 1;
        s->mark = mark;
        m_passed.AddHead(s);
    };
    // take() adds at the head, so right after a jump this is its mark, which Fine, To Coda and
    // Coda test below.
    const int32_t newest = m_passed.GetHead() ? m_passed.GetHead()->mark : 0;
    const int64_t thisBar = here;
    switch (mark) {
    case MVBarRepeatSegno:
        if (m_segno < 0)
            m_segno = thisBar;
        break;
    case MVBarRepeatDalSegno:
    case MVBarRepeatDalSegnoAlCoda:
    case MVBarRepeatDalSegnoAlFine:
        if (m_segno >= 0 && !taken()) {
            take();
            e = static_cast<uint32_t>(m_segno);
            step = false;
        }
        break;
    case MVBarRepeatDaCapo:
    case MVBarRepeatDaCapoAlCoda:
    case MVBarRepeatDaCapoAlFine:
        if (!taken()) {
            take();
            e = 0;
            step = false;
        }
        break;
    case MVBarRepeatFine:
        // On the way to the jump a Fine is passed over. After the return Walk still adds the
        // length of this bar before it ends, so the closing events land at the bar's end.
        if (MVPlaybackIsAlFine(newest))
            m_endAfterBar = true;
        break;
    case MVBarRepeatToCoda:
        if (m_toCoda < 0)
            m_toCoda = thisBar;
        if (thisBar == m_toCoda && MVPlaybackIsAlCoda(newest)) {
            if (m_codaAfterToCoda < 0) {
                for (uint32_t i = static_cast<uint32_t>(m_toCoda) + 1; i < m_barCount; ++i)
                    if (m_score.bars[i]->repeatMark == MVBarRepeatCoda) {
                        m_codaAfterToCoda = i;
                        break;
                    }
            }
            // A coda that begins right after the return holds no mark of its
            // own (the bar's one mark is the return): it follows that bar.
            if (m_codaAfterToCoda < 0 && m_passed.GetHead() && m_passed.GetHead()->bar &&
                static_cast<int64_t>(m_passed.GetHead()->bar->index) > m_toCoda)
                m_codaAfterToCoda = m_passed.GetHead()->bar->index;
            // The walk lands on the bar after the marked one: with To Coda on bar 10 and the coda
            // mark on 20, bar 21 is next. When no coda was found the value is still -1 and the
            // song ends with this bar.
            if (m_codaAfterToCoda >= m_toCoda) {
                e = static_cast<uint32_t>(m_codaAfterToCoda) + 1;
                step = false;
            } else {
                m_endAfterBar = true;
            }
        }
        break;
    case MVBarRepeatCoda:
        if (m_coda1 < 0) {
            m_coda1 = thisBar;
        } else if (m_coda2 < 0) {
            m_coda2 = thisBar;
        } else if (!repeating && m_toCoda < 0 && thisBar == m_coda1 && MVPlaybackIsAlCoda(newest)) {
            e = static_cast<uint32_t>(m_coda2) + 1;
            step = false;
        } else if (m_toCoda >= 0 && m_codaAfterToCoda < m_toCoda) {
            m_codaAfterToCoda = thisBar;
        }
        break;
    default:
        break;
    }
    return true;
}

// Gives the cell whose notes sound in this bar, or null if the stave has no usable cell here or is
// filtered out. For a simile that is the cell of the bar it repeats.
const MVCell* MVScoreToMidi::PlayedCell(uint32_t barIndex, uint32_t stave) const
{
    const MVBar& bar = *m_score.bars[barIndex];
    const MVCell* cell = bar.GetCell(stave);
    if (!cell || !cell->stave || (staveFilter >= 0 && static_cast<int32_t>(stave) != staveFilter))
        return nullptr;
    if (!cell->simile)
        return cell;
    // The simile pointer is followed only after it was found in the score's list. If it is not
    // there, or has no source bar, the cell's own notes are played.
    for (const MVSimile* sm = m_score.similes.GetHead(); sm; sm = sm->next)
        if (sm == cell->simile) {
            const unsigned from = GetSimileRepeatSourceBar(m_score, barIndex, *cell->simile);
            if (from != kMVIndexNone && from < m_barCount)
                if (const MVCell* other = m_score.bars[from]->GetCell(stave))
                    return other;
            break;
        }
    return cell;
}

bool MVScoreToMidi::CollectFermatas(uint32_t barIndex)
{
    m_fermatas.SetCount(0);
    bool anyNote = false;
    for (uint32_t s = 0; s < m_staveCount; ++s) {
        const MVCell* source = PlayedCell(barIndex, s);
        if (!source)
            continue;
        for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v) {
            const MVVoice& voice = source->voices[v];
            // Set before the mute test, so a bar whose only notes are in muted voices still counts
            // as having notes. Rests in the list count too.
            if (voice.notes.GetHead())
                anyNote = true;
            if (voiceMuted[v])
                continue;
            double w = 0;
            for (const MVBaseNote* n = voice.notes.GetHead(); n; n = n->next) {
                const double d = MVComputeNoteDurationExact(n);
                if (n->GetArticulationMark(MVAccentFermata) && d > 0) {
                    // Kept sorted and merged: the held stretches of the bar.
                    double from = w;
                    double to = w + d;
                    uint64_t i = 0;
                    while (i < m_fermatas.GetCount() && m_fermatas[i].to < from)
                        ++i;
                    uint64_t j = i;
                    // Touching spans merge like overlapping ones: 0 to 2048 and 1024 to 3072
                    // become 0 to 3072. Without the merge, two voices with a fermata at the same
                    // moment would hold the bar twice.
                    while (j < m_fermatas.GetCount() && m_fermatas[j].from <= to) {
                        from = std::min(from, m_fermatas[j].from);
                        to = std::max(to, m_fermatas[j].to);
                        ++j;
                    }
                    if (j > i) {
                        m_fermatas[i] = {from, to};
                        const uint64_t count = m_fermatas.GetCount();
                        for (uint64_t k = j; k < count; ++k)
                            m_fermatas[i + 1 + (k - j)] = m_fermatas[k];
                        // The merged spans shrink to one, so a new span that joins three old ones
                        // lowers the count by two. The tail was moved down first, while the old
                        // count still covered it.
                        m_fermatas.SetCount(count - (j - i - 1));
                    } else if (m_fermatas.Add(MVFermataSpan{from, to})) {
                        // Add puts the span at the end only to make room; the later ones then move
                        // up by one and the new span goes into its sorted place.
                        for (uint64_t k = m_fermatas.GetCount() - 1; k > i; --k)
                            m_fermatas[k] = m_fermatas[k - 1];
                        m_fermatas[i] = {from, to};
                    }
                }
                w += d;
            }
        }
    }
    return anyNote;
}

double MVScoreToMidi::FermataHold(double from, double to) const
{
    // A hold adds half of the time a note shares with the spans. A note from 0 to 4096 with a span
    // from 2048 to 4096 overlaps by 2048 and is held for 1024 more. All times here are written
    // times, without earlier holds.
    double held = 0;
    for (const MVFermataSpan& span : m_fermatas) {
        const double a = std::max(from, span.from);
        const double b = std::min(to, span.to);
        if (b > a)
            held += b - a;
    }
    return held * 0.5;
}

bool MVScoreToMidi::PlayBar(LProcessInterface& process, uint32_t e, uint32_t& barLength, bool& stopped)
{
    const MVBar& bar = *m_score.bars[e];
    const bool isStart = e == m_firstBar;
    const bool isEnd = e == m_lastBar;
    // A fermata holds the whole bar at its moment, every voice and stave
    // alike: what sounds there is held with it and what follows waits.
    const bool anyNote = CollectFermatas(e);
    uint32_t longest = 0;
    for (uint32_t s = 0; s < m_staveCount; ++s) {
        const MVCell* source = PlayedCell(e, s);
        if (!source)
            continue;
        const MVCell* cell = bar.GetCell(s);
        MVAccidentalState& accidentals = m_accidentals[s];
        // The key comes from this bar's own cell even when the notes come from a simile's source.
        // Accidentals are shared by all voices of the stave and start afresh in each bar.
        accidentals.Init(cell->key);
        const int32_t channel = ChannelForStave(s);
        LMidiTrack& track = m_tracks[s];
        for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v) {
            // Ties live outside the bar so that they can reach into the next one. Each voice has a
            // row of kMVStepCount entries: stave 2, voice 1 starts at row 9.
            TieState* ties = &m_ties[(static_cast<uint64_t>(s) * 4 + v) * kMVStepCount];
            const MVVoice& voice = source->voices[v];
            // A muted voice makes no sound, but its accidentals are still entered because they are
            // written on the same stave and change how the other voices read.
            if (voiceMuted[v]) {
                for (const MVBaseNote* n = voice.notes.GetHead(); n; n = n->next)
                    for (const MVPitch* p : n->pitches)
                        if (p->accidental != MVAccidentalNone)
                            accidentals.Set(p->step, p->accidental);
                continue;
            }
            // Onsets are rounded from the exact time into the bar, so that
            // tuplet notes do not lose a tick each and the bar ends on time.
            double w = 0;  // written time into the bar
            double q = 0;  // played time of the notes played in this voice
            for (const MVBaseNote* base = voice.notes.GetHead(); base; base = base->next) {
                if (process.IsToStop()) {
                    stopped = true;
                    return false;
                }
                // The cast relies on the voice lists holding nothing but MVNote objects.
                const MVNote& note = static_cast<const MVNote&>(*base);
                const double written = MVComputeNoteDurationExact(&note);
                const double held = FermataHold(w, w + written);
                const double occupied = written + held;
                // Measured in written time, to compare with startTime and endTime, whereas the
                // onset below comes from played time with its holds. Three equal notes in a
                // quarter of 2048 fall at 0, 683 and 1365, and the next beat at exactly 2048.
                const uint32_t position = static_cast<uint32_t>(std::llround(w));
                w += written;
                // Skipped notes do not move the played time, so the first note played falls on the
                // bar's tick. Accidentals before the start note are still entered, as they apply
                // to the notes after it. A note that begins exactly at endTime still plays.
                if ((isStart && position < startTime) || (isEnd && position > endTime)) {
                    if (isStart && position < startTime)
                        for (const MVPitch* pitch : note.pitches)
                            if (pitch->accidental != MVAccidentalNone)
                                accidentals.Set(pitch->step, pitch->accidental);
                    continue;
                }
                const uint32_t onset = m_barTick + static_cast<uint32_t>(std::llround(q));
                // Moved on before the channel test, so a stave that cannot sound still counts
                // toward the length of the bar.
                q += occupied;
                if (channel < 0 || channel > 15)
                    continue;
                // A fermata note lengthens itself through its articulation;
                // a note held by another voice's fermata by its share.
                const float scale = held > 0 && !note.GetArticulationMark(MVAccentFermata) && written > 0
                                        ? static_cast<float>(occupied / written)
                                        : 1.0f;
                // A first pitch with velocity 0 marks a rest. It has already used up its time
                // above.
                const bool rest = !note.pitches.IsEmpty() && note.pitches[0]->velocity == 0;
                const bool tremolo = AddTwoNoteTremoloPitchEvents(note, onset, position, static_cast<uint8_t>(channel),
                                                                  track, accidentals, ties);
                if (!tremolo && !rest)
                    AddNoteEvents(note, onset, GetNoteVelocity(note, position), static_cast<uint8_t>(channel), track,
                                  accidentals, ties, scale);
                if (tremolo || !rest)
                    AddVibratoEvents(note, onset, static_cast<uint8_t>(channel), track);
                if (m_overBudget)
                    return false;
            }
            // The longest voice sets the bar's length, holds included, so all staves start the
            // next bar together.
            const uint32_t played = static_cast<uint32_t>(std::llround(q));
            if (played > longest)
                longest = played;
        }
    }
    const uint32_t d = bar.timeSignature.beatUnit;
    const uint32_t notated = d ? (256 / d) * bar.timeSignature.beats * 32 : 0;
    barLength = longest;
    // A multi-bar rest stands for several bars: four bars of 3/4 take 4 * 6144 = 24576.
    if (bar.multiRestCount)
        barLength = bar.multiRestCount * notated;
    else if (!anyNote)
        // A bar with no note at all is a bar of silence, not no bar.
        barLength = notated;
    return true;
}

int MVScoreToMidi::Finish(LProcessInterface& process)
{
    // Nothing was recorded, so there is no song to hand on; the export job reports this as having
    // no audible notes.
    if (m_recordCount == 0)
        return LProcessResultFailed;
    for (uint32_t s = 0; s < m_staveCount; ++s) {
        LMidiTrack& track = m_tracks[s];
        const MVStave* stave = m_score.GetStave(s);
        const int32_t channel = ChannelForStave(s);
        if (track.GetCount() && channel >= 0 && channel <= 15) {
            // Ties still open after the last bar get their note-off at the end of the song, or the
            // notes would go on sounding. This has to come before the sort and before the track is
            // appended.
            for (uint32_t v = 0; v < 4; ++v)
                for (uint32_t step = 0; step < kMVStepCount; ++step) {
                    TieState& tie = m_ties[(static_cast<uint64_t>(s) * 4 + v) * kMVStepCount + step];
                    if (!tie.pitch)
                        continue;
                    AppendEvent(MVMidiEventNoteOff, tie.pitch, m_barTick, static_cast<uint8_t>(channel), tie.key,
                                static_cast<uint8_t>(tie.pitch->velocity > 127 ? 127 : tie.pitch->velocity), track);
                    tie = TieState();
                }
        }
        if (m_silentEnd && track.GetCount())
            AppendSlientNote(m_barTick, track);
        // Events were written voice by voice and so are not in time order within a bar.
        track.Sort();
        // A stave with playback off has been walked for its timing like the others, but its track
        // stays out of the song.
        if (stave && stave->bPlayback)
            m_song.AppendTrack(track);
        if (process.IsToStop())
            return LProcessResultStopped;
    }
    return m_overBudget ? LProcessResultFailed : LProcessResultDone;
}

// --- Tempo events ----------------------------------------------------------

void MVScoreToMidi::AppendTempoEvent(uint32_t tick, uint32_t tempo, uint32_t beatUnit, bool force)
{
    if (!tempo || !beatUnit)
        return;
    // The scale is a percentage, and the tempo is rounded to a whole number first: 95 at 50
    // percent gives 48. The beat unit counts 256ths, so a quarter is 64 and 64 * 120 * 4 / 256 is
    // 120 quarters a minute, while an eighth, 32, at the same number gives 60.
    const double scaled = std::floor(static_cast<double>(tempo) * tempoScale / 100.0 + 0.5);
    const double bpm = (static_cast<double>(beatUnit) * scaled * 4.0) / 256.0;
    LMidiTempoEvent event(static_cast<int32_t>(tick), 0);
    event.SetTempo(bpm);
    if (!event.tempo)
        return;
    // Compares the tempo in its stored form, so changes too small to show there add no event.
    if (!force && event.tempo == m_currentTempo.tempo)
        return;
    m_currentTempo = event;
    m_song.AppendTempo(event);
}

void MVScoreToMidi::UpdateTempoEvents(uint32_t barIndex, uint32_t barTick)
{
    // The cache has to be brought up to date before it is read. A bar left without a tempo or beat
    // unit adds no events at all, not even for its points.
    UpdateTempoCache(barIndex);
    const MVBarCacheParams& cache = m_barCache[barIndex];
    if (!cache.tempo || !cache.beatUnit)
        return;
    AppendTempoEvent(barTick, cache.tempo, cache.beatUnit, false);
    const bool inStart = barIndex == m_firstBar && startTime > 0;
    bool heldBack = false;
    const uint64_t n = cache.tempoPoints.GetCount();
    for (uint64_t i = 0; i < n; ++i) {
        const MVTempoPoint& point = cache.tempoPoints[i];
        if (inStart && point.offset < startTime) {
            // Of the points before the start note only the last one matters, as it holds the tempo
            // in force there. With a start at 2048 and points at 0, 1024 and 3072, the first is
            // held back, the second is written on the bar's tick and the third 1024 ticks later.
            const bool nextAlsoBefore = i + 1 < n && cache.tempoPoints[i + 1].offset <= startTime;
            if (nextAlsoBefore) {
                heldBack = true;
                continue;
            }
            AppendTempoEvent(barTick, point.tempo, point.beatUnit, heldBack);
            heldBack = false;
            continue;
        }
        // The start bar plays from the start note: its points come that
        // much earlier (none lies before it here).
        const uint32_t at = inStart ? barTick + (point.offset - startTime) : barTick + point.offset;
        AppendTempoEvent(at, point.tempo, point.beatUnit, heldBack);
        heldBack = false;
    }
}
