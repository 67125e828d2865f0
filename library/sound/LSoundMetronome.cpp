/*
 * Plays a click track whose beats follow a list of tempo changes. The constructor sorts the
 * changes, renders the beat and accent sounds into memory and gives each change a start frame, so
 * that playback works from these tables and buffers. Read and Seek share a cursor of frame, tempo
 * change, beat and sub-beat: Locate derives it from a frame, Read steps it from click to click,
 * and ChooseSoundBuffer then picks the sound. Sub-beats and accent flags are set after
 * construction; LMetronomeMultiTempoSource keeps the settings and applies them to each source it
 * opens.
 */
#include "library/sound/LSoundMetronome.h"

#include <cmath>
#include <cstring>
#include <new>

#include "library/sound/LSoundConvertChannels.h"

namespace {

constexpr long long kMetronomeLimit = 4611686018427387903LL;  // 2^62 - 1

// Products of beats and frames saturate far below the 64-bit range, so
// that sums of two of them cannot overflow either.
long long MetronomeMul(long long a, long long b)
{
    // The product of two 64-bit values fits in 128 bits, so the clamp compares the true result,
    // not a wrapped one.
    const __int128 p = static_cast<__int128>(a) * b;
    if (p > kMetronomeLimit)
        return kMetronomeLimit;
    if (p < -kMetronomeLimit)
        return -kMetronomeLimit;
    return static_cast<long long>(p);
}

// Both inputs must already lie within the limit, as results of MetronomeMul do. The sum is clamped
// again so that it can be an input in turn.
long long MetronomeAdd(long long a, long long b)
{
    const long long s = a + b;  // both within 2^62
    return s > kMetronomeLimit ? kMetronomeLimit : (s < -kMetronomeLimit ? -kMetronomeLimit : s);
}

// The whole part of a beat position, kept within int.
long long MetronomeBeat(double position)
{
    // Only NaN differs from itself; it counts as beat 0. The limits are tested before the cast
    // because casting a double that does not fit is undefined. The cast cuts toward zero: 2.75
    // gives 2, -0.5 gives 0.
    if (!(position == position))
        return 0;
    if (position >= 2147483647.0)
        return 2147483647LL;
    if (position <= -2147483648.0)
        return -2147483648LL;
    return static_cast<long long>(position);
}

// Division rounding toward minus infinity: a position before a change's
// start lies in the beat that began before it.
long long MetronomeFloorDiv(long long a, long long b)
{
    // C++ division cuts toward zero, which is one too high for an inexact negative quotient: -1 /
    // 100 gives 0 and becomes -1, while -100 / 100 stays -1.
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

// Expects ascending positions. The last change at or before from sets the starting tempo, or the
// first change if none is that early; later changes up to and including to can raise it. A single
// change gives its tempo whatever the range.
double LTempoChangeHelper::GetMaxBPM(const LList<LTempoChange>& list, double from, double to)
{
    const LTempoChange* head = list.GetHead();
    if (!head)
        return 0;
    if (!head->next)
        return head->tempo;
    const LTempoChange* current = head;
    for (const LTempoChange* c = head; c; c = c->next)
        if (c->position <= from)
            current = c;
    double best = current->tempo;
    for (const LTempoChange* c = current->next; c; c = c->next)
        if (c->position <= to && c->tempo > best)
            best = c->tempo;
    return best;
}

long long LMetronomeFramesPerBeat(double bpm, int rate)
{
    long long frames;
    // 120 beats per minute at 44100 Hz give 60 / 120 * 44100 = 22050 frames. NaN fails this
    // comparison and so takes the slow branch.
    if (bpm > 10)
        frames = static_cast<long long>(60.0 / (bpm < 280 ? bpm : 280) * rate);
    else
        frames = static_cast<long long>(6.0 * rate);
    // Below 5 Hz a fast beat would last no frame and the grid never move.
    return frames < 1 ? 1 : frames;
}

LSRCMetronomeMultiTempo::LSRCMetronomeMultiTempo(LSoundSource accent, LSoundSource beat,
                                                 const LList<LTempoChange>& tempos, int beatsPerBar, int rate,
                                                 unsigned char channels, long long endSample)
    : LSoundSourceBase(rate, channels, kLSoundPeakUnknown), m_beatsPerBar(beatsPerBar), m_end(endSample)
{
    const int r = GetSampleRate();
    const unsigned char ch = GetChannels();

    // A sorted copy (stable): the grid below assumes ascending positions.
    long long given = static_cast<long long>(tempos.GetCount());
    LTempoChange* sorted = given > 0 ? new (std::nothrow) LTempoChange[given] : nullptr;
    if (!sorted)
        given = 0;
    long long have = 0;
    for (const LTempoChange* c = tempos.GetHead(); c && have < given; c = c->next) {
        long long at = have++;
        // The strict comparison keeps changes at the same position in their given order; ChangeAt
        // and BeatStart then let the last of them win.
        while (at > 0 && sorted[at - 1].position > c->position) {
            sorted[at] = sorted[at - 1];
            --at;
        }
        sorted[at] = *c;
    }
    LList<LTempoChange> list;
    // AddHead puts each copy in front, so walking the array backwards leaves the list ascending.
    for (long long i = have - 1; i >= 0; --i) {
        LTempoChange* copy = new (std::nothrow) LTempoChange(sorted[i]);
        if (copy)
            list.AddHead(copy);
    }
    delete[] sorted;
    if (list.IsEmpty()) {
        LTempoChange* standard = new (std::nothrow) LTempoChange(-32768.0, 120.0);
        if (standard)
            list.AddHead(standard);
    }
    m_changeCount = static_cast<int>(list.GetCount());

    LSPConvertSourceRateChannels(r, ch, beat);
    LSPConvertSourceRateChannels(r, ch, accent);

    // Beat and accent share one click length, the shortest of the fastest beat and the two sounds.
    // At 22050 frames a beat, sounds of 3000 and 5000 frames are both cut to 3000.
    const double fastest = LTempoChangeHelper::GetMaxBPM(list, -32768.0, 2147483647.0);
    long long length = LMetronomeFramesPerBeat(fastest, r);
    if (beat->GetEndSample() < length)
        length = beat->GetEndSample();
    if (accent->GetEndSample() < length)
        length = accent->GetEndSample();
    m_clickLength = length > 0 ? length : 0;

    const int count = m_changeCount > 0 ? m_changeCount : 1;
    m_start = new (std::nothrow) long long[count]();
    m_firstBeat = new (std::nothrow) long long[count]();
    m_framesPerBeat = new (std::nothrow) long long[count]();
    const unsigned long long clickSamples = static_cast<unsigned long long>(m_clickLength) * ch;
    m_beatClick = new (std::nothrow) float[clickSamples + 1]();
    m_accentClick = new (std::nothrow) float[clickSamples + 1]();
    m_subClick = new (std::nothrow) float[clickSamples + 1]();
    if (beatsPerBar > 0)
        m_accents = new (std::nothrow) unsigned char[beatsPerBar]();
    if (!m_start || !m_firstBeat || !m_framesPerBeat || !m_beatClick || !m_accentClick || !m_subClick ||
        (beatsPerBar > 0 && !m_accents) || m_changeCount == 0) {
        // A change count of 0 marks a source that cannot play: Read, Locate, GetNextClick and
        // BeatStart test it before touching the arrays, which may be null here.
        SetError(kLSoundErrorMemory);
        m_changeCount = 0;
        m_clickLength = 0;
        m_end = 0;
        return;
    }

    // Both sounds are read block by block, the beat first.
    float* block = new (std::nothrow) float[kLSoundBlockFrames * ch];
    // Without this block the click buffers keep their zeros: the clicks are silent, but the grid
    // still runs.
    if (block) {
        for (long long at = 0; at < m_clickLength; at += kLSoundBlockFrames) {
            const long long n = m_clickLength - at < kLSoundBlockFrames ? m_clickLength - at : kLSoundBlockFrames;
            beat->Read(block, n);
            std::memcpy(m_beatClick + at * ch, block, static_cast<size_t>(n) * ch * sizeof(float));
            accent->Read(block, n);
            std::memcpy(m_accentClick + at * ch, block, static_cast<size_t>(n) * ch * sizeof(float));
        }
        delete[] block;
    }
    m_click = m_accentClick;

    int i = 0;
    for (const LTempoChange* c = list.GetHead(); c && i < m_changeCount; c = c->next, ++i) {
        m_firstBeat[i] = MetronomeBeat(c->position);
        m_framesPerBeat[i] = LMetronomeFramesPerBeat(c->tempo, r);
    }

    // Beat 0 is pinned to frame 0, so the changes are laid out in two directions: from u on they
    // start at beat 0 or later, before u at negative beats.
    int u = 0;
    while (u < m_changeCount && m_firstBeat[u] < 0)
        ++u;
    if (u < m_changeCount) {
        // The way from beat 0 to change u is measured in beats of the change before it, or in
        // half-second beats if there is none. A sole change at beat 4 and 44100 Hz starts at 4 *
        // 22050 = 88200.
        const long long before = u > 0 ? m_framesPerBeat[u - 1] : static_cast<long long>(r * 0.5);
        m_start[u] = MetronomeMul(m_firstBeat[u], before);
        for (int j = u + 1; j < m_changeCount; ++j)
            m_start[j] = MetronomeAdd(m_start[j - 1],
                                      MetronomeMul(m_firstBeat[j] - m_firstBeat[j - 1], m_framesPerBeat[j - 1]));
    }
    // Negative beats are laid out backwards from frame 0, each change at its own tempo. The
    // default change at beat -32768 with 22050 frames a beat starts at frame -722534400.
    if (u > 0) {
        m_start[u - 1] = MetronomeMul(m_firstBeat[u - 1], m_framesPerBeat[u - 1]);
        for (int j = u - 2; j >= 0; --j)
            m_start[j] =
                MetronomeAdd(m_start[j + 1], MetronomeMul(m_firstBeat[j] - m_firstBeat[j + 1], m_framesPerBeat[j]));
    }

    // Beat and change of sample 0: before a first change at a later beat the
    // grid runs backwards from it.
    const float* click = m_click;
    Locate(0);
    // The accent flags are still zero, so with a bar Locate has just picked the beat click. This
    // puts the accent click back until the next choice.
    m_click = click;
}

LSRCMetronomeMultiTempo::~LSRCMetronomeMultiTempo()
{
    // m_click is not freed: it only points at one of the click buffers below.
    delete[] m_start;
    delete[] m_firstBeat;
    delete[] m_framesPerBeat;
    delete[] m_beatClick;
    delete[] m_accentClick;
    delete[] m_subClick;
    delete[] m_accents;
}

int LSRCMetronomeMultiTempo::SubBeatsOf(int change) const
{
    if (m_subBeats <= 0 || change < 0 || change >= m_changeCount)
        return 0;
    // Three sub-beats split a beat into four parts, 5512 frames each for a beat of 22050. Widening
    // keeps the + 1 from overflowing an int, and the test keeps the part length that Locate
    // divides by above zero.
    return m_framesPerBeat[change] / (static_cast<long long>(m_subBeats) + 1) > 0 ? m_subBeats : 0;
}

long long LSRCMetronomeMultiTempo::BeatStart(long long beat) const
{
    if (m_changeCount == 0)
        return 0;
    int j = 0;
    for (int i = 0; i < m_changeCount; ++i)
        if (m_firstBeat[i] <= beat)
            j = i;
    // For beats before the first change the difference is negative, which extends that change's
    // grid backwards.
    return MetronomeAdd(m_start[j], MetronomeMul(beat - m_firstBeat[j], m_framesPerBeat[j]));
}

int LSRCMetronomeMultiTempo::ChangeAt(long long frame) const
{
    int j = 0;
    for (int i = 0; i < m_changeCount; ++i)
        if (m_start[i] <= frame)
            j = i;
    return j;
}

// Gives the end of the part the cursor is in. With 22050 frames a beat and three sub-beats, clicks
// fall 5512, 11024 and 16536 frames into the beat; after those comes the next beat, so the last
// part takes the 2 frames left over.
long long LSRCMetronomeMultiTempo::GetNextClick() const
{
    if (m_changeCount == 0)
        return kMetronomeLimit;
    const int t = m_change;
    const long long fpb = m_framesPerBeat[t];
    const int n = SubBeatsOf(t);
    const long long beatStart = MetronomeAdd(m_start[t], MetronomeMul(m_beat - m_firstBeat[t], fpb));
    if (n == 0 || m_subBeat >= n)
        return MetronomeAdd(beatStart, fpb);
    return MetronomeAdd(beatStart, MetronomeMul(fpb / (n + 1), m_subBeat + 1));
}

void LSRCMetronomeMultiTempo::ChooseSoundBuffer()
{
    if (SubBeatsOf(m_change) > 0 && m_subBeat != 0) {
        m_click = m_subClick;
    } else if (m_beatsPerBar > 0 && m_accents) {
        // Beats before 0 leave a negative remainder: in a bar of 4, beat -1 gives -1, which
        // becomes 3, the last beat of the bar.
        long long index = m_beat % m_beatsPerBar;
        if (index < 0)
            index += m_beatsPerBar;
        m_click = m_accents[index] == 1 ? m_accentClick : m_beatClick;
    }
}

int LSRCMetronomeMultiTempo::GetCurrentClickKind() const
{
    if (m_click == m_accentClick)
        return 1;
    return m_click == m_subClick ? 2 : 0;
}

void LSRCMetronomeMultiTempo::Read(float* buffer, long long frames)
{
    if (!buffer || m_changeCount == 0)
        return;
    // A request reaching past the end is cut short, and the rest of the buffer is left untouched.
    if (frames > m_end - m_position)
        frames = m_end - m_position;
    if (frames <= 0)
        return;
    const unsigned char ch = GetChannels();
    long long next = GetNextClick();
    while (frames > 0) {
        if (next > m_position) {
            const long long part = m_framesPerBeat[m_change] / (SubBeatsOf(m_change) + 1);
            // Counts frames into the click, measured back from the next one. In a longer last part
            // it starts below zero: 5512 + 16536 - 22050 = -2, so two silent frames come first.
            const long long offset = part + m_position - next;
            long long chunk = next - m_position < frames ? next - m_position : frames;
            if (offset < 0) {
                if (chunk > -offset)
                    chunk = -offset;
                std::memset(buffer, 0, static_cast<size_t>(chunk) * ch * sizeof(float));
            } else if (offset < m_clickLength) {
                if (chunk > m_clickLength - offset)
                    chunk = m_clickLength - offset;
                std::memcpy(buffer, m_click + offset * ch, static_cast<size_t>(chunk) * ch * sizeof(float));
            } else {
                std::memset(buffer, 0, static_cast<size_t>(chunk) * ch * sizeof(float));
            }
            m_position += chunk;
            buffer += chunk * ch;
            frames -= chunk;
        } else {
            // The next click is reached. The change is looked up first because the sub-beat count
            // and the next click depend on its tempo.
            m_change = ChangeAt(m_position);
            if (m_subBeat >= SubBeatsOf(m_change)) {
                m_subBeat = 0;
                ++m_beat;
            } else {
                ++m_subBeat;
            }
            next = GetNextClick();
            ChooseSoundBuffer();
        }
    }
}

void LSRCMetronomeMultiTempo::Locate(long long frame)
{
    m_position = frame < m_end ? frame : m_end;
    if (m_changeCount == 0)
        return;
    m_change = ChangeAt(m_position);
    const long long fpb = m_framesPerBeat[m_change];
    // Flooring also serves frames before the first change. If it starts at frame 88200 on beat 4
    // with 44100 frames a beat, frame 0 gives -2 + 4 = beat 2.
    m_beat = MetronomeFloorDiv(m_position - m_start[m_change], fpb) + m_firstBeat[m_change];
    m_subBeat = 0;
    const int n = SubBeatsOf(m_change);
    if (n > 0) {
        const long long part = fpb / (n + 1);
        const long long beatStart = MetronomeAdd(m_start[m_change], MetronomeMul(m_beat - m_firstBeat[m_change], fpb));
        const long long k = (m_position - beatStart) / part;
        // The last part is longer by the remainder: it is still sub-beat n.
        m_subBeat = static_cast<int>(k < n ? k : n);
    }
    ChooseSoundBuffer();
}

void LSRCMetronomeMultiTempo::Seek(long long frame) { Locate(frame); }

void LSRCMetronomeMultiTempo::SetSubBeatSound(LSoundSource& sound)
{
    const unsigned char ch = GetChannels();
    LSPConvertSourceRateChannels(GetSampleRate(), ch, sound);
    const unsigned long long samples = static_cast<unsigned long long>(m_clickLength) * ch;
    float* fresh = new (std::nothrow) float[samples + 1]();
    if (!fresh)
        return;
    // A longer sound is cut to the click length, and a shorter one is followed by the zeros
    // already in the buffer.
    long long have = sound->GetEndSample();
    if (have > m_clickLength)
        have = m_clickLength;
    for (long long at = 0; at < have; at += kLSoundBlockFrames) {
        const long long n = have - at < kLSoundBlockFrames ? have - at : kLSoundBlockFrames;
        sound->Read(fresh + at * ch, n);
    }
    // A click now playing may point at the old buffer, so it must move to the new one before the
    // delete.
    if (m_click == m_subClick)
        m_click = fresh;
    delete[] m_subClick;
    m_subClick = fresh;
}

void LSRCMetronomeMultiTempo::SetAccentFlags(const unsigned char* flags)
{
    // The caller must supply at least one byte for each beat of the bar. The click already chosen
    // stays until ChooseSoundBuffer runs again.
    if (flags && m_accents && m_beatsPerBar > 0)
        std::memcpy(m_accents, flags, static_cast<size_t>(m_beatsPerBar));
}

LMetronomeMultiTempoSource::LMetronomeMultiTempoSource(const LList<LTempoChange>& tempos, int beatsPerBar,
                                                       int rate, unsigned char channels, long long endSample)
    : m_rate(rate), m_channels(channels), m_end(endSample), m_beatsPerBar(beatsPerBar)
{
    LListCopy(m_tempos, tempos);
    if (beatsPerBar > 0)
        m_accents = new (std::nothrow) unsigned char[beatsPerBar]();
}

LMetronomeMultiTempoSource::~LMetronomeMultiTempoSource() { delete[] m_accents; }

void LMetronomeMultiTempoSource::SetAccentOnBeat(int beat, bool accent)
{
    if (beat < 0 || beat >= m_beatsPerBar || !m_accents)
        return;
    // Beats count from 0. The stored value must be exactly 1, since ChooseSoundBuffer compares
    // with 1.
    m_accents[beat] = accent ? 1 : 0;
}

LSoundSource LMetronomeMultiTempoSource::OpenSource(LSoundSource& accent, LSoundSource& beat, LSoundSource& subBeat)
{
    LSRCMetronomeMultiTempo* source = new (std::nothrow)
        LSRCMetronomeMultiTempo(accent, beat, m_tempos, m_beatsPerBar, m_rate, m_channels, m_end);
    if (!source)
        return LSoundSource(kLSoundErrorMemory);
    // The count and flags are copied into the source, so later changes to these settings affect
    // only sources opened afterwards. If the source's constructor ran out of memory, its own error
    // code tells.
    source->SetNumSubBeats(m_subBeats);
    source->SetSubBeatSound(subBeat);
    source->SetAccentFlags(m_accents);
    return LSoundSource(source);
}
