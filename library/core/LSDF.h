#pragma once

#include <cstdint>
#include <cstring>

#include "library/core/LDebugObject.h"
#include "library/core/LList.h"
#include "library/core/LStream.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "library/graphics/LGuiBrush.h"

// The tagged-chunk container: a 12-byte header, one root chunk (id 0, type
// 0) whose payload holds the top-level chunks, and the 4-byte trailer
// "lsdf". Every chunk is a 12-byte header (id u16, type u16, payload length
// u64) and its payload; containers hold their children and nothing else.
// All integers are little-endian and nothing is padded.
//
// Writer and reader are templates over the streams: the writer over
// LOutputStreamFile and LOutputStreamByteArray, the reader over
// LInputStreamFile and LInputStreamBuffer.

constexpr uint32_t kLSDFMagic = 0x6664736C; // "lsdf"
constexpr uint16_t kLSDFContainerVersion = 1;
constexpr uint64_t kLSDFHeaderSize = 12;
constexpr uint64_t kLSDFChunkHeaderSize = 12;
// The caller's buffer of ReadString into a character buffer.
constexpr uint64_t kLSDFStringBufferSize = 1560;

enum : uint16_t {
    kLSDFTypeContainer = 0,
    kLSDFTypeBool = 1,
    kLSDFTypeInt = 2,
    kLSDFTypeInt64 = 3,
    kLSDFTypeFloat = 4,
    kLSDFTypeString = 6,
    kLSDFTypeBlob = 7,
    kLSDFTypeColorRGBAUInt8 = 11,
};

inline void LSDFStoreU16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void LSDFStoreU32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void LSDFStoreU64(unsigned char* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline uint16_t LSDFLoadU16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LSDFLoadU32(const unsigned char* p)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
inline uint64_t LSDFLoadU64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// A chunk a reader kept without understanding it, to be written again
// unchanged at its old position among its siblings.
class LSDFUnknownChunk : public LDebugObject {
public:
    LSDFUnknownChunk() = default;
    LSDFUnknownChunk(uint16_t id, uint16_t type, int32_t childIndex)
        : m_id(id), m_type(type), m_childIndex(childIndex)
    {
    }
    // A copy whose payload cannot be had comes out empty (and is then not
    // written again).
    LSDFUnknownChunk(const LSDFUnknownChunk& other);
    LSDFUnknownChunk& operator=(const LSDFUnknownChunk& other);
    ~LSDFUnknownChunk() { delete[] m_payload; }

    // A new payload of n bytes for the caller to fill; null when it cannot
    // be had (the payload is then empty).
    unsigned char* AllocatePayload(uint64_t n);
    bool SetPayload(const void* data, uint64_t n);

    uint16_t GetID() const { return m_id; }
    uint16_t GetType() const { return m_type; }
    int32_t GetChildIndex() const { return m_childIndex; }
    const unsigned char* GetPayload() const { return m_payload; }
    uint64_t GetPayloadLength() const { return m_payloadLength; }

    LSDFUnknownChunk* next = nullptr;

private:
    uint16_t m_id = 0;
    uint16_t m_type = 0;
    unsigned char* m_payload = nullptr;
    uint64_t m_payloadLength = 0;
    int32_t m_childIndex = -1;
};

// A record of an open chunk while writing.
template <class S>
struct LSDFChunkInfo {
    LSDFChunkInfo* next = nullptr;
    uint16_t id = 0;
    uint16_t type = 0;
    uint64_t payloadStart = 0;
    uint64_t payloadLength = 0;
    int32_t childIndex = -1;
    // The next carried-over chunk still to be written into this container.
    const LSDFUnknownChunk* cursor = nullptr;
};

template <class S>
class LSDFWriter : public LDebugObject {
public:
    LSDFWriter() = default;
    LSDFWriter(const LSDFWriter&) = delete;
    LSDFWriter& operator=(const LSDFWriter&) = delete;

    // Writes the header and opens the root container; the carried-over
    // chunks go back among the root's children. False when the stream is
    // not open or a write fails.
    bool Open(S& stream, uint32_t fileType, uint16_t fileVersion)
    {
        return OpenWith(stream, fileType, fileVersion, nullptr);
    }
    bool Open(S& stream, uint32_t fileType, uint16_t fileVersion,
              const LList<LSDFUnknownChunk>& carried)
    {
        return OpenWith(stream, fileType, fileVersion, carried.GetHead());
    }

    // A chunk header with length 0, patched by EndChunk.
    bool StartChunk(uint16_t id, uint16_t type, int32_t index = -1)
    {
        if (!m_healthy || !WritePendingBefore(index))
            return false;
        unsigned char header[kLSDFChunkHeaderSize];
        LSDFStoreHeader(header, id, type, 0);
        if (!Put(header, sizeof(header)))
            return false;
        const uint64_t start = m_stream->Tell64();
        if (start < kLSDFHeaderSize + kLSDFChunkHeaderSize) {
            m_healthy = false;
            return false;
        }
        LSDFChunkInfo<S>* info = new (std::nothrow) LSDFChunkInfo<S>;
        if (!info) {
            m_healthy = false;
            return false;
        }
        info->id = id;
        info->type = type;
        info->payloadStart = start;
        info->childIndex = index;
        m_stack.AddHead(info);
        return true;
    }
    // Ends the innermost open chunk (the id is not compared) by writing its
    // real length into its header.
    bool EndChunk(uint16_t id)
    {
        LSDFChunkInfo<S>* info = m_stack.GetHead();
        if (!info) {
            m_healthy = false;
            return false;
        }
        LListIterator<LSDFChunkInfo<S>> it(info);
        m_stack.Detach(it);
        if (m_healthy) {
            const uint64_t end = m_stream->Tell64();
            unsigned char length[8];
            if (end < info->payloadStart) {
                m_healthy = false;
            } else {
                LSDFStoreU64(length, end - info->payloadStart);
                if (!m_stream->SeekBase(info->payloadStart - 8) || !Put(length, 8) ||
                    !m_stream->SeekBase(end))
                    m_healthy = false;
            }
        }
        delete info;
        return m_healthy;
    }

    bool StartContainer(uint16_t id, const LList<LSDFUnknownChunk>& carried, int32_t index = -1)
    {
        return StartContainerWith(id, carried.GetHead(), index);
    }
    bool StartContainer(uint16_t id, int32_t index = -1)
    {
        return StartContainerWith(id, nullptr, index);
    }
    // Writes the container's carried-over chunks still pending, then ends it.
    bool EndContainer(uint16_t id)
    {
        LSDFChunkInfo<S>* info = m_stack.GetHead();
        if (!info) {
            m_healthy = false;
            return false;
        }
        while (m_healthy && info->cursor) {
            const LSDFUnknownChunk* chunk = info->cursor;
            info->cursor = chunk->next;
            WriteUnknownChunk(*chunk);
        }
        return EndChunk(id);
    }

    bool WriteBool(uint16_t id, bool value, int32_t index = -1)
    {
        const unsigned char byte = value ? 1 : 0;
        return WriteChunk(id, kLSDFTypeBool, index, &byte, 1);
    }
    bool WriteInt(uint16_t id, int32_t value, int32_t index = -1)
    {
        unsigned char bytes[4];
        LSDFStoreU32(bytes, static_cast<uint32_t>(value));
        return WriteChunk(id, kLSDFTypeInt, index, bytes, 4);
    }
    bool WriteInt64(uint16_t id, int64_t value, int32_t index = -1)
    {
        unsigned char bytes[8];
        LSDFStoreU64(bytes, static_cast<uint64_t>(value));
        return WriteChunk(id, kLSDFTypeInt64, index, bytes, 8);
    }
    bool WriteFloat(uint16_t id, float value, int32_t index = -1)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        unsigned char bytes[4];
        LSDFStoreU32(bytes, bits);
        return WriteChunk(id, kLSDFTypeFloat, index, bytes, 4);
    }
    // The UTF-8 bytes and their terminator; a null text is written empty.
    bool WriteString(uint16_t id, const char* text, int32_t index = -1)
    {
        if (!text)
            text = "";
        return WriteChunk(id, kLSDFTypeString, index, text, std::strlen(text) + 1);
    }
    bool WriteBlob(uint16_t id, const void* bytes, uint64_t length, int32_t index = -1)
    {
        if (length && !bytes) {
            m_healthy = false;
            return false;
        }
        return WriteChunk(id, kLSDFTypeBlob, index, bytes, length);
    }
    // The high bytes of red, green and blue, then alpha.
    bool WriteColorRGBAUInt8(uint16_t id, const LGuiColorAlpha& colour, int32_t index = -1)
    {
        const unsigned char bytes[4] = {static_cast<unsigned char>(colour.red >> 8),
                                        static_cast<unsigned char>(colour.green >> 8),
                                        static_cast<unsigned char>(colour.blue >> 8),
                                        colour.alpha};
        return WriteChunk(id, kLSDFTypeColorRGBAUInt8, index, bytes, 4);
    }
    // Raw payload bytes into the innermost open chunk.
    bool WriteData(const void* bytes, uint64_t length)
    {
        if (!m_healthy)
            return false;
        if (length == 0)
            return true;
        if (!bytes) {
            m_healthy = false;
            return false;
        }
        return Put(bytes, length);
    }
    // A carried-over chunk again, at the position its child index asks
    // for; an empty one is dropped.
    bool WriteUnknownChunk(const LSDFUnknownChunk& chunk)
    {
        if (!m_healthy)
            return false;
        if (chunk.GetPayloadLength() == 0 || !chunk.GetPayload())
            return true;
        return WriteChunk(chunk.GetID(), chunk.GetType(), chunk.GetChildIndex(),
                          chunk.GetPayload(), chunk.GetPayloadLength());
    }

    // Ends the root container and writes the trailer. True only when the
    // writer stayed healthy from Open to here and every chunk but the root
    // had been ended.
    bool Close()
    {
        if (!m_stream) {
            m_stack.Clear();
            return false;
        }
        bool ok = m_healthy;
        if (ok && (!m_stack.GetHead() || m_stack.GetHead()->next))
            ok = false;
        if (ok)
            ok = EndContainer(0);
        if (ok) {
            unsigned char trailer[4];
            LSDFStoreU32(trailer, kLSDFMagic);
            ok = Put(trailer, 4);
        }
        m_stack.Clear();
        m_stream = nullptr;
        m_healthy = false;
        return ok;
    }

    bool IsHealthy() const { return m_healthy; }
    uint16_t GetFileVersion() const { return m_fileVersion; }

private:
    static void LSDFStoreHeader(unsigned char* p, uint16_t id, uint16_t type, uint64_t length)
    {
        LSDFStoreU16(p, id);
        LSDFStoreU16(p + 2, type);
        LSDFStoreU64(p + 4, length);
    }

    bool Put(const void* bytes, uint64_t n)
    {
        if (n && m_stream->WriteBase(bytes, n) != n)
            m_healthy = false;
        return m_healthy;
    }

    bool OpenWith(S& stream, uint32_t fileType, uint16_t fileVersion,
                  const LSDFUnknownChunk* carried)
    {
        m_stack.Clear();
        m_stream = &stream;
        m_fileVersion = fileVersion;
        m_healthy = stream.IsOpen();
        if (!m_healthy)
            return false;
        unsigned char header[kLSDFHeaderSize];
        LSDFStoreU32(header, kLSDFMagic);
        LSDFStoreU16(header + 4, kLSDFContainerVersion);
        LSDFStoreU32(header + 6, fileType);
        LSDFStoreU16(header + 10, fileVersion);
        if (!Put(header, sizeof(header)))
            return false;
        return StartContainerWith(0, carried, -1);
    }

    bool StartContainerWith(uint16_t id, const LSDFUnknownChunk* carried, int32_t index)
    {
        if (!StartChunk(id, kLSDFTypeContainer, index))
            return false;
        LSDFChunkInfo<S>* info = m_stack.GetHead();
        info->cursor = carried;
        // Carried-over chunks that stood first go back first.
        for (int32_t next = 0; m_healthy && info->cursor && info->cursor->GetChildIndex() == next;
             ++next) {
            const LSDFUnknownChunk* chunk = info->cursor;
            info->cursor = chunk->next;
            WriteUnknownChunk(*chunk);
        }
        return m_healthy;
    }

    // Before a child with a real index: the carried-over chunks of the
    // innermost container that stood before it.
    bool WritePendingBefore(int32_t index)
    {
        if (index == -1)
            return true;
        LSDFChunkInfo<S>* info = m_stack.GetHead();
        if (!info)
            return true;
        while (m_healthy && info->cursor && info->cursor->GetChildIndex() < index) {
            const LSDFUnknownChunk* chunk = info->cursor;
            info->cursor = chunk->next;
            WriteUnknownChunk(*chunk);
        }
        return m_healthy;
    }

    // A whole chunk whose length is known: the header carries it at once,
    // giving the same bytes as StartChunk, payload, EndChunk.
    bool WriteChunk(uint16_t id, uint16_t type, int32_t index, const void* bytes, uint64_t n)
    {
        if (!m_healthy || !WritePendingBefore(index))
            return false;
        constexpr uint64_t kInline = 64;
        unsigned char buffer[kLSDFChunkHeaderSize + kInline];
        LSDFStoreHeader(buffer, id, type, n);
        if (n <= kInline) {
            if (n)
                std::memcpy(buffer + kLSDFChunkHeaderSize, bytes, n);
            return Put(buffer, kLSDFChunkHeaderSize + n);
        }
        return Put(buffer, kLSDFChunkHeaderSize) && Put(bytes, n);
    }

    S* m_stream = nullptr;
    bool m_healthy = false;
    uint16_t m_fileVersion = 0;
    LList<LSDFChunkInfo<S>> m_stack;
};

template <class S>
class LSDFReader;
template <class S>
class LSDFReaderChunkIterator;

// A chunk read from a container: its header and the stream it is read
// from. Each read consumes the whole payload from the current position, so
// the next header is read where it stands; a payload shorter than its type
// needs reads as false.
template <class S>
class LSDFReaderChunk : public LDebugObject {
public:
    uint16_t GetID() const { return m_id; }
    uint16_t GetType() const { return m_type; }
    uint64_t GetLength() const { return m_length; }
    uint64_t GetPayloadStart() const { return m_start; }
    int32_t GetChildIndex() const { return m_childIndex; }
    bool IsContainer() const { return m_type == kLSDFTypeContainer; }

    bool ReadBool(bool& value)
    {
        unsigned char byte;
        if (!ReadFixed(&byte, 1))
            return false;
        value = byte != 0;
        return true;
    }
    bool ReadInt(int32_t& value)
    {
        unsigned char bytes[4];
        if (!ReadFixed(bytes, 4))
            return false;
        value = static_cast<int32_t>(LSDFLoadU32(bytes));
        return true;
    }
    bool ReadInt64(int64_t& value)
    {
        unsigned char bytes[8];
        if (!ReadFixed(bytes, 8))
            return false;
        value = static_cast<int64_t>(LSDFLoadU64(bytes));
        return true;
    }
    bool ReadFloat(float& value)
    {
        unsigned char bytes[4];
        if (!ReadFixed(bytes, 4))
            return false;
        const uint32_t bits = LSDFLoadU32(bytes);
        std::memcpy(&value, &bits, 4);
        return true;
    }
    // The whole payload with its last byte taken as the terminator. An
    // empty payload, one longer than the data left, or a short read give
    // false and an empty string.
    bool ReadString(LStringLongTemplate<char>& text)
    {
        text.Empty();
        if (m_length == 0 || !m_stream)
            return false;
        if (!m_stream->HasBytesLeft64(m_length) || !text.GrowToSize(m_length)) {
            SkipBytes(m_length);
            return false;
        }
        char* buffer = text.GetBuffer();
        if (m_stream->Read(buffer, m_length) != m_length) {
            text.Empty();
            return false;
        }
        buffer[m_length - 1] = 0;
        text.SetLength(m_length - 1);
        return true;
    }
    // At most the first kLSDFStringBufferSize bytes into the caller's buffer
    // of that size, always terminated (the last byte kept is the
    // terminator); the rest is read and dropped. True when the whole
    // payload was consumed.
    bool ReadString(char* buffer)
    {
        if (!m_stream) {
            if (buffer)
                buffer[0] = 0;
            return false;
        }
        if (!buffer) {
            SkipBytes(m_length);
            return false;
        }
        const uint64_t keep = m_length < kLSDFStringBufferSize ? m_length : kLSDFStringBufferSize;
        const uint64_t got = m_stream->Read(buffer, keep);
        if (got < keep) {
            buffer[got] = 0;
            return false;
        }
        if (keep == 0)
            buffer[0] = 0;
        else
            buffer[keep - 1] = 0;
        uint64_t rest = m_length - keep;
        char scratch[kLSDFStringBufferSize];
        while (rest) {
            const uint64_t piece = rest < sizeof(scratch) ? rest : sizeof(scratch);
            if (m_stream->Read(scratch, piece) != piece)
                return false;
            rest -= piece;
        }
        return true;
    }
    // Exactly the payload; the array is allocated only when the bytes are
    // there. Empty payload: an empty array and true.
    bool ReadData(LSizedArray<unsigned char>& data)
    {
        data.SetArrayCapacity(0);
        if (m_length == 0)
            return true;
        if (!m_stream)
            return false;
        unsigned char* block = nullptr;
        if (m_stream->HasBytesLeft64(m_length))
            block = data.SetArrayCapacityLarge(m_length);
        if (!block) {
            SkipBytes(m_length);
            return false;
        }
        if (m_stream->Read(block, m_length) != m_length) {
            data.SetArrayCapacity(0);
            return false;
        }
        data.SetSize(m_length);
        return true;
    }
    // Each colour byte becomes the high byte of its channel; unchanged on
    // failure.
    bool ReadColorRGBAUInt8(LGuiColorAlpha& colour)
    {
        unsigned char bytes[4];
        if (!ReadFixed(bytes, 4))
            return false;
        colour.red = static_cast<uint16_t>(bytes[0] << 8);
        colour.green = static_cast<uint16_t>(bytes[1] << 8);
        colour.blue = static_cast<uint16_t>(bytes[2] << 8);
        colour.alpha = bytes[3];
        return true;
    }
    // Keeps the chunk, payload and position included, at the end of list,
    // so that a writer can put it back.
    bool ReadUnknownChunk(LList<LSDFUnknownChunk>& list)
    {
        if (!m_stream)
            return false;
        if (!m_stream->HasBytesLeft64(m_length)) {
            SkipBytes(m_length);
            return false;
        }
        LSDFUnknownChunk* chunk = new (std::nothrow) LSDFUnknownChunk(m_id, m_type, m_childIndex);
        if (!chunk) {
            SkipBytes(m_length);
            return false;
        }
        if (m_length) {
            unsigned char* payload = chunk->AllocatePayload(m_length);
            if (!payload || m_stream->Read(payload, m_length) != m_length) {
                if (!payload)
                    SkipBytes(m_length);
                delete chunk;
                return false;
            }
        }
        list.AddTail(chunk);
        return true;
    }
    // Passes over the payload (up to the end of the data); only before any
    // of it was read.
    bool Skip()
    {
        if (!m_stream)
            return false;
        SkipBytes(m_length);
        return true;
    }

private:
    friend class LSDFReader<S>;
    friend class LSDFReaderChunkIterator<S>;

    bool ReadFixed(unsigned char* bytes, uint64_t size)
    {
        if (!m_stream)
            return false;
        if (m_length < size) {
            SkipBytes(m_length);
            return false;
        }
        if (m_stream->Read(bytes, size) != size)
            return false;
        if (m_length > size)
            SkipBytes(m_length - size);
        return true;
    }
    void SkipBytes(uint64_t n)
    {
        if (!m_stream->HasBytesLeft64(n))
            n = m_stream->GetBytesLeft64();
        if (n)
            m_stream->SeekOffset64(static_cast<int64_t>(n));
    }

    S* m_stream = nullptr;
    uint16_t m_id = 0;
    uint16_t m_type = 0;
    uint64_t m_start = 0;
    uint64_t m_length = 0;
    int32_t m_childIndex = -1;
};

template <class S>
class LSDFReader : public LDebugObject {
public:
    LSDFReader() = default;
    LSDFReader(const LSDFReader&) = delete;
    LSDFReader& operator=(const LSDFReader&) = delete;

    // Checks the header (magic, container version 1, the expected file
    // type) and the root chunk (id 0, type 0). The file version is then
    // the caller's to judge.
    bool Open(S& stream, uint32_t expectedFileType)
    {
        m_stream = &stream;
        m_healthy = false;
        m_containerVersion = 0;
        m_fileVersion = 0;
        m_root = LSDFReaderChunk<S>();
        if (!stream.IsOpen())
            return false;
        unsigned char header[kLSDFHeaderSize];
        if (stream.Read(header, sizeof(header)) != sizeof(header))
            return false;
        if (LSDFLoadU32(header) != kLSDFMagic || LSDFLoadU16(header + 4) != kLSDFContainerVersion ||
            LSDFLoadU32(header + 6) != expectedFileType)
            return false;
        m_fileVersion = LSDFLoadU16(header + 10);
        m_containerVersion = kLSDFContainerVersion;
        m_healthy = true;
        if (!StartNextChunk(m_root) || m_root.GetID() != 0 ||
            m_root.GetType() != kLSDFTypeContainer) {
            m_healthy = false;
            return false;
        }
        return true;
    }

    // The next chunk header where the stream stands. False, and
    // unhealthy, when it cannot be read whole, or when the chunk, header or
    // payload, runs past end (its parent's payload end): such a child would
    // swallow the siblings that follow its parent.
    bool StartNextChunk(LSDFReaderChunk<S>& chunk, uint64_t end = UINT64_MAX)
    {
        if (!m_healthy || !m_stream)
            return false;
        unsigned char header[kLSDFChunkHeaderSize];
        if (m_stream->Read(header, sizeof(header)) != sizeof(header)) {
            m_healthy = false;
            return false;
        }
        chunk.m_stream = m_stream;
        chunk.m_id = LSDFLoadU16(header);
        chunk.m_type = LSDFLoadU16(header + 2);
        chunk.m_length = LSDFLoadU64(header + 4);
        chunk.m_start = m_stream->Tell64();
        if (chunk.m_start > end || chunk.m_length > end - chunk.m_start) {
            m_healthy = false;
            return false;
        }
        return true;
    }

    // Requires the trailer at the current position; closes in any case.
    bool Close()
    {
        bool ok = false;
        if (m_healthy && m_stream) {
            unsigned char trailer[4];
            ok = m_stream->Read(trailer, 4) == 4 && LSDFLoadU32(trailer) == kLSDFMagic;
        }
        m_healthy = false;
        m_stream = nullptr;
        return ok;
    }

    bool IsHealthy() const { return m_healthy; }
    uint16_t GetContainerVersion() const { return m_containerVersion; }
    uint16_t GetFileVersion() const { return m_fileVersion; }
    const LSDFReaderChunk<S>& GetRootChunk() const { return m_root; }
    S* GetStream() const { return m_stream; }

private:
    S* m_stream = nullptr;
    bool m_healthy = false;
    uint16_t m_containerVersion = 0;
    uint16_t m_fileVersion = 0;
    LSDFReaderChunk<S> m_root;
};

// The children of a container, one after another. Each child must be
// consumed whole (one read, a nested iterator, or Skip) before the next.
//
//   for (LSDFReaderChunkIterator<S> it(reader); it.IsValid(); it.StartNextChunk())
//       switch (it->GetID()) { ... default: it->Skip(); }
template <class S>
class LSDFReaderChunkIterator : public LDebugObject {
public:
    // The top-level chunks.
    explicit LSDFReaderChunkIterator(LSDFReader<S>& reader) : m_reader(reader)
    {
        Begin(reader.GetRootChunk());
    }
    // The children of chunk; none when it is not a container.
    LSDFReaderChunkIterator(LSDFReader<S>& reader, const LSDFReaderChunk<S>& chunk)
        : m_reader(reader)
    {
        Begin(chunk);
    }

    // False at the parent's payload end or when no header can be read.
    bool StartNextChunk()
    {
        m_valid = false;
        S* stream = m_reader.GetStream();
        if (!m_reader.IsHealthy() || !stream || stream->Tell64() >= m_end)
            return false;
        if (!m_reader.StartNextChunk(m_child, m_end))
            return false;
        m_child.m_childIndex++;
        m_valid = true;
        return true;
    }

    bool IsValid() const { return m_valid && m_reader.IsHealthy(); }
    LSDFReaderChunk<S>& GetChunk() { return m_child; }
    LSDFReaderChunk<S>* operator->() { return &m_child; }

private:
    void Begin(const LSDFReaderChunk<S>& parent)
    {
        m_start = parent.GetPayloadStart();
        m_end = parent.GetLength() > UINT64_MAX - m_start ? UINT64_MAX
                                                           : m_start + parent.GetLength();
        m_child = LSDFReaderChunk<S>();
        if (m_reader.IsHealthy() && parent.IsContainer())
            StartNextChunk();
    }

    LSDFReader<S>& m_reader;
    LSDFReaderChunk<S> m_child;
    uint64_t m_start = 0;
    uint64_t m_end = 0;
    bool m_valid = false;
};

extern template class LSDFWriter<LOutputStreamFile>;
extern template class LSDFWriter<LOutputStreamByteArray>;
extern template class LSDFReader<LInputStreamFile>;
extern template class LSDFReader<LInputStreamBuffer>;
extern template class LSDFReaderChunk<LInputStreamFile>;
extern template class LSDFReaderChunk<LInputStreamBuffer>;
extern template class LSDFReaderChunkIterator<LInputStreamFile>;
extern template class LSDFReaderChunkIterator<LInputStreamBuffer>;
