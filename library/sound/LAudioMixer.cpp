#include "library/sound/LAudioMixer.h"

#include <climits>
#include <new>

#include "library/sound/LSoundConvertChannels.h"
#include "library/sound/LSoundEffects.h"

LAudioMixerSource::LAudioMixerSource()
{
    for (auto& row : routing)
        for (int& slot : row)
            slot = -1;
}

LAudioMixer::LAudioMixer(bool useSmallestEnd) : m_useSmallestEnd(useSmallestEnd) {}

LAudioMixer::~LAudioMixer() { Clear(); }

void LAudioMixer::AddSource(LSoundSource& source, int id)
{
    LLockObjectLocker lock(m_lock);
    bool found = false;
    for (LListIterator<LAudioMixerSource> it(m_sources.GetHead()); it.IsValid(); it.Next())
        if (it.Get()->id == id) {
            it.Get()->source = source;
            found = true;
        }
    if (found)
        return;
    LAudioMixerSource* entry = new (std::nothrow) LAudioMixerSource;
    if (!entry)
        return;
    entry->id = id;
    entry->source = source;
    m_sources.AddHead(entry);
}

void LAudioMixer::AddChannelDesignation(int id, int sourceChannel, int outputChannel)
{
    LLockObjectLocker lock(m_lock);
    if (sourceChannel < 0 || sourceChannel >= LAudioMixerSource::kChannels || outputChannel < 0)
        return;
    for (LListIterator<LAudioMixerSource> it(m_sources.GetHead()); it.IsValid(); it.Next()) {
        if (it.Get()->id != id)
            continue;
        int* slots = it.Get()->routing[sourceChannel];
        for (int k = 0; k < LAudioMixerSource::kChannels; ++k) {
            if (slots[k] == outputChannel)
                return;
            if (slots[k] < 0) {
                slots[k] = outputChannel;
                return;
            }
        }
        return;
    }
}

void LAudioMixer::UpdateSource(int id, LSoundSource& source)
{
    LLockObjectLocker lock(m_lock);
    for (LListIterator<LAudioMixerSource> it(m_sources.GetHead()); it.IsValid(); it.Next())
        if (it.Get()->id == id) {
            source->Seek(it.Get()->source->GetPositionSample());
            it.Get()->source = source;
            return;
        }
}

void LAudioMixer::DeleteSource(int id)
{
    LLockObjectLocker lock(m_lock);
    for (LListDeleteIterator<LAudioMixerSource> it(m_sources); it.IsValid(); it.Next())
        if (it.Get()->id == id) {
            it.Delete();
            return;
        }
}

bool LAudioMixer::DoesSourceExist(int id)
{
    LLockObjectLocker lock(m_lock);
    for (LListIterator<LAudioMixerSource> it(m_sources.GetHead()); it.IsValid(); it.Next())
        if (it.Get()->id == id)
            return true;
    return false;
}

void LAudioMixer::Clear()
{
    LLockObjectLocker lock(m_lock);
    m_sources.Clear();
}

void LAudioMixer::SetUseSmallestEndSample(bool use)
{
    LLockObjectLocker lock(m_lock);
    m_useSmallestEnd = use;
}

LSoundSource LAudioMixer::OpenSource()
{
    LLockObjectLocker lock(m_lock);
    for (LListIterator<LAudioMixerSource> it(m_sources.GetHead()); it.IsValid(); it.Next()) {
        LSoundSource& source = it.Get()->source;
        if (!source.IsErrorSource() && source->GetSampleRate() != m_rate)
            LSPConvertSourceRateChannels(m_rate, source->GetChannels(), source);
    }
    return LSoundSource(new LAudioMixerSourceBase(m_sources, m_useSmallestEnd));
}

LAudioMixerSourceBase::LAudioMixerSourceBase(LList<LAudioMixerSource>& list, const bool& useSmallestEnd)
    : LSoundSourceBase(44100, 2, kLSoundPeakUnknown), m_list(list), m_useSmallestEnd(useSmallestEnd)
{
    m_scratch = new (std::nothrow) float[kScratchSamples];
    if (!m_scratch)
        SetError(kLSoundErrorMemory);
}

LAudioMixerSourceBase::~LAudioMixerSourceBase() { delete[] m_scratch; }

namespace {

bool LAudioMixerUsable(const LAudioMixerSource& entry)
{
    return !entry.source.IsErrorSource() && entry.source->IsOK();
}

} // namespace

void LAudioMixerSourceBase::ReadSourceData(LAudioMixerSource& entry, float* buffer, long long frames)
{
    const unsigned ch = entry.source->GetChannels();
    const LdBTablesClass& tables = LdBTablesClass::Get();
    // Pieces that fit the scratch buffer, whatever the caller asks for.
    const long long piece = kScratchSamples / ch;
    for (long long at = 0; at < frames; at += piece) {
        const long long n = frames - at < piece ? frames - at : piece;
        entry.source->Read(m_scratch, n);
        float* out = buffer + at * 2;
        for (unsigned c = 0; c < ch && c < static_cast<unsigned>(LAudioMixerSource::kChannels); ++c) {
            for (int k = 0; k < LAudioMixerSource::kChannels; ++k) {
                const int o = entry.routing[c][k];
                if (o < 0)
                    break;
                if (o > 1)
                    continue;
                const float factor = tables.Amplitude(entry.gain[c][o].Get());
                const float* in = m_scratch + c;
                if (factor == 1.0f) {
                    for (long long i = 0; i < n; ++i)
                        out[i * 2 + o] += in[i * ch];
                } else {
                    for (long long i = 0; i < n; ++i)
                        out[i * 2 + o] += in[i * ch] * factor;
                }
            }
        }
    }
}

void LAudioMixerSourceBase::Read(float* buffer, long long frames)
{
    if (!buffer || frames <= 0)
        return;
    LSoundClear(buffer, frames, 2);
    if (!m_scratch)
        return;
    for (LListIterator<LAudioMixerSource> it(m_list.GetHead()); it.IsValid(); it.Next())
        if (LAudioMixerUsable(*it.Get()))
            ReadSourceData(*it.Get(), buffer, frames);
}

long long LAudioMixerSourceBase::GetPositionSample() const
{
    long long largest = 0;
    bool any = false;
    for (LListIterator<LAudioMixerSource> it(m_list.GetHead()); it.IsValid(); it.Next()) {
        const long long position = it.Get()->source->GetPositionSample();
        if (!any || position > largest)
            largest = position;
        any = true;
    }
    return largest;
}

void LAudioMixerSourceBase::Seek(long long frame)
{
    const long long current = GetPositionSample();
    for (LListIterator<LAudioMixerSource> it(m_list.GetHead()); it.IsValid(); it.Next()) {
        LSoundSource& source = it.Get()->source;
        long long target = source->GetPositionSample() + frame - current;
        const long long end = source->GetEndSample();
        if (target > end)
            target = end;
        source->Seek(target);
    }
}

long long LAudioMixerSourceBase::GetEndSample() const
{
    const long long position = GetPositionSample();
    if (m_useSmallestEnd) {
        bool any = false;
        long long smallest = 0;
        for (LListIterator<LAudioMixerSource> it(m_list.GetHead()); it.IsValid(); it.Next()) {
            LAudioMixerSource& entry = *it.Get();
            long unused = 0;
            if (!LAudioMixerUsable(entry) || entry.source->ControlMessage(kLSoundControlNoEnd, &unused))
                continue;
            const long long left = entry.source->GetEndSample() - entry.source->GetPositionSample();
            if (!any || left < smallest)
                smallest = left;
            any = true;
        }
        return any ? position + smallest : position - 1;
    }
    // The longest entry, extended by whatever another has left beyond it.
    const LAudioMixerSource* longest = nullptr;
    for (LListIterator<LAudioMixerSource> it(m_list.GetHead()); it.IsValid(); it.Next()) {
        const LAudioMixerSource& entry = *it.Get();
        const long long end = entry.source->GetEndSample();
        if (end == INT_MAX)
            return INT_MAX;
        if (!longest) {
            longest = &entry;
            continue;
        }
        const long long best = longest->source->GetEndSample();
        const long long left = end - entry.source->GetPositionSample();
        const long long bestLeft = best - longest->source->GetPositionSample();
        if (end > best || (end == best && left < bestLeft))
            longest = &entry;
    }
    if (!longest)
        return 0;
    long long end = longest->source->GetEndSample();
    long long longestLeft = end - longest->source->GetPositionSample();
    for (LListIterator<LAudioMixerSource> it(m_list.GetHead()); it.IsValid(); it.Next()) {
        if (it.Get() == longest)
            continue;
        const long long left = it.Get()->source->GetEndSample() - it.Get()->source->GetPositionSample();
        if (left > longestLeft) {
            end += left - longestLeft;
            longestLeft = left;
        }
    }
    return end;
}

bool LAudioMixerSourceBase::ControlMessage(int code, long* value)
{
    // The first missing source or refusal ends the pass.
    for (LListIterator<LAudioMixerSource> it(m_list.GetHead()); it.IsValid(); it.Next()) {
        if (it.Get()->source.IsErrorSource() || !it.Get()->source->ControlMessage(code, value))
            return false;
    }
    return !m_list.IsEmpty();
}
