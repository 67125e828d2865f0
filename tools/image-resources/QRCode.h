#pragma once

#include <string>
#include <vector>

// A QR code symbol of version 2 (25 x 25 modules) at error correction
// level L, byte mode, mask pattern 0: enough for texts of up to 32 bytes.
// modules[y][x] is true for a dark module. Empty for a longer text.
constexpr int kQRCodeVersion2Size = 25;
constexpr int kQRCodeVersion2LCapacity = 32;
std::vector<std::vector<bool>> QRCodeEncodeVersion2L(const std::string& text);
