/*
 * Decodes a DS2 recording into raw 16-bit little-endian samples. Process copies the source to a
 * temporary file, and LDS2DataBlock::Convert walks that copy block by block, handing the audio
 * bytes to LDS2DataStep frame by frame. A frame is split into bit fields, these become filter
 * coefficients, lags and pulse positions, and Decode builds the sound from them. The decoder keeps
 * its history, filter state and any half frame between calls, so frames must arrive in file order,
 * after SetType has chosen a mode.
 */
#include "library/sound/LSoundDS2.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <new>

#include "library/core/LFile.h"
#include "library/core/LStream.h"
#include "library/sound/LSoundDS2Tables.h"

const double DS2StraightOne[8] = {
    -0.9217053339, -0.6289977848, -0.3973150756, -0.1408861994,
    0.2069586439,  0.4336779178,  0.6529266077,  0.9312494591,
};

namespace {

const int DS2HeaderPacking1[14] = {5, 5, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3};
const int DS2HeaderPacking2[16] = {7, 7, 6, 6, 5, 5, 5, 5, 5, 4, 4, 4, 4, 3, 3, 3};

// The largest combination index that names 7 of 72 positions.
constexpr uint64_t kDS2StandardCombinationLimit = 1473109703;
constexpr int kDS2QualityPositions = 64;

// C(j, k) for j below 64 and k up to 11, row k.
struct DS2QualityBinomials {
    uint64_t c[LDS2DataStep::kMaxPulses + 1][kDS2QualityPositions + 1] = {};

    DS2QualityBinomials()
    {
        // Pascal's rule, one column of j at a time: C(4, 2) = C(3, 1) + C(3, 2) = 3 + 3 = 6.
        // Column 64 is not a position; it supplies the total C(64, 11) that bounds the index.
        for (int j = 0; j <= kDS2QualityPositions; ++j) {
            c[0][j] = 1;
            for (int k = 1; k <= LDS2DataStep::kMaxPulses; ++k)
                c[k][j] = j == 0 ? 0 : c[k - 1][j - 1] + c[k][j - 1];
        }
    }
};

const DS2QualityBinomials& DS2GetQualityBinomials()
{
    // Built on first use and shared afterwards; a local static is initialised once even when
    // several threads arrive together.
    static const DS2QualityBinomials table;
    return table;
}

// Combinatorial number system, largest position first: with k pulses left,
// the largest j whose C(j, k) fits in what is left of the index.
template <class T>
void DS2DecodePositions(int* out, int pulses, uint64_t index, uint64_t limit, const T* rows, int stride,
                     int positions)
{
    // An index past the last combination would leave too much for the next pulse and repeat the
    // top position. The limit keeps the positions strictly falling.
    if (index > limit)
        index = limit;
    // Index 7 with two pulses: C(4, 2) = 6 is the largest that fits, so the first position is 4
    // and 1 is left; C(1, 1) = 1 then gives position 1.
    for (int p = 0; p < pulses; ++p) {
        const int k = pulses - p;
        const T* row = rows + k * stride;
        int j = positions - 1;
        while (j > 0 && static_cast<uint64_t>(row[j]) > index)
            --j;
        index -= row[j];
        out[p] = j;
    }
}

// The range is tested before the cast, because converting a double that int16_t cannot hold is
// undefined. Halves round upward: 2.5 gives 3 and -2.5 gives -2.
int16_t DS2ToSample(double y)
{
    // Written so that a NaN from hostile data becomes silence.
    if (y >= 32767.0)
        return 32767;
    if (y <= -32767.0)
        return -32767;
    if (!(y == y))
        return 0;
    return static_cast<int16_t>(std::floor(y + 0.5));
}

} // namespace

// --- The frame decoder ---

LDS2DataStep::LDS2DataStep()
{
    Reset();
}

// Clears what one frame hands to the next, a half-received frame included, but keeps the chosen
// mode and layout.
void LDS2DataStep::Reset()
{
    m_carried = 0;
    m_outputCount = 0;
    m_emphasis = 0;
    std::memset(m_filter, 0, sizeof(m_filter));
    std::memset(m_history, 0, sizeof(m_history));
}

// Asking for the current mode again keeps all state, which lets the sound run on across blocks. An
// unknown mode, or mode 6 without all four tables, returns false and leaves the earlier mode in
// force.
bool LDS2DataStep::SetType(char mode)
{
    // The widths must add up to the frame size. Standard: 52 coefficient bits, four subframes of 5
    // + 31 + 6 + 7 * 3 = 63, and 24 lag bits make 328 bits, or 41 bytes. Quality: 76 bits and four
    // subframes of 8 + 6 + 40 + 6 + 11 * 3 = 93 make 448 bits, or 56 bytes.
    static const Layout standard = {14, DS2HeaderPacking1, 5, 31, 7, 36, 186, 48};
    static const Layout quality = {16, DS2HeaderPacking2, 6, 40, 11, 45, 300, 256};
    if (mode == m_mode)
        return true;
    if (mode == 0) {
        m_layout = &standard;
        m_frameBytes = 41;
        m_frameSamples = 288;
    } else if (mode == 6 && m_quality && m_quality->arcsines && m_quality->pitchGains &&
               m_quality->pulseGains && m_quality->amplitudes) {
        m_layout = &quality;
        m_frameBytes = 56;
        m_frameSamples = 256;
    } else {
        return false;
    }
    m_subframeSamples = m_frameSamples / kSubframes;
    m_mode = mode;
    // The other mode's history and filter state mean nothing here.
    Reset();
    return true;
}

// Takes a whole frame, or a part that is kept until the next call brings exactly the rest: 17
// bytes of a 41-byte frame must be followed by 24. Storing a part returns true with an output
// count of 0; a wrong remainder drops the part and returns false.
bool LDS2DataStep::Read(unsigned char* bytes, int n)
{
    m_outputCount = 0;
    if (!m_layout || n <= 0 || n > m_frameBytes)
        return false;
    if (m_carried > 0) {
        if (m_carried + n != m_frameBytes) {
            m_carried = 0;
            return false;
        }
        std::memcpy(m_bytes + m_carried, bytes, n);
        m_carried = 0;
    } else if (n < m_frameBytes) {
        std::memcpy(m_bytes, bytes, n);
        m_carried = n;
        return true;
    } else {
        std::memcpy(m_bytes, bytes, n);
    }
    return m_mode == 6 ? Process() : ProcessStandard();
}

// Reads the highest bit first and keeps its place in m_bitByte and m_bitMask between calls. From
// byte 0xB4 (10110100), five bits give 22 and the next three give 4.
uint64_t LDS2DataStep::GetBits(int n, unsigned char** p)
{
    uint64_t value = 0;
    for (int i = 0; i < n; ++i) {
        if (m_bitMask == 0) {
            m_bitByte = *(*p)++;
            m_bitMask = 0x80;
        }
        value = (value << 1) | ((m_bitByte & m_bitMask) ? 1 : 0);
        m_bitMask >>= 1;
    }
    return value;
}

void LDS2DataStep::Split()
{
    const Layout& layout = *m_layout;
    unsigned char* p = m_bytes;
    // A zero mask makes GetBits fetch a new byte, so no bits of the previous frame leak into this
    // one.
    m_bitMask = 0;
    Frame& f = m_frame;
    for (int i = 0; i < layout.coefficients; ++i)
        f.coefficient[i] = static_cast<unsigned>(GetBits(layout.widths[i], &p));
    for (int s = 0; s < kSubframes; ++s) {
        // Mode 6 stores a lag code in each subframe; the standard mode packs all of them into one
        // number at the end of the frame.
        if (m_mode == 6)
            f.lagCode[s] = static_cast<unsigned>(GetBits(8, &p));
        f.pitchGain[s] = static_cast<unsigned>(GetBits(layout.pitchGainBits, &p));
        f.combination[s] = GetBits(layout.combinationBits, &p);
        f.pulseGain[s] = static_cast<unsigned>(GetBits(6, &p));
        for (int i = 0; i < layout.pulses; ++i)
            f.amplitude[s][i] = static_cast<unsigned>(GetBits(3, &p));
    }
    if (m_mode != 6) {
        // A mixed-radix number: 1000000 gives 1000000 % 151 = 78 and leaves 6622, whose base-48
        // digits from the lowest up are 46, 41 and 2.
        uint64_t c = GetBits(24, &p);
        f.lagCode[0] = static_cast<unsigned>(c % 151);
        c /= 151;
        // Three base-48 digits; what lies above them (a 24-bit value can
        // hold a little more) is dropped so that no lag leaves the history.
        for (int s = 1; s < kSubframes; ++s) {
            f.lagCode[s] = static_cast<unsigned>(c % 48);
            c /= 48;
        }
    }
}

void LDS2DataStep::Lags()
{
    const Layout& layout = *m_layout;
    const int h = layout.history;
    const int r = layout.lagRange;
    Frame& f = m_frame;
    for (int s = 0; s < kSubframes; ++s) {
        int lag;
        if (s == 0) {
            lag = layout.smallestLag + static_cast<int>(f.lagCode[0]);
        } else {
            const int p = f.lag[s - 1];
            // Later lags are coded relative to the one before. In standard mode a lag of 100 opens
            // the window 77 to 124; 180 lies too near the end, so the window becomes 139 to 186;
            // 40 would start at 17 and is raised to 36. In quality mode the base always comes out
            // as 45, so its codes are in effect absolute.
            int base = (p > h - r / 2 ? h - r : p - r / 2) + 1;
            if (base < layout.smallestLag)
                base = layout.smallestLag;
            lag = base + static_cast<int>(f.lagCode[s]);
        }
        // Decode starts reading at h - lag, so a lag beyond the history length would index before
        // the array.
        f.lag[s] = lag > h ? h : lag;
    }
}

void LDS2DataStep::ProcessDataStructStandard()
{
    for (int i = 0; i < 14; ++i)
        m_reflection[i] = DS2SinesArcsines[i][m_frame.coefficient[i]];
    Lags();
    for (int s = 0; s < kSubframes; ++s)
        DS2DecodePositions(m_frame.position[s], 7, m_frame.combination[s], kDS2StandardCombinationLimit,
                        &DS2Combinations[0][0], 72, 72);
}

void LDS2DataStep::ProcessDataStruct()
{
    for (int i = 0; i < 16; ++i)
        m_reflection[i] = m_quality->arcsines[i][m_frame.coefficient[i]];
    Lags();
    const DS2QualityBinomials& binomials = DS2GetQualityBinomials();
    // 40 bits can hold values above C(64, 11) - 1 = 743595781823, so the limit is needed here too.
    const uint64_t limit = binomials.c[kMaxPulses][kDS2QualityPositions] - 1;
    for (int s = 0; s < kSubframes; ++s)
        DS2DecodePositions(m_frame.position[s], kMaxPulses, m_frame.combination[s], limit, &binomials.c[0][0],
                        kDS2QualityPositions + 1, kDS2QualityPositions);
}

// An all-pole lattice filter, run in place. m_filter holds the delayed values and carries over
// between subframes and frames, so each sample must pass through exactly once and in order.
void LDS2DataStep::ApplyHeader(double* samples, int n)
{
    const int order = m_layout->coefficients;
    const double* k = m_reflection;
    double* g = m_filter;
    for (int i = 0; i < n; ++i) {
        double f = samples[i] - k[order - 1] * g[order - 1];
        // Stages run from high to low so that g[m + 1] takes the old g[m] before the next stage
        // overwrites it.
        for (int m = order - 2; m >= 0; --m) {
            f -= k[m] * g[m];
            g[m + 1] = g[m] + k[m] * f;
        }
        g[0] = f;
        samples[i] = f;
    }
}

// Each subframe is built as a scaled repeat of earlier excitation plus a few pulses, then filtered
// into sound. The lags, positions and m_reflection must already be set for this frame.
void LDS2DataStep::Decode(const double* pitchGains, const double* pulseGains, const double* amplitudes)
{
    const Layout& layout = *m_layout;
    const int h = layout.history;
    const int n = m_subframeSamples;
    double frame[kMaxFrameSamples];
    for (int s = 0; s < kSubframes; ++s) {
        const int lag = m_frame.lag[s];
        const double pitchGain = pitchGains[m_frame.pitchGain[s]];
        double* x = frame + s * n;
        // A lag shorter than the subframe repeats itself: with lag 36, sample 36 uses the same
        // history value as sample 0. The modulo also keeps the index below h.
        for (int i = 0; i < n; ++i)
            x[i] = m_history[h - lag + i % lag] * pitchGain;
        const double gain = pulseGains[m_frame.pulseGain[s]];
        for (int p = 0; p < layout.pulses; ++p) {
            const int at = m_frame.position[s][p];
            if (at < n)
                x[at] += amplitudes[m_frame.amplitude[s][p]] * gain;
        }
        // Valid streams stay within 16 bits; the limit keeps a hostile one
        // from growing the history without bound.
        for (int i = 0; i < n; ++i)
            x[i] = x[i] > 32767.0 ? 32767.0 : (x[i] < -32768.0 ? -32768.0 : x[i]);
        // The history stores the excitation, so it is updated before ApplyHeader turns x into
        // sound. In standard mode the newest 114 of 186 values move down, an overlapping move, and
        // 72 new ones follow.
        std::memmove(m_history, m_history + n, (h - n) * sizeof(double));
        std::memcpy(m_history + h - n, x, n * sizeof(double));
        ApplyHeader(x, n);
    }
    for (int i = 0; i < m_frameSamples; ++i) {
        // A one-pole smoothing: inputs 1000, 0, 0 give 1000, 100, 10. The value carried on is the
        // unrounded one, not the clamped sample.
        m_emphasis = frame[i] + 0.1 * m_emphasis;
        m_output[i] = DS2ToSample(m_emphasis);
    }
    m_outputCount = m_frameSamples;
}

bool LDS2DataStep::ProcessStandard()
{
    Split();
    ProcessDataStructStandard();
    Decode(DS2StraightTwo, DS2ExponentTwo, DS2StraightThree);
    return true;
}

bool LDS2DataStep::Process()
{
    if (!m_quality)
        return false;
    Split();
    ProcessDataStruct();
    Decode(m_quality->pitchGains, m_quality->pulseGains, m_quality->amplitudes);
    return true;
}

// --- Blocks ---

bool LDS2DataBlockHeader::Read(LReadFileBuffered& file)
{
    unsigned char raw[kLength];
    if (file.Read(raw, kLength) != kLength)
        return false;
    // The file stores these bytes swapped in pairs, so the mode in bytes[5] comes from raw[4] and
    // the frame count in bytes[3] from raw[2].
    for (int i = 0; i < kLength; i += 2) {
        bytes[i] = raw[i + 1];
        bytes[i + 1] = raw[i];
    }
    mode = bytes[5];
    frames = bytes[3];
    return true;
}

bool LDS2DataBlock::Read(LReadFileBuffered& file)
{
    // blocksRead makes this a small state machine: the first call checks the signature, later
    // calls skip the leading blocks, and after that each call loads a block. With a count of 3,
    // blocks 1 and 2 are skipped and data starts at block 3.
    if (blocksRead == 0) {
        unsigned char head[4];
        if (file.Read(head, 4) != 4)
            return false;
        // Block 0 itself always leads, whatever its count says.
        leadingBlocks = head[0] > 0 ? head[0] : 1;
        if (std::memcmp(head + 1, "enc", 3) == 0) {
            enciphered = true;
            return false;
        }
        if (std::memcmp(head + 1, "ds2", 3) != 0)
            return false;
        // Four bytes have already been read, so this goes to the absolute start of block 1; the
        // skips below start from a block boundary.
        if (!file.Seek64(blockSize))
            return false;
        blocksRead = 1;
        return true;
    }
    if (blocksRead < leadingBlocks) {
        if (!file.SeekOffset64(blockSize))
            return false;
        ++blocksRead;
        return true;
    }
    if (!header.Read(file))
        return false;
    unsigned char raw[kDataLength];
    const uint64_t got = file.Read(raw, kDataLength);
    for (uint64_t i = 0; i + 1 < got; i += 2) {
        data[i] = raw[i + 1];
        data[i + 1] = raw[i];
    }
    if (got != static_cast<uint64_t>(kDataLength))
        return false;
    ++blocksRead;
    return true;
}

bool LDS2DataBlock::WriteOutput(LWriteFile& file)
{
    const int n = decoder.GetOutputCount();
    // No samples is not a failure: the decoder has merely stored the first part of a frame.
    if (n == 0)
        return true;
    unsigned char bytes[LDS2DataStep::kMaxFrameSamples * 2];
    const int16_t* samples = decoder.GetOutput();
    for (int i = 0; i < n; ++i) {
        const uint16_t v = static_cast<uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<unsigned char>(v & 0xff);
        bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
    return file.Write(bytes, n * 2) == static_cast<uint64_t>(n * 2);
}

bool LDS2DataBlock::Write(LWriteFile& file)
{
    if (!IsAudio())
        return true;
    // Comes before the carried bytes are looked at, because a change of mode discards them.
    if (!decoder.SetType(static_cast<char>(header.mode))) {
        undecodedMode = true;
        return false;
    }
    const int frameBytes = decoder.GetFrameBytes();
    int at = 0;
    // A frame may straddle two blocks: if 10 of its 41 bytes ended the last block, the first 31
    // here complete it. That frame is not counted against this block's header.frames.
    if (decoder.GetCarried() > 0) {
        const int rest = frameBytes - decoder.GetCarried();
        if (!decoder.Read(data, rest) || !WriteOutput(file))
            return false;
        at = rest;
    }
    for (int i = 0; i < header.frames && at < dataLength; ++i) {
        // A short remainder goes in as a partial frame, which the decoder keeps for the next
        // block.
        const int n = dataLength - at < frameBytes ? dataLength - at : frameBytes;
        if (!decoder.Read(data + at, n) || !WriteOutput(file))
            return false;
        at += n;
    }
    return true;
}

// Returns the number of audio blocks written, which may be above 0 even when a later block stopped
// the work; MetUndecodedMode tells such a case.
int LDS2DataBlock::Convert(LProcessInterface& pi, char const* in, char const* out)
{
    LReadFileBuffered input;
    if (!input.Open(in))
        return 0;
    LWriteFile output;
    // The output sits in the temporary folder; it is ours alone.
    if (!output.OpenNoWait(out, 0600))
        return 0;
    const uint64_t size = input.GetSize64();
    int written = 0;
    if (size > 0) {
        while (!pi.IsToStop() && Read(input)) {
            pi.SetProgress(static_cast<double>(input.Tell64()) / static_cast<double>(size));
            const bool audio = IsAudio();
            if (!Write(output))
                break;
            if (audio)
                ++written;
        }
    }
    // Read and Write only set flags and return false. The loop stops at once on that, so header
    // still describes the block that failed.
    if (enciphered)
        pi.SetError("This file is encrypted");
    else if (undecodedMode)
        pi.SetError(header.mode == 6 ? "This file is recorded in quality play, which cannot be decoded"
                                     : "This file uses an unknown recording mode");
    return written;
}

// --- The job ---

namespace {

// A private copy of the source, so that the conversion never reads a file
// that changes under it. False when it could not be made whole.
bool DS2CopyToTemp(LProcessInterface& pi, const char* source, char* copy)
{
    // An empty copy means that no file exists. After a true result the caller has to unlink the
    // name it holds.
    copy[0] = 0;
    char folder[260];
    char pattern[260];
    if (!LFile::GetTempFolder(folder) || !LFile::_MakeFilePath(pattern, folder, "0XXXXXX", ""))
        return false;
    LReadFile in;
    if (!in.Open(source))
        return false;
    const int fd = mkostemp(pattern, O_CLOEXEC); // 0600 whatever the umask
    if (fd < 0)
        return false;
    std::memcpy(copy, pattern, sizeof(pattern));
    static constexpr uint64_t kChunk = 65536;
    unsigned char* buffer = new (std::nothrow) unsigned char[kChunk];
    bool ok = buffer != nullptr;
    while (ok) {
        const uint64_t got = in.Read(buffer, kChunk);
        if (got == 0)
            break;
        ok = LFile::WriteAll(fd, buffer, got);
    }
    delete[] buffer;
    close(fd);
    if (!ok) {
        unlink(copy);
        copy[0] = 0;
    }
    return ok;
}

} // namespace

LProcessResult Process(LProcessInterface& pi, LDS2DecodeData& job)
{
    pi.SetStatus("Decoding DSS File", 0);
    char name[260];
    LFile::_GetFileFromPath(name, job.source);
    pi.SetStatus(name, 1);

    char output[260];
    if (!LFile::_ApplyNewFileExtension(output, job.output, ".raw"))
        return LProcessResultFailed;
    // The job takes the .raw name, so the caller finds the actual output path there.
    std::memcpy(job.output, output, sizeof(output));

    char copy[260];
    if (!DS2CopyToTemp(pi, job.source, copy))
        return LProcessResultFailed;
    LDS2DataBlock* block = new (std::nothrow) LDS2DataBlock;
    if (!block) {
        unlink(copy);
        return LProcessResultFailed;
    }
    // From here to the unlink there is no early return, so the temporary copy is removed on
    // success and failure alike. The rate and the mode flag are taken before the block is deleted.
    const int converted = block->Convert(pi, copy, output);
    job.rate = block->GetRate();
    // Part of a file decoded is not the file: a block that could not be
    // decoded fails the whole conversion.
    const bool whole = !block->MetUndecodedMode();
    delete block;
    unlink(copy);
    // An empty source, or one without audio blocks, converts nothing and so fails as well.
    return converted > 0 && whole ? LProcessResultDone : LProcessResultFailed;
}
