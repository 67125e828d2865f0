/*
 * Smooths jumps in playback and loops a short window for scrubbing. LSRCCrossFade records what it
 * delivers in the ring of its LCrossFadeSource and, when a fade is pending, blends its first block
 * with what the ring holds for that position. LScrubSourceBase repeats a window of its input with
 * the seam blended, using the input's own position as its play state. LScrub moves that window and
 * has the player refill its output with a fade.
 */
#include "library/sound/LSoundCrossFade.h"

#include <cstring>
#include <new>

namespace {

// Brings negative indexes into the ring as well: -3 becomes 2,097,149.
long long FadeRingIndex(long long index)
{
    const long long m = LCrossFadeSource::kRingSamples;
    const long long r = index % m;
    return r < 0 ? r + m : r;
}

long long FadeMod(long long a, long long m)
{
    const long long r = a % m;
    return r < 0 ? r + m : r;
}

} // namespace

// The ring starts zeroed, so a fade over a stretch never played rises from silence.
LCrossFadeSource::LCrossFadeSource() { m_ring = new (std::nothrow) float[kRingSamples](); }

void LCrossFadeSource::Clear()
{
    if (m_ring)
        std::memset(m_ring, 0, static_cast<size_t>(kRingSamples) * sizeof(float));
    m_write = 0;
}

LSoundSource LCrossFadeSource::OpenSource(LSoundSource& input)
{
    if (!m_ring)
        return LSoundSource(kLSoundErrorMemory);
    return LSoundSource(new (std::nothrow) LSRCCrossFade(*this, input));
}

LSRCCrossFade::LSRCCrossFade(LCrossFadeSource& owner, LSoundSource& input)
    : LSoundProcessBase(input), m_owner(owner)
{
    m_work = new (std::nothrow) float[kWorkSamples]();
    if (!m_work)
        SetError(kLSoundErrorMemory);
}

void LSRCCrossFade::Read(float* buffer, long long frames)
{
    if (!buffer || frames <= 0)
        return;
    // Blocks of at most 8,192 frames. A pending fade is used up by the first one, so its length is
    // that block's.
    while (frames > 0) {
        const long long n = frames < kLSoundBlockFrames ? frames : kLSoundBlockFrames;
        ReadBlock(buffer, n);
        buffer += n * GetChannels();
        frames -= n;
    }
}

void LSRCCrossFade::ReadBlock(float* buffer, long long n)
{
    const long long ch = GetChannels();
    // The work buffer holds 8,192 frames of 32 channels. Beyond that, or without buffers, sound
    // passes straight through: the pending fade is dropped and the ring is not written.
    if (ch > 32 || !m_work || !m_owner.m_ring) {
        m_source->Read(buffer, n);
        m_owner.m_fade = false;
        return;
    }
    m_source->Read(m_work, n);
    const long long samples = n * ch;
    float* ring = m_owner.m_ring;
    const long long write = m_owner.m_write;
    // Must run before the copy into the ring, which overwrites the old samples read here. The
    // weight of the new sound starts at 0 and reaches (n - 1) / n on the last frame.
    if (m_owner.m_fade) {
        const float step = 1.0f / static_cast<float>(n);
        float in = 0;
        for (long long j = 0; j < n; ++j) {
            const float out = 1.0f - in;
            for (long long c = 0; c < ch; ++c) {
                const long long i = j * ch + c;
                m_work[i] = ring[FadeRingIndex(write + i)] * out + m_work[i] * in;
            }
            in += step;
        }
        m_owner.m_fade = false;
    }
    // The copy into the ring splits where the ring ends.
    const long long first = samples < LCrossFadeSource::kRingSamples - write ? samples : LCrossFadeSource::kRingSamples - write;
    std::memcpy(ring + write, m_work, static_cast<size_t>(first) * sizeof(float));
    if (samples > first)
        std::memcpy(ring, m_work + first, static_cast<size_t>(samples - first) * sizeof(float));
    m_owner.m_write = FadeRingIndex(write + samples);
    std::memcpy(buffer, m_work, static_cast<size_t>(samples) * sizeof(float));
}

void LSRCCrossFade::Seek(long long frame)
{
    // Read before the seek, since the distance moved shifts the write index to keep ring and
    // position in step. Going back 100 stereo frames from index 50 gives -150, stored as
    // 2,097,002. The 128-bit product cannot overflow for far seeks.
    const long long before = m_source->GetPositionSample();
    m_source->Seek(frame);
    const __int128 moved = static_cast<__int128>(GetChannels()) * (static_cast<__int128>(frame) - before);
    m_owner.m_write = FadeRingIndex(static_cast<long long>((m_owner.m_write + moved) % LCrossFadeSource::kRingSamples));
}

// The fade lasts a twentieth of a second and the window at least a tenth: 2,205 and 4,410 frames
// at 44100 Hz. An input in error is replaced by 44100 Hz mono for the format.
LScrubSourceBase::LScrubSourceBase(LSoundSource& input, long long centre, long long length)
    : LSoundSourceBase(input.IsErrorSource() ? 44100 : input->GetSampleRate(),
                       input.IsErrorSource() ? 1 : input->GetChannels(),
                       input.IsErrorSource() ? kLSoundPeakUnknown : input->GetMaxMagnitude()),
      m_input(input)
{
    const long long rate = GetSampleRate();
    // Below 20 Hz the fade would last no frame.
    m_fade = rate / 20 > 0 ? rate / 20 : 1;
    m_window = length > rate / 10 ? length : rate / 10;
    // Keeps the loop, window less fade, at one frame or more; Read and Seek rely on that, and Seek
    // divides by it.
    if (m_window <= m_fade)
        m_window = m_fade + 1;
    m_step = 1.0f / static_cast<float>(m_fade);
    m_tail = new (std::nothrow) float[kLSoundBlockFrames * GetChannels()];
    m_head = new (std::nothrow) float[kLSoundBlockFrames * GetChannels()];
    if (!m_tail || !m_head)
        SetError(kLSoundErrorMemory);
    Recentre(centre);
}

LScrubSourceBase::~LScrubSourceBase()
{
    delete[] m_tail;
    delete[] m_head;
}

// With a window of 4,410 and a fade of 2,205, centre 10000 gives a start of 7795 and a loop end of
// 10000; the frames up to 12205 serve only as the tail of the blend. Near the beginning the start
// stops at 0, so the centre is no longer in the middle.
void LScrubSourceBase::Recentre(long long centre)
{
    m_start = centre - m_window / 2 > 0 ? centre - m_window / 2 : 0;
    m_loopEnd = m_start + m_window - m_fade;
    m_input->Seek(m_start);
    m_firstPass = m_input->GetPositionSample() < m_start + m_fade;
}

void LScrubSourceBase::Read(float* buffer, long long frames)
{
    if (!buffer || frames < 1)
        return;
    const unsigned ch = GetChannels();
    if (!m_tail || !m_head) {
        LSoundClear(buffer, frames, GetChannels());
        return;
    }
    while (frames > 0) {
        // Asked anew each turn, because the reads and seeks below move the input. Loop progress
        // depends on the input advancing as it is read.
        long long P = m_input->GetPositionSample();
        if (P >= m_loopEnd || P < m_start) {
            // A window of twice the fade never gets beyond S + F: its first
            // pass ends where it comes round.
            if (P >= m_loopEnd)
                m_firstPass = false;
            Seek(m_start);
            P = m_start;
        }
        const long long d = P - m_start;
        // The first pass plays the opening unblended, as no loop end has been heard before it.
        // Later passes come here only past the fade.
        if (m_firstPass || d >= m_fade) {
            if (d > m_fade)
                m_firstPass = false;
            const long long n = m_loopEnd - P < frames ? m_loopEnd - P : frames;
            m_input->Read(buffer, n);
            buffer += n * ch;
            frames -= n;
            continue;
        }
        // The fade pieces fit the block buffers whatever the rate.
        long long k = m_fade - d < frames ? m_fade - d : frames;
        if (k > kLSoundBlockFrames)
            k = kLSoundBlockFrames;
        // The tail is read first and the head last, so the input ends at P + k, where the next
        // turn goes on. At d = 0 the tail carries on from the loop end without a jump.
        m_input->Seek(m_loopEnd + d);
        m_input->Read(m_tail, k);
        m_input->Seek(P);
        m_input->Read(m_head, k);
        // Derived from the position, so a fade cut by the end of a call resumes at its level: 441
        // frames into 2,205 gives 0.2.
        float g = static_cast<float>(d) * m_step;
        for (long long j = 0; j < k; ++j) {
            for (unsigned c = 0; c < ch; ++c) {
                const long long i = j * ch + c;
                buffer[i] = m_head[i] * g + m_tail[i] * (1.0f - g);
            }
            g += m_step;
        }
        buffer += k * ch;
        frames -= k;
    }
}

// Folds outside positions into the loop. With start 7795 and loop end 10000, 7695 becomes 9900 and
// 10100 becomes 7895.
void LScrubSourceBase::Seek(long long x)
{
    const long long loop = m_window - m_fade;
    if (x < m_start)
        x = m_loopEnd - FadeMod(m_start - x, loop);
    else if (x > m_loopEnd)
        x = m_start + FadeMod(x - m_loopEnd, loop);
    m_input->Seek(x);
}

// Moves the scrub window while the player is held. When output has stopped, the scrub source is
// forgotten and scrubbing ends.
void LScrub::SetPosition(long long frame)
{
    if (!m_player)
        return;
    if (!m_player->IsOutputRunning()) {
        m_scrubbing = false;
        m_source = nullptr;
        return;
    }
    if (!m_scrubbing || !m_source)
        return;
    // Only a hold taken here is released here.
    const bool took = !m_player->IsHeld();
    if (took) {
        m_player->Lock();
        // Stored before Recentre, which moves the input's position.
        m_player->SetStoredPosition(m_player->GetSource()->GetPositionSample());
        m_player->SetHeld(true);
    }
    m_source->Recentre(frame);
    if (m_player->IsHeld() && m_player->IsPlaying()) {
        m_player->ResyncStart();
        const long long lag = m_player->GetLagToWriteCursor();
        if (lag > 0) {
            LSoundSource& source = m_player->GetSource();
            // Steps back by the lag, so the refill starts that many frames earlier.
            source->Seek(source->GetPositionSample() - lag);
        }
        // Armed before the buffer is refilled, so the next block read through LSRCCrossFade
        // carries the fade.
        m_player->GetCrossFade().DoCrossFade(true);
        m_player->ResyncBuffer(true);
        m_player->ResyncFinish();
    }
    if (took) {
        m_player->Unlock();
        m_player->SetHeld(false);
    }
}
