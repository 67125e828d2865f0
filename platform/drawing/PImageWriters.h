#pragma once

// JPEG and TIFF files written from platform images. Like the PNG writer,
// each replaces the path only once the whole file is written.

class PImage;

// Baseline JPEG of the image over white (JPEG keeps no alpha); quality 1
// to 100, other values are held to that range.
bool PImageWriteJPEGFile(const PImage* image, const char* path, int quality);
// One page of 8-bit RGBA (straight alpha), LZW compressed; RGB when the
// image is opaque.
bool PImageWriteTIFFFile(const PImage* image, const char* path);
