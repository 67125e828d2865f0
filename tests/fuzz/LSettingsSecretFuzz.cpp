// Deciphers any text as a stored secret. Base64 decoding must give back
// what its encoding wrote, the cipher must undo itself, and a deciphered
// secret enciphered again must decipher to the same text.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/LBlowFish.h"
#include "library/core/LCharsets.h"
#include "library/core/LEncoders.h"
#include "library/core/LSettings.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte gives the length of a pass phrase taken from the
    // input (0: the default one); the rest is the stored text.
    const size_t phraseLength = (data[0] & 15) < size - 1 ? (data[0] & 15) : size - 1;
    LStringLongTemplate<char> phrase;
    phrase.Append(reinterpret_cast<const char*>(data + 1), phraseLength);
    const char* stored = reinterpret_cast<const char*>(data + 1 + phraseLength);
    const uint64_t storedSize = size - 1 - phraseLength;

    LSizedArray<unsigned char> decoded;
    LBase64Decode(stored, storedSize, decoded);
    if (decoded.GetSize() > storedSize)
        __builtin_trap();
    for (const uint32_t flags : {0u, kLBase64NoPadding | kLBase64NoLineBreaks}) {
        LStringLongTemplate<char> encoded;
        LBase64Encode(decoded.Get(), decoded.GetSize(), encoded, flags);
        if (encoded.GetLength() > Base64EncodeGetRequiredLength(decoded.GetSize(), flags))
            __builtin_trap();
        LSizedArray<unsigned char> again;
        LBase64Decode(encoded.GetString(), encoded.GetLength(), again);
        if (again.GetSize() != decoded.GetSize() ||
            (decoded.GetSize() && std::memcmp(again.Get(), decoded.Get(), decoded.GetSize()) != 0))
            __builtin_trap();
    }

    // The cipher on the raw bytes, keyed with raw bytes of the input.
    if (decoded.GetSize()) {
        std::vector<unsigned char> bytes(decoded.Get(), decoded.Get() + decoded.GetSize());
        LBlowFish fish;
        fish.SetKey(data, size < 56 ? size : 56);
        fish.Encode(bytes.data(), bytes.size());
        fish.Decode(bytes.data(), bytes.size());
        if (std::memcmp(bytes.data(), decoded.Get(), bytes.size()) != 0)
            __builtin_trap();
    }

    LStringLongTemplate<char> secret;
    secret.Append(stored, storedSize);
    LSettingDecryptWithPhrase(secret, phrase.GetString());
    // Deciphering works on whole blocks of 8 bytes.
    if (secret.GetLength() > ((decoded.GetSize() + 7) & ~uint64_t(7)) || std::strlen(secret.GetString()) != secret.GetLength())
        __builtin_trap();
    if (!secret.IsEmpty()) {
        LStringLongTemplate<char> enciphered;
        LSettingEncryptWithPhrase(enciphered, secret.GetString(), phrase.GetString());
        LSettingDecryptWithPhrase(enciphered, phrase.GetString());
        if (!(enciphered == secret))
            __builtin_trap();
    }

    // The default phrase through the settings store (there is no stored
    // phrase), in the 260-byte form: the same text, cut.
    if (phraseLength == 0) {
        const std::string text(stored, strnlen(stored, storedSize));
        char buffer[260];
        utf8strlcpy(buffer, text.c_str(), 260);
        LStringLongTemplate<char> whole(buffer);
        LSettingDecryptWithPhrase(whole, nullptr);
        bool cut = false;
        LSettingDecrypt(buffer, &cut);
        if (std::strlen(buffer) > 259 || std::strncmp(buffer, whole.GetString(), std::strlen(buffer)) != 0 ||
            cut != (whole.GetLength() > 259))
            __builtin_trap();
    }
    return 0;
}
