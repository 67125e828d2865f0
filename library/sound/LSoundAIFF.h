#pragma once

#include <cstdint>

#include "library/sound/LSoundSource.h"

class LReadFile;
class LReadFileRef;

// AIFF, AIFF-C and Sun/NeXT AU files: the readers only parse the header and
// hand the file, positioned at the first sample, to a raw sample source.

// A chunk id as its four characters lie in the file, read as one word.
constexpr uint32_t AIFFChunkID(const char (&id)[5])
{
    return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16 |
           uint32_t(uint8_t(id[3])) << 24;
}

struct AiffFormHeader {
    uint32_t id;     // "FORM"
    uint32_t length;
    uint32_t formType; // "AIFF" or "AIFC"
};

struct AiffCHUNKHeader {
    uint32_t id;
    uint32_t length; // host order once read
};

struct AiffCOMMHeader {
    static constexpr uint32_t kMaxBody = 282;
    static constexpr uint32_t kPlainBody = 18;

    AiffCHUNKHeader header;
    uint16_t channels;
    uint32_t sampleFrames;
    uint16_t sampleSize;
    unsigned char sampleRate[10]; // 80-bit IEEE extended, big-endian
    uint32_t compressionType;     // AIFF-C only; 0 when the chunk has none
    unsigned char compressionName[256]; // count byte, then the characters
};

struct AiffSSNDHeader {
    AiffCHUNKHeader header; // length: the sample bytes after offset and block size
    uint32_t offset;
    uint32_t blockSize;
};

// Reads chunk headers from the file's position until one has the id; the
// file then stands at that chunk's body.
bool AIFFFindChunk(LReadFileRef& file, AiffCHUNKHeader* chunk, unsigned int id);

// 0 when the form, COMM and SSND headers are valid (the file then stands
// after the SSND offset and block size), else the error code.
int AIFFOpenHeader(LReadFile& file, AiffFormHeader& form, AiffCOMMHeader& comm, AiffSSNDHeader& ssnd);

// The rate of an 80-bit extended number: whole hertz, halves rounded up;
// 0 for what is not a rate from 2 up to below 2^31.
int AIFFSampleRate(const unsigned char extended[10]);

class LAifFile {
public:
    static LSoundSource OpenSource(const char* path);
};

class LAuFile {
public:
    static constexpr int kHeaderBytes = 24;

    static LSoundSource OpenSource(const char* path);
};
