#pragma once

#include <cstdint>

class PImage;

// Image files read into platform images, and the cursor file writer of the
// tools that draw our cursors.
//
// The kind is told by the content, never by the name: PNG, JPEG, TIFF (the
// first page), HEIF (the primary image), icon and cursor files (.ico,
// .cur: the first image of the directory, a bitmap or an embedded PNG) and
// icon containers ("icns", the largest image stored as PNG). Every reader bounds each size and count by
// the bytes really there; a truncated, hostile or unknown file gives null,
// never a crash or an unbounded allocation.

// Larger files are not read.
constexpr uint64_t PImageMaxFileBytes = 256u * 1024u * 1024u;

// A regular file only: a pipe or a device is refused before it is read.
PImage* PImageCreateFromFile(const char* path);
PImage* PImageCreateFromData(const void* data, uint64_t size);

// A cursor file (.cur) of one 32-bit image (sides 1 to 256) with its hot
// spot (0 to 65535 each); false when the image or the hot spot cannot be
// stored or the file cannot be written.
bool PImageWriteCURFile(const PImage* image, int hotSpotX, int hotSpotY, const char* path);
