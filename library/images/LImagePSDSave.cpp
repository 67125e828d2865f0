/*
 * Turns images into the bytes of a layered PSD, put on the stream strictly in file order.
 * ReserveLayer encodes an image only to learn its channel lengths; the first WriteLayer writes the
 * header and layer table from those lengths, and every WriteLayer encodes its image again and
 * checks it against the record before appending it. WriteFinalRender comes after the last layer.
 * PopulateChannels and CompressChannel do the encoding for all three, while m_headerWritten,
 * m_written and m_finalised keep the order of calls. Nothing is patched afterwards, so a failed
 * write leaves a partial document.
 */
#include "library/images/LImagePSDSave.h"

#include <cstdio>
#include <cstring>

#include "library/core/LCharsets.h"
#include "library/core/LStream.h"
#include "library/images/LImageStreamWrite.h"

namespace {

// High byte first: 0x0102 goes out as 01 02. Bits above the sixteenth are dropped without a check,
// so callers keep their values in range.
template <class S>
bool LImagePSDPutBE16(S& stream, uint32_t value)
{
    const unsigned char b[2] = {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    return LImageStreamPut(stream, b, 2);
}

// Layers, and the canvas, must fit a version 1 document and arrays whose
// four planes stay below 4 GiB.
bool LImagePSDSizeFits(int width, int height, int maxSide)
{
    // The product is taken in 64 bits, as 120000 x 120000 overflows an int. With sides up to 30000
    // the area test always passes (3.6 billion bytes); it decides in PopulateChannels, which
    // admits sides up to 120000.
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
           4 * uint64_t(width) * uint64_t(height) < (uint64_t(1) << 32);
}

// The length-prefixed name takes one length byte: the name is cut to 255
// bytes at a character boundary.
void LImagePSDSetName(char (&field)[260], const char* name)
{
    char16_t units[260];
    char32_t points[260];
    LCopyUnicodeFromUTF8(units, name, 260);
    LCopyUTF32FromUnicode(points, units, 260);
    LCopyUTF8FromUTF32Native(field, points, 256);
}

} // namespace

// All rows draw on one budget, so a row that grows can be paid for by rows that shrink. Success
// means strictly fewer than width x height bytes, table included, and WriteLayer relies on that to
// tell packed from raw by length alone. On failure or stop, out holds a partial result and length
// is not set.
template <class S>
LProcessResult LLayeredPSDSave<S>::CompressChannel(LProcessInterface& pi, const unsigned char* plane, int width,
                                                   int height, unsigned char* out, int64_t& length)
{
    pi.SetProgress(0);
    if (!plane || !out || width < 5 || height < 1)
        return LProcessResultFailed;
    // The table takes 2 x height bytes and the packets at most this budget, so out needs no more
    // than width x height. For one row of 5 the budget is 3: five equal bytes take 2 and pass,
    // five different ones need 6 and fail.
    int64_t budget = int64_t(width - 2) * height;
    unsigned char* table = out;
    unsigned char* p = out + 2 * int64_t(height);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = plane + int64_t(y) * width;
        const unsigned char* rowStart = p;
        int x = 0;
        while (x < width) {
            int count = 1;
            while (count < 128 && x + count < width && row[x + count] == row[x])
                ++count;
            if (count >= 2) {
                // The packet takes 2 bytes, but 3 are asked for so that one is left over at the
                // end. The header is 1 - count as a byte: 255 for two equal bytes, 129 for 128 of
                // them; 128 itself never arises.
                if (budget < 3)
                    return LProcessResultFailed;
                *p++ = static_cast<unsigned char>(1 - count);
                *p++ = row[x];
                budget -= 2;
                x += count;
                continue;
            }
            // A literal runs up to a byte that begins three equal ones.
            int n = 1;
            // For the row 1 2 2 3 3 3 the literal takes 1 2 2, since the pair does not stop it,
            // and ends before the three 3s, which become a run of their own.
            while (n < 128 && x + n < width &&
                   !(x + n + 2 < width && row[x + n + 1] == row[x + n] && row[x + n + 2] == row[x + n]))
                ++n;
            // Header and bytes take n + 1, checked before the copy so that p stays inside out. A
            // literal may use the budget up exactly; the test after the rows then refuses the
            // plane.
            if (budget <= n)
                return LProcessResultFailed;
            *p++ = static_cast<unsigned char>(n - 1);
            std::memcpy(p, row + x, size_t(n));
            p += n;
            budget -= n + 1;
            x += n;
        }
        // A row's entry counts its packet headers too. Sixteen bits are enough at the largest
        // side: 30000 literal bytes in 235 packets make 30235.
        const int64_t rowBytes = p - rowStart;
        table[2 * int64_t(y)] = static_cast<unsigned char>(rowBytes >> 8);
        table[2 * int64_t(y) + 1] = static_cast<unsigned char>(rowBytes);
        pi.SetProgress(double(y) / height);
        if (pi.IsToStop())
            return LProcessResultStopped;
    }
    // With nothing left the packed plane is as long as the raw one, and a length equal to width x
    // height must keep meaning raw.
    if (budget == 0)
        return LProcessResultFailed;
    length = p - out;
    pi.SetProgress(1);
    return LProcessResultDone;
}

// Fills planes first and leaves them intact, because WriteFinalRender packs from them a second
// time. After success each length lies between 1 and width x height. After a stop or failure the
// arrays and lengths may be partly set.
template <class S>
LProcessResult LLayeredPSDSave<S>::PopulateChannels(LProcessInterface& pi, const LImageBuffer& image,
                                                    LArray<unsigned char>& planes, LArray<unsigned char>& encoded,
                                                    int64_t& red, int64_t& green, int64_t& blue, int64_t& alpha)
{
    pi.SetProgress(0);
    if (!image.IsValid() || !LImagePSDSizeFits(image.GetWidthPixels(), image.GetHeightPixels(), 4 * kMaxSide))
        return LProcessResultFailed;
    const pixelformat_t format = image.GetPixelFormat();
    if (format != kLPFB8G8R8A8 && format != kLPFB8G8R8 && format != kLPFB5G6R5 && format != kLPFB5G5R5A1 &&
        format != kLPFR8G8B8A8 && format != kLPFR8G8B8)
        return LProcessResultFailed;
    const int width = image.GetWidthPixels(), height = image.GetHeightPixels();
    const uint64_t n = uint64_t(width) * uint64_t(height);
    if (!planes.SetArrayCapacityLarge(4 * n) || !encoded.SetArrayCapacityLarge(4 * n))
        return LProcessResultFailed;
    // The iterator hands out colours with blue in the low byte and alpha in the high one, whatever
    // the image's own layout, and the planes come out top row first without any stride.
    LImageConstIterator it(image, kLImageScanTopDown);
    LPixelColour chunk[256];
    uint64_t at = 0;
    for (int got; (got = it.Get(chunk, 256)) > 0;)
        for (int i = 0; i < got; ++i, ++at) {
            const LPixelColour c = chunk[i];
            planes[at] = uint8_t(c >> 16);
            planes[n + at] = uint8_t(c >> 8);
            planes[2 * n + at] = uint8_t(c);
            planes[3 * n + at] = uint8_t(c >> 24);
        }
    pi.SetProgress(0.2);
    int64_t* lengths[4] = {&red, &green, &blue, &alpha};
    for (int k = 0; k < 4; ++k) {
        LProcessInterfaceSubProcess sub(pi, 0.2 + 0.2 * k, 0.2);
        const LProcessResult result =
            CompressChannel(sub, planes.Get() + k * n, width, height, encoded.Get() + k * n, *lengths[k]);
        if (result == LProcessResultStopped)
            return result;
        // Here a failure is no error: the plane does not shrink or is narrower than 5. The raw
        // copy overwrites whatever packets were already put in this slot.
        if (result == LProcessResultFailed) {
            std::memcpy(encoded.Get() + k * n, planes.Get() + k * n, size_t(n));
            *lengths[k] = int64_t(n);
        }
    }
    pi.SetProgress(1);
    return LProcessResultDone;
}

// Only the four lengths outlive the call; the encoded data is freed, so memory does not grow with
// the pixels of the reserved layers, at the price of encoding again in WriteLayer. The record is
// added last, so a failed or stopped call leaves the list as it was.
template <class S>
LProcessResult LLayeredPSDSave<S>::ReserveLayer(LProcessInterface& pi, const LImageBuffer& image, const char* name)
{
    pi.SetProgress(0);
    if (!image.IsValid() || m_headerWritten ||
        !LImagePSDSizeFits(image.GetWidthPixels(), image.GetHeightPixels(), kMaxSide))
        return LProcessResultFailed;
    LReservedPSDLayer layer;
    {
        LArray<unsigned char> planes, encoded;
        LProcessInterfaceSubProcess sub(pi, 0, 0.9);
        const LProcessResult result = PopulateChannels(sub, image, planes, encoded, layer.lengths[0],
                                                       layer.lengths[1], layer.lengths[2], layer.lengths[3]);
        if (result != LProcessResultDone)
            return result;
    }
    if (pi.IsToStop())
        return LProcessResultStopped;
    layer.width = image.GetWidthPixels();
    layer.height = image.GetHeightPixels();
    char generated[32];
    if (!name) {
        // The count is taken before the layer is added and includes named layers: the first
        // unnamed layer is "Layer 0", and one that follows a single named layer is "Layer 1".
        std::snprintf(generated, sizeof generated, "Layer %d", int(m_layers.GetCount()));
        name = generated;
    }
    LImagePSDSetName(layer.name, name);
    if (!m_layers.Add(layer))
        return LProcessResultFailed;
    pi.SetProgress(1);
    return LProcessResultDone;
}

// Goes field by field, since the struct in memory has the host's byte order and may hold padding.
// The fields make 26 bytes.
template <class S>
LProcessResult LLayeredPSDSave<S>::HeaderSave(const LCODEC_PSD_Header& header)
{
    if (!m_stream)
        return LProcessResultFailed;
    S& s = *m_stream;
    const bool ok = LImageStreamPut(s, header.signature, 4) && LImagePSDPutBE16(s, header.version) &&
                    LImageStreamPut(s, header.reserved, 6) && LImagePSDPutBE16(s, header.channels) &&
                    LImageStreamPutBE32(s, header.rows) && LImageStreamPutBE32(s, header.columns) &&
                    LImagePSDPutBE16(s, header.depth) && LImagePSDPutBE16(s, header.colourMode);
    return ok ? LProcessResultDone : LProcessResultFailed;
}

// Every length precedes the data it measures, so the whole size is summed before the first byte
// goes out. An empty or overlong layer list, a bad canvas or a sum beyond 32 bits therefore fails
// with the stream untouched.
template <class S>
LProcessResult LLayeredPSDSave<S>::WriteHeaderInfo(LProcessInterface& pi)
{
    pi.SetProgress(0);
    pi.SetStatus("Encoding PSD image", 0);
    if (!m_stream || !LImagePSDSizeFits(m_canvasWidth, m_canvasHeight, kMaxSide) || m_layers.IsEmpty() ||
        m_layers.GetCount() > 0x7FFF)
        return LProcessResultFailed;
    // The UTF-16 names, and the section length they give.
    LVector<LStringLongTemplate<char16_t>> names;
    // Starts with the 4 bytes of the inner length field and the 2 of the layer count.
    uint64_t m = 6;
    for (const LReservedPSDLayer& layer : m_layers) {
        LStringLongTemplate<char16_t> units;
        LCopyToUnicode(units, layer.name);
        if (!names.Add(units))
            return LProcessResultFailed;
        // Length byte, name and padding together fill a multiple of 4: a name of 7 bytes needs no
        // padding, one of 5 needs 2. The record loop below repeats the formula and must agree with
        // it.
        const uint64_t u = std::strlen(layer.name), padding = (3 - u % 4 + 4) % 4;
        // 111 is 58 bytes up to and including the extra data length, 45 fixed bytes of extra data
        // and a 2-byte compression word for each of four channels. "Layer 0" gives 111 + 7 + 0 +
        // 14 = 132, before the channel data.
        m += 111 + u + padding + 2 * units.GetLength();
        for (int64_t length : layer.lengths)
            m += uint64_t(length);
    }
    if (m > 0xFFFFFFFFu)
        return LProcessResultFailed;
    LCODEC_PSD_Header header;
    header.rows = uint32_t(m_canvasHeight);
    header.columns = uint32_t(m_canvasWidth);
    S& s = *m_stream;
    // The two zeros are the lengths of the empty colour mode and image resource sections. m counts
    // from the inner length field on, m - 4 from just behind it.
    if (HeaderSave(header) != LProcessResultDone || !LImageStreamPutBE32(s, 0) || !LImageStreamPutBE32(s, 0) ||
        !LImageStreamPutBE32(s, uint32_t(m)) || !LImageStreamPutBE32(s, uint32_t(m - 4)) ||
        !LImagePSDPutBE16(s, uint32_t(m_layers.GetCount())))
        return LProcessResultFailed;
    // Red, green, blue and, as -1, transparency. The order must match the lengths in the record
    // and the order in which WriteLayer puts the data.
    static const int16_t kChannelIds[4] = {0, 1, 2, -1};
    for (uint64_t i = 0; i < m_layers.GetCount(); ++i) {
        const LReservedPSDLayer& layer = m_layers[i];
        const LStringLongTemplate<char16_t>& units = names[i];
        const uint32_t u = uint32_t(std::strlen(layer.name)), padding = (3 - u % 4 + 4) % 4;
        const uint32_t count = uint32_t(units.GetLength());
        // Top, left, bottom, right: every layer starts at the canvas's upper left corner. Each
        // channel length below adds 2 for the compression word ahead of its data.
        bool ok = LImageStreamPutBE32(s, 0) && LImageStreamPutBE32(s, 0) &&
                  LImageStreamPutBE32(s, uint32_t(layer.height)) && LImageStreamPutBE32(s, uint32_t(layer.width)) &&
                  LImagePSDPutBE16(s, 4);
        for (int k = 0; k < 4 && ok; ++k)
            ok = LImagePSDPutBE16(s, uint16_t(kChannelIds[k])) &&
                 LImageStreamPutBE32(s, uint32_t(layer.lengths[k] + 2));
        const unsigned char zeros[8] = {};
        // 45 + u + padding + 2 * count must equal the bytes this record writes after that field. A
        // block added or changed here alters both this sum and the 111 above.
        ok = ok && LImageStreamPut(s, "8BIMnorm", 8) && LImageStreamPutU8(s, 255) && LImageStreamPut(s, zeros, 3) &&
             LImageStreamPutBE32(s, 45 + u + padding + 2 * count) && LImageStreamPutBE32(s, 0) &&
             LImageStreamPutBE32(s, 0) && LImageStreamPutU8(s, u) && LImageStreamPut(s, layer.name, u) &&
             LImageStreamPut(s, zeros, padding) && LImageStreamPut(s, "8BIMluni", 8) &&
             LImageStreamPutBE32(s, 2 * count + 4) && LImageStreamPutBE32(s, count);
        for (uint32_t c = 0; c < count && ok; ++c)
            ok = LImagePSDPutBE16(s, units.GetString()[c]);
        ok = ok && LImageStreamPut(s, "8BIMlclr", 8) && LImageStreamPutBE32(s, 8) && LImageStreamPut(s, zeros, 8);
        if (!ok)
            return LProcessResultFailed;
    }
    pi.SetProgress(1);
    return LProcessResultDone;
}

// Takes the layers in the order they were reserved, one per call. The image is encoded and
// compared before any of its own data is written, and m_written moves on only when all four
// channels are out.
template <class S>
LProcessResult LLayeredPSDSave<S>::WriteLayer(LProcessInterface& pi, const LImageBuffer& image)
{
    pi.SetProgress(0);
    if (m_layers.IsEmpty() || uint64_t(m_written) >= m_layers.GetCount() || !image.IsValid() || !m_stream)
        return LProcessResultFailed;
    if (!m_headerWritten) {
        LProcessInterfaceSubProcess sub(pi, 0, 0.1);
        const LProcessResult result = WriteHeaderInfo(sub);
        if (result != LProcessResultDone)
            return result;
        if (pi.IsToStop())
            return LProcessResultStopped;
        m_headerWritten = true;
    }
    const LReservedPSDLayer& reserved = m_layers[uint64_t(m_written)];
    LArray<unsigned char> planes, encoded;
    int64_t lengths[4] = {};
    {
        LProcessInterfaceSubProcess sub(pi, 0.1, 0.8);
        const LProcessResult result =
            PopulateChannels(sub, image, planes, encoded, lengths[0], lengths[1], lengths[2], lengths[3]);
        if (result != LProcessResultDone)
            return result;
    }
    if (pi.IsToStop())
        return LProcessResultStopped;
    // The table already holds the reserved lengths: only the same pixels fit.
    if (image.GetWidthPixels() != reserved.width || image.GetHeightPixels() != reserved.height)
        return LProcessResultFailed;
    // Lengths are compared, not pixels: they are what the table has promised to a reader that
    // skips from channel to channel.
    for (int k = 0; k < 4; ++k)
        if (lengths[k] != reserved.lengths[k])
            return LProcessResultFailed;
    const uint64_t n = uint64_t(reserved.width) * uint64_t(reserved.height);
    // A length below n can only be packed data, so the compression word (1 PackBits, 0 raw)
    // follows from it without a flag.
    for (int k = 0; k < 4; ++k)
        if (!LImagePSDPutBE16(*m_stream, uint64_t(lengths[k]) < n ? 1 : 0) ||
            !LImageStreamPut(*m_stream, encoded.Get() + k * n, uint64_t(lengths[k])))
            return LProcessResultFailed;
    ++m_written;
    pi.SetProgress(1);
    return LProcessResultDone;
}

// Needs every reserved layer written and runs once. The per-plane encoding from PopulateChannels
// is not used here, just the planes.
template <class S>
LProcessResult LLayeredPSDSave<S>::WriteFinalRender(LProcessInterface& pi, const LImageBuffer& image)
{
    pi.SetProgress(0);
    if (m_finalised || !m_headerWritten || uint64_t(m_written) != m_layers.GetCount() || !image.IsValid() ||
        image.GetWidthPixels() != m_canvasWidth || image.GetHeightPixels() != m_canvasHeight || !m_stream)
        return LProcessResultFailed;
    LArray<unsigned char> planes, encoded;
    int64_t unused[4] = {};
    {
        LProcessInterfaceSubProcess sub(pi, 0, 0.4);
        const LProcessResult result =
            PopulateChannels(sub, image, planes, encoded, unused[0], unused[1], unused[2], unused[3]);
        if (result != LProcessResultDone)
            return result;
    }
    if (pi.IsToStop())
        return LProcessResultStopped;
    const int width = image.GetWidthPixels(), height = image.GetHeightPixels();
    const uint64_t all = 4 * uint64_t(width) * uint64_t(height);
    int64_t length = 0;
    LProcessResult result;
    {
        LProcessInterfaceSubProcess sub(pi, 0.4, 0.6);
        // The planes lie one behind the other at the same width, so they pack as one plane of 4 x
        // height rows. That puts the row counts of all channels ahead of all the data, as the
        // merged image stores them, and still fits the four slots of encoded.
        result = CompressChannel(sub, planes.Get(), width, 4 * height, encoded.Get(), length);
    }
    if (result == LProcessResultStopped)
        return result;
    // A failure again just means the planes do not pack; they are then written raw.
    const bool packed = result == LProcessResultDone;
    if (!LImagePSDPutBE16(*m_stream, packed ? 1 : 0) ||
        !LImageStreamPut(*m_stream, packed ? encoded.Get() : planes.Get(), packed ? uint64_t(length) : all))
        return LProcessResultFailed;
    m_finalised = true;
    pi.SetProgress(1);
    return LProcessResultDone;
}

// Uses one image as canvas, only layer and merged image. The steps must run in this order, and the
// image must not change between them, or WriteLayer refuses it for lengths that differ.
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessPSDSave<S>& job)
{
    if (!job.image || !job.image->IsValid() || !job.stream || !job.stream->IsOpen())
        return LProcessResultFailed;
    LLayeredPSDSave<S> psd(job.stream);
    pi.SetProgress(0);
    psd.SetCanvasSize(job.image->GetWidthPixels(), job.image->GetHeightPixels());
    pi.SetProgress(0.1);
    if (pi.IsToStop())
        return LProcessResultStopped;
    const struct {
        double offset, scale;
    } steps[3] = {{0.1, 0.3}, {0.4, 0.3}, {0.7, 0.3}};
    for (int step = 0; step < 3; ++step) {
        LProcessInterfaceSubProcess sub(pi, steps[step].offset, steps[step].scale);
        const LProcessResult result = step == 0   ? psd.ReserveLayer(sub, *job.image, nullptr)
                                      : step == 1 ? psd.WriteLayer(sub, *job.image)
                                                  : psd.WriteFinalRender(sub, *job.image);
        if (result != LProcessResultDone)
            return result;
        if (pi.IsToStop())
            return LProcessResultStopped;
    }
    return LProcessResultDone;
}

// The templates are defined only in this source, so another stream type needs its own line here to
// link.
#define LIMAGE_PSD_SAVE_FOR(S)                                                                                       \
    template class LLayeredPSDSave<S>;                                                                               \
    template LProcessResult Process<S>(LProcessInterface&, LProcessPSDSave<S>&);

LIMAGE_PSD_SAVE_FOR(LOutputStreamFile)
LIMAGE_PSD_SAVE_FOR(LOutputStreamByteArray)

#undef LIMAGE_PSD_SAVE_FOR
