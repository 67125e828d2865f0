#pragma once

// Inside the platform layer only: reading a whole file into a standard
// string, for the layer's own readers. Nothing outside platform/ includes
// this header; product code reads through PReadToEnd.

#include <cstdint>
#include <string>

#include "platform/files/PReadFile.h"

// The whole regular file at path, at most maxBytes, into bytes.
PReadFileError PReadWholeFile(const char* path, uint64_t maxBytes, std::string& bytes);
