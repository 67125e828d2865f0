#pragma once

#include <cstdint>

#include "library/core/LList.h"
#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"

// The maker's conversion service: a recording to a standard MIDI file and
// a picture or PDF of printed music to MusicXML. The file goes in one POST
// over plain HTTP and the answer's body is the result; every failure is 2
// and the caller tells the user.

constexpr uint64_t kZUdivezAudioMaxBytes = 20971520;
constexpr uint64_t kZUdivezPdfMaxBytes = 5242880;
constexpr unsigned kZUdivezAudioLimitMs = 600000;
constexpr unsigned kZUdivezImageLimitMs = 1200000;

// The base address ("WebPages"/"ConversionService"), without a final '/'.
void ZUdivezEdirizozGetServiceAddress(LStringLongTemplate<char>& out);

// ".mp3", ".wav", ".m4a", ".ogg", ".flac", as written (lower case, dot).
bool ZUdivezEdirizozAudioToMidiIsFormatSupported(const char* extension);
// An existing regular file of a supported extension, 1 byte to 20 MiB.
bool ZUdivezEdirizozAudioToMidiIsFileValid(const char* path);
// The MIDI file the service made of the recording; answer holds the body
// whatever the result.
LProcessResult ZUdivezEdirizozAudioToMidi(LProcessInterface& process, const char* path,
                                          LVector<unsigned char>& answer);

// Lower-cases the extension in place; true for ".pdf", ".png", ".jpg",
// ".jpeg", ".tiff", ".tif", ".bmp".
bool ZUdivezEdirizozImageToMusicXMLIsFormatSupported(char* extension);
// True only for an existing ".pdf" (any case) of more than 5 MiB.
bool ZUdivezEdirizozImageToMusicXMLIsFileSizeTooLarge(const char* path);
// The MusicXML document the service read from the picture; the caller
// tests the format and the size first.
LProcessResult ZUdivezEdirizozImageToMusicXML(LProcessInterface& process, const char* path,
                                              LVector<unsigned char>& answer);

// The text-to-speech cache: texts and the audio files made of them. Its
// files go with it.
struct RedireZizudiriRAZUzidoItem {
    RedireZizudiriRAZUzidoItem* next = nullptr;
    uint64_t key = 0;
    LStringLongTemplate<char> text;
    char path[260] = {};
};

class RedireZizudiriRAZUzido : public LList<RedireZizudiriRAZUzidoItem> {
public:
    ~RedireZizudiriRAZUzido();
};

extern RedireZizudiriRAZUzido rOduvizArivuzuzOZIZezav;
