#pragma once

// FLAC streams written bit by bit, for cases no encoder makes: the bits,
// Rice codes and the two CRCs of the format.

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

class FLACBitWriter {
public:
    void Put(uint64_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            m_byte = static_cast<uint8_t>((m_byte << 1) | ((value >> i) & 1));
            if (++m_bits == 8) {
                bytes.push_back(static_cast<char>(m_byte));
                m_bits = 0;
            }
        }
    }
    void Signed(int64_t value, int bits) { Put(static_cast<uint64_t>(value) & ((uint64_t(1) << bits) - 1), bits); }
    void Rice(int32_t value, int k)
    {
        const uint32_t u = value < 0 ? ~(static_cast<uint32_t>(value) << 1) : static_cast<uint32_t>(value) << 1;
        Put(0, static_cast<int>(u >> k));
        Put(1, 1);
        Put(u & ((1u << k) - 1), k);
    }
    void Align()
    {
        while (m_bits)
            Put(0, 1);
    }
    std::string bytes;

private:
    uint8_t m_byte = 0;
    int m_bits = 0;
};

// The frame header's CRC-8 (polynomial 0x07) and the frame's CRC-16
// (0x8005) over bytes [from, to).
inline uint8_t FLACCrc8(const std::string& s, size_t from, size_t to)
{
    uint8_t crc = 0;
    for (size_t i = from; i < to; ++i) {
        crc ^= static_cast<uint8_t>(s[i]);
        for (int b = 0; b < 8; ++b)
            crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

inline uint16_t FLACCrc16(const std::string& s, size_t from, size_t to)
{
    uint16_t crc = 0;
    for (size_t i = from; i < to; ++i) {
        crc ^= static_cast<uint16_t>(static_cast<uint8_t>(s[i]) << 8);
        for (int b = 0; b < 8; ++b)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

} // namespace testsupport
