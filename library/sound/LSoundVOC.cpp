/*
 * Turns a Creative Voice file into a sound source in two stages. OpenSource walks the block list
 * once under a lock, and AddSoundDataBlock folds each block into the static parsing state,
 * appending a record for recorded sound or silence. The finished table is copied into an
 * LVocSource, which takes over the file descriptor, so the statics are free for the next open.
 * Read then steps through records, passes and offsets and hands each stretch to DecodePCM or
 * DecodeADPCM, while Seek merely recomputes those three positions. Both decoders share one byte
 * window, and the ADPCM decoder also carries its state from read to read.
 */
#include "library/sound/LSoundVOC.h"

#include <cstring>
#include <new>
#include <unistd.h>

#include "library/core/LStream.h"
#include "library/core/LThread.h"
#include "library/sound/LSoundDecoders.h"
#include "library/sound/LSoundFilePCM.h"

int LVocFile::iNumBlocks = 0;
int LVocFile::iRepeatCount = 0;
// kNoCompression doubles as "not set yet": the first block that names a compression fixes it for
// the whole file. A rate of 0 in sr plays the same part.
unsigned short LVocFile::uCompression = LVocFile::kNoCompression;
int LVocFile::sr = 0;
int LVocFile::ch = 1;
unsigned char LVocFile::uFormat = 8;
float LVocFile::iPeak = kLSoundPeakPCM;
VocSourceBlockDataNode LVocFile::lBlockData[LVocFile::kMaxBlocks];

namespace {

// The bytes of a block's fixed fields, which its length includes.
uint32_t VocFixedBytes(uint8_t type)
{
    // The largest answer, 12, is also the size of the byte array OpenSource reads these fields
    // into, so a new type with more fixed bytes needs a larger array there.
    switch (type) {
    case 1: return 2;
    case 3: return 3;
    case 6: return 2;
    case 8: return 4;
    case 9: return 12;
    default: return 0;
    }
}

// The divisor runs from 1 to 256, so it cannot be zero. A time constant of 166 gives 1000000 / 90
// = 11111 Hz.
int VocRateFromTimeConstant(uint8_t timeConstant) { return 1000000 / (256 - timeConstant); }

// Step factors in 256ths, indexed by the three magnitude bits of a 16-bit ADPCM code: small
// magnitudes shrink the step (230 / 256), large ones grow it, up to 614 / 256 or about 2.4 times.
const int kVocStepTable[8] = {230, 230, 230, 230, 307, 409, 512, 614};

// The decoders bring their samples to a signed 20-bit range first, so that 8-bit references (times
// 4096) and 16-bit predictors (times 16) share this one scaling to about -1 .. 1.
inline float VocFrom20Bit(int value) { return static_cast<float>(value) / 524287.0f; }

// One code of the 8-bit ADPCM variants: the new reference value.
int VocSBCode(int& reference, int& shift, int magnitude, bool negative, int extraShift, int upFrom)
{
    // With reference 128, shift 1, magnitude 5 and upFrom 5, delta is 10, the reference becomes
    // 138 and the shift rises to 2 for the next code. A zero magnitude lowers the shift instead,
    // and both values are clamped so that damaged data cannot run away.
    const int delta = magnitude << (shift + extraShift);
    reference += negative ? -delta : delta;
    reference = reference < 0 ? 0 : reference > 255 ? 255 : reference;
    if (magnitude == 0)
        --shift;
    else if (magnitude >= upFrom)
        ++shift;
    shift = shift < 0 ? 0 : shift > 3 ? 3 : shift;
    return reference;
}

} // namespace

// Counts samples over all channels, not frames. In the 8-bit ADPCM forms the first byte is itself
// one sample and each later byte holds 2, 3 or 4 codes: 10 bytes of compression 1 give 1 + 9 * 2 =
// 19. An empty block would come out negative there, hence the clamp to 0.
long long LVocFile::GetBlockLengthSamples(int bytes, unsigned short compression)
{
    const long long b = bytes;
    long long samples;
    switch (compression) {
    case 1: samples = 2 * b - 1; break;
    // Three codes a byte after the reference byte.
    case 2: samples = 3 * b - 2; break;
    case 3: samples = 4 * b - 3; break;
    case 4: samples = b / 2; break;
    case kADPCM16: samples = 2 * b; break;
    default: samples = b; break;
    }
    return samples < 0 ? 0 : samples;
}

void LVocFile::AddSoundDataBlock(const VocDataBlock& block, LReadFileRef& file)
{
    // The caller has already read the fixed fields, so the position is that of the data. The byte
    // count is cut to what the file still holds, which lets a truncated last block play as far as
    // it goes.
    const int64_t at = file.Tell64();
    const uint64_t size = file.GetSize64();
    const uint32_t fixed = VocFixedBytes(block.type);
    uint64_t bytes = block.length > fixed ? block.length - fixed : 0;
    if (at < 0 || static_cast<uint64_t>(at) >= size)
        bytes = 0;
    else if (bytes > size - static_cast<uint64_t>(at))
        bytes = size - static_cast<uint64_t>(at);
    bool record = false;
    bool silence = false;
    switch (block.type) {
    case 1:
        // The first rate and compression found win. A type 8 block ahead of this one therefore
        // overrides the values given here, and later blocks cannot change the format halfway
        // through the table.
        if (sr == 0)
            sr = VocRateFromTimeConstant(block.timeConstant);
        if (uCompression == kNoCompression)
            uCompression = block.compression;
        uFormat = 8;
        record = true;
        break;
    case 2:
        uFormat = 8;
        record = true;
        break;
    case 3:
        if (sr == 0)
            sr = VocRateFromTimeConstant(block.timeConstant);
        record = silence = true;
        break;
    // The count is not applied here: it is copied into each record that follows, until a type 7
    // block sets it back to 0.
    case 6: iRepeatCount = block.repeatCount; break;
    case 7: iRepeatCount = 0; break;
    case 8:
        ch = block.mode + 1;
        // The time constant covers all channels together, so the rate is divided by their number:
        // 52736 with two channels gives 256000000 / (2 * 12800) = 10000 Hz. The bracket is at
        // least 1, and ch is at least 1 here.
        if (sr == 0)
            sr = 256000000 / (ch * (65536 - block.timeConstant16));
        if (uCompression == kNoCompression)
            uCompression = block.compression;
        break;
    case 9:
        ch = block.channels;
        uFormat = block.bits;
        iPeak = kNewFormatPeak;
        if (sr == 0)
            sr = static_cast<int>(block.rate);
        if (uCompression == kNoCompression)
            uCompression = block.codec;
        record = true;
        break;
    default: break;
    }
    if (!record || iNumBlocks >= kMaxBlocks)
        return;
    VocSourceBlockDataNode& node = lBlockData[iNumBlocks++];
    node.filePosition = static_cast<uint32_t>(at < 0 ? 0 : at);
    // Silence has no bytes to read, so its length comes from the block's field, which holds one
    // less than the number of samples.
    node.byteLength = silence ? 0 : static_cast<uint32_t>(bytes);
    node.lengthSamples = silence ? block.silenceLength + 1LL : GetBlockLengthSamples(int(bytes), uCompression);
    node.repeatCount = iRepeatCount;
    node.silence = silence ? 1 : 0;
}

LSoundSource LVocFile::OpenSource(const char* path)
{
    // The parsing state is shared: one open at a time.
    static LLockObject lock;
    LLockObjectLocker locked(lock);

    LReadFile file(path);
    if (!file.IsOpen())
        return LSoundSource(kLSoundErrorCannotOpen);
    // The statics still hold the last open's values, and AddSoundDataBlock treats a set rate or
    // compression as final, so they must be cleared before the first block is parsed.
    iNumBlocks = 0;
    iRepeatCount = 0;
    uCompression = kNoCompression;
    sr = 0;
    ch = 1;
    // Reset here too, so that no earlier file's format or peak carries over.
    uFormat = 8;
    iPeak = kLSoundPeakPCM;

    unsigned char head[kHeaderBytes];
    if (file.Read(head, kHeaderBytes) != kHeaderBytes)
        return LSoundSource(kLSoundErrorFormat);
    // Tested before the usual signature, so that such a file is reported as having no codec and
    // not as a malformed one.
    if (std::memcmp(head + 6, "_VOC_File", 9) == 0)
        return LSoundSource(kLSoundErrorNoCodec);
    if (std::memcmp(head, "Creative Voice File", 19) != 0)
        return LSoundSource(kLSoundErrorFormat);

    // A terminator, a short read or a malformed block ends the walk without an error. The records
    // gathered so far are still played, and the open fails for lack of content when there are
    // none.
    for (;;) {
        VocDataBlock block;
        unsigned char bytes[12];
        if (file.Read(&block.type, 1) != 1 || block.type == 0)
            break;
        if (file.Read(bytes, 3) != 3)
            break;
        // The length is 24 bits, low byte first: 02 01 00 means 258. It counts the fixed fields as
        // well as the data.
        block.length = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16;
        // An end of repeat has no body: the list goes on after it.
        if (block.length == 0 && block.type != 7)
            break;
        const uint32_t fixed = VocFixedBytes(block.type);
        if (block.length < fixed || file.Read(bytes, fixed) != fixed)
            break;
        switch (block.type) {
        case 1:
            block.timeConstant = bytes[0];
            block.compression = bytes[1];
            break;
        case 3:
            block.silenceLength = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
            block.timeConstant = bytes[2];
            break;
        case 6: block.repeatCount = static_cast<uint16_t>(bytes[0] | bytes[1] << 8); break;
        case 8:
            block.timeConstant16 = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
            block.compression = bytes[2];
            block.mode = bytes[3];
            break;
        case 9:
            block.rate = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                         uint32_t(bytes[3]) << 24;
            block.bits = bytes[4];
            block.channels = bytes[5];
            block.codec = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
            break;
        default: break;
        }
        // Taken before AddSoundDataBlock so that the jump to the next block does not depend on
        // where that call leaves the file. A first type 1 block of length 1002 has its data at 26
        // + 4 + 2 = 32, and the next block starts at 32 + 1000 = 1032. Types with no case above
        // are skipped by this same jump.
        const int64_t dataAt = file.Tell64();
        AddSoundDataBlock(block, file);
        // The table counts as full once its fiftieth record is stored, so a source gets 49 records
        // at most.
        if (iNumBlocks >= kMaxBlocks)
            return LSoundSource(kLSoundErrorLimit);
        if (dataAt < 0 || !file.Seek64(dataAt + (block.length - fixed)))
            break;
    }
    if (iNumBlocks == 0)
        return LSoundSource(kLSoundErrorFormat);

    // A type 9 block can state 0 channels, which must not reach the division below. The sum counts
    // each record once plus its repeats, then turns samples into frames.
    const long long channels = ch > 0 ? ch : 1;
    long long samples = 0;
    for (int i = 0; i < iNumBlocks; ++i)
        samples += (lBlockData[i].repeatCount + 1LL) * lBlockData[i].lengthSamples;
    file.Seek64(lBlockData[0].filePosition);
    return LSoundSource(new LVocSource(file, iNumBlocks, uCompression, uFormat, lBlockData, sr,
                                       static_cast<unsigned char>(ch), iPeak, samples / channels));
}

LVocSource::LVocSource(LReadFile& file, int blockCount, unsigned short compression, unsigned char format,
                       VocSourceBlockDataNode* blocks, int rate, unsigned char channels, float peak, long long end)
    : LSoundSourceBase(rate, channels, peak), m_end(end < 0 ? 0 : end), m_format(format), m_compression(compression)
{
    // From here on the source owns the descriptor and closes it in its destructor. The records are
    // copied because the caller's table is static and the next open overwrites it.
    m_fd = LSoundTakeFileOver(file);
    if (blockCount > 0 && blocks) {
        m_blocks = new (std::nothrow) VocSourceBlockDataNode[blockCount];
        if (m_blocks) {
            std::memcpy(m_blocks, blocks, sizeof(VocSourceBlockDataNode) * blockCount);
            m_blockCount = blockCount;
        }
    }
    m_state = new (std::nothrow) int[2 * GetChannels()]();
    if (m_fd < 0)
        SetError(kLSoundErrorCannotOpen);
    else if ((blockCount > 0 && !m_blocks) || !m_state)
        SetError(kLSoundErrorMemory);
    // Without records or decoder state the count drops to 0, which keeps Read and Seek away from
    // the null arrays: reads then give silence.
    if (!m_blocks || !m_state)
        m_blockCount = 0;
}

LVocSource::~LVocSource()
{
    if (m_fd >= 0)
        close(m_fd);
    delete[] m_blocks;
    delete[] m_state;
}

long long LVocSource::RecordFrames(int record) const
{
    return m_blocks[record].lengthSamples / GetChannels();
}

// The byte offset is exact for the PCM forms: frame 100 of 16-bit stereo lies 400 bytes in. For
// the ADPCM forms it is an estimate that ignores the reference bytes, and DecodeADPCM works out
// its own offsets.
long long LVocSource::GetFilePosition(int record, long long frame, unsigned short compression, bool silence) const
{
    if (record < 0 || record >= m_blockCount)
        return 0;
    const long long p = m_blocks[record].filePosition;
    const long long c = GetChannels();
    if (silence)
        return p;
    switch (compression) {
    case 0:
    case 6:
    case 7: return p + frame * c;
    case 1:
    case LVocFile::kADPCM16: return p + frame * c / 2;
    case 2: return p + frame * c / 3;
    case 3: return p + frame * c / 4;
    case 4: return p + 2 * frame * c;
    default: return p;
    }
}

void LVocSource::Read(float* buffer, long long frames)
{
    if (!buffer || frames <= 0)
        return;
    const unsigned char channels = GetChannels();
    // The buffer is cleared first, so whatever the decoders leave untouched plays as silence:
    // silent records, short reads, unknown compressions and the part past the end.
    LSoundClear(buffer, frames, channels);
    const long long from = m_position;
    // The position advances by the full request even past the end. With m_end at 1000, a read of
    // 256 frames from 900 decodes 100 and leaves the position at 1156.
    m_position += frames;
    long long left = from >= m_end ? 0 : (frames < m_end - from ? frames : m_end - from);
    float* out = buffer;
    while (left > 0 && m_record < m_blockCount) {
        const VocSourceBlockDataNode& record = m_blocks[m_record];
        const long long length = RecordFrames(m_record);
        if (m_offset < length) {
            const long long chunk = left < length - m_offset ? left : length - m_offset;
            Decode(out, chunk, record.silence != 0);
            out += chunk * channels;
            m_offset += chunk;
            left -= chunk;
        }
        // A record with repeat count 2 is played in passes 0, 1 and 2, three times in all, before
        // the next one starts.
        if (m_offset >= length) {
            // An empty record is not worth its repeats.
            if (length > 0 && m_repeats < record.repeatCount) {
                ++m_repeats;
            } else {
                ++m_record;
                m_repeats = 0;
            }
            m_offset = 0;
        }
    }
}

void LVocSource::Seek(long long frame)
{
    if (frame < 0)
        frame = 0;
    m_position = frame;
    long long sum = 0;
    for (int r = 0; r < m_blockCount; ++r) {
        const long long length = RecordFrames(r);
        const long long total = (m_blocks[r].repeatCount + 1LL) * length;
        // Frame 250 in a first record of 100 frames with repeat count 2 gives pass 2, offset 50.
        // An empty record adds 0 to the sum and so fails this test, which keeps the divisions
        // below from dividing by zero.
        if (frame < sum + total) {
            const long long within = frame - sum;
            m_record = r;
            m_repeats = static_cast<int>(within / length);
            m_offset = within % length;
            return;
        }
        sum += total;
    }
    // Past the last record: reads give silence.
    m_record = m_blockCount;
    m_repeats = 0;
    m_offset = 0;
}

void LVocSource::Decode(float* buffer, long long frames, bool silence)
{
    if (silence || frames <= 0)
        return;
    switch (m_compression) {
    case 0:
    case 4:
    case 6:
    case 7: DecodePCM(buffer, frames); break;
    case 1:
    case 2:
    case 3:
    case LVocFile::kADPCM16: DecodeADPCM(buffer, frames); break;
    default: break;
    }
}

void LVocSource::DecodePCM(float* buffer, long long frames)
{
    const VocSourceBlockDataNode& record = m_blocks[m_record];
    const long long width = m_compression == 4 ? 2 : 1;
    long long at = GetFilePosition(m_record, m_offset, m_compression, false);
    const long long recordEnd = static_cast<long long>(record.filePosition) + record.byteLength;
    long long bytes = frames * GetChannels() * width;
    // The record's frame count and its bytes need not agree, so the read is held to the record's
    // end. The result may be zero or negative, and then the loop does not run.
    if (bytes > recordEnd - at)
        bytes = recordEnd - at;
    float* out = buffer;
    while (bytes > 0) {
        // The window size is even, so a full piece never splits a 16-bit sample.
        const long long piece = bytes < kWindowBytes ? bytes : kWindowBytes;
        const long long got = LSoundReadAt(m_fd, m_window, piece, at);
        const long long samples = got / width;
        switch (m_compression) {
        case 0: ConvertSamplesIn<LSFU8>(out, reinterpret_cast<const LSFU8*>(m_window), samples); break;
        case 4: ConvertSamplesIn<LSF16>(out, reinterpret_cast<const LSF16*>(m_window), samples); break;
        case 6: ConvertSamplesIn<LSFALAW>(out, reinterpret_cast<const LSFALAW*>(m_window), samples); break;
        default: ConvertSamplesIn<LSFULAW>(out, reinterpret_cast<const LSFULAW*>(m_window), samples); break;
        }
        if (got < piece)
            break;
        out += samples;
        at += got;
        bytes -= got;
    }
    // The window now holds sample bytes, not a view of the record.
    m_windowStart = -1;
}

unsigned char LVocSource::RecordByte(long long index, bool& inside)
{
    const VocSourceBlockDataNode& record = m_blocks[m_record];
    inside = false;
    if (index < 0 || index >= record.byteLength)
        return 0;
    const long long at = record.filePosition + index;
    // The window is kept in absolute file positions and refilled from the wanted byte on, so
    // decoding in order costs one read per 4096 bytes. A failed refill marks it empty, and the
    // next call tries again.
    if (m_windowStart < 0 || at < m_windowStart || at >= m_windowStart + m_windowBytes) {
        const long long left = static_cast<long long>(record.filePosition) + record.byteLength - at;
        m_windowStart = at;
        m_windowBytes = LSoundReadAt(m_fd, m_window, left < kWindowBytes ? left : kWindowBytes, at);
        if (m_windowBytes <= 0) {
            m_windowStart = -1;
            return 0;
        }
    }
    inside = true;
    return m_window[at - m_windowStart];
}

// The ADPCM data depend on all that came before in the record: the state
// is carried from one read to the next, and anywhere else the record is
// decoded again from its reference values.
void LVocSource::DecodeADPCM(float* buffer, long long frames)
{
    const long long c = GetChannels();
    // The state can only move forward. Standing at frame 500, a seek to 800 decodes 500 to 799
    // without output, while a seek to 200, another record or a new pass starts again from the
    // reference values.
    if (m_stateRecord != m_record || m_stateRepeat != m_repeats || m_stateFrame > m_offset) {
        m_stateRecord = m_record;
        m_stateRepeat = m_repeats;
        m_stateFrame = 0;
        m_referenceRead = false;
    }
    const long long first = m_offset;
    const long long stop = m_offset + frames;
    const bool words = m_compression == LVocFile::kADPCM16;
    const int codesPerUnit = words ? 4 : m_compression == 1 ? 2 : m_compression == 2 ? 3 : 4;
    bool inside;
    if (!m_referenceRead) {
        // Each channel's first byte (first word for 16-bit data) sets out
        // its state.
        for (long long k = 0; k < c; ++k) {
            if (words) {
                const unsigned lo = RecordByte(2 * k, inside);
                const unsigned hi = RecordByte(2 * k + 1, inside);
                m_state[2 * k] = static_cast<int>(lo | hi << 8);
            } else {
                m_state[2 * k] = RecordByte(k, inside);
            }
            m_state[2 * k + 1] = 0;
        }
        m_referenceRead = true;
    }
    for (; m_stateFrame < stop; ++m_stateFrame) {
        const long long k = m_stateFrame;
        float* out = k >= first ? buffer + (k - first) * c : nullptr;
        // For the 8-bit forms frame 0 uses up no code, which is why the code index below runs one
        // behind the frame.
        if (!words && k == 0) {
            // The reference byte is the record's first sample.
            for (long long n = 0; n < c && out; ++n)
                out[n] = VocFrom20Bit((m_state[2 * n] - 128) * 4096);
            continue;
        }
        // In mono compression 2, frame 6 is code 5: group 1, slot 2, so the last code of byte 1 +
        // 1 = 2. With more channels the units take turns, after one reference unit for each
        // channel.
        const long long code = words ? k : k - 1;
        const long long group = code / codesPerUnit;
        const int slot = static_cast<int>(code % codesPerUnit);
        for (long long n = 0; n < c; ++n) {
            int& value = m_state[2 * n];
            int& adapt = m_state[2 * n + 1];
            int sample;
            if (words) {
                const long long unit = c + group * c + n;
                const unsigned lo = RecordByte(2 * unit, inside);
                const unsigned hi = RecordByte(2 * unit + 1, inside);
                // Past the data both output and state stay as they are. The flag comes from the
                // high byte, the later of the two, so a word cut in half is dropped.
                if (!inside)
                    continue;
                // The top nibble comes first: the word 7A31 (hex) yields 7, A, 3, 1.
                const int nibble = static_cast<int>(((lo | hi << 8) >> (12 - 4 * slot)) & 15);
                const int magnitude = nibble & 7;
                // With a step of 511 and magnitude 7, diff is 15 * 511 / 8 = 958 and the next step
                // is 511 * 614 / 256 = 1225. The difference must use the old step, so it is taken
                // before the update.
                const int diff = ((2 * magnitude + 1) * adapt) / 8;
                adapt = (adapt * kVocStepTable[magnitude]) / 256;
                adapt = adapt < 511 ? 511 : adapt > 32767 ? 32767 : adapt;
                // Scaling by 254 / 256 lets the predictor leak towards zero, so that an error in
                // the data fades out: 1000 with a diff of 958 becomes 992 + 958 = 1950.
                value = value * 254 / 256 + ((nibble & 8) ? -diff : diff);
                value = value < -32768 ? -32768 : value > 32767 ? 32767 : value;
                sample = value * 16;
            } else {
                const unsigned byte = RecordByte(c + group * c + n, inside);
                if (!inside)
                    continue;
                switch (m_compression) {
                case 1:
                    if (slot == 0)
                        VocSBCode(value, adapt, (byte >> 4) & 7, (byte & 0x80) != 0, 0, 5);
                    else
                        VocSBCode(value, adapt, byte & 7, (byte & 0x08) != 0, 0, 5);
                    break;
                // Three codes share the byte as 3, 3 and 2 bits from the top, each led by its sign
                // bit, so the last has a single magnitude bit.
                case 2:
                    if (slot == 0)
                        VocSBCode(value, adapt, (byte >> 5) & 3, (byte & 0x80) != 0, 0, 1);
                    else if (slot == 1)
                        VocSBCode(value, adapt, (byte >> 2) & 3, (byte & 0x10) != 0, 0, 1);
                    else
                        VocSBCode(value, adapt, byte & 1, (byte & 0x02) != 0, 0, 1);
                    break;
                default: {
                    // The extra shift of 2 makes a set magnitude bit worth 4, 8, 16 or 32, as the
                    // running shift goes from 0 to 3.
                    const int bit = 6 - 2 * slot;
                    VocSBCode(value, adapt, (byte >> bit) & 1, ((byte >> (bit + 1)) & 1) != 0, 2, 1);
                    break;
                }
                }
                // A reference of 128 is the zero line: 192 gives 64 * 4096 = 262144, about half of
                // full scale.
                sample = (value - 128) * 4096;
            }
            if (out)
                out[n] = VocFrom20Bit(sample);
        }
    }
}
