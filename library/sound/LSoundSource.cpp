/*
 * Keeps sources and sinks alive through counted handles: a handle adds a reference when it takes
 * an object and drops it when it lets go, and the last drop deletes the object. A source handle
 * given no source points to one shared error source, while an empty sink handle gets an error sink
 * of its own, so callers need not test for null. The base constructors replace unusable formats
 * and record the failure. Time texts, silence and the conversion between frames and milliseconds
 * complete the set.
 */
#include "library/sound/LSoundSource.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

int FormatTime(char* text, long long ms, bool hundredths)
{
    char* out = text;
    if (ms < 0) {
        *out++ = '-';
        // The magnitude of the smallest value does not fit: clamp it.
        ms = ms == INT64_MIN ? INT64_MAX : -ms;
    }
    // Half a hundredth is added before the fields are split, so that a carry reaches the seconds
    // and beyond. Values next to the maximum go without it, as the sum would overflow.
    if (hundredths && ms <= INT64_MAX - 5)
        ms += 5;
    const long long hours = ms / 3600000;
    const int minutes = static_cast<int>(ms / 60000 % 60);
    const int seconds = static_cast<int>(ms / 1000 % 60);
    const int millis = static_cast<int>(ms % 1000);
    if (hundredths)
        return std::snprintf(out, 31, "%lld:%.2d:%.2d.%.2d", hours, minutes, seconds, millis / 10);
    return std::snprintf(out, 31, "%lld:%.2d:%.2d.%.3d", hours, minutes, seconds, millis);
}

} // namespace

int LSoundTime::_GetText(char* text) const { return FormatTime(text, ms, false); }
int LSoundTime::_GetText2(char* text) const { return FormatTime(text, ms, true); }

LSoundSourceBase::LSoundSourceBase(int rate, unsigned char channels, float maxMagnitude)
    : m_rate(rate), m_channels(channels), m_maxMagnitude(maxMagnitude)
{
    SetSampleRate(rate);
    SetChannels(channels);
}

// The constructor runs this too. A good rate set later does not clear an error already recorded.
void LSoundSourceBase::SetSampleRate(int rate)
{
    m_rate = rate;
    if (rate <= 0) {
        m_rate = 44100;
        m_error = kLSoundErrorFormat;
    }
}

void LSoundSourceBase::SetChannels(unsigned char channels)
{
    m_channels = channels;
    if (channels == 0) {
        m_channels = 1;
        m_error = kLSoundErrorFormat;
    }
}

LSoundSourceError::LSoundSourceError(unsigned char code, const char* reason)
    : LSoundSourceBase(11025, 1, kLSoundPeakUnknown)
{
    SetError(code, reason);
}

void LSoundSourceError::Read(float* buffer, long long frames)
{
    // The constructor fixes one channel, so a frame is one float.
    if (buffer && frames > 0)
        std::memset(buffer, 0, static_cast<size_t>(frames) * sizeof(float));
}

LSilenceSourceBase::LSilenceSourceBase(int rate, unsigned char channels, long long length)
    : LSoundSourceBase(rate, channels, kLSoundPeakUnknown), m_end(length)
{
}

// The position moves on even without a buffer, and also past m_end: the length is reported, not
// enforced here.
void LSilenceSourceBase::Read(float* buffer, long long frames)
{
    if (frames <= 0)
        return;
    if (buffer)
        LSoundClear(buffer, frames, GetChannels());
    m_position += frames;
}

LSoundSourceBase* LSoundSource::pErrorSource = nullptr;

LSoundSourceBase* LSoundSource::GetErrorSource()
{
    static std::once_flag once;
    std::call_once(once, [] {
        LSoundSourceBase* source = new LSoundSourceError(kLSoundErrorNoSource);
        // The process keeps this reference for its whole life.
        source->m_refs.fetch_add(1);
        pErrorSource = source;
    });
    return pErrorSource;
}

void LSoundSource::AddRef(LSoundSourceBase* source) { source->m_refs.fetch_add(1, std::memory_order_seq_cst); }

void LSoundSource::Release(LSoundSourceBase* source)
{
    if (source->m_refs.fetch_sub(1, std::memory_order_seq_cst) - 1 != 0)
        return;
    // The shared error source is not deleted: should its count reach zero, the reference is put
    // back.
    if (source == GetErrorSource()) {
        source->m_refs.fetch_add(1, std::memory_order_seq_cst);
        return;
    }
    delete source;
}

LSoundSource::LSoundSource() : m_source(GetErrorSource()) { AddRef(m_source); }

LSoundSource::LSoundSource(LSoundSourceBase* source) : m_source(source ? source : GetErrorSource())
{
    AddRef(m_source);
}

LSoundSource::LSoundSource(unsigned char code) : m_source(new LSoundSourceError(code)) { AddRef(m_source); }

LSoundSource::LSoundSource(unsigned char code, const char* reason) : m_source(new LSoundSourceError(code, reason))
{
    AddRef(m_source);
}

LSoundSource::LSoundSource(const LSoundSource& other) : m_source(other.m_source) { AddRef(m_source); }

// The old source goes last: deleting it may destroy the very handle that other refers to, so other
// is read and counted first.
LSoundSource& LSoundSource::operator=(const LSoundSource& other)
{
    if (m_source == other.m_source)
        return *this;
    LSoundSourceBase* old = m_source;
    AddRef(other.m_source);
    m_source = other.m_source;
    Release(old);
    return *this;
}

LSoundSource::~LSoundSource() { Release(m_source); }

void LSoundSource::Close()
{
    LSoundSourceBase* old = m_source;
    m_source = GetErrorSource();
    AddRef(m_source);
    Release(old);
}

LSoundSinkBase::LSoundSinkBase(int rate, unsigned char channels, LSpeakerLayout layout)
    : m_rate(rate), m_channels(channels), m_layout(layout)
{
    if (channels == 0) {
        m_channels = 1;
        m_errorFlags |= 1;
    }
}

LSoundSinkError::LSoundSinkError() : LSoundSinkBase(44100, 1, -1) { SetFailed(); }

void LSoundSink::Release(LSoundSinkBase* sink)
{
    if (sink->m_refs.fetch_sub(1, std::memory_order_seq_cst) - 1 == 0)
        delete sink;
}

LSoundSink::LSoundSink() : m_sink(new LSoundSinkError) { m_sink->m_refs.fetch_add(1); }

LSoundSink::LSoundSink(LSoundSinkBase* sink) : m_sink(sink ? sink : new LSoundSinkError)
{
    m_sink->m_refs.fetch_add(1);
}

LSoundSink::LSoundSink(const LSoundSink& other) : m_sink(other.m_sink) { m_sink->m_refs.fetch_add(1); }

// Counting the incoming sink first covers self-assignment: a count of 1 goes to 2 and back, where
// releasing first would delete the sink.
LSoundSink& LSoundSink::operator=(const LSoundSink& other)
{
    LSoundSinkBase* incoming = other.m_sink;
    incoming->m_refs.fetch_add(1);
    Release(m_sink);
    m_sink = incoming;
    return *this;
}

LSoundSink::~LSoundSink() { Release(m_sink); }

void LSoundSink::Close()
{
    // The replacement first: the handle is never empty, also while a file
    // sink finishes in its destructor.
    LSoundSinkBase* old = m_sink;
    m_sink = new LSoundSinkError;
    m_sink->m_refs.fetch_add(1);
    Release(old);
}

// Whole seconds are converted apart from the rest, so that frames * 1000 cannot overflow for long
// sounds. 100,000 frames at 44,100 Hz are 2 s and 11,800 frames: 2,000 + 267 = 2,267 ms.
long long LSoundConvertSamplesToMS64(long long frames, int rate)
{
    if (rate <= 0)
        return 0;
    return frames / rate * 1000 + (frames % rate) * 1000 / rate;
}

// Truncation makes the round trip inexact: 1 ms at 44,100 Hz gives 44 frames, and 44 frames give 0
// ms.
long long LSoundConvertMSToSamples64(long long ms, int rate)
{
    if (rate <= 0)
        return 0;
    return static_cast<long long>(rate) * (ms / 1000) + static_cast<long long>(rate) * (ms % 1000) / 1000;
}

void LSoundClear(float* buffer, long long frames, unsigned char channels)
{
    if (buffer && frames > 0)
        std::memset(buffer, 0, static_cast<size_t>(frames) * channels * sizeof(float));
}
