/*
 * Opens AIFF, AIFF-C and AU files by reading their headers and mapping the stated encoding to a
 * raw sample type. For AIFF, AIFFOpenHeader uses AIFFFindChunk to walk to COMM and then SSND, and
 * LAifFile::OpenSource works out type, rate and sample range from the two. LAuFile::OpenSource
 * reads one fixed header instead. Both end in AiffRawSource, which limits the range to the file's
 * real size and passes the descriptor on. Failures come back as a source built from an error code;
 * ima4 data goes to the system's reader.
 */
#include "library/sound/LSoundAIFF.h"

#include <climits>
#include <cstring>

#include "library/core/LStream.h"
#include "library/sound/LAudioToolBoxFile.h"
#include "library/sound/LSoundDecoders.h"
#include "library/sound/LSoundFilePCM.h"

namespace {

uint32_t AiffLoadBE32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint16_t AiffLoadBE16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t AiffLoadLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Ids are loaded low byte first to equal AIFFChunkID, though the format's numbers are big-endian:
// "FORM" is 0x4D524F46 in both.
uint32_t AiffLoadID(const unsigned char* p) { return AiffLoadLE32(p); }

// Never more sample bytes than the file holds after the data start.
unsigned long long AiffBoundedBytes(const LReadFileRef& file, long long start, unsigned long long bytes)
{
    // A start at or past the end gives 0 bytes. In a 1000-byte file with samples from 54, a header
    // that claims 2000 bytes gets 946.
    const long long size = static_cast<long long>(file.GetSize64());
    const unsigned long long there = size > start ? static_cast<unsigned long long>(size - start) : 0;
    return bytes < there ? bytes : there;
}

LSoundSource AiffRawSource(LReadFile& file, LSoundSampleType type, int rate, unsigned char channels,
                           long long start, unsigned long long bytes)
{
    // The size is asked for while the file object still has the descriptor, so this comes before
    // the takeover.
    bytes = AiffBoundedBytes(file, start, bytes);
    const int fd = LSoundTakeFileOver(file);
    if (fd < 0)
        return LSoundSource(kLSoundErrorCannotOpen);
    return LSoundSource(LSoundNewRawSource(fd, type, rate, channels, start, bytes));
}

} // namespace

// The search runs forward from the current position and does not return to chunks already passed.
// Each round reads at least the 8 header bytes, so it ends at the end of the file at the latest.
bool AIFFFindChunk(LReadFileRef& file, AiffCHUNKHeader* chunk, unsigned int id)
{
    for (;;) {
        unsigned char head[8];
        if (file.Read(head, 8) != 8)
            return false;
        chunk->id = AiffLoadID(head);
        chunk->length = AiffLoadBE32(head + 4);
        if (chunk->id == id)
            return true;
        // The chunk with the wanted id is accepted before this test, so an SSND with an oversized
        // length still opens and AiffBoundedBytes cuts it later. Only chunks to be stepped over
        // are refused.
        if (chunk->length >= 0x80000000u)
            return false;
        // Chunks are padded to an even length and the pad byte is not counted: a length of 5 moves
        // on by 6.
        const int64_t at = file.Tell64();
        if (at < 0 || !file.Seek64(at + chunk->length + (chunk->length & 1)))
            return false;
    }
}

int AIFFSampleRate(const unsigned char extended[10])
{
    // The first two bytes hold sign and exponent, so a negative number lies above 0x401E and gives
    // 0. The exponent's low byte sets the shift: for 44100 it is 0x400E, the shift is 30 - 14 =
    // 16, and the mantissa 0xAC440000 becomes 0xAC44 = 44100.
    const unsigned exponent = AiffLoadBE16(extended);
    if (exponent < 0x4000 || exponent > 0x401E)
        return 0;
    const uint32_t mantissa = AiffLoadBE32(extended + 2);
    const unsigned shift = 30 - (exponent & 0xFF);
    uint64_t rate = mantissa >> shift;
    // The highest bit shifted out is the half: 22254.5 becomes 22255. The sum is 64 bits wide
    // because rounding can carry it to 2^31.
    if (shift > 0)
        rate += (mantissa >> (shift - 1)) & 1;
    // 0x401E holds 2^31 and more: no rate an int can carry.
    return rate > INT_MAX ? 0 : static_cast<int>(rate);
}

int AIFFOpenHeader(LReadFile& file, AiffFormHeader& form, AiffCOMMHeader& comm, AiffSSNDHeader& ssnd)
{
    // Cleared so that compressionType stays 0 wherever the COMM chunk has none.
    std::memset(&comm, 0, sizeof(comm));
    std::memset(&ssnd, 0, sizeof(ssnd));
    if (!file.IsOpen())
        return kLSoundErrorCannotOpen;
    unsigned char head[12];
    if (file.Read(head, 12) != 12)
        return kLSoundErrorFormat;
    form.id = AiffLoadID(head);
    form.length = AiffLoadBE32(head + 4);
    form.formType = AiffLoadID(head + 8);
    const bool aifc = form.formType == AIFFChunkID("AIFC");
    if (form.id != AIFFChunkID("FORM") || (!aifc && form.formType != AIFFChunkID("AIFF")))
        return kLSoundErrorFormat;

    if (!AIFFFindChunk(file, &comm.header, AIFFChunkID("COMM")))
        return kLSoundErrorFormat;
    const uint32_t chunkLength = comm.header.length;
    uint32_t bodyLength = chunkLength;
    // A plain AIFF body is cut to its 18 known bytes, while an AIFF-C body over the buffer's 282
    // bytes is an error.
    if (!aifc && bodyLength > AiffCOMMHeader::kPlainBody)
        bodyLength = AiffCOMMHeader::kPlainBody;
    if (aifc && bodyLength > AiffCOMMHeader::kMaxBody)
        return kLSoundErrorFormat;
    const int64_t bodyAt = file.Tell64();
    unsigned char body[AiffCOMMHeader::kMaxBody] = {};
    // A COMM shorter than 18 bytes fails here. A longer one that the file cuts short keeps zeros
    // in the buffer's tail.
    if (bodyAt < 0 || file.Read(body, bodyLength) < AiffCOMMHeader::kPlainBody)
        return kLSoundErrorFormat;
    comm.channels = AiffLoadBE16(body);
    comm.sampleFrames = AiffLoadBE32(body + 2);
    comm.sampleSize = AiffLoadBE16(body + 6);
    std::memcpy(comm.sampleRate, body + 8, 10);
    // An AIFF-C body of 18 to 21 bytes has no full compression type; it stays 0, and OpenSource
    // answers with the encoding error.
    if (aifc && bodyLength >= 22) {
        comm.compressionType = AiffLoadID(body + 18);
        if (bodyLength > 22) {
            // The name's count byte is held to what the body has after it. With a body of 38 bytes
            // and a count of 14, 15 bytes are there and 14 are copied. The count is at most 255,
            // so it fits the array behind its own count byte.
            const uint32_t count = body[22] < bodyLength - 23 ? body[22] : bodyLength - 23;
            comm.compressionName[0] = static_cast<unsigned char>(count);
            std::memcpy(comm.compressionName + 1, body + 23, count);
        }
    }

    // The search goes on after the whole chunk: a longer COMM of a plain
    // AIFF file is stepped over, not read into.
    if (!file.Seek64(bodyAt + chunkLength + (chunkLength & 1)))
        return kLSoundErrorFormat;
    if (!AIFFFindChunk(file, &ssnd.header, AIFFChunkID("SSND")))
        return kLSoundErrorFormat;
    unsigned char fields[8];
    if (file.Read(fields, 8) != 8)
        return kLSoundErrorFormat;
    ssnd.offset = AiffLoadBE32(fields);
    ssnd.blockSize = AiffLoadBE32(fields + 4);
    // The chunk's length includes the two fields just read: 1008 leaves 1000 sample bytes, and
    // anything below 8 leaves 0 instead of wrapping round.
    ssnd.header.length = ssnd.header.length < 8 ? 0 : ssnd.header.length - 8;
    return 0;
}

LSoundSource LAifFile::OpenSource(const char* path)
{
    LReadFile file(path);
    AiffFormHeader form;
    AiffCOMMHeader comm;
    AiffSSNDHeader ssnd;
    if (const int code = AIFFOpenHeader(file, form, comm, ssnd))
        return LSoundSource(code);

    const int rate = AIFFSampleRate(comm.sampleRate);
    const unsigned char channels = static_cast<unsigned char>(comm.channels & 0xFF);
    // The samples begin offset bytes into the sound data.
    const int64_t at = file.Tell64();
    if (at < 0)
        return LSoundSource(kLSoundErrorFormat);
    // The offset is held to the length so that the subtraction below cannot wrap. Offset 4 of 1000
    // bytes leaves 996; an offset past the end leaves 0.
    const uint32_t skip = ssnd.offset < ssnd.header.length ? ssnd.offset : ssnd.header.length;
    const long long start = at + skip;
    const unsigned long long bytes = ssnd.header.length - skip;

    const uint32_t compression = comm.compressionType;
    // Plain AIFF is big-endian PCM whatever compressionType holds; the other compressions are told
    // apart for AIFF-C alone.
    const bool bigEndianPCM = form.formType == AIFFChunkID("AIFF") || compression == AIFFChunkID("NONE") ||
                              compression == AIFFChunkID("twos");
    LSoundSampleType type;
    if (bigEndianPCM || compression == AIFFChunkID("sowt")) {
        // The sample size is looked at for PCM only, and sizes such as 12 or 20 are refused. The
        // other encodings fix their own width.
        switch (comm.sampleSize) {
        case 8: type = kLSampleS8; break;
        case 16: type = bigEndianPCM ? kLSampleBE16 : kLSample16; break;
        case 24: type = bigEndianPCM ? kLSampleBE24 : kLSampleLE24; break;
        case 32: type = bigEndianPCM ? kLSampleBE32 : kLSample32; break;
        default: return LSoundSource(kLSoundErrorEncoding);
        }
    } else if (compression == AIFFChunkID("fl32") || compression == AIFFChunkID("FL32")) {
        type = kLSampleFRE32;
    } else if (compression == AIFFChunkID("fl64") || compression == AIFFChunkID("FL64")) {
        type = kLSampleFRE64;
    } else if (compression == AIFFChunkID("alaw") || compression == AIFFChunkID("ALAW")) {
        type = kLSampleALaw;
    } else if (compression == AIFFChunkID("ulaw") || compression == AIFFChunkID("ULAW")) {
        type = kLSampleULaw;
    } else if (compression == AIFFChunkID("ima4")) {
        // IMA ADPCM in AIFF-C is left to the system's reader.
        file.Close();
        // The system's reader opens the file again by its path, so nothing parsed above reaches
        // it.
        return LAudioToolBoxFile::OpenSource(path);
    } else {
        return LSoundSource(kLSoundErrorEncoding);
    }
    return AiffRawSource(file, type, rate, channels, start, bytes);
}

LSoundSource LAuFile::OpenSource(const char* path)
{
    LReadFile file(path);
    if (!file.IsOpen())
        return LSoundSource(kLSoundErrorCannotOpen);
    unsigned char head[kHeaderBytes];
    if (file.Read(head, kHeaderBytes) != kHeaderBytes ||
        (std::memcmp(head, ".snd", 4) != 0 && std::memcmp(head, "dns.", 4) != 0))
        return LSoundSource(kLSoundErrorFormat);
    unsigned char mark[20];
    // The 20 bytes after the header decide the byte order: with the mark the fields are
    // little-endian, without it big-endian. A file too short to hold them simply counts as
    // unmarked. The read moves the position, which does no harm since the samples are found by
    // offset from the file's start.
    const bool blockFile = file.Read(mark, 20) == 20 && std::memcmp(mark, "AudacityBlockFile112", 20) == 0;
    uint32_t (*load)(const unsigned char*) = blockFile ? AiffLoadLE32 : AiffLoadBE32;
    const uint32_t offset = load(head + 4);
    const uint32_t length = load(head + 8);
    const uint32_t encoding = load(head + 12);
    const int rate = static_cast<int>(load(head + 16));
    const unsigned char channels = static_cast<unsigned char>(load(head + 20) & 0xFF);

    LSoundSampleType type;
    // The two lists differ: codes 4 and 6 open only with the mark, codes 1, 2 and 27 only without
    // it.
    if (blockFile) {
        switch (encoding) {
        case 3: type = kLSample16; break;
        case 4: type = kLSampleLE24; break;
        case 6: type = kLSampleF32; break;
        default: return LSoundSource(kLSoundErrorNoCodec);
        }
    } else {
        switch (encoding) {
        case 1: type = kLSampleULaw; break;
        case 2: type = kLSampleS8; break;
        case 3: type = kLSampleBE16; break;
        case 27: type = kLSampleALaw; break;
        default: return LSoundSource(kLSoundErrorNoCodec);
        }
    }
    // A length of 0xFFFFFFFF, the format's value for an unknown size, is cut to the bytes that
    // follow the offset.
    return AiffRawSource(file, type, rate, channels, offset, length);
}
