/*
 * Implements the payload ownership of carried-over chunks and instantiates the writer and reader
 * templates for the streams they support.
 */
#include "library/core/LSDF.h"

#include "library/core/LMemory.h"

// The copy gets its own payload, and next stays null, so it starts outside any list.
LSDFUnknownChunk::LSDFUnknownChunk(const LSDFUnknownChunk& other)
    : LDebugObject(other), m_id(other.m_id), m_type(other.m_type), m_childIndex(other.m_childIndex)
{
    SetPayload(other.m_payload, other.m_payloadLength);
}

LSDFUnknownChunk& LSDFUnknownChunk::operator=(const LSDFUnknownChunk& other)
{
    if (this == &other)
        return *this;
    m_id = other.m_id;
    m_type = other.m_type;
    m_childIndex = other.m_childIndex;
    SetPayload(other.m_payload, other.m_payloadLength);
    return *this;
}

unsigned char* LSDFUnknownChunk::AllocatePayload(uint64_t n)
{
    delete[] m_payload;
    m_payload = LMemoryLargeArrayNew<unsigned char>(n);
    m_payloadLength = m_payload ? n : 0;
    return m_payload;
}

bool LSDFUnknownChunk::SetPayload(const void* data, uint64_t n)
{
    // Null data with n of 5 clears the payload and returns false; n of 0 clears it and returns
    // true.
    if (!data || n == 0) {
        AllocatePayload(0);
        return n == 0;
    }
    // The source may be our own payload.
    unsigned char* payload = LMemoryLargeArrayNew<unsigned char>(n);
    if (payload)
        std::memcpy(payload, data, n);
    delete[] m_payload;
    m_payload = payload;
    m_payloadLength = payload ? n : 0;
    return payload != nullptr;
}

// The header declares these same instantiations extern, which suppresses implicit ones elsewhere;
// dropping one here could leave its users with nothing to link against.
template class LSDFWriter<LOutputStreamFile>;
template class LSDFWriter<LOutputStreamByteArray>;
template class LSDFReader<LInputStreamFile>;
template class LSDFReader<LInputStreamBuffer>;
template class LSDFReaderChunk<LInputStreamFile>;
template class LSDFReaderChunk<LInputStreamBuffer>;
template class LSDFReaderChunkIterator<LInputStreamFile>;
template class LSDFReaderChunkIterator<LInputStreamBuffer>;
