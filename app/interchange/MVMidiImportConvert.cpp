// The conversion of a preprocessed song into a score: one part with one
// stave per working track, filled with notes, chords, rests, ties and
// estimated triplets, then pedal lines, clefs or staff types, the title and
// the final layout.

#include <climits>
#include <cmath>
#include <cstdio>
#include <new>

#include "app/interchange/MVMidiImport.h"
#include "app/model/MVScoreQueries.h"
#include "library/core/LCharsets.h"

namespace {

// A part with one standard stave at the end of the score.
MVStave* MVMidiAppendStave(MVScore& score, const char* name)
{
    // Ownership passes in two steps. Until AttachPart succeeds the part belongs to this function,
    // which destroys it on failure, and the same holds for the stave and AttachStave below.
    // kMVIndexNone as the position appends, so staves keep the order in which they are made.
    MVPart* part = MVScore::CreatePart();
    if (!part)
        return nullptr;
    part->name = name ? name : "";
    if (!score.AttachPart(part, kMVIndexNone)) {
        score.DestroyPart(part);
        return nullptr;
    }
    score.bPartsDirty = true;
    MVStave* stave = MVScore::CreateStave(MVStaffTypeStandard, 0);
    if (!stave)
        return nullptr;
    if (!score.AttachStave(stave, part, kMVIndexNone, nullptr, nullptr)) {
        score.DestroyStave(stave);
        return nullptr;
    }
    return stave;
}

// Works from the end of the score and stops at the first bar that holds anything: an attachment on
// a cell, or an entry in one of its voices. Rests are entries too, so a bar written out with rests
// stays.
void MVMidiTrimTrailingEmptyBars(MVScore& score)
{
    // One bar is kept even when it is empty, so a score that had bars still has a last one to
    // carry the final bar line.
    while (score.barCount > 1) {
        MVBar* last = score.GetBar(score.barCount - 1);
        for (uint32_t c = 0; c < last->cellCount; ++c) {
            const MVCell* cell = last->cells[c];
            if (!cell)
                continue;
            if (cell->HasAttachment())
                return;
            for (const MVVoice& voice : cell->voices)
                if (!voice.notes.IsEmpty())
                    return;
        }
        // The bar must leave the score before it is destroyed. If it cannot be detached the
        // trimming ends, since the same bar would be tried again forever.
        if (!score.DetachBars(last, 1))
            return;
        score.DestroyBar(last);
    }
}

// A percussion stave reads a pitch's instrument from its step and written
// accidental alone, without the key or the accidentals earlier in the
// bar: every pitch of the stave is written out with the accidental it
// sounds with, so that a repeated black key keeps its instrument.
void MVMidiSpellOutPercussion(MVScore& score, unsigned staveIndex)
{
    LVector<MVPitch*> pitches;
    LVector<uint32_t> keys;
    for (uint32_t b = 0; b < score.barCount; ++b) {
        MVCell* cell = score.GetCell(b, staveIndex);
        if (!cell)
            continue;
        for (MVVoice& voice : cell->voices) {
            // The two lists run in parallel, so keys[k] is the sounding key of pitches[k]. They
            // are emptied for each voice and keep their storage between bars.
            pitches.SetCount(0);
            keys.SetCount(0);
            for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
                if (note->IsRest())
                    continue;
                for (uint64_t p = 0; p < note->pitches.GetCount(); ++p)
                    if (MVPitch* pitch = note->pitches[p])
                        if (!pitches.Add(pitch) || !keys.Add(MVComputePitchSemitone(pitch, 0)))
                            return;
            }
            // Read first, written after: a written-out accidental would
            // change what the later pitches of the bar read.
            for (uint64_t k = 0; k < pitches.GetCount(); ++k) {
                MVAccidentalType accidental = MVAccidentalNatural;
                pitches[k]->step = MVComputePitchNoteValue(pitches[k], keys[k], accidental);
                pitches[k]->accidental = accidental;
            }
            // A voice of rests alone has nothing rewritten and is not marked as changed.
            if (!pitches.IsEmpty())
                voice.MarkChanged();
        }
    }
}

} // namespace

// The first program change decides, and later ones are ignored because a stave has one instrument.
// The mask keeps the result within 0 to 127, and a track without a program change gets 0.
int MVMidiImport::_GetInstrumentFromTrack(const LMidiTrack& track)
{
    for (uint64_t i = 0; i < track.count; ++i)
        if (track.events[i].IsProgramChange())
            return track.events[i].data1 & 0x7F;
    return 0;
}

// Reads the first event whatever its kind, so the answer holds for the whole track only if its
// events share one channel. An empty track gives 0.
int MVMidiImport::_GetChannelFromTrack(const LMidiTrack& track)
{
    return track.count ? track.events[0].GetChannel() : 0;
}

// Fills the array from its last slot down while walking the list forward: a list of A, B, C comes
// out as C, B, A. If the storage cannot be had, the array is left as it was passed in.
void MVMidiImport::_ReverseMidiTrackList(LList<LMidiTrack>& tracks, LSizedArray<LMidiTrack*>& out)
{
    const uint64_t n = tracks.GetCount();
    if (!out.SetArrayCapacity(n ? n : 1))
        return;
    uint64_t k = n;
    for (LMidiTrack* t = tracks.GetHead(); t && k > 0; t = t->next)
        out[--k] = t;
    // The size is set after the slots are filled; until then they are only reserved capacity.
    out.SetSize(n);
}

void MVMidiImport::_ReverseMidiTrackList(const LList<LMidiTrack>& tracks, LSizedArray<const LMidiTrack*>& out)
{
    const uint64_t n = tracks.GetCount();
    if (!out.SetArrayCapacity(n ? n : 1))
        return;
    uint64_t k = n;
    for (const LMidiTrack* t = tracks.GetHead(); t && k > 0; t = t->next)
        out[--k] = t;
    out.SetSize(n);
}

// Turns the sustain controller, number 64, into pedal lines: a value of 64 or more is down, a
// lower one is up. A down with no later up gets no line, and neither does one whose start or end
// has no cell on this stave.
void MVMidiImport::AddPedalLines(const LMidiTrack& track, unsigned stave)
{
    // The pedal up after each event, found in one walk from the end.
    LVector<uint64_t> ups;
    ups.SetSize(track.count);
    // SetSize reports nothing here, so the count tells whether the storage was had. Without it the
    // track simply goes without pedal lines.
    if (ups.GetCount() != track.count)
        return;
    uint64_t nextUp = track.count;
    for (uint64_t i = track.count; i-- > 0;) {
        // Stored before event i itself is looked at, so the entry points to a later event. With a
        // down at index 2 and the next up at index 5, ups[2] is 5; track.count stands for no up at
        // all.
        ups[i] = nextUp;
        const LMidiEvent& e = track.events[i];
        if (e.IsController() && e.data1 == 64 && e.data2 < 64)
            nextUp = i;
    }
    for (uint64_t i = 0; i < track.count && !bFailed; ++i) {
        const LMidiEvent& down = track.events[i];
        if (!down.IsController() || down.data1 != 64 || down.data2 < 64 || ups[i] >= track.count)
            continue;
        const LMidiEvent* up = &track.events[ups[i]];
        const uint32_t startBar = _GetBarIndexFromMidiTick(down.tick);
        const uint32_t endBar = _GetBarIndexFromMidiTick(up->tick);
        MVCell* startCell = startBar == kMVIndexNone ? nullptr : score.GetCell(startBar, stave);
        MVCell* endCell = endBar == kMVIndexNone ? nullptr : score.GetCell(endBar, stave);
        if (!startCell || !endCell)
            continue;
        MVPedalLine* line = score.CreateRangeMark(MVPedalLineNoLine);
        if (!line || !line->GetStart() || !line->GetEnd())
            continue;
        // Turns a tick into a horizontal place by its share of the bar. In a bar of 1920 ticks
        // with a body width of 8, a pedal 480 ticks in lands at 480 * 8 / 1920 = 2. A tick on the
        // bar line gives 0, as does a bar without length.
        auto offset = [&](const MVCell& cell, int tick) {
            const MVBar& bar = *cell.bar;
            const uint32_t ticks = BarTicks(bar.timeSignature);
            const int64_t into = static_cast<int64_t>(tick) - _GetBarTickFromMidiTick(tick);
            if (ticks == 0 || into <= 0)
                return 0.0f;
            return static_cast<float>(into) * bar.bodyWidth / static_cast<float>(ticks);
        };
        line->GetStart()->binding.x = offset(*startCell, down.tick);
        line->GetStart()->binding.y = 2.25f;
        line->GetEnd()->binding.x = offset(*endCell, up->tick);
        line->GetEnd()->binding.y = 2.25f;
        score.AttachRangeMark(line, startCell, endCell);
    }
}

// The clef chosen in the options wins, and a value out of range counts as automatic. Automatic
// becomes percussion for a track on channel 9, counted from 0, which General MIDI keeps for drums.
// That test needs both an entry and a track.
void MVMidiImport::SetClefs(unsigned staveIndex, const MVMidiImportTrack* entry, const LMidiTrack* track)
{
    MVStave* stave = score.GetStave(staveIndex);
    if (!stave)
        return;
    int clef = entry ? entry->clef : MVMidiImportClefAuto;
    if (clef < MVMidiImportClefAuto || clef > MVMidiImportClefPercussion)
        clef = MVMidiImportClefAuto;
    if (clef == MVMidiImportClefAuto && entry && track && _GetChannelFromTrack(*track) == 9)
        clef = MVMidiImportClefPercussion;
    switch (clef) {
    case MVMidiImportClefTablature:
        score.SetStaveType(stave, MVStaffTypeTablature, 0, false);
        return;
    case MVMidiImportClefPercussion:
        // The respelling comes before the change of type, so the percussion stave finds its
        // pitches already written out.
        MVMidiSpellOutPercussion(score, staveIndex);
        score.SetStaveType(stave, MVStaffTypePercussion, 0, false);
        return;
    default:
        break;
    }
    for (uint32_t b = 0; b < score.barCount; ++b) {
        MVCell* cell = score.GetCell(b, staveIndex);
        if (!cell)
            continue;
        // Treble stands unless one of the tests below replaces it. The automatic choice is made
        // for each cell from its own content, so the clef may change from bar to bar, and the
        // notes must be in place by now.
        MVClefType chosen = MVClefTreble;
        if (clef == MVMidiImportClefBass)
            chosen = MVClefBass;
        else if (clef == MVMidiImportClefAlto)
            chosen = MVClefAlto;
        else if (clef == MVMidiImportClefAuto)
            chosen = MVEstimateCellClef(*cell, &score, 0);
        score.SetClef(cell, chosen, false, nullptr);
    }
}

// Checks the limits first, then makes the staves, the notes, the pedals, the clefs and the layout
// in that order, as each step reads what the one before left. The error code is 3 for too many
// bars, 2 for too many tracks and 1 for other failures. The score should come in without staves,
// because pedals and clefs find a track's stave by the track's index.
LProcessResult MVMidiImport::ConvertSong(LProcessInterface& process, MVMidiToScore& job, const LMidiSong& loaded,
                                         const char* name)
{
    if (!job.score || loaded.timeDivision == 0) {
        job.errorCode = 1;
        return LProcessResultFailed;
    }
    MVScore& s = *job.score;
    // Preprocessing and sorting act on a separate song, so the loaded one stays unchanged. The
    // events must be in time order from here on: note-offs and pedal ups are paired by index, and
    // a track's last event is taken as its end.
    LMidiSong working = _PreprocessMidi(loaded, job.config, process);
    working.Sort();
    working.ClearRedundantTimeSignatureEvents();
    process.SetStatus("Processing notes", 1);
    LSizedArray<const LMidiTrack*> tracks;
    _ReverseMidiTrackList(working.tracks, tracks);
    const uint64_t n = tracks.GetSize();
    MVMidiImport importer(working, s, job.config);
    // The song's length is judged before any bar is made.
    int last = INT32_MIN;
    for (uint64_t k = 0; k < n; ++k)
        for (uint64_t e = 0; e < tracks[k]->count; ++e)
            if (tracks[k]->events[e].tick > last)
                last = tracks[k]->events[e].tick;
    // A song without events leaves last at INT32_MIN, and there is no length to judge.
    if (last >= 0) {
        const uint64_t length = importer.BarsUpTo(last);
        if (length > importer.maxBars) {
            job.errorCode = 3;
            std::snprintf(job.error, sizeof job.error,
                          "The song lasts %llu bars; songs longer than %llu bars are not imported.",
                          static_cast<unsigned long long>(length),
                          static_cast<unsigned long long>(importer.maxBars));
            process.SetError(job.error);
            return LProcessResultFailed;
        }
    }
    if (n > kMVMidiImportMaxStaves) {
        job.errorCode = 2;
        std::snprintf(job.error, sizeof job.error,
                      "The file holds %llu tracks to import; a score takes at most %llu staves.",
                      static_cast<unsigned long long>(n), static_cast<unsigned long long>(kMVMidiImportMaxStaves));
        process.SetError(job.error);
        return LProcessResultFailed;
    }
    // A failure of the converter told with its reason.
    auto failed = [&]() {
        // An error text already in the job is kept. When the importer gives no reason, the code
        // alone reports the failure.
        job.errorCode = 1;
        if (importer.failure[0] && !job.error[0]) {
            utf8strlcpy(job.error, importer.failure, sizeof job.error);
            process.SetError(job.error);
        }
        return LProcessResultFailed;
    };
    // Every stave before any bar: a bar is made with all its cells at once
    // instead of growing by a cell per track.
    LVector<MVStave*> made;
    for (uint64_t k = 0; k < n; ++k) {
        MVStave* stave = MVMidiAppendStave(s, tracks[k]->name);
        if (!stave || !made.Add(stave)) {
            job.errorCode = 1;
            return LProcessResultFailed;
        }
        // The program is at most 127, so it fits the byte.
        stave->instrument = static_cast<uint8_t>(_GetInstrumentFromTrack(*tracks[k]));
    }
    bool closing = false;
    for (uint64_t k = 0; k < n; ++k) {
        if (process.IsToStop())
            return LProcessResultStopped;
        // The tracks share the stretch from 0.3 to 0.8. With four of them the bar stands at 0.3,
        // 0.425, 0.55 and 0.675 as each begins.
        process.SetProgress(0.3 + 0.5 * static_cast<double>(k) / static_cast<double>(n));
        const LMidiTrack& track = *tracks[k];
        importer.trackNumber = k + 1;
        // Tested before each track because converting one can add bars across all staves. Before
        // the first bar exists the staves are counted as if there were one, and the product is
        // taken in 64 bits so that it cannot wrap.
        if (static_cast<uint64_t>(s.staveCount) * (s.barCount ? s.barCount : 1) > importer.maxCells) {
            importer.Fail("track %llu: %u staves of %u bars are more than the %llu cells a score takes",
                          static_cast<unsigned long long>(k + 1), s.staveCount, s.barCount,
                          static_cast<unsigned long long>(importer.maxCells));
            return failed();
        }
        // Every stave is there before the first bar, so a new bar's cells
        // all take its key at once: no stave needs them copied later.
        MVStave* stave = made[k];
        // A track without notes keeps its empty stave, so made[k] and tracks[k] stay in step.
        if (track.HasMidiNoteEvent()) {
            // False means that the user stopped the import. A failure comes back as true with
            // bFailed set, which is why the flag is tested separately afterwards.
            if (!importer.ConvertTrack(process, track, stave->index))
                return LProcessResultStopped;
            closing = true;
        }
        if (importer.bFailed)
            return failed();
    }
    process.SetProgress(0.8);
    if (job.config.sustainPedals) {
        process.SetStatus("Processing pedals", 1);
        for (uint64_t k = 0; k < n && k < s.staveCount; ++k)
            importer.AddPedalLines(*tracks[k], static_cast<unsigned>(k));
        if (importer.bFailed)
            return failed();
    }
    // A note that ends on a bar line makes the bar after it, which nothing
    // reaches; the final bar line goes to the last bar that holds music,
    // once, not where a shorter track ended.
    MVMidiTrimTrailingEmptyBars(s);
    if (closing && s.barCount) {
        MVBar* last = s.GetBar(s.barCount - 1);
        last->endBarLine = MVBarLineEnd;
        last->MarkChanged();
    }
    // With no track to import the score still gets one unnamed stave and one closed bar. The stave
    // comes first, and a bar that cannot be attached is still owned here and must be destroyed.
    if (s.staveCount == 0) {
        MVStave* stave = MVMidiAppendStave(s, "");
        MVBar* bar = stave ? s.CreateBar(5.2f) : nullptr;
        if (!bar || !s.AttachBars(&bar, 1, kMVIndexNone)) {
            if (bar)
                s.DestroyBar(bar);
            job.errorCode = 1;
            return LProcessResultFailed;
        }
        bar->endBarLine = MVBarLineEnd;
        bar->MarkChanged();
    }
    if (s.barCount == 0) {
        // Notes were there but none lasted: say which lost their ends.
        uint64_t unended = 0, firstTrack = 0;
        int32_t firstTick = 0;
        for (uint64_t k = 0; k < n; ++k) {
            LVector<uint64_t> ends;
            if (!MVMidiFindNoteOffs(*tracks[k], ends))
                continue;
            // An end equal to the track's event count is how MVMidiFindNoteOffs marks a note-on
            // without a note-off.
            for (uint64_t e = 0; e < tracks[k]->count; ++e)
                if (tracks[k]->events[e].IsNoteOn() && ends[e] == tracks[k]->count) {
                    // The counter is zero only at the first hit, so the track, numbered from 1,
                    // and the tick are those of the first lost note in conversion order.
                    if (!unended++) {
                        firstTrack = k + 1;
                        firstTick = tracks[k]->events[e].tick;
                    }
                }
        }
        if (unended)
            importer.Fail("No note has a length: %llu note-on%s no note-off (the first in track %llu at tick %d)",
                          static_cast<unsigned long long>(unended), unended == 1 ? " has" : "s have",
                          static_cast<unsigned long long>(firstTrack), static_cast<int>(firstTick));
        else
            importer.Fail("No note has a length in the tracks imported");
        return failed();
    }
    s.title.SetText(name ? name : "");
    s.bLayoutDirty = true;
    process.SetProgress(0.9);
    process.SetStatus("Processing clefs", 1);
    for (uint32_t k = 0; k < s.staveCount; ++k) {
        // Without an entry or a track SetClefs falls back to automatic and skips the channel test,
        // so these staves have the clef of each bar estimated.
        if (job.config.channelsAsStaves) {
            importer.SetClefs(k, nullptr, nullptr);
        } else {
            // Entries are matched to staves by index; a stave beyond the list gets none and is
            // treated as automatic.
            const MVMidiImportTrack* entry = k < job.config.tracks.GetCount() ? &job.config.tracks[k] : nullptr;
            importer.SetClefs(k, entry, k < n ? tracks[k] : nullptr);
        }
    }
    process.SetStatus("Finishing MIDI file import", 1);
    s.ComputeSpacingLayout();
    // Each note on its own: no note times are needed, as a walk in grid
    // order would count.
    for (uint32_t b = 0; b < s.barCount && s.bars[b]; ++b) {
        MVBar* bar = s.bars[b];
        for (uint32_t c = 0; c < s.staveCount; ++c)
            if (MVCell* cell = bar->GetCell(c))
                for (MVVoice& voice : cell->voices)
                    for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
                        s.AutoPlaceAccidentals(note, nullptr);
    }
    // Runs after the accidentals are placed, which in turn follows SetClefs, since a percussion
    // stave has its accidentals rewritten there.
    s.ComputeAutoLayout(true);
    // Reached only on success: the returns for a stop or a failure leave without committing, and
    // nothing here removes the staves and bars made up to then.
    s.CommitChange();
    process.SetProgress(1.0);
    return LProcessResultDone;
}
