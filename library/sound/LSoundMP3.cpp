/*
 * Turns an MPEG Layer III stream into interleaved 32-bit samples or floats, with tags, encoder
 * delay and padding left out of the timeline. Frame headers are searched through a buffered file
 * reader; a frame's main data goes into a bit reservoir, then through scalefactors, Huffman codes,
 * requantizing and joint stereo into a spectrum, which alias reduction, the inverse transform and
 * the polyphase filter make into sound. Overlap, filter history and reservoir carry over between
 * frames, so frames must be decoded in stream order and a seek starts some frames early. The
 * lookup tables are shared and built once, before the first use.
 */
#include "library/sound/LSoundMP3.h"

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "library/sound/LSoundDecoders.h"

// The filterbank's loops branch on no input and index by none: coverage
// tracing and address checks there only slow the fuzz build down (a
// comparison and a shadow look-up per tap).
#if defined(__clang__)
#define MP3_FILTERBANK __attribute__((no_sanitize("coverage", "address")))
#else
#define MP3_FILTERBANK
#endif

namespace {

#include "library/sound/LSoundMP3Tables.h"

constexpr uint64_t kFramePositionThreshold = 1000016;
// ReadFrameAndDecode passes over a frame with more main data than this. As main_data_begin has at
// most 9 bits, 511 bytes at most are kept from earlier frames, so the reservoir never receives
// more than 511 + 1439 = 1950 bytes in one go.
constexpr int kMaxMainData = 1439;

bool IsID3(const unsigned char* b) { return b[0] == 'I' && b[1] == 'D' && b[2] == '3'; }

// The synch-safe size of an ID3v2 tag from its six bytes after "ID3v";
// -1 when the revision or flags are 0xFF or a size byte has its top bit.
int64_t ID3Size(const unsigned char* b)
{
    if (b[0] == 0xFF || b[1] == 0xFF)
        return -1;
    int64_t size = 0;
    for (int i = 2; i < 6; ++i) {
        if (b[i] & 0x80)
            return -1;
        // Each byte carries seven bits, so the bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257. The
        // largest result is 2^28 - 1.
        size = size << 7 | b[i];
    }
    // The ten bytes of the tag's own header are not in this size: LMP3ReadFile::Init adds them,
    // while ReadHeader has already read them when it jumps.
    return size;
}

uint32_t BigEndian32(const unsigned char* b)
{
    // The bytes are widened to unsigned before the shift, because a byte of 0x80 or more shifted
    // by 24 as an int would run into the sign bit.
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
}

// Band starts in lines, by version (MPEG-1, 2, 2.5) and sample-rate index.
const int16_t sfb_start_long[3][3][25] = {
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576, 576, 576},
     {0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576, 576, 576},
     {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576, 576, 576}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576, 576, 576},
     {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576, 576, 576},
     {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576, 576, 576}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576, 576, 576},
     {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576, 576, 576},
     {0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576, 576,
      576}},
};

// Short-band starts times three (positions in the granule).
const int16_t sfb_start_short[3][3][14] = {
    {{0, 12, 24, 36, 48, 66, 90, 120, 156, 198, 252, 318, 408, 576},
     {0, 12, 24, 36, 48, 66, 84, 114, 150, 192, 240, 300, 378, 576},
     {0, 12, 24, 36, 48, 66, 90, 126, 174, 234, 312, 414, 540, 576}},
    {{0, 12, 24, 36, 54, 72, 96, 126, 168, 222, 300, 396, 522, 576},
     {0, 12, 24, 36, 54, 78, 108, 144, 186, 240, 312, 408, 540, 576},
     {0, 12, 24, 36, 54, 78, 108, 144, 186, 240, 312, 402, 522, 576}},
    {{0, 12, 24, 36, 54, 78, 108, 144, 186, 240, 312, 402, 522, 576},
     {0, 12, 24, 36, 54, 78, 108, 144, 186, 240, 312, 402, 522, 576},
     {0, 24, 48, 72, 108, 156, 216, 288, 372, 480, 486, 492, 498, 576}},
};

// Added to the scalefactors of the upper long bands when preflag is set, before the scalefac_scale
// shift. Entry 21 belongs to the last band, which has no scalefactor of its own.
const int pretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
// Bit lengths of the MPEG-1 scalefactors by the 4-bit scalefac_compress: slen1 for the lower
// bands, slen2 for the upper. A value of 15 gives 4 and 3 bits, a value of 3 gives 0 and 3, and a
// length of 0 means that the scalefactors are zero and take no bits.
const int slen1_table[16] = {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
const int slen2_table[16] = {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};
// Numbers of scalefactors per group: six scalefac_compress ranges, each with
// long, short and mixed rows.
const int sfb_nr_table[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
    {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
    {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
    {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};
// InitTables makes a cosine and sine pair out of each of these, so that the butterflies of
// AliasReduction are plain rotations and keep the energy.
const double kAliasCoefficients[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};

// The distinct trees: the pair trees in the order of their table numbers,
// the two quadruple trees last.
const int16_t* const kHuffmanTrees[18] = {
    HuffmanCodeTable0,  HuffmanCodeTable1,  HuffmanCodeTable2,  HuffmanCodeTable3,  HuffmanCodeTable5,
    HuffmanCodeTable6,  HuffmanCodeTable7,  HuffmanCodeTable8,  HuffmanCodeTable9,  HuffmanCodeTable10,
    HuffmanCodeTable11, HuffmanCodeTable12, HuffmanCodeTable13, HuffmanCodeTable15, HuffmanCodeTable16,
    HuffmanCodeTable24, HuffmanCodeTableA,  HuffmanCodeTableB};
// Maps the 5-bit table_select to a tree above. Tables 16 to 23 share one tree and 24 to 31
// another, and differ in their escape bits alone; the numbers 4 and 14 go to slot 0, so any 5-bit
// value has a tree.
const int8_t kHuffmanSlot[32] = {0,  1,  2,  3,  0,  4,  5,  6,  7,  8,  9,  10, 11, 12, 0,  13,
                                 14, 14, 14, 14, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15, 15, 15};
// The first of the two quadruple trees; count1table_select is added to it. The order of
// kHuffmanTrees must keep these two at 16 and 17.
constexpr int kHuffmanQuadSlot = 16;

// The 32 bits from bit `at` of the bytes on, at least 25 of them from the
// bytes; zero past their end.
inline uint32_t PeekBits(const unsigned char* bytes, int size, int32_t at)
{
    const int byte = at >> 3;
    uint32_t w = 0;
    // The fast path needs four whole bytes inside the array. memcpy allows any alignment, and the
    // swap puts the first byte of the stream into the top bits of a little-endian word.
    if (at >= 0 && byte + 4 <= size) {
        std::memcpy(&w, bytes + byte, 4);
        w = __builtin_bswap32(w);
    } else {
        // Near the ends the word is put together byte by byte with zeros for what lies outside, so
        // a corrupt length makes the decoder read zeros and not foreign memory.
        for (int i = 0; i < 4; ++i) {
            const int b = byte + i;
            w = w << 8 | (b >= 0 && b < size ? bytes[b] : 0u);
        }
    }
    // Drops the bits of the first byte that lie before the position. At bit 13 the word starts at
    // byte 1 and loses 5 bits, leaving 27; the worst case loses 7 and leaves the 25 that callers
    // count on.
    return w << (at & 7);
}

// The unscaled n-point DCT-II, out[j] = sum over k of in[k] cos(pi (2k + 1) j / 2n),
// by halves: the sums of mirrored inputs give the even outputs, their
// weighted differences the odd ones.
template <int N>
MP3_FILTERBANK inline void DctII(const float* in, float* out, const float* factor)
{
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        constexpr int H = N / 2;
        float a[H], b[H], ea[H], eb[H];
        // The factors of all sizes lie in one array: 16 for N = 32 at index 0, 8 for N = 16 at 16,
        // 4 at 24, 2 at 28 and 1 at 30. InitTables fills them with the same 32 - n offset.
        const float* f = factor + 32 - N;
        for (int k = 0; k < H; ++k) {
            a[k] = in[k] + in[N - 1 - k];
            b[k] = (in[k] - in[N - 1 - k]) * f[k];
        }
        DctII<H>(a, ea, factor);
        DctII<H>(b, eb, factor);
        // With t = pi (2k + 1) / 2N, cos((2j + 1) t) equals (cos(2j t) + cos((2j + 2) t)) / (2 cos
        // t). The division is already in the weights, so an odd output is the sum of two
        // neighbouring outputs of the half transform.
        for (int j = 0; j < H - 1; ++j) {
            out[2 * j] = ea[j];
            out[2 * j + 1] = eb[j] + eb[j + 1];
        }
        // The last odd output has no right-hand neighbour to add, since that term would be cos(pi
        // (2k + 1) / 2), which is zero.
        out[N - 2] = ea[H - 1];
        out[N - 1] = eb[H - 1];
    }
}

// The count of extra bits that follow a pair value of 15, by table number. The longest, 13 bits,
// makes the largest value 15 + 8191 = 8206, which sets the size of the power table.
const int linbits_table[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};

// The comparisons are negated so that a NaN fails the first one and becomes INT32_MIN; converting
// a NaN or an out-of-range float to an integer is undefined. The limit 2147483520 is 2^31 - 128,
// the largest float below 2^31.
int32_t ToSample(float v)
{
    // Truncation towards zero; only values beyond the 32-bit range are held.
    if (!(v > -2147483520.0f))
        return INT32_MIN;
    if (!(v < 2147483520.0f))
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

} // namespace

// --- Lookup tables ---

void LMP3LookupTables::InitTables()
{
    if (built)
        return;
    // Quarter steps of a power of two around 210: a global_gain of 210 gives 1, 214 gives 2 and
    // 206 gives one half.
    for (int g = 0; g < 256; ++g)
        globalGain[g] = static_cast<float>(std::pow(2.0, (g - 210) / 4.0));
    // Half steps downwards: index 2 halves and index 4 quarters. The last entry, 2^-32, also
    // serves larger indices, which RequantizeSpectrum holds at 64.
    for (int i = 0; i < 65; ++i)
        scaleFactor[i] = static_cast<float>(std::pow(2.0, -i / 2.0));
    // The 4/3 power law of the coded values, for 0 to 8206. Signs are applied after the look-up,
    // so no negative index occurs.
    for (int i = 0; i < 8207; ++i)
        power[i] = static_cast<float>(std::pow(static_cast<double>(i), 4.0 / 3.0));
    // Intensity factors for the lower sampling frequencies, in two strengths. An odd position
    // weakens the left channel and an even one the right: position 3 with the second strength
    // gives 2^(-0.5 * 2) = 0.5 on the left and 1 on the right, and position 0 leaves both at 1.
    for (int scale = 0; scale < 2; ++scale) {
        const double i0 = scale == 0 ? std::pow(2.0, -0.25) : std::pow(2.0, -0.5);
        for (int p = 0; p < 32; ++p) {
            double l = 1.0, r = 1.0;
            if (p & 1)
                l = std::pow(i0, (p + 1) / 2);
            else if (p)
                r = std::pow(i0, p / 2);
            Kl[scale][p] = static_cast<float>(l);
            Kr[scale][p] = static_cast<float>(r);
        }
    }
    // Intensity factors for MPEG-1. Position 0 puts the sound wholly on the right, 6 wholly on the
    // left, and 3 gives both sides one half. There are 32 entries because JointStereoProcessing
    // masks positions with 31.
    for (int p = 0; p < 32; ++p) {
        // r / (1 + r) and 1 / (1 + r) for r = tan(p pi / 12), kept finite.
        const double s = std::sin(p * M_PI / 12.0), c = std::cos(p * M_PI / 12.0);
        // Sine and cosine cancel at positions 9 and 21, where the ratio would be infinite; both
        // factors are set to zero there.
        const double d = s + c;
        Kl[2][p] = std::fabs(d) < 1e-9 ? 0.0f : static_cast<float>(s / d);
        Kr[2][p] = std::fabs(d) < 1e-9 ? 0.0f : static_cast<float>(c / d);
    }
    // The windows are indexed by block type: 0 long, 1 start, 2 short, 3 stop. The start window
    // rises like the long one, stays at 1 over 18 to 23, falls along half a short window over 24
    // to 29 and is zero after that; the stop window is its mirror image. The overlapping halves of
    // neighbouring blocks therefore fit.
    for (int i = 0; i < 36; ++i) {
        const double longWindow = std::sin(M_PI / 36.0 * (i + 0.5));
        window[0][i] = static_cast<float>(longWindow);
        double start = 0.0, stop = 0.0;
        if (i < 18)
            start = longWindow;
        else if (i < 24)
            start = 1.0;
        else if (i < 30)
            start = std::sin(M_PI / 12.0 * (i - 18 + 0.5));
        if (i >= 18)
            stop = longWindow;
        else if (i >= 12)
            stop = 1.0;
        else if (i >= 6)
            stop = std::sin(M_PI / 12.0 * (i - 6 + 0.5));
        window[1][i] = static_cast<float>(start);
        window[3][i] = static_cast<float>(stop);
        // A short window has 12 values; the rest of its row is zero and is not read by
        // IMDCTSynthesize.
        window[2][i] = i < 12 ? static_cast<float>(std::sin(M_PI / 12.0 * (i + 0.5))) : 0.0f;
    }
    for (int i = 0; i < 8; ++i) {
        const double c = kAliasCoefficients[i];
        aliasCs[i] = static_cast<float>(1.0 / std::sqrt(1.0 + c * c));
        aliasCa[i] = static_cast<float>(c / std::sqrt(1.0 + c * c));
    }
    for (int n = 32; n >= 2; n /= 2)
        for (int k = 0; k < n / 2; ++k)
            dctFactor[32 - n + k] = static_cast<float>(0.5 / std::cos(M_PI * (2 * k + 1) / (2.0 * n)));
    // Each slot is indexed by the next kHuffmanPeek bits of the stream, whatever follows the code.
    // A short code therefore fills all the entries that begin with it, and one look-up gives both
    // its length and its value.
    for (int slot = 0; slot < 18; ++slot) {
        const int16_t* tree = kHuffmanTrees[slot];
        for (uint32_t prefix = 0; prefix < (1u << kHuffmanPeek); ++prefix) {
            int node = 0, length = 0;
            while (tree[node] < 0 && length < kHuffmanPeek) {
                // A negative entry is a branch: a 0 bit goes to the entry after it, a 1 bit jumps
                // 1 - tree[node] entries on. With -3 at node 10, a 0 leads to node 11 and a 1 to
                // node 14. Entries of zero or more are leaves.
                node += prefix >> (kHuffmanPeek - 1 - length) & 1 ? 1 - tree[node] : 1;
                ++length;
            }
            // A finished code is stored as its length above bit 16 and its leaf below. A longer
            // one stores the node reached with the kHuffmanMore mark, and DecodeHuffmanData walks
            // on from that node, so the tree indices must fit in 16 bits.
            huffman[slot][prefix] = tree[node] < 0 ? kHuffmanMore | static_cast<uint32_t>(node)
                                                   : static_cast<uint32_t>(length) << 16 | static_cast<uint32_t>(tree[node]);
        }
    }
    // The first half of the window is stored in units of 1/65536, with its middle value at index
    // 256.
    for (int i = 0; i <= 256; ++i)
        D[i] = static_cast<float>(kSynthesisWindowHalf[i] / 65536.0);
    for (int i = 257; i < 512; ++i) {
        const int j = 512 - i;
        // The second half mirrors the first with the sign turned, except at multiples of 64:
        // D[449] is -D[63], but D[448] is D[64].
        D[i] = j % 64 == 0 ? D[j] : -D[j];
    }
    built = true;
}

const LMP3LookupTables& GetMp3LookUpTable()
{
    // The initializer of a local static runs once, on the first call, and C++ makes other threads
    // wait for it. Later calls cost a check and a pointer.
    static LMP3LookupTables* tables = [] {
        static LMP3LookupTables instance;
        instance.InitTables();
        return &instance;
    }();
    return *tables;
}

// Indexed by the two version bits of the header: 3 is MPEG-1 (0 here), 2 is MPEG-2 (1), 0 is
// MPEG-2.5 (2) and 1 is reserved (3). The band tables have rows for 0 to 2, so LMP3Source::Init
// refuses 3.
const int32_t LMP3Header::VersionTable[4] = {2, 3, 1, 0};
// Layer III bit rates, MPEG-1 first and then the lower sampling frequencies. The zeros at both
// ends mark indices without a usable rate, and ReadHeader takes a zero as no header.
const int32_t LMP3Header::BitRateTable[2][16] = {
    {0, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000, 0},
    {0, 8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 144000, 160000, 0}};
const int32_t LMP3Header::SampleRateTable[4] = {44100, 48000, 32000, 44100};

// --- The file ---

LMP3ReadFile::~LMP3ReadFile()
{
    Close();
}

void LMP3ReadFile::Close()
{
    if (descriptor >= 0)
        close(descriptor);
    // The reset makes a second call do nothing, as when the destructor runs after an explicit
    // Close.
    descriptor = -1;
}

// Reads at an absolute offset through one buffer, without moving m_position. The result is shorter
// than asked at the end of the file or on a read error, so callers must compare it with n.
uint64_t LMP3ReadFile::ReadAt(int64_t offset, void* dst, uint64_t n)
{
    if (descriptor < 0 || offset < 0)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(dst);
    uint64_t done = 0;
    while (done < n) {
        const int64_t at = offset + static_cast<int64_t>(done);
        if (at >= m_bufferStart && at < m_bufferStart + static_cast<int64_t>(m_bufferLength)) {
            uint64_t take = m_bufferStart + m_bufferLength - at;
            if (take > n - done)
                take = n - done;
            std::memcpy(out + done, m_buffer + (at - m_bufferStart), take);
            done += take;
            continue;
        }
        // A request that would fill the buffer anyway goes straight to the caller's memory, which
        // saves a copy and leaves the buffered bytes as they were.
        if (n - done >= sizeof(m_buffer)) {
            const ssize_t got = pread(descriptor, out + done, n - done, at);
            if (got <= 0)
                break;
            done += static_cast<uint64_t>(got);
            continue;
        }
        // The buffer is refilled from the position wanted, and the next pass of the loop copies
        // out of it. A failed read leaves the length at 0, so that stale bytes are not taken for
        // this offset.
        const ssize_t got = pread(descriptor, m_buffer, sizeof(m_buffer), at);
        m_bufferStart = at;
        m_bufferLength = got > 0 ? static_cast<uint64_t>(got) : 0;
        if (got <= 0)
            break;
    }
    return done;
}

void LMP3ReadFile::Init()
{
    struct stat info;
    fileSize = descriptor >= 0 && fstat(descriptor, &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
    endOfAudio = fileSize;
    startOfAudio = 0;
    // Forgets what was buffered before, since the reads below must come from the current
    // descriptor.
    m_bufferLength = 0;
    unsigned char b[10];
    int64_t at = 0;
    // Several ID3v2 tags may follow one another. A size field of 257 moves both positions on by
    // 267 bytes, header included; a size that is malformed or not below the file's ends the walk
    // with what was found so far.
    while (ReadAt(at, b, 4) == 4 && IsID3(b)) {
        if (ReadAt(at + 4, b + 4, 6) != 6)
            break;
        const int64_t size = ID3Size(b + 4);
        if (size < 0 || size >= fileSize)
            break;
        at += size + 10;
        startOfAudio += size + 10;
    }
    // An ID3v1 tag is the last 128 bytes and begins with TAG. Moving endOfAudio before it keeps
    // Read from handing it out as audio and keeps it out of the length estimates.
    if (fileSize >= 128 && ReadAt(fileSize - 128, b, 3) == 3 && b[0] == 'T' && b[1] == 'A' && b[2] == 'G')
        endOfAudio = fileSize - 128;
    // Reading begins at byte 0 and not at startOfAudio: ReadHeader steps over leading tags by
    // itself. The call also brings bytesRemaining up to date with the new endOfAudio.
    Seek(0);
}

uint64_t LMP3ReadFile::Read(void* dst, uint64_t n)
{
    if (m_position >= endOfAudio)
        return 0;
    // Cuts the request at endOfAudio, so reads end before a trailing tag although ReadAt could go
    // further.
    if (n > static_cast<uint64_t>(endOfAudio - m_position))
        n = static_cast<uint64_t>(endOfAudio - m_position);
    const uint64_t got = ReadAt(m_position, dst, n);
    m_position += static_cast<int64_t>(got);
    bytesRemaining = m_position < endOfAudio ? static_cast<uint64_t>(endOfAudio - m_position) : 0;
    return got;
}

void LMP3ReadFile::Seek(int64_t offset)
{
    // A negative offset is ignored and the position stays. An offset past the end is accepted, and
    // Read then returns 0.
    if (offset >= 0)
        m_position = offset;
    bytesRemaining = m_position < endOfAudio ? static_cast<uint64_t>(endOfAudio - m_position) : 0;
}

// --- Headers ---

bool LMP3Header::ReadHeader(LMP3ReadFile& file)
{
    // On success skippedBytes is the distance from here to the header found, which lets callers
    // work out where the frame starts.
    const int64_t begin = file.Tell();
    const int64_t limit = file.fileSize - begin;
    skippedBytes = 0;
    unsigned char w[4];
    if (file.Read(w, 4) != 4)
        return false;
    // Counts the positions without a sync pattern, and the 51st ends the search. Positions that
    // have the pattern but unusable fields are not counted, so there the number of skipped bytes
    // is the bound.
    int withoutSync = 0;
    for (;;) {
        // A tag may also stand between frames. Its body is jumped over as a whole, because its
        // bytes could look like a frame header.
        if (IsID3(w)) {
            unsigned char t[6];
            if (file.Read(t, 6) != 6)
                return false;
            skippedBytes += 6;
            const int64_t size = ID3Size(t);
            if (size >= 0) {
                file.Seek(file.Tell() + size);
                if (file.Read(w, 4) != 4)
                    return false;
                // With the 6 bytes counted above this makes 10 + size, the distance between the
                // old four-byte window and the new one.
                skippedBytes += static_cast<int32_t>(size) + 4;
                if (skippedBytes >= limit)
                    return false;
                continue;
            }
        }
        // The sync pattern is eleven set bits: a byte of 0xFF and the top three bits of the next.
        // The layer, bit rate and sample rate fields are tested as well, since the pattern alone
        // occurs in other data.
        if (w[0] == 0xFF && w[1] >= 0xE0) {
            const int versionBits = (w[1] >> 3) & 3;
            const int layer = (w[1] >> 1) & 3;
            const int rate = BitRateTable[versionBits == 3 ? 0 : 1][w[2] >> 4];
            const int rateIndex = (w[2] >> 2) & 3;
            if (layer == 1 && rate != 0 && rateIndex != 3) {
                version = VersionTable[versionBits];
                protectionBit = w[1] & 1;
                bitRate = rate;
                sampleRateIndex = rateIndex;
                padding = (w[2] >> 1) & 1;
                channelMode = w[3] >> 6;
                modeExtension = (w[3] >> 4) & 3;
                // A clear protection bit means that two checksum bytes follow. They are read past,
                // not verified, so that the file stands at the side information on return.
                if (!protectionBit) {
                    unsigned char crc[2];
                    if (file.Read(crc, 2) != 2)
                        return false;
                }
                return true;
            }
        } else if (++withoutSync >= 51) {
            return false;
        }
        // Slides the four-byte window on by a single byte, so a header is found at any alignment.
        w[0] = w[1];
        w[1] = w[2];
        w[2] = w[3];
        if (file.Read(w + 3, 1) != 1)
            return false;
        if (++skippedBytes >= limit)
            return false;
    }
}

// --- Frame cache ---

void LMP3FrameCache::Clear()
{
    delete[] entries;
    entries = nullptr;
    count = 0;
    step = 1;
    // Nothing is filled yet. The step of 1 matters even for an empty cache, because FrameFound
    // divides by it.
    highestFilled = -1;
}

bool LMP3FrameCache::Resize(uint64_t n)
{
    // The old entries stay in place until the new block exists. If there is none the whole cache
    // is dropped, and seeks then start from the beginning of the audio.
    LMP3FramePosition* block = LSoundLargeArrayNew<LMP3FramePosition>(n, kFramePositionThreshold);
    if (!block) {
        Clear();
        return false;
    }
    const uint64_t keep = count < n ? count : n;
    // Entries are told apart by frameIndex: below zero means empty, to FrameFound and
    // GetNearestPreviousFrame alike. Those past the copied ones must therefore start out negative.
    for (uint64_t i = 0; i < keep; ++i)
        block[i] = entries[i];
    delete[] entries;
    entries = block;
    count = n;
    return true;
}

void LMP3FrameCache::Init(uint64_t samples, uint64_t samplesPerFrame)
{
    Clear();
    const uint64_t frames = samplesPerFrame ? samples / samplesPerFrame : 0;
    uint64_t n = frames;
    if (frames > kMaxEntries) {
        step = samples / kMaxEntries;
        n = kMaxEntries;
    }
    // An empty cache is no error: FrameFound enlarges it as frames turn up.
    if (n == 0 || !Resize(n))
        step = 1;
}

// --- Synthesis filter ---

LMP3PolyphaseSynth::LMP3PolyphaseSynth()
{
    GetMp3LookUpTable();
    // Each of the two channels has 2048 values, twice the 1024 that the window covers, so that the
    // history can slide without being moved for every slot. Without memory the pointer stays null,
    // and LMP3Source::Init tests IsOK.
    m_history = new (std::nothrow) float[2 * 2048];
    Reset();
}

LMP3PolyphaseSynth::~LMP3PolyphaseSynth()
{
    delete[] m_history;
}

void LMP3PolyphaseSynth::Reset()
{
    // The first call of Synthesize takes 64 off, which gives 1024, the highest position from which
    // the window's 1024 values still end inside the 2048.
    m_position = 1088;
    if (m_history)
        std::memset(m_history, 0, sizeof(float) * 2 * 2048);
}

MP3_FILTERBANK void LMP3PolyphaseSynth::Synthesize(const float (*slot)[32], int32_t* out, bool twoChannels)
{
    const LMP3LookupTables& t = GetMp3LookUpTable();
    const int channels = twoChannels ? 2 : 1;
    // The newest 64 values go in front of the older ones. Each slot uses one step of the position
    // for both channels, so the two must be synthesized in the same call.
    m_position -= 64;
    // At the bottom the 1024 live values are copied to the upper half, and the position goes from
    // -64 to 960, just below them. This happens once in 16 slots.
    if (m_position < 0) {
        for (int ch = 0; ch < channels; ++ch)
            std::memcpy(m_history + ch * 2048 + 1024, m_history + ch * 2048, sizeof(float) * 1024);
        m_position += 1024;
    }
    // The 64 matrixed values of this slot from one 32-point DCT:
    // cos((16 + i)(2k + 1) pi / 64) is a DCT term with its index folded.
    for (int ch = 0; ch < channels; ++ch) {
        float x[32];
        DctII<32>(slot[ch], x, t.dctFactor);
        float* v = m_history + ch * 2048 + m_position;
        // Full scale is 2^19 in the integer samples; Mp3ScaleToFloat divides by the same number,
        // so the two must change together.
        constexpr float scale = 524288.0f;
        // Value i of the matrix is DCT term 16 + i. Terms up to 31 exist as they are, those from
        // 33 to 63 are minus term 64 - n, and those from 64 on are minus term n - 64. So value 20
        // is term 36, taken as -x[28].
        for (int i = 0; i < 16; ++i)
            v[i] = x[i + 16] * scale;
        // This is term 32, whose cosines are all at odd multiples of pi / 2 and therefore zero.
        v[16] = 0.0f;
        for (int i = 17; i < 48; ++i)
            v[i] = -x[48 - i] * scale;
        for (int i = 48; i < 64; ++i)
            v[i] = -x[i - 48] * scale;
    }
    // VectorWindowSum: 16 taps for four outputs at a time, both channels in
    // one pass.
#if defined(__SSE2__)
    // The same sums in the same order, four lanes in one register; the
    // samples held as ToSample holds them.
    const __m128 lowest = _mm_set1_ps(-2147483520.0f);
    const __m128 highest = _mm_set1_ps(2147483520.0f);
    const __m128i largest = _mm_set1_epi32(INT32_MAX);
    const __m128i smallest = _mm_set1_epi32(INT32_MIN);
    for (int j = 0; j < 32; j += 4) {
        __m128i samples[2];
        for (int ch = 0; ch < channels; ++ch) {
            const float* v = m_history + ch * 2048 + m_position;
            __m128 sum = _mm_setzero_ps();
            // Each step takes two of the 16 taps: the values at 128 i and those at 128 i + 96,
            // against the window at 64 i and 64 i + 32. The highest value read is 896 + 96 + 31 =
            // 1023 past the position.
            for (int i = 0; i < 8; ++i) {
                const __m128 a = _mm_loadu_ps(v + 128 * i + j);
                const __m128 b = _mm_loadu_ps(v + 128 * i + 96 + j);
                const __m128 da = _mm_loadu_ps(t.D + 64 * i + j);
                const __m128 db = _mm_loadu_ps(t.D + 64 * i + 32 + j);
                sum = _mm_add_ps(sum, _mm_add_ps(_mm_mul_ps(a, da), _mm_mul_ps(b, db)));
            }
            // Truncated; NaN and values at or below the lowest give the
            // smallest sample, those at or above the highest the largest.
            const __m128i inside = _mm_castps_si128(_mm_and_ps(_mm_cmpgt_ps(sum, lowest), _mm_cmplt_ps(sum, highest)));
            const __m128i high = _mm_castps_si128(_mm_cmpge_ps(sum, highest));
            // Lanes out of range get a meaningless value from this conversion; the masks replace
            // it.
            const __m128i truncated = _mm_cvttps_epi32(sum);
            samples[ch] = _mm_or_si128(_mm_and_si128(inside, truncated),
                                       _mm_andnot_si128(inside, _mm_or_si128(_mm_and_si128(high, largest),
                                                                             _mm_andnot_si128(high, smallest))));
        }
        // Interleaves the channels as left, right, left, right; the low halves give the first two
        // frames and the high halves the next two.
        if (twoChannels) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * j), _mm_unpacklo_epi32(samples[0], samples[1]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * j + 4), _mm_unpackhi_epi32(samples[0], samples[1]));
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), samples[0]);
        }
    }
#else
    for (int j = 0; j < 32; j += 4) {
        float sum[2][4] = {};
        for (int ch = 0; ch < channels; ++ch) {
            const float* v = m_history + ch * 2048 + m_position;
            for (int i = 0; i < 8; ++i) {
                const float* a = v + 128 * i + j;
                const float* b = v + 128 * i + 96 + j;
                const float* da = t.D + 64 * i + j;
                const float* db = t.D + 64 * i + 32 + j;
                // The two products are added together before they join the sum, as in the SSE2
                // branch. Float addition depends on its order, so a change in one branch alone
                // would make the results differ.
                for (int lane = 0; lane < 4; ++lane)
                    sum[ch][lane] += a[lane] * da[lane] + b[lane] * db[lane];
            }
        }
        for (int lane = 0; lane < 4; ++lane) {
            if (twoChannels) {
                out[2 * (j + lane)] = ToSample(sum[0][lane]);
                out[2 * (j + lane) + 1] = ToSample(sum[1][lane]);
            } else {
                out[j + lane] = ToSample(sum[0][lane]);
            }
        }
    }
#endif
}

// --- The source ---

LMP3Source::LMP3Source(const char* path, bool scan, bool gapless)
    : LSoundSourceBase(44100, 1, kLSoundPeakUnknown), m_gapless(gapless)
{
    // A null path or a failed open leaves -1. m_file.Init then sees an empty file, and Init
    // reports that it cannot be opened.
    m_file.descriptor = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    m_file.Init();
    Init(scan);
}

LMP3Source::LMP3Source(LReadFile& file, bool scan, bool gapless)
    : LSoundSourceBase(44100, 1, kLSoundPeakUnknown), m_gapless(gapless)
{
    m_file.descriptor = LSoundTakeFileOver(file);
    // The audio may begin in the middle of the file taken over, so its current offset is the
    // start. It has to be fetched here because pread ignores it and m_file.Init goes back to 0; a
    // descriptor that cannot seek gives -1 and counts as 0.
    const off_t at = m_file.descriptor >= 0 ? lseek(m_file.descriptor, 0, SEEK_CUR) : 0;
    m_file.Init();
    m_file.Seek(at > 0 ? at : 0);
    Init(scan);
}

LMP3Source::~LMP3Source()
{
    delete[] m_workBuffer;
    delete[] m_frameBuffer;
    delete m_shared;
    delete m_synth;
}

LSoundSource LMP3File::OpenSource(const char* path, bool scan)
{
    return LSoundSource(new (std::nothrow) LMP3Source(path, scan, true));
}

bool LMP3Source::DecodeInitialHeader()
{
    if (!m_firstHeader.ReadHeader(m_file))
        return false;
    // Goes back over the four header bytes and the two checksum bytes, if there are any, to where
    // the frame begins.
    const int64_t headerAt = m_file.Tell() - 4 - (m_firstHeader.protectionBit ? 0 : 2);
    m_paddingSeen = false;
    const int sideLength = m_firstHeader.GetSideInfoLength();
    unsigned char side[32];
    if (m_file.Read(side, sideLength) != static_cast<uint64_t>(sideLength))
        return false;
    // A frame that only carries a tag has side information of zeros. One non-zero byte means that
    // the frame holds sound and must be played.
    bool audioFrame = false;
    for (int i = 0; i < sideLength; ++i)
        audioFrame |= side[i] != 0;
    m_afterSideInfo = m_file.Tell();
    const int mainLength = m_firstHeader.GetMainDataLength();
    const int64_t frameEnd = m_afterSideInfo + mainLength;
    const int sampleRate = m_firstHeader.GetSampleRate();
    const int64_t samplesPerFrame = m_firstHeader.GetSamplesPerFrame();
    unsigned char tag[8];
    if (m_file.Read(tag, 4) == 4) {
        if (std::memcmp(tag, "VBRI", 4) == 0) {
            unsigned char frames[4];
            // Ten bytes of the VBRI tag lie before its frame count.
            m_file.Seek(m_file.Tell() + 10);
            if (m_file.Read(frames, 4) == 4) {
                m_totalFrames = BigEndian32(frames);
                m_vbr = m_exactCount = true;
                // By now 4 + 10 + 4 = 18 bytes of the main data are read, so this lands on the end
                // of the tag frame, where the audio begins.
                m_file.Seek(m_file.Tell() + mainLength - 18);
                m_file.startOfAudio = m_file.Tell();
                return true;
            }
        } else if (std::memcmp(tag, "Xing", 4) == 0) {
            unsigned char values[8];
            if (m_file.Read(values, 8) == 8) {
                const uint32_t flags = BigEndian32(values);
                const int64_t frames = BigEndian32(values + 4);
                const int64_t bytes = m_file.endOfAudio - m_file.Tell();
                // The encoder's extension starts 120 bytes after the tag's first byte: 12 are read
                // already and 108 remain. The Info branch has read 4 and adds 116, for the same
                // place.
                m_file.lameTagOffset = m_file.Tell() + 108;
                if (flags & 1) {
                    // The count is believed if it fits between 45,000 and 1,000 bytes per second.
                    // For 4,500,000 bytes at 44,100 Hz and 1152 samples a frame, that is from 3828
                    // to 172,265 frames.
                    if (frames >= (bytes / 45000) * sampleRate / samplesPerFrame &&
                        sampleRate * (bytes / 1000) / samplesPerFrame >= frames) {
                        m_totalFrames = frames;
                        m_vbr = m_exactCount = true;
                        m_file.startOfAudio = frameEnd;
                        DecodeLameTag();
                        m_file.Seek(m_file.startOfAudio);
                        return true;
                    }
                    // With an unbelievable count the extension is not believed either, and the
                    // frames are scanned below as if there were no tag.
                    m_file.lameTagOffset = 0;
                } else {
                    DecodeLameTag();
                }
            }
        } else if (std::memcmp(tag, "Info", 4) == 0) {
            m_file.lameTagOffset = m_file.Tell() + 116;
            DecodeLameTag();
        }
    }
    m_file.Seek(frameEnd);
    // A tag frame is left out of the audio, while a first frame that holds sound is played from
    // its header on.
    m_file.startOfAudio = audioFrame ? headerAt : frameEnd;

    // Without a usable frame count, up to 50 frames are looked at to tell a constant bit rate from
    // a varying one. If not even one header follows the first frame, the stream is refused.
    int scanned = 0, previousRate = 0;
    int64_t sum = 0;
    for (; scanned < 50; ++scanned) {
        const int64_t at = m_file.Tell();
        LMP3Header header;
        if (!header.ReadHeader(m_file)) {
            if (scanned == 0)
                return false;
            break;
        }
        // The first frames may differ in rate without consequence; from the fifth on, a change
        // against the frame before marks the stream as variable.
        if (scanned >= 4 && header.bitRate != previousRate)
            m_vbr = true;
        // A tag frame may be coded at a higher rate than the audio, to fit
        // the tag: the audio's own rate gives the length.
        if (scanned == 0 && !audioFrame)
            m_firstHeader.bitRate = header.bitRate;
        if (header.padding)
            m_paddingSeen = true;
        previousRate = header.bitRate;
        sum += header.bitRate;
        // Steps from where the header was found, not from the search position: bytes skipped
        // before the header count as well.
        m_file.Seek(at + header.skippedBytes + header.GetFrameLength());
    }
    // A variable stream without a count gets an estimate from the mean rate of the scanned frames.
    // m_exactCount stays false, so FrameFound improves the estimate as playing goes on.
    if (m_vbr) {
        m_paddingSeen = false;
        m_firstHeader.bitRate = static_cast<int32_t>(sum / scanned);
        m_bytesPerFrame = m_firstHeader.bitRate * (m_firstHeader.version == 0 ? 144.0 : 72.0) / sampleRate;
        m_totalFrames = m_bytesPerFrame > 0
                            ? static_cast<long long>((m_file.endOfAudio - m_file.startOfAudio) / m_bytesPerFrame)
                            : -1;
    }
    m_file.Seek(m_file.startOfAudio);
    return true;
}

void LMP3Source::DecodeLameTag()
{
    // The offset is 0 unless one of the tags was recognized; a real one is at least 120, as the
    // tag alone takes that much.
    if (m_file.lameTagOffset < 120)
        return;
    const int64_t back = m_file.Tell();
    unsigned char b[24];
    m_file.Seek(m_file.lameTagOffset);
    // One encoder writes the same extension under its own name.
    if (m_file.Read(b, 24) == 24 && (std::memcmp(b, "LAME", 4) == 0 || std::memcmp(b, "Lavc", 4) == 0)) {
        // Delay and padding are two 12-bit numbers in three bytes. The bytes 0x24, 0x05, 0x8C give
        // a delay of 0x240 = 576 and a padding of 0x58C = 1420 samples.
        m_encoderDelay = static_cast<uint64_t>(b[21]) << 4 | b[22] >> 4;
        m_encoderPadding = static_cast<uint64_t>(b[22] & 15) << 8 | b[23];
    }
    // The callers go on reading from where they were, so the position is put back whether a tag
    // was found or not.
    m_file.Seek(back);
}

void LMP3Source::Init(bool scan)
{
    GetMp3LookUpTable();
    std::memset(m_overlap, 0, sizeof(m_overlap));
    if (!DecodeInitialHeader()) {
        SetError(m_file.descriptor < 0 ? kLSoundErrorCannotOpen : kLSoundErrorFormat);
        return;
    }
    // The reserved version has no row in the band tables, so it must be turned away before
    // BuildReorderTables and the decoder index them.
    if (m_firstHeader.version == 3) {
        SetError(kLSoundErrorFormat);
        return;
    }
    SetSampleRate(m_firstHeader.GetSampleRate());
    m_twoChannels = !m_firstHeader.IsMono();
    SetChannels(m_twoChannels ? 2 : 1);
    m_samplesPerFrame = m_firstHeader.GetSamplesPerFrame();
    const double scale = m_firstHeader.version == 0 ? 144.0 : 72.0;
    if (m_vbr) {
        // The estimated length is revised for the first time after a fiftieth of the frames.
        m_nextEstimate = m_totalFrames / 50;
        long long frames = m_totalFrames - m_droppedFrames;
        // No more frames than the audio's bytes can hold (24 bytes is the
        // shortest frame): a tag's count cannot make the cache absurd.
        const long long most = (m_file.endOfAudio - m_file.startOfAudio) / 24 + 1;
        if (frames > most)
            frames = most;
        // An estimated count gets twice the entries, as the true number may turn out higher; an
        // exact one gets its own size.
        if (frames > 0)
            m_cache.Init(static_cast<uint64_t>(frames * m_samplesPerFrame) * (m_exactCount ? 1 : 2),
                         static_cast<uint64_t>(m_samplesPerFrame));
    } else {
        m_bytesPerFrame = m_firstHeader.bitRate * scale / m_firstHeader.GetSampleRate();
        // If no scanned frame was padded, the frames have a whole number of bytes and the fraction
        // must go. At 128,000 bit/s and 44,100 Hz that is 417 and not 417.96; the error would
        // otherwise grow with every frame in GetNearestPreviousFrame.
        if (!m_paddingSeen)
            m_bytesPerFrame = std::floor(m_bytesPerFrame);
        m_totalFrames = m_bytesPerFrame > 0
                            ? std::llround((m_file.endOfAudio - m_file.startOfAudio) / m_bytesPerFrame)
                            : -1;
        m_nextEstimate = m_totalFrames / 50;
    }
    // Depends on the version and sample rate of m_firstHeader, and must come before the seeks
    // below, which already decode frames.
    BuildReorderTables();
    m_shared = new (std::nothrow) LMP3SharedData();
    m_synth = new (std::nothrow) LMP3PolyphaseSynth;
    m_frameBuffer = new (std::nothrow) int32_t[1152 * 2];
    if (!m_shared || !m_synth || !m_synth->IsOK() || !m_frameBuffer) {
        SetError(kLSoundErrorMemory);
        return;
    }
    // Walks over the headers of the whole file without decoding. The SkipFrame that fails at the
    // end stores the true frame count, which makes the length exact.
    if (scan && m_vbr) {
        m_file.Seek(m_file.startOfAudio);
        m_frameIndex = 0;
        while (SkipFrame()) {
        }
        m_exactCount = true;
    }
    // These seeks decode the opening frames. Leading frames without their reservoir are thereby
    // counted in m_droppedFrames, and a stream that breaks off early gets its shorter length,
    // before a caller asks for it. The last seek returns to the start.
    Seek(0);
    Seek(22 * m_samplesPerFrame);
    Seek(0);
}

bool LMP3Source::DecodeHeader(LMP3Header& header, int64_t& start, int64_t& end)
{
    // A header that disagrees with the first one in version, sample rate or mono is taken for a
    // false match, since the band tables and the output layout rest on m_firstHeader. The search
    // goes on right behind it, for at most 11 tries.
    for (int attempt = 0; attempt < 11; ++attempt) {
        const int64_t at = m_file.Tell();
        if (!header.ReadHeader(m_file))
            return false;
        if (header.version == m_firstHeader.version && header.sampleRateIndex == m_firstHeader.sampleRateIndex &&
            header.IsMono() == m_firstHeader.IsMono()) {
            start = at + header.skippedBytes;
            end = start + header.GetFrameLength();
            return true;
        }
    }
    return false;
}

bool LMP3Source::SkipFrame()
{
    LMP3Header header;
    int64_t start = 0, end = 0;
    if (!DecodeHeader(header, start, end)) {
        // No further header means that the stream ends here, so the length is corrected to the
        // frames really found.
        m_totalFrames = m_frameIndex + m_droppedFrames;
        return false;
    }
    FrameFound(m_frameIndex, start, end);
    m_file.Seek(end);
    ++m_frameIndex;
    return true;
}

void LMP3Source::FrameFound(int64_t index, int64_t start, int64_t end)
{
    // A constant bit rate needs no cache: frame positions are computed.
    if (!m_vbr || index < 0)
        return;
    const uint64_t entry = static_cast<uint64_t>(index) / m_cache.step;
    // The first frame met for an entry stays. With a step above 1 it need not be a multiple of the
    // step, which is why the entry keeps the frame's own index.
    if (entry < m_cache.count && m_cache.entries[entry].frameIndex >= 0)
        return;
    // Growing to twice the entry's number keeps the copies few: entry 10 asks for 22 entries. The
    // bound keeps the doubling from overflowing.
    if (entry >= m_cache.count) {
        if (entry > UINT64_MAX / 4 || !m_cache.Resize(2 * entry + 2))
            return;
    }
    m_cache.entries[entry].frameIndex = index;
    m_cache.entries[entry].offset = static_cast<uint64_t>(start);
    if (static_cast<int64_t>(entry) > m_cache.highestFilled)
        m_cache.highestFilled = static_cast<int64_t>(entry);
    // Estimates are renewed at intervals only, and not at all once the count is known.
    if (m_exactCount || index < m_nextEstimate)
        return;
    if (end != m_file.startOfAudio) {
        // The mean size of the frames so far is applied to the bytes left. If 100 frames took
        // 40,000 bytes and 20,000 are left, a frame is 400 bytes, 50 remain and the total is 150.
        m_bytesPerFrame = static_cast<double>(end - m_file.startOfAudio) / (index + m_droppedFrames + 1);
        long long remaining = static_cast<long long>((m_file.endOfAudio - end) / m_bytesPerFrame);
        // While bytes are left, at least one more frame is assumed, so that Read does not stop
        // before the stream does.
        if (remaining < 1 && end != m_file.endOfAudio)
            remaining = 1;
        m_totalFrames = index + m_droppedFrames + remaining + 1;
        m_nextEstimate = index + remaining / 50;
    }
}

bool LMP3Source::GetNearestPreviousFrame(int64_t frame, int64_t& index, int64_t& offset)
{
    if (frame <= 0) {
        index = 0;
        offset = m_file.startOfAudio;
        return true;
    }
    if (m_vbr) {
        if (m_cache.count == 0 || m_cache.highestFilled < 0)
            return false;
        int64_t entry = static_cast<int64_t>(static_cast<uint64_t>(frame) / m_cache.step);
        if (entry > static_cast<int64_t>(m_cache.count) - 1)
            entry = static_cast<int64_t>(m_cache.count) - 1;
        if (entry > m_cache.highestFilled)
            entry = m_cache.highestFilled;
        // Goes down to the nearest filled entry. The frame found may lie well before the one asked
        // for, and Seek then walks the rest with SkipFrame.
        for (; entry >= 0; --entry)
            if (m_cache.entries[entry].frameIndex >= 0) {
                index = m_cache.entries[entry].frameIndex;
                offset = static_cast<int64_t>(m_cache.entries[entry].offset);
                return true;
            }
        return false;
    }
    index = frame;
    // The mean frame length gives a position with an error of about a byte. One byte is taken off
    // because ReadHeader searches forwards alone and would miss a header that begins just before
    // it.
    offset = static_cast<int64_t>(frame * m_bytesPerFrame) + m_file.startOfAudio;
    if (offset > 0)
        --offset;
    return true;
}

long long LMP3Source::GetPositionSample() const
{
    // Converts from decoded samples to the caller's timeline by taking off the delays of decoder
    // and encoder. Positions below zero lie in that lead-in, and Seek adds the same amounts.
    return m_frameIndex * m_samplesPerFrame + m_offset - (m_gapless ? static_cast<long long>(m_encoderDelay) : 0) -
           kDecoderDelay;
}

long long LMP3Source::GetEndSample() const
{
    // A cut file can hold fewer samples than its encoder's delay and
    // padding take off.
    const long long end = (m_totalFrames - m_droppedFrames) * m_samplesPerFrame -
                          (m_gapless ? static_cast<long long>(m_encoderDelay + m_encoderPadding) : 0);
    return end > 0 ? end : 0;
}

void LMP3Source::ResetDecoder()
{
    // Overlap, filter history and reservoir belong to the frames decoded before. Left in place
    // after a jump, they would mix the old spot into the new one. The frame index is left to the
    // caller.
    std::memset(m_overlap, 0, sizeof(m_overlap));
    m_offset = 0;
    m_bufferedSamples = 0;
    if (m_synth)
        m_synth->Reset();
    if (m_shared)
        m_shared->reservoirFill = 0;
}

void LMP3Source::Seek(long long sample)
{
    if (!m_shared || !m_synth)
        return;
    // The target counted in decoded samples, with the delays that GetPositionSample takes off.
    const long long t = sample + kDecoderDelay + (m_gapless ? static_cast<long long>(m_encoderDelay) : 0);
    for (int attempt = 0; attempt < 4; ++attempt) {
        // A stream that a failed attempt shortened to nothing still takes the
        // position asked for.
        if (attempt == 0 && (GetPositionSample() == sample || m_totalFrames <= 0))
            return;
        ResetDecoder();
        // Past the end the position is only noted: Read fills with silence from there, and a later
        // seek back works as usual.
        if (t >= (m_totalFrames - m_droppedFrames) * m_samplesPerFrame) {
            m_frameIndex = t / m_samplesPerFrame;
            m_offset = t % m_samplesPerFrame;
            return;
        }
        if (t <= 0) {
            m_frameIndex = t / m_samplesPerFrame;
            m_offset = t % m_samplesPerFrame;
            m_file.Seek(m_file.startOfAudio);
            return;
        }
        const long long f = t / m_samplesPerFrame;
        // Decoding starts 23 frames early to fill the reservoir, the overlap and the filter
        // history. For frame 100 it begins at 77, throws 77 to 99 away and buffers 100; targets
        // below 24 start at the first frame.
        const long long p = f < 24 ? 0 : f - 23;
        int64_t index = 0, offset = m_file.startOfAudio;
        if (!GetNearestPreviousFrame(p, index, offset)) {
            index = 0;
            offset = m_file.startOfAudio;
        }
        m_file.Seek(offset);
        m_frameIndex = index;
        bool failed = false;
        // Up to the run-in, frames are merely stepped over, which reads headers and fills the
        // cache but decodes nothing.
        while (!failed && m_frameIndex < p)
            failed = !SkipFrame();
        while (!failed && m_frameIndex < f) {
            failed = !BufferAudio(m_frameBuffer);
            if (!failed) {
                ++m_frameIndex;
                m_bufferedSamples = 0;
            }
        }
        if (!failed && m_bufferedSamples == 0)
            failed = !BufferAudio(m_frameBuffer);
        // The failed call has cut m_totalFrames to what was reached, so the next attempt may find
        // the target past the end and settle for noting the position.
        if (failed)
            continue;
        // Can be negative if BufferAudio moved the index beyond the target frame; Read fills that
        // gap with silence.
        m_offset = t - m_frameIndex * m_samplesPerFrame;
        return;
    }
    // Frames that kept failing: the position is taken all the same, and reads
    // deliver what the stream still has there.
    m_bufferedSamples = 0;
    m_frameIndex = t / m_samplesPerFrame;
    m_offset = t % m_samplesPerFrame;
}

bool LMP3Source::BufferAudio(int32_t* buffer)
{
    if (!ReadFrameAndDecode()) {
        // A frame that cannot be read ends the stream for good, which is what stops the loops in
        // Read.
        m_totalFrames = m_frameIndex + m_droppedFrames;
        m_bufferedSamples = 0;
        return false;
    }
    // ReadFrameAndDecode may have gone through frames whose reservoir was incomplete. At the very
    // start they are taken out of the timeline as dropped; later they keep their time and the
    // index moves past them, so the sound after them stays in place.
    const int extra = m_shared->framesRead - 1;
    if (extra > 0) {
        if (m_frameIndex * m_samplesPerFrame + m_offset >= 530)
            m_frameIndex += extra;
        else
            m_droppedFrames += extra;
    }
    // Comes after the correction above, because the start stored belongs to the last frame read.
    FrameFound(m_frameIndex, m_shared->frameStart, m_shared->frameEnd);
    DecodeFrame(buffer);
    // A frame decoded straight into the caller's memory leaves nothing in m_frameBuffer, so it
    // must not count as buffered.
    m_bufferedSamples = buffer == m_frameBuffer ? m_samplesPerFrame : 0;
    return true;
}

void LMP3Source::Read(int32_t* buffer, long long frames)
{
    const int channels = GetChannels();
    if (frames <= 0)
        return;
    if (!m_shared || !m_synth) {
        std::memset(buffer, 0, sizeof(int32_t) * channels * frames);
        return;
    }
    // A position before sample 0 has no audio for the caller: it gets silence while the offset
    // moves on.
    const long long position = GetPositionSample();
    if (position < 0 && frames > 0) {
        const long long n = frames < -position ? frames : -position;
        std::memset(buffer, 0, sizeof(int32_t) * channels * n);
        buffer += n * channels;
        frames -= n;
        m_offset += n;
        if (m_offset >= m_samplesPerFrame || m_offset < 0) {
            // Whole frames carry into the index; the buffered frame goes.
            const long long carry = m_offset >= 0 ? m_offset / m_samplesPerFrame : -((-m_offset + m_samplesPerFrame - 1) / m_samplesPerFrame);
            if (carry != 0) {
                m_frameIndex += carry;
                m_offset -= carry * m_samplesPerFrame;
                m_bufferedSamples = 0;
            }
        }
    }
    if (m_frameIndex >= 0 && m_frameIndex < m_totalFrames - m_droppedFrames &&
        !(m_offset >= 0 && m_offset < m_bufferedSamples))
        BufferAudio(m_frameBuffer);
    for (;;) {
        // Worked out anew on each pass, because BufferAudio can change the total, the dropped
        // count and the index.
        const long long remaining = (m_totalFrames - m_frameIndex - m_droppedFrames) * m_samplesPerFrame - m_offset;
        if (frames <= 0 || remaining <= 0 || m_frameIndex < 0)
            break;
        if (m_offset < 0) {
            // Frames dropped after a seek moved the index past the target:
            // the samples between have no audio.
            const long long n = frames < -m_offset ? frames : -m_offset;
            std::memset(buffer, 0, sizeof(int32_t) * channels * n);
            buffer += n * channels;
            frames -= n;
            m_offset += n;
            continue;
        }
        // Takes what is left of the buffered frame, and moves on to the next frame when its last
        // sample is used.
        if (m_bufferedSamples > 0 && m_offset >= 0 && m_offset < m_bufferedSamples) {
            long long n = m_bufferedSamples - m_offset;
            if (n > frames)
                n = frames;
            std::memcpy(buffer, m_frameBuffer + m_offset * channels, sizeof(int32_t) * channels * n);
            buffer += n * channels;
            frames -= n;
            m_offset += n;
            if (m_offset == m_bufferedSamples) {
                m_offset = 0;
                m_bufferedSamples = 0;
                ++m_frameIndex;
            }
        } else if (m_offset != 0 || frames < m_samplesPerFrame || remaining < m_samplesPerFrame) {
            if (!BufferAudio(m_frameBuffer))
                break;
        } else {
            // A whole frame fits into the caller's memory, so it is decoded there without a copy.
            if (!BufferAudio(buffer))
                break;
            buffer += m_samplesPerFrame * channels;
            frames -= m_samplesPerFrame;
            ++m_frameIndex;
        }
    }
    // What the stream could not deliver becomes silence. The position still advances by the full
    // request, so GetPositionSample stays in step with the samples handed out.
    if (frames > 0) {
        std::memset(buffer, 0, sizeof(int32_t) * channels * frames);
        m_offset += frames;
        m_bufferedSamples = 0;
        m_frameIndex += m_offset / m_samplesPerFrame;
        m_offset %= m_samplesPerFrame;
    }
}

namespace {

MP3_FILTERBANK void Mp3ScaleToFloat(const int32_t* in, float* out, long long n)
{
    // The inverse of the filter's scale of 2^19. As a power of two it adds no rounding of its own;
    // samples of more than 24 bits are rounded by the conversion to float.
    const float scale = 1.0f / 524288.0f;
    for (long long i = 0; i < n; ++i)
        out[i] = static_cast<float>(in[i]) * scale;
}

} // namespace

void LMP3Source::Read(float* buffer, long long frames)
{
    const int channels = GetChannels();
    // The conversion buffer is made on the first float read and kept until the destructor. Longer
    // requests go through it in pieces of kWorkFrames.
    if (!m_workBuffer)
        m_workBuffer = new (std::nothrow) int32_t[channels * kWorkFrames];
    if (!m_workBuffer) {
        SetError(kLSoundErrorMemory);
        return;
    }
    while (frames > 0) {
        const long long n = frames < kWorkFrames ? frames : kWorkFrames;
        Read(m_workBuffer, n);
        Mp3ScaleToFloat(m_workBuffer, buffer, n * channels);
        buffer += n * channels;
        frames -= n;
    }
}

// --- Frame decoding ---

bool LMP3Source::ReadFrameAndDecode()
{
    LMP3SharedData& s = *m_shared;
    // Counts the headers taken during this call, including frames passed over; BufferAudio derives
    // the lost frames from it.
    s.framesRead = 0;
    for (;;) {
        LMP3Header header;
        int64_t start = 0, end = 0;
        if (!DecodeHeader(header, start, end))
            return false;
        ++s.framesRead;
        const int sideLength = header.GetSideInfoLength();
        unsigned char side[32];
        if (m_file.Read(side, sideLength) != static_cast<uint64_t>(sideLength))
            return false;
        const int mainLength = header.GetMainDataLength();
        if (mainLength < 0 || mainLength > kMaxMainData) {
            m_file.Seek(end);
            continue;
        }
        DecodeSideInformation(side, header);
        // main_data_begin tells how many bytes before this frame's own data the granules start.
        // With 1000 bytes held and a value of 300, the last 300 move to the front, the new data
        // follows them, and decoding begins at bit 0.
        const int fillBefore = s.reservoirFill;
        const int keep = s.mainDataBegin < fillBefore ? s.mainDataBegin : fillBefore;
        std::memmove(s.reservoir, s.reservoir + fillBefore - keep, keep);
        const uint64_t got = m_file.Read(s.reservoir + keep, mainLength);
        s.reservoirFill = static_cast<int16_t>(keep + got);
        if (got != static_cast<uint64_t>(mainLength))
            return false;
        if (m_file.Tell() > end)
            end = m_file.Tell();
        s.header = header;
        s.frameStart = start;
        s.frameEnd = end;
        // The start of the data lies in frames that were not read, as happens after a seek. The
        // bytes are kept for the next frame and that one is tried.
        if (fillBefore < s.mainDataBegin)
            continue;
        // Decode from the first byte kept.
        std::memset(s.reservoir + s.reservoirFill, 0, 8);
        int bit = 0;
        const int granules = header.version == 0 ? 2 : 1;
        const int channels = header.IsMono() ? 1 : 2;
        const int limit = s.reservoirFill * 8;
        for (int gr = 0; gr < granules; ++gr) {
            for (int ch = 0; ch < channels; ++ch) {
                const LMP3SideInfo& info = s.sideInfo[gr][ch];
                // The next part begins where part2_3_length says, wherever the Huffman decoder
                // stopped, so an error in one part does not shift the others. The end is held
                // within the bytes present.
                int partEnd = bit + info.part2_3_length;
                if (partEnd > limit)
                    partEnd = limit;
                s.bitPosition = bit;
                DecodeScaleFactors(gr, ch);
                DecodeHuffmanData(gr, ch, partEnd);
                RequantizeSpectrum(gr, ch);
                bit = partEnd;
            }
            // Needs both channels requantized, and also reads the right channel's scalefactors as
            // intensity positions, so it must run before the next granule overwrites them.
            if (header.channelMode == 1 && channels == 2)
                JointStereoProcessing(gr);
        }
        return true;
    }
}

void LMP3Source::DecodeSideInformation(const unsigned char* bytes, const LMP3Header& header)
{
    LMP3SharedData& s = *m_shared;
    int at = 0;
    // Reads bits from the most significant one on. The widths asked for must add up to the side
    // information's length: for MPEG-1 stereo 9 + 3 + 8 + 4 * 59 = 256 bits, or 32 bytes.
    auto get = [&](int n) {
        unsigned v = 0;
        for (int i = 0; i < n; ++i, ++at)
            v = v << 1 | ((bytes[at >> 3] >> (7 - (at & 7))) & 1);
        return static_cast<int>(v);
    };
    const bool mpeg1 = header.version == 0;
    const int channels = header.IsMono() ? 1 : 2;
    int scfsi[2][4] = {};
    if (mpeg1) {
        s.mainDataBegin = get(9);
        get(channels == 1 ? 5 : 3);
        for (int ch = 0; ch < channels; ++ch)
            for (int b = 0; b < 4; ++b)
                scfsi[ch][b] = get(1);
    } else {
        s.mainDataBegin = get(8);
        get(channels == 1 ? 1 : 2);
    }
    const int granules = mpeg1 ? 2 : 1;
    for (int gr = 0; gr < granules; ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            LMP3SideInfo& info = s.sideInfo[gr][ch];
            std::memset(&info, 0, sizeof(info));
            info.granule = gr;
            info.channel = ch;
            for (int b = 0; b < 4; ++b)
                info.scfsi[b] = scfsi[ch][b];
            info.part2_3_length = get(12);
            info.big_values = get(9);
            info.global_gain = get(8);
            info.scalefac_compress = get(mpeg1 ? 4 : 9);
            // The window switching flag: these blocks carry two table numbers, a block type and
            // subblock gains in the same 22 bits where normal blocks have three tables and two
            // region counts.
            if (get(1)) {
                info.block_type = get(2);
                info.mixed_block_flag = get(1);
                info.table_select[0] = get(5);
                info.table_select[1] = get(5);
                // One unit of subblock gain is a factor of 1/4, which is four half steps in the
                // scaleFactor table.
                for (int w = 0; w < 3; ++w)
                    info.subblock_gain[w] = get(3) * 4;
                info.region0_count = 7;
                info.region1_count = 13;
                if (info.block_type == 2)
                    for (int b = 0; b < 4; ++b)
                        info.scfsi[b] = 0;
            } else {
                for (int r = 0; r < 3; ++r)
                    info.table_select[r] = get(5);
                info.region0_count = get(4);
                info.region1_count = get(3);
            }
            if (mpeg1)
                info.preflag = get(1);
            info.scalefac_scale = get(1);
            info.count1table_select = get(1);
            // The value 2 means that the scalefactors are ordinary ones; 0 and 1 mark the right
            // channel of an intensity frame and choose the strength.
            info.intensityScale = 2;
            if (!mpeg1) {
                const bool intensityRight = ch == 1 && header.channelMode == 1 && (header.modeExtension & 1);
                if (intensityRight) {
                    // The lowest bit is the strength and the rest selects the lengths: 361 gives
                    // strength 1 and a scalefac_compress of 180.
                    info.intensityScale = info.scalefac_compress & 1;
                    info.scalefac_compress >>= 1;
                    info.preflag = 0;
                } else {
                    info.preflag = info.scalefac_compress >= 500 ? 1 : 0;
                }
            }
        }
    }
}

unsigned LMP3Source::GetBits(int n)
{
    int32_t& at = m_shared->bitPosition;
    // Bands with a length of 0 come through here. They take no bits, and the shift by 32 that they
    // would cause below is undefined.
    if (n <= 0)
        return 0;
    if (n <= 25) {
        const unsigned v = PeekBits(m_shared->reservoir, sizeof(m_shared->reservoir), at) >> (32 - n);
        at += n;
        return v;
    }
    unsigned v = 0;
    const int limit = (LMP3SharedData::kReservoirSize + 8) * 8;
    for (int i = 0; i < n; ++i, ++at) {
        const int bit = at < limit ? (m_shared->reservoir[at >> 3] >> (7 - (at & 7))) & 1 : 0;
        v = v << 1 | static_cast<unsigned>(bit);
    }
    return v;
}

int LMP3Source::LongPartLength() const
{
    // The lines before short band 3, which a mixed block codes as long: 36, or 72 for MPEG-2.5 at
    // the third sample rate.
    return sfb_start_short[m_firstHeader.version][m_firstHeader.sampleRateIndex][3];
}

void LMP3Source::DecodeScaleFactors(int granule, int channel)
{
    const LMP3SideInfo& info = m_shared->sideInfo[granule][channel];
    // The arrays outlive the granule on purpose: with scfsi set, the second granule leaves a group
    // unread and goes on with the values of the first.
    int* L = m_scalefacL[channel];
    int (*S)[3] = m_scalefacS[channel];
    if (m_firstHeader.version == 0) {
        const int slen1 = slen1_table[info.scalefac_compress & 15];
        const int slen2 = slen2_table[info.scalefac_compress & 15];
        if (info.block_type == 2) {
            // Eight long bands cover the first 36 lines here, as short bands 0 to 2 would; short
            // scalefactors therefore start at band 3.
            if (info.mixed_block_flag) {
                for (int b = 0; b < 8; ++b)
                    L[b] = static_cast<int>(GetBits(slen1));
                for (int b = 3; b < 6; ++b)
                    for (int w = 0; w < 3; ++w)
                        S[b][w] = static_cast<int>(GetBits(slen1));
            } else {
                for (int b = 0; b < 6; ++b)
                    for (int w = 0; w < 3; ++w)
                        S[b][w] = static_cast<int>(GetBits(slen1));
            }
            for (int b = 6; b < 12; ++b)
                for (int w = 0; w < 3; ++w)
                    S[b][w] = static_cast<int>(GetBits(slen2));
            for (int w = 0; w < 3; ++w)
                S[12][w] = 0;
        } else {
            static const int groups[5] = {0, 6, 11, 16, 21};
            for (int g = 0; g < 4; ++g) {
                if (granule == 1 && info.scfsi[g])
                    continue;
                for (int b = groups[g]; b < groups[g + 1]; ++b)
                    L[b] = static_cast<int>(GetBits(g < 2 ? slen1 : slen2));
            }
            // The top band has no scalefactor in the stream; zero leaves it to the global gain.
            L[21] = L[22] = 0;
        }
        return;
    }
    // The lower sampling frequencies: lengths and counts from scalefac_compress.
    int slen[4] = {};
    int table = 0;
    const int sfc = info.scalefac_compress;
    // The right channel of an intensity frame has its own ranges. For an ordinary channel, 399
    // gives the lengths 4, 4, 3 and 3 with the first row of counts.
    if (info.intensityScale != 2) {
        if (sfc < 180) {
            slen[0] = sfc / 36, slen[1] = (sfc % 36) / 6, slen[2] = sfc % 6, table = 3;
        } else if (sfc < 244) {
            const int v = sfc - 180;
            slen[0] = (v % 64) >> 4, slen[1] = (v % 16) >> 2, slen[2] = v % 4, table = 4;
        } else {
            const int v = sfc - 244;
            slen[0] = v / 3, slen[1] = v % 3, table = 5;
        }
    } else if (sfc < 400) {
        slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = (sfc % 16) >> 2, slen[3] = sfc % 4, table = 0;
    } else if (sfc < 500) {
        const int v = sfc - 400;
        slen[0] = (v >> 2) / 5, slen[1] = (v >> 2) % 5, slen[2] = v % 4, table = 1;
    } else {
        const int v = (sfc - 500) % 12;
        slen[0] = v / 3, slen[1] = v % 3, table = 2;
    }
    const int row = info.block_type == 2 ? (info.mixed_block_flag ? 2 : 1) : 0;
    // The values are read in a row first and then dealt out, because the four length groups do not
    // end where the band loops do. The counts add up to 21 for long blocks, 36 for short and 33
    // for mixed ones.
    int values[45] = {};
    int n = 0;
    for (int g = 0; g < 4; ++g)
        for (int i = 0; i < sfb_nr_table[table][row][g] && n < 45; ++i)
            values[n++] = static_cast<int>(GetBits(slen[g]));
    int k = 0;
    if (info.block_type == 2) {
        int first = 0;
        if (info.mixed_block_flag) {
            for (int b = 0; b < 6; ++b)
                L[b] = values[k++];
            first = 3;
        }
        for (int b = first; b < 12; ++b)
            for (int w = 0; w < 3; ++w)
                S[b][w] = k < n ? values[k++] : 0;
        for (int w = 0; w < 3; ++w)
            S[12][w] = 0;
    } else {
        for (int b = 0; b < 21; ++b)
            L[b] = k < n ? values[k++] : 0;
        L[21] = L[22] = 0;
    }
}

void LMP3Source::DecodeHuffmanData(int granule, int channel, int end)
{
    const LMP3LookupTables& t = GetMp3LookUpTable();
    const LMP3SideInfo& info = m_shared->sideInfo[granule][channel];
    float* x = m_shared->spectrum[granule][channel];
    const int v = m_firstHeader.version, r = m_firstHeader.sampleRateIndex;
    // The stream sends short blocks window by window, while the spectrum holds the three windows
    // interleaved. Writing through this order puts each line at its final position.
    const int16_t* order = m_reorder[info.block_type == 2 ? (info.mixed_block_flag ? 2 : 1) : 0];
    int region1, region2;
    if (info.block_type == 2) {
        region1 = sfb_start_short[v][r][3];
        region2 = 576;
    } else {
        const int a = info.region0_count + 1;
        const int b = info.region0_count + info.region1_count + 2;
        region1 = sfb_start_long[v][r][a < 24 ? a : 24];
        region2 = sfb_start_long[v][r][b < 24 ? b : 24];
    }
    int bigEnd = 2 * info.big_values;
    // The 9-bit field can claim 1022 lines; the limit keeps the writes within the spectrum.
    if (bigEnd > 576)
        bigEnd = 576;
    // Whole words from the reservoir: the first bits through the slot's
    // look-up, the rare longer codes down the tree from where it ends.
    const unsigned char* bytes = m_shared->reservoir;
    const int size = sizeof(m_shared->reservoir);
    int32_t& at = m_shared->bitPosition;
    constexpr int peek = LMP3LookupTables::kHuffmanPeek;
    auto decode = [&](int slot) {
        const uint32_t w = PeekBits(bytes, size, at);
        const uint32_t e = t.huffman[slot][w >> (32 - peek)];
        if (!(e & LMP3LookupTables::kHuffmanMore)) {
            at += static_cast<int32_t>(e >> 16 & 0xff);
            return static_cast<int>(e & 0xffff);
        }
        const int16_t* tree = kHuffmanTrees[slot];
        int node = static_cast<int>(e & 0xffff);
        at += peek;
        uint32_t rest = w << peek;
        // PeekBits vouches for 25 bits, and the look-up has used the first of them. A new word is
        // taken when the rest is gone.
        int left = 25 - peek;
        while (tree[node] < 0) {
            if (left == 0) {
                rest = PeekBits(bytes, size, at);
                left = 25;
            }
            node += rest >> 31 ? 1 - tree[node] : 1;
            rest <<= 1;
            --left;
            ++at;
        }
        return static_cast<int>(tree[node]);
    };
    int line = 0;
    const int regionEnds[3] = {region1, region2, bigEnd};
    for (int region = 0; region < 3; ++region) {
        const int table = info.table_select[region];
        const int slot = kHuffmanSlot[table];
        const int linbits = linbits_table[table];
        const int stop = regionEnds[region] < bigEnd ? regionEnds[region] : bigEnd;
        for (; line < stop; line += 2) {
            const int leaf = decode(slot);
            // Two zeros have neither escape bits nor signs.
            if (leaf == 0) {
                x[order[line]] = 0.0f;
                x[order[line + 1]] = 0.0f;
                continue;
            }
            // Escape bits and signs from one word, taken again when used up.
            uint32_t w = PeekBits(bytes, size, at);
            int used = 0;
            auto take = [&](int n) {
                // A request that would go beyond the 25 bits vouched for first moves the position
                // on and loads a new word.
                if (used + n > 25) {
                    at += used;
                    w = PeekBits(bytes, size, at);
                    used = 0;
                }
                const uint32_t v = (w << used) >> (32 - n);
                used += n;
                return v;
            };
            // The leaf holds the pair in its two halves: 0x2F is 2 and 15, and in a table with
            // escape bits the 15 is then increased by the bits that follow.
            const int values[2] = {leaf >> 4, leaf & 15};
            for (int i = 0; i < 2; ++i) {
                int value = values[i];
                if (value == 15 && linbits)
                    value += static_cast<int>(take(linbits));
                float f = t.power[value];
                // A sign bit is present for non-zero values only, and it follows that value's
                // escape bits.
                if (value && take(1))
                    f = -f;
                x[order[line + i]] = f;
            }
            at += used;
        }
    }
    // The quadruple codes are at most 6 bits: code and signs from one word.
    const int quad = kHuffmanQuadSlot + (info.count1table_select ? 1 : 0);
    const uint32_t* quadTable = t.huffman[quad];
    // The quadruples have no count of their own: they go on until the part's bits or the lines run
    // out.
    while (at < end && line + 4 <= 576) {
        uint32_t w = PeekBits(bytes, size, at);
        const uint32_t e = quadTable[w >> (32 - peek)];
        const int length = static_cast<int>(e >> 16 & 0xff);
        const int leaf = static_cast<int>(e & 0xffff);
        w <<= length;
        at += length;
        for (int i = 0; i < 4; ++i) {
            float f = 0.0f;
            // The highest of the four bits belongs to the first line. Each set bit means a value
            // of 1 and takes one sign bit.
            if (leaf >> (3 - i) & 1) {
                f = w >> 31 ? -1.0f : 1.0f;
                w <<= 1;
                ++at;
            }
            x[order[line + i]] = f;
        }
        line += 4;
    }
    if (m_shared->bitPosition > end && line >= 4) {
        // What ran past the part's end is not data.
        line -= 4;
        for (int i = 0; i < 4; ++i)
            x[order[line + i]] = 0.0f;
    }
    // The spectrum still holds an earlier frame, so the lines that were not coded must be cleared.
    for (; line < 576; ++line)
        x[order[line]] = 0.0f;
}

void LMP3Source::RequantizeSpectrum(int granule, int channel)
{
    const LMP3LookupTables& t = GetMp3LookUpTable();
    const LMP3SideInfo& info = m_shared->sideInfo[granule][channel];
    float* x = m_shared->spectrum[granule][channel];
    const int v = m_firstHeader.version, r = m_firstHeader.sampleRateIndex;
    const float gain = t.globalGain[info.global_gain];
    const int shift = info.scalefac_scale;
    const int* L = m_scalefacL[channel];
    const int (*S)[3] = m_scalefacS[channel];
    int longBands = 22, firstShort = 13;
    if (info.block_type == 2) {
        longBands = info.mixed_block_flag ? (v == 0 ? 8 : 6) : 0;
        firstShort = info.mixed_block_flag ? 3 : 0;
    }
    const int16_t* starts = sfb_start_long[v][r];
    for (int b = 0; b < longBands; ++b) {
        // A scalefactor of 3 with a pretab of 2 and scalefac_scale set gives (3 + 2) << 1 = 10, a
        // factor of 2^-5.
        const int sf = (L[b] + pretab[b] * info.preflag) << shift;
        const float f = gain * t.scaleFactor[sf < 64 ? sf : 64];
        for (int i = starts[b]; i < starts[b + 1]; ++i)
            x[i] *= f;
    }
    if (info.block_type != 2)
        return;
    const int16_t* shorts = sfb_start_short[v][r];
    for (int b = firstShort; b < 13; ++b)
        for (int w = 0; w < 3; ++w) {
            const int sf = S[b][w] << shift;
            const float f = gain * t.scaleFactor[info.subblock_gain[w]] * t.scaleFactor[sf < 64 ? sf : 64];
            // The three windows of a band are interleaved, so each window has its own start and a
            // stride of three.
            for (int i = shorts[b] + w; i < shorts[b + 1]; i += 3)
                x[i] *= f;
        }
}

void LMP3Source::JointStereoProcessing(int granule)
{
    const LMP3LookupTables& t = GetMp3LookUpTable();
    const int ext = m_shared->header.modeExtension;
    float* left = m_shared->spectrum[granule][0];
    float* right = m_shared->spectrum[granule][1];
    if (ext == 0)
        return;
    const bool ms = ext & 2;
    // Works on both channels at once; the old values are held in doubles because the first result
    // overwrites one of them.
    auto midSide = [&](int i) {
        const double m = left[i], s = right[i];
        left[i] = static_cast<float>((m + s) * M_SQRT1_2);
        right[i] = static_cast<float>((m - s) * M_SQRT1_2);
    };
    if (!(ext & 1)) {
        for (int i = 0; i < 576; ++i)
            midSide(i);
        return;
    }
    const LMP3SideInfo& info = m_shared->sideInfo[granule][1];
    const int v = m_firstHeader.version, r = m_firstHeader.sampleRateIndex;
    const int16_t* starts = sfb_start_long[v][r];
    const int16_t* shorts = sfb_start_short[v][r];
    const int* L = m_scalefacL[1];
    const int (*S)[3] = m_scalefacS[1];
    uint8_t position[576];
    // 7 means no intensity position. A scalefactor of 7 in the stream has the same effect, and
    // such lines go to the mid/side step instead.
    std::memset(position, 7, sizeof(position));
    auto longBands = [&](int endLine, int lastBand) {
        int high = -1;
        for (int i = endLine - 1; i >= 0; --i)
            if (right[i] != 0.0f) {
                high = i;
                break;
            }
        int b = 0;
        while (b < lastBand && starts[b] < high + 1)
            ++b;
        for (; b < lastBand; ++b) {
            // The last band has no scalefactor, so it uses the position of the band before; short
            // band 12 does likewise with band 11.
            const int p = b == 21 ? L[20] : L[b];
            for (int i = starts[b]; i < starts[b + 1] && i < endLine; ++i)
                position[i] = static_cast<uint8_t>(p & 31);
        }
    };
    if (info.block_type != 2) {
        longBands(576, 22);
    } else {
        const int firstShort = info.mixed_block_flag ? 3 : 0;
        bool shortPartCoded = false;
        // Each window has a border of its own, since the right channel may end at a different line
        // in each.
        for (int w = 0; w < 3; ++w) {
            int high = -1;
            for (int i = 573 + w; i >= 0; i -= 3)
                if (right[i] != 0.0f) {
                    high = i;
                    break;
                }
            if (high >= shorts[3])
                shortPartCoded = true;
            int b = firstShort;
            while (b < 13 && shorts[b] < high + 1)
                ++b;
            for (; b < 13; ++b) {
                const int p = b == 12 ? S[11][w] : S[b][w];
                for (int i = shorts[b] + w; i < shorts[b + 1]; i += 3)
                    position[i] = static_cast<uint8_t>(p & 31);
            }
        }
        // The long part of a mixed block can be intensity coded only if nothing was coded above it
        // in any window.
        if (info.mixed_block_flag && !shortPartCoded)
            longBands(LongPartLength(), v == 0 ? 8 : 6);
    }
    const int row = v == 0 ? 2 : info.intensityScale & 1;
    for (int i = 0; i < 576; ++i) {
        const int p = position[i];
        if (p != 7) {
            // In an intensity band the left channel carries the common signal, from which both
            // outputs are made; it is copied before it is overwritten.
            const float l = left[i];
            left[i] = l * t.Kl[row][p];
            right[i] = l * t.Kr[row][p];
        } else if (ms) {
            midSide(i);
        }
    }
}

MP3_FILTERBANK void LMP3Source::AliasReduction(float* x, const LMP3SideInfo& info)
{
    const LMP3LookupTables& t = GetMp3LookUpTable();
    int boundaries = 31;
    if (info.block_type == 2) {
        if (!info.mixed_block_flag)
            return;
        // Short blocks have no butterflies. In a mixed block they stay inside the long part: 36
        // lines are two subbands with one border between them.
        boundaries = LongPartLength() / 18 - 1;
    }
    for (int sb = 1; sb <= boundaries; ++sb)
        for (int i = 0; i < 8; ++i) {
            float& lo = x[18 * sb - 1 - i];
            float& hi = x[18 * sb + i];
            const float a = lo, b = hi;
            lo = a * t.aliasCs[i] - b * t.aliasCa[i];
            hi = b * t.aliasCs[i] + a * t.aliasCa[i];
        }
}

MP3_FILTERBANK void LMP3Source::IMDCTSynthesize(int channel, const float* x, const LMP3SideInfo& info, float* out)
{
    const LMP3LookupTables& t = GetMp3LookUpTable();
    const int longSubbands = info.block_type == 2 && info.mixed_block_flag ? LongPartLength() / 18 : 0;
    for (int sb = 0; sb < 32; ++sb) {
        // The long part of a mixed block takes the normal long window although the block type is
        // 2.
        const int type = info.block_type == 2 && sb < longSubbands ? 0 : info.block_type;
        float z[36];
        const float* in = x + 18 * sb;
        float* overlap = m_overlap[channel] + 18 * sb;
        // A transform of zeros is zero, so the shortcut gives the same result. The overlap must
        // still be played and cleared, or it would sound again in the next granule.
        bool silent = true;
        for (int i = 0; i < 18 && silent; ++i)
            silent = in[i] == 0.0f;
        if (silent) {
            // The upper subbands are often empty: only the overlap sounds.
            for (int i = 0; i < 18; ++i) {
                out[i * 32 + sb] = (sb & 1) && (i & 1) ? -overlap[i] : overlap[i];
                overlap[i] = 0.0f;
            }
            continue;
        }
        if (type != 2) {
            float cin[18], y[18];
            std::memcpy(cin, in, sizeof(cin));
            FDCT18(cin, y);
            // The 36 output values have only 18 different magnitudes: the second half of the DCT
            // comes first, then the whole of it reversed and negated, then the first half negated.
            for (int i = 0; i < 9; ++i)
                z[i] = y[i + 9];
            for (int i = 9; i < 27; ++i)
                z[i] = -y[26 - i];
            for (int i = 27; i < 36; ++i)
                z[i] = -y[i - 27];
            for (int i = 0; i < 36; ++i)
                z[i] *= t.window[type][i];
        } else {
            static const struct Short {
                float c[12][6];
                Short()
                {
                    for (int i = 0; i < 12; ++i)
                        for (int k = 0; k < 6; ++k)
                            c[i][k] = static_cast<float>(std::cos(M_PI / 24.0 * (2 * i + 7) * (2 * k + 1)));
                }
            } cosines;
            std::memset(z, 0, sizeof(z));
            // The three short blocks start at 6, 12 and 18 and overlap by six values, so the
            // results are added. The first and last six of the 36 stay zero.
            for (int w = 0; w < 3; ++w)
                for (int i = 0; i < 12; ++i) {
                    float sum = 0.0f;
                    for (int k = 0; k < 6; ++k)
                        sum += in[3 * k + w] * cosines.c[i][k];
                    z[6 + 6 * w + i] += sum * t.window[2][i];
                }
        }
        // The first half is joined with the tail of the granule before, and the second half is
        // kept for the next one.
        for (int i = 0; i < 18; ++i) {
            float value = z[i] + overlap[i];
            overlap[i] = z[18 + i];
            // Odd subbands come out of the filterbank with their frequencies reversed; turning the
            // sign of every second sample undoes that before the synthesis.
            if ((sb & 1) && (i & 1))
                value = -value;
            out[i * 32 + sb] = value;
        }
    }
}

MP3_FILTERBANK void LMP3Source::DecodeFrame(int32_t* buffer)
{
    LMP3SharedData& s = *m_shared;
    const int granules = s.header.version == 0 ? 2 : 1;
    const int channels = s.header.IsMono() ? 1 : 2;
    for (int gr = 0; gr < granules; ++gr) {
        float slots[2][18 * 32];
        for (int ch = 0; ch < channels; ++ch) {
            const LMP3SideInfo& info = s.sideInfo[gr][ch];
            // Changes the spectrum in place, and the two steps after it move the overlap and the
            // filter history on, so a frame must be decoded exactly once.
            AliasReduction(s.spectrum[gr][ch], info);
            IMDCTSynthesize(ch, s.spectrum[gr][ch], info, slots[ch]);
        }
        for (int slot = 0; slot < 18; ++slot) {
            float in[2][32];
            for (int ch = 0; ch < channels; ++ch)
                std::memcpy(in[ch], slots[ch] + 32 * slot, sizeof(in[ch]));
            // One slot makes 32 samples per channel, so slot 2 of the second granule starts at
            // frame 576 + 64 = 640 of the buffer.
            m_synth->Synthesize(in, buffer + (gr * 576 + slot * 32) * channels, channels == 2);
        }
    }
}

void LMP3Source::BuildReorderTables()
{
    const int16_t* shorts = sfb_start_short[m_firstHeader.version][m_firstHeader.sampleRateIndex];
    for (int i = 0; i < 576; ++i)
        m_reorder[0][i] = static_cast<int16_t>(i);
    // Table 1 is for short blocks and table 2 for mixed ones, whose first three short bands are
    // long lines and stay in order.
    for (int table = 1; table < 3; ++table) {
        const int first = table == 2 ? 3 : 0;
        for (int i = 0; i < shorts[first]; ++i)
            m_reorder[table][i] = static_cast<int16_t>(i);
        for (int b = first; b < 13; ++b) {
            const int width = (shorts[b + 1] - shorts[b]) / 3;
            int n = shorts[b];
            for (int w = 0; w < 3; ++w)
                for (int k = 0; k < width; ++k)
                    m_reorder[table][n++] = static_cast<int16_t>(shorts[b] + w + 3 * k);
        }
    }
}

MP3_FILTERBANK void LMP3Source::FDCT18(float* in, float* out)
{
    // The DCT-IV through a 9-point complex DFT (three by three): the pairs
    // (in[2n], in[17 - 2n]) are turned, transformed and turned back.
    struct Table {
        float pre[9][2], post[9][2], twiddle[3][3][2];
        Table()
        {
            // The turns before and after the DFT are complex factors, each stored as a cosine and
            // a sine.
            for (int n = 0; n < 9; ++n) {
                const double a = -M_PI * (4 * n + 1) / 72.0, b = -M_PI * n / 18.0;
                pre[n][0] = static_cast<float>(std::cos(a)), pre[n][1] = static_cast<float>(std::sin(a));
                post[n][0] = static_cast<float>(std::cos(b)), post[n][1] = static_cast<float>(std::sin(b));
            }
            for (int n2 = 0; n2 < 3; ++n2)
                for (int k1 = 0; k1 < 3; ++k1) {
                    const double a = -2.0 * M_PI * n2 * k1 / 9.0;
                    twiddle[n2][k1][0] = static_cast<float>(std::cos(a));
                    twiddle[n2][k1][1] = static_cast<float>(std::sin(a));
                }
        }
    };
    static const Table table;
    const float h = 0.86602540378443865f; // sqrt(3) / 2
    // A 3-point DFT of (a, b, c), in place.
    auto dft3 = [h](float* a, float* b, float* c) {
        const float tr = b[0] + c[0], ti = b[1] + c[1];
        const float dr = b[0] - c[0], di = b[1] - c[1];
        const float mr = a[0] - 0.5f * tr, mi = a[1] - 0.5f * ti;
        a[0] += tr, a[1] += ti;
        // -i sqrt(3)/2 (b - c)
        const float sr = h * di, si = -h * dr;
        b[0] = mr + sr, b[1] = mi + si;
        c[0] = mr - sr, c[1] = mi - si;
    };
    float v[9][2];
    for (int n = 0; n < 9; ++n) {
        // The first pair is inputs 0 and 17, the last 16 and 1, so nine complex numbers hold the
        // 18 real values.
        const float re = in[2 * n], im = in[17 - 2 * n];
        v[n][0] = re * table.pre[n][0] - im * table.pre[n][1];
        v[n][1] = re * table.pre[n][1] + im * table.pre[n][0];
    }
    for (int n2 = 0; n2 < 3; ++n2) {
        dft3(v[n2], v[3 + n2], v[6 + n2]);
        // The turns between the two passes; for k1 = 0 the factor is 1 and is left out.
        for (int k1 = 1; k1 < 3; ++k1) {
            float* x = v[3 * k1 + n2];
            const float* w = table.twiddle[n2][k1];
            const float re = x[0] * w[0] - x[1] * w[1];
            x[1] = x[0] * w[1] + x[1] * w[0];
            x[0] = re;
        }
    }
    // Row k1 of the first pass holds index 3 k1 + n2; the second pass turns it
    // into output k1 + 3 k2.
    for (int k1 = 0; k1 < 3; ++k1)
        dft3(v[3 * k1], v[3 * k1 + 1], v[3 * k1 + 2]);
    for (int k1 = 0; k1 < 3; ++k1)
        for (int k2 = 0; k2 < 3; ++k2) {
            const float* x = v[3 * k1 + k2];
            // The two passes leave the outputs in transposed order, and this index puts them back:
            // row 1, column 2 is output 7, which fills out[14] and out[3].
            const int k = k1 + 3 * k2;
            const float re = x[0] * table.post[k][0] - x[1] * table.post[k][1];
            const float im = x[0] * table.post[k][1] + x[1] * table.post[k][0];
            out[2 * k] = re;
            out[17 - 2 * k] = -im;
        }
}

#undef MP3_FILTERBANK
