/*
 * Checks for the two gzip magic bytes, then inflates the stream into a heap block that grows as
 * output arrives. The outputs are cleared first and set only once zlib reports the end of the
 * stream, so a failed call leaves null and 0. On success the caller owns the block and returns it
 * through PGzipFree.
 */
#include "platform/files/PGzip.h"

#include <cstdlib>
#include <cstring>
#include <zlib.h>

bool PGzipIsCompressed(const unsigned char* data, uint64_t size)
{
    return data && size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
}

bool PGzipInflate(const unsigned char* data, uint64_t size, uint64_t maxSize, unsigned char** out, uint64_t* outSize)
{
    if (!out || !outSize)
        return false;
    *out = nullptr;
    *outSize = 0;
    if (!PGzipIsCompressed(data, size))
        return false;
    z_stream z;
    // Zeroed allocator fields make zlib use its own default allocation functions.
    std::memset(&z, 0, sizeof z);
    // 16 + the window: a gzip header and trailer around the deflate data.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return false;
    uint64_t capacity = 1 << 16;
    unsigned char* block = static_cast<unsigned char*>(std::malloc(capacity));
    uint64_t used = 0;
    uint64_t consumed = 0;
    int status = Z_OK;
    while (block && status != Z_STREAM_END) {
        if (used == capacity) {
            if (capacity >= maxSize)
                break;
            // Doubles up to maxSize: with maxSize 100000 the block goes from 65536 to 100000, and
            // when that is full the loop gives up.
            const uint64_t grown = capacity * 2 < maxSize ? capacity * 2 : maxSize;
            unsigned char* bigger = static_cast<unsigned char*>(std::realloc(block, grown));
            if (!bigger)
                break;
            block = bigger;
            capacity = grown;
        }
        const uint64_t inLeft = size - consumed;
        z.next_in = const_cast<unsigned char*>(data + consumed);
        // zlib counts in uInt, narrower than these 64-bit sizes, so each turn offers at most 1
        // GiB. The pointers are set anew because realloc may have moved the block.
        z.avail_in = static_cast<uInt>(inLeft < (1u << 30) ? inLeft : (1u << 30));
        const uint64_t outLeft = capacity - used;
        z.next_out = block + used;
        z.avail_out = static_cast<uInt>(outLeft < (1u << 30) ? outLeft : (1u << 30));
        const uInt inBefore = z.avail_in;
        const uInt outBefore = z.avail_out;
        status = inflate(&z, Z_NO_FLUSH);
        consumed += inBefore - z.avail_in;
        used += outBefore - z.avail_out;
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        // A cut stream: nothing left to read and nothing more came out.
        if (status == Z_OK && inBefore == z.avail_in && outBefore == z.avail_out)
            break;
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END || !block) {
        std::free(block);
        return false;
    }
    *out = block;
    *outSize = used;
    return true;
}

void PGzipFree(unsigned char* block)
{
    std::free(block);
}
