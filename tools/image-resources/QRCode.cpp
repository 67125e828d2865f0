/*
 * Encodes a short text as a version 2 QR code at error correction level L, returned as a grid of
 * dark and light modules. The text becomes a padded run of data codewords, Reed-Solomon codewords
 * are appended, and the whole is threaded through the grid. The fixed patterns and format bits are
 * drawn first, because the marks they leave tell the data and mask passes which modules to skip.
 * The mask is fixed rather than chosen by scoring.
 */
#include "tools/image-resources/QRCode.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kSize = kQRCodeVersion2Size;
constexpr int kDataCodewords = 34;
constexpr int kEccCodewords = 10;

// Both grids are indexed [y][x]. A true in function reserves the module, whether it is dark or
// light.
struct Symbol {
    std::vector<std::vector<bool>> modules = std::vector<std::vector<bool>>(kSize, std::vector<bool>(kSize));
    std::vector<std::vector<bool>> function = std::vector<std::vector<bool>>(kSize, std::vector<bool>(kSize));
    void Set(int x, int y, bool dark)
    {
        modules[y][x] = dark;
        function[y][x] = true;
    }
};

void Finder(Symbol& s, int cx, int cy)
{
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            const int x = cx + dx, y = cy + dy;
            if (x < 0 || y < 0 || x >= kSize || y >= kSize)
                continue;
            const int d = std::max(std::abs(dx), std::abs(dy));
            // Rings by distance from the centre: 0, 1 and 3 are dark, 2 is light, and 4 is the
            // light separator, clipped where it leaves the symbol.
            s.Set(x, y, d != 2 && d != 4);
        }
}

void Alignment(Symbol& s, int cx, int cy)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            s.Set(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
}

bool Bit(uint32_t value, int i)
{
    return ((value >> i) & 1) != 0;
}

void FormatBits(Symbol& s, int mask)
{
    // Level L is 01; BCH(15, 5) remainder, then the fixed XOR pattern.
    const uint32_t data = (1u << 3) | uint32_t(mask);
    uint32_t rem = data;
    // Mask 0 gives data 8 and remainder 0x3D6, so the bits are 0x23D6 ^ 0x5412 = 0x77C4.
    for (int i = 0; i < 10; ++i)
        rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    const uint32_t bits = ((data << 10) | rem) ^ 0x5412;
    for (int i = 0; i <= 5; ++i)
        s.Set(8, i, Bit(bits, i));
    // The first copy steps over row 6 and column 6, which hold the timing patterns.
    s.Set(8, 7, Bit(bits, 6));
    s.Set(8, 8, Bit(bits, 7));
    s.Set(7, 8, Bit(bits, 8));
    for (int i = 9; i < 15; ++i)
        s.Set(14 - i, 8, Bit(bits, i));
    for (int i = 0; i < 8; ++i)
        s.Set(kSize - 1 - i, 8, Bit(bits, i));
    for (int i = 8; i < 15; ++i)
        s.Set(8, kSize - 15 + i, Bit(bits, i));
    s.Set(8, kSize - 8, true); // the dark module
}

uint8_t Multiply(uint8_t x, uint8_t y)
{
    int z = 0;
    for (int i = 7; i >= 0; --i) {
        // Doubling in GF(256): a carry out of bit 7 is folded back with 0x11D, keeping z below
        // 256. For example 0x80 times 2 gives 0x100 ^ 0x11D = 0x1D.
        z = (z << 1) ^ ((z >> 7) * 0x11D);
        z ^= ((y >> i) & 1) * x;
    }
    return uint8_t(z);
}

std::vector<uint8_t> ReedSolomon(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> divisor(kEccCodewords);
    divisor.back() = 1;
    uint8_t root = 1;
    // Multiplies up the generator with roots 2^0 to 2^9, highest power first, its leading 1 left
    // out.
    for (int i = 0; i < kEccCodewords; ++i) {
        for (int j = 0; j < kEccCodewords; ++j) {
            divisor[j] = Multiply(divisor[j], root);
            if (j + 1 < kEccCodewords)
                divisor[j] ^= divisor[j + 1];
        }
        root = Multiply(root, 0x02);
    }
    std::vector<uint8_t> result(kEccCodewords);
    // Long division with result as a shift register; what remains after the last byte is the error
    // correction.
    for (uint8_t b : data) {
        const uint8_t factor = b ^ result[0];
        result.erase(result.begin());
        result.push_back(0);
        for (int i = 0; i < kEccCodewords; ++i)
            result[i] ^= Multiply(divisor[i], factor);
    }
    return result;
}

} // namespace

std::vector<std::vector<bool>> QRCodeEncodeVersion2L(const std::string& text)
{
    if (text.size() > size_t(kQRCodeVersion2LCapacity))
        return {};
    // Byte mode, 8-bit count, the bytes, a terminator, padding.
    std::vector<bool> bits;
    auto append = [&bits](uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bits.push_back(Bit(value, i));
    };
    append(0x4, 4);
    append(uint32_t(text.size()), 8);
    for (unsigned char c : text)
        append(c, 8);
    const size_t capacity = size_t(kDataCodewords) * 8;
    // 32 bytes use 4 + 8 + 256 = 268 of the 272 bits, leaving just the 4 for the terminator.
    append(0, int(std::min<size_t>(4, capacity - bits.size())));
    while (bits.size() % 8)
        bits.push_back(false);
    for (uint32_t pad = 0xEC; bits.size() < capacity; pad ^= 0xEC ^ 0x11)
        append(pad, 8);
    std::vector<uint8_t> codewords(kDataCodewords);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            codewords[i >> 3] |= uint8_t(0x80 >> (i & 7));
    const std::vector<uint8_t> ecc = ReedSolomon(codewords);
    codewords.insert(codewords.end(), ecc.begin(), ecc.end());

    Symbol s;
    for (int i = 0; i < kSize; ++i) {
        s.Set(6, i, i % 2 == 0);
        s.Set(i, 6, i % 2 == 0);
    }
    // The finders go over the ends of the timing lines, so they must come after them.
    Finder(s, 3, 3);
    Finder(s, kSize - 4, 3);
    Finder(s, 3, kSize - 4);
    Alignment(s, 18, 18);
    // The mask number written here has to match the rule applied in the last loop.
    FormatBits(s, 0);

    // Two-column zigzag from the bottom-right corner, skipping the timing
    // column; the remainder bits stay light.
    size_t i = 0;
    for (int right = kSize - 1; right >= 1; right -= 2) {
        // Stepping from 6 to 5 keeps the later pairs at 5, 3 and 1, and the up and down runs still
        // alternate.
        if (right == 6)
            right = 5;
        for (int vert = 0; vert < kSize; ++vert)
            for (int j = 0; j < 2; ++j) {
                const int x = right - j;
                const bool upward = ((right + 1) & 2) == 0;
                const int y = upward ? kSize - 1 - vert : vert;
                if (!s.function[y][x] && i < codewords.size() * 8) {
                    s.modules[y][x] = Bit(codewords[i >> 3], 7 - int(i & 7));
                    ++i;
                }
            }
    }
    // Mask 0: (x + y) even.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (!s.function[y][x] && (x + y) % 2 == 0)
                s.modules[y][x] = !s.modules[y][x];
    return s.modules;
}
