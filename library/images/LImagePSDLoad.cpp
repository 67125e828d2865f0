/*
 * Decodes the merged picture of a PSD file into a 24-bit or 32-bit buffer. Process reads strictly
 * forward: header, palette or first section, two more sections, compression word, then the
 * samples. These lie channel after channel, so the image is passed over once per channel and each
 * pass fills one part of every pixel. LPSDDecoder unpacks the compressed form and carries its
 * state from call to call, so one decoder must serve the whole picture.
 */
#include "library/images/LImagePSDLoad.h"

#include <cstring>

#include "library/core/LStream.h"
#include "library/core/LVector.h"
#include "library/images/LImageRasterLoad.h"
#include "library/images/LImageStreamRead.h"

template <class S>
bool LPSDDecoder<S>::Get(unsigned char& byte)
{
    if (!stream)
        return false;
    // count holds the packet state: above 0 it is the number of literal bytes still to read, below
    // 0 the number of repeats still to give, and 0 asks for a new header. Header 2 gives 3
    // literals; header byte 253 is -3 and gives -4, the next byte four times. -128 carries no
    // data, so the loop reads on.
    while (count == 0) {
        uint8_t h;
        if (!LImageStreamGetU8(*stream, h))
            return false;
        const int header = int8_t(h);
        if (header >= 0) {
            count = header + 1;
        } else if (header != -128) {
            if (!LImageStreamGetU8(*stream, repeated))
                return false;
            count = -(1 - header);
        }
    }
    if (count > 0) {
        --count;
        return LImageStreamGetU8(*stream, byte);
    }
    ++count;
    byte = repeated;
    return true;
}

template <class S>
bool LPSDDecoder<S>::GetComponent(unsigned char& byte)
{
    unsigned char low;
    // Samples of 16 bits come high byte first; the low byte is read only to move past it, so
    // 0x80FF becomes 0x80.
    return Get(byte) && (!wide || Get(low));
}

template <class S>
LProcessResult LProcessPSDLoad<S>::HeaderLoad(LCODEC_PSD_Header& header)
{
    if (!stream)
        return LProcessResultFailed;
    S& s = *stream;
    // Read field by field, since the numbers are big-endian; the chain ends at the first short
    // read.
    if (!LImageStreamGet(s, header.signature, 4) || !LImageStreamGetBE16(s, header.version) ||
        !LImageStreamGet(s, header.reserved, 6) || !LImageStreamGetBE16(s, header.channels) ||
        !LImageStreamGetBE32(s, header.rows) || !LImageStreamGetBE32(s, header.columns) ||
        !LImageStreamGetBE16(s, header.depth) || !LImageStreamGetBE16(s, header.colourMode))
        return LProcessResultFailed;
    static const uint8_t zeros[6] = {};
    // The limit of 30000 a side lets the dimensions fit an int and keeps the size products in
    // Process far from 64-bit overflow. Depth 1 passes here but is turned down by GetPixelFormat.
    if (std::memcmp(header.signature, "8BPS", 4) || header.version != 1 || std::memcmp(header.reserved, zeros, 6) ||
        header.channels < 1 || header.channels > 24 || header.rows < 1 || header.rows > 30000 || header.columns < 1 ||
        header.columns > 30000 || (header.depth != 1 && header.depth != 8 && header.depth != 16))
        return LProcessResultFailed;
    return LProcessResultDone;
}

template <class S>
LProcessResult LProcessPSDLoad<S>::ReadPalette(LPalette<kLPFB8G8R8>& palette)
{
    uint32_t length;
    unsigned char table[768];
    if (!stream || !LImageStreamGetBE32(*stream, length) || length != 768 || !LImageStreamGet(*stream, table, 768))
        return LProcessResultFailed;
    // The table holds all reds, then all greens, then all blues: entry 5 is made of bytes 5, 261
    // and 517.
    for (int i = 0; i < 256; ++i) {
        palette.entries[i].red = table[i];
        palette.entries[i].green = table[256 + i];
        palette.entries[i].blue = table[512 + i];
    }
    return LProcessResultDone;
}

template <class S>
LProcessResult LProcessPSDLoad<S>::SkipDataSection()
{
    uint32_t length;
    if (!stream || !LImageStreamGetBE32(*stream, length) || !LImageStreamSkip(*stream, length))
        return LProcessResultFailed;
    return LProcessResultDone;
}

template <class S>
pixelformat_t LProcessPSDLoad<S>::GetPixelFormat(int mode, int depth, int channels)
{
    int colours = 0;
    switch (mode) {
    case 1:
        colours = 1;
        break;
    case 3:
        colours = 3;
        break;
    case 4:
        colours = 4;
        break;
    case 2:
        return depth == 8 && channels == 1 ? kLPFB8G8R8 : kLPFNone;
    default:
        return kLPFNone;
    }
    if (depth != 8 && depth != 16)
        return kLPFNone;
    // Channels beyond the colours mean alpha: in mode 3, three channels give 24 bits, four or more
    // give 32, and two are refused.
    return channels == colours ? kLPFB8G8R8 : channels > colours ? kLPFB8G8R8A8 : kLPFNone;
}

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessPSDLoad<S>& job)
{
    LImageLoadSetDecodingStatus(pi, "PSD");
    if (!job.stream || !job.image || !job.stream->IsOpen())
        return LProcessResultFailed;
    S& s = *job.stream;
    LCODEC_PSD_Header header;
    if (job.HeaderLoad(header) != LProcessResultDone)
        return LProcessResultFailed;
    const int mode = header.colourMode, depth = header.depth, channels = header.channels;
    const pixelformat_t format = LProcessPSDLoad<S>::GetPixelFormat(mode, depth, channels);
    if (format == kLPFNone)
        return LProcessResultFailed;
    LPalette<kLPFB8G8R8> palette;
    // Both calls consume one section with its length in front, so the stream stands at the second
    // section either way.
    if ((mode == 2 ? job.ReadPalette(palette) : job.SkipDataSection()) != LProcessResultDone ||
        job.SkipDataSection() != LProcessResultDone || job.SkipDataSection() != LProcessResultDone)
        return LProcessResultFailed;
    uint16_t compression;
    if (!LImageStreamGetBE16(s, compression) || compression > 1)
        return LProcessResultFailed;
    const int width = int(header.columns), height = int(header.rows);
    const int colours = mode == 1 || mode == 2 ? 1 : mode == 3 ? 3 : 4;
    // Only the colours and the first extra channel are decoded. Of five channels in mode 3, four
    // are used and the last is left unread.
    const int used = colours + (format == kLPFB8G8R8A8 ? 1 : 0);
    const int sampleBytes = depth / 8;
    const uint64_t plane = uint64_t(width) * uint64_t(height);
    const uint64_t samples = plane * uint64_t(used) * uint64_t(sampleBytes);
    // The file must be long enough for the samples before memory is allocated for them. Packed
    // data gives at most 64 samples a byte, so 3,000,000 samples need at least 46,875 bytes. The
    // skipped table covers all channels, not just the used ones.
    if (compression == 1) {
        // The byte counts of every row of every channel come first; two
        // bytes of a packet give at most 128.
        if (!LImageStreamSkip(s, 2 * uint64_t(channels) * uint64_t(height)) || samples / 64 > s.GetBytesLeft64())
            return LProcessResultFailed;
    } else if (samples > s.GetBytesLeft64()) {
        return LProcessResultFailed;
    }
    // This is the depth of the file, unused channels included: five channels of 16 bits give 80,
    // though the buffer has 32.
    job.bitsPerPixel = channels * depth;
    LImageBuffer& image = *job.image;
    if (!LImageLoadAllocate(image, format, width, height))
        return LProcessResultFailed;
    const int pixelBytes = format == kLPFB8G8R8A8 ? 4 : 3;
    LPSDDecoder<S> decoder;
    decoder.stream = &s;
    decoder.wide = depth == 16;
    LArray<unsigned char> raw;
    if (compression == 0 && !raw.SetArrayCapacityLarge(uint64_t(width) * sampleBytes))
        return LProcessResultFailed;
    // Where each channel goes in a blue, green, red (, alpha) pixel; the
    // black of CMYK scales the others once it is read.
    static const int kGrey[2] = {0, 3}, kRGB[4] = {2, 1, 0, 3}, kCMYK[5] = {2, 1, 0, -1, 3};
    // Indexed by channel, giving the byte within the pixel; -1 marks the black channel, which has
    // no byte of its own.
    const int* slots = colours == 1 ? kGrey : colours == 3 ? kRGB : kCMYK;
    for (int c = 0; c < used; ++c) {
        for (int y = 0; y < height; ++y) {
            unsigned char* row = image.GetData() + uint64_t(y) * image.GetWidthBytes();
            if (compression == 0 && !LImageStreamGet(s, raw.Get(), uint64_t(width) * sampleBytes))
                return LProcessResultFailed;
            for (int x = 0; x < width; ++x) {
                unsigned char v;
                if (compression == 0)
                    v = raw[uint64_t(x) * sampleBytes];
                else if (!decoder.GetComponent(v))
                    return LProcessResultFailed;
                unsigned char* p = row + uint64_t(x) * pixelBytes;
                // Black multiplies what the earlier passes stored, so it relies on channels 0 to 2
                // being complete. A stored 200 with black 128 becomes (25600 + 127) / 255 = 100;
                // black 255 leaves it at 200.
                const int slot = slots[c];
                if (mode == 2) {
                    const LPalette<kLPFB8G8R8>::Entry& e = palette.entries[v];
                    p[0] = e.blue;
                    p[1] = e.green;
                    p[2] = e.red;
                } else if (c == 0 && colours == 1) {
                    p[0] = p[1] = p[2] = v;
                } else if (slot < 0) {
                    // Inks are stored inverted: 255 is none.
                    for (int k = 0; k < 3; ++k)
                        p[k] = static_cast<unsigned char>((p[k] * v + 127) / 255);
                } else {
                    p[slot] = v;
                }
            }
            // Checked once a row. A stop leaves the job's image partly filled, so a caller that
            // needs its old picture has to decode into a separate buffer.
            if (pi.IsToStop())
                return LProcessResultStopped;
            // With four used channels and 100 rows, row 49 of channel 1 reports 150 / 400 = 0.375.
            pi.SetProgress((double(c) * height + y + 1) / (double(used) * height));
        }
    }
    return LProcessResultDone;
}

#define LIMAGE_PSD_LOAD_FOR(S)                                                                                       \
    template struct LPSDDecoder<S>;                                                                                  \
    template struct LProcessPSDLoad<S>;                                                                              \
    template LProcessResult Process<S>(LProcessInterface&, LProcessPSDLoad<S>&);

// The same two stream types as the load driver's; a new one has to be added in both places.
LIMAGE_PSD_LOAD_FOR(LInputStreamFile)
LIMAGE_PSD_LOAD_FOR(LInputStreamBuffer)

#undef LIMAGE_PSD_LOAD_FOR
