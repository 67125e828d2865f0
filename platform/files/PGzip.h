#pragma once

// gzip data inflated in memory (compressed SVG documents).

#include <cstdint>

// True when data starts like a gzip stream.
bool PGzipIsCompressed(const unsigned char* data, uint64_t size);
// The whole stream inflated into a new block (free it with PGzipFree);
// false for damaged data, a cut stream or more than maxSize bytes out.
bool PGzipInflate(const unsigned char* data, uint64_t size, uint64_t maxSize, unsigned char** out, uint64_t* outSize);
void PGzipFree(unsigned char* block);
