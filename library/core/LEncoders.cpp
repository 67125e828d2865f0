/*
 * Turns bytes into Base64 text and back. Both encoding overloads here only prepare a destination,
 * a growable string or a fixed buffer, and pass a writer over it to the header's shared routine,
 * then call Finish, which that routine leaves to them. The length estimate sizes the string
 * beforehand. Decoding works separately, gathering six bits per character and emitting three bytes
 * per four characters.
 */
#include "library/core/LEncoders.h"

#include "library/core/LMemory.h"

uint64_t Base64EncodeGetRequiredLength(uint64_t count, uint32_t flags)
{
    // 4n / 3 without overflowing for large n.
    uint64_t b = (count / 3) * 4 + ((count % 3) * 4) / 3;
    if ((flags & kLBase64NoPadding) == 0)
        b += count % 3;
    // Rounding up makes good a b that is too small: one byte without padding gives b = 1, though
    // two characters are written, and returns 4.
    const uint64_t c = (b + 3) & ~uint64_t(3);
    if (flags & kLBase64NoLineBreaks)
        return c;
    // The final 2 covers a break that b misses: 55 padded bytes give b = 74 and so no counted
    // break, yet 76 characters and one CR LF are written, 78 in all.
    return c + 2 * (b / 76) + 2;
}

int DecodeBase64Char(int character)
{
    if (character >= 'A' && character <= 'Z')
        return character - 'A';
    if (character >= 'a' && character <= 'z')
        return character - 'a' + 26;
    if (character >= '0' && character <= '9')
        return character - '0' + 52;
    if (character == '+')
        return 62;
    if (character == '/')
        return 63;
    return -1;
}

template <class T>
void LBase64Encode(const unsigned char* bytes, uint64_t count, LStringLongTemplate<T>& string,
                   uint32_t flags)
{
    string.Empty();
    if (!bytes)
        return;
    const uint64_t estimate = Base64EncodeGetRequiredLength(count, flags);
    string.GrowToSize(estimate + 1 > 260 ? estimate + 1 : 260);
    LStringLongTemplateWriter<T> writer(string);
    LBase64Encode<T>(bytes, count, writer, flags);
    writer.Finish();
}

template <class T>
void LBase64Encode(const unsigned char* bytes, uint64_t count, T* buffer, uint32_t flags)
{
    if (!buffer)
        return;
    // Cleared first, so that null or empty input still leaves an empty text.
    buffer[0] = 0;
    if (!bytes || Base64EncodeGetRequiredLength(count, flags) == 0)
        return;
    LFixedLengthStringWriterTemplate<T> writer(buffer, 259);
    LBase64Encode<T>(bytes, count, writer, flags);
    writer.Finish();
}

template <class T>
void LBase64Decode(const T* text, uint64_t count, LSizedArray<unsigned char>& bytes)
{
    bytes.SetSize(0);
    if (!text || count == 0)
        return;
    // The block is sized by the text really there, so a count far beyond
    // the terminator neither overflows nor asks for absurd memory.
    uint64_t length = 0;
    while (length < count && text[length] != 0)
        ++length;
    if (length == 0)
        return;
    unsigned char* out = bytes.SetArrayCapacityLarge(((length + 3) / 4) * 3);
    if (!out)
        return;
    uint64_t written = 0;
    uint32_t bits = 0;
    int used = 0;
    for (uint64_t i = 0; i < length; ++i) {
        const int value = DecodeBase64Char(static_cast<int>(text[i]));
        // Padding and line breaks land here too, so '=' never ends the decoding.
        if (value < 0)
            continue;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        if (++used == 4) {
            out[written++] = static_cast<unsigned char>(bits >> 16);
            out[written++] = static_cast<unsigned char>(bits >> 8);
            out[written++] = static_cast<unsigned char>(bits);
            bits = 0;
            used = 0;
        }
    }
    // A short last group keeps its whole bytes, from the high bits.
    if (used == 3) {
        out[written++] = static_cast<unsigned char>(bits >> 10);
        out[written++] = static_cast<unsigned char>(bits >> 2);
    } else if (used == 2) {
        out[written++] = static_cast<unsigned char>(bits >> 4);
    }
    bytes.SetSize(written);
}

// The template bodies are in this source file, so another character type needs its own
// instantiations here to link.
template void LBase64Encode<char>(const unsigned char*, uint64_t, LStringLongTemplate<char>&, uint32_t);
template void LBase64Encode<char>(const unsigned char*, uint64_t, char*, uint32_t);
template void LBase64Decode<char>(const char*, uint64_t, LSizedArray<unsigned char>&);
