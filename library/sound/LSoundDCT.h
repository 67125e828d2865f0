#pragma once

// Dictation files (".dct"): a header of descriptive fields, a notes text,
// optional attachments and one or more audio channels, each a whole WAV
// file. Notes, attachments and audio may be enciphered with Blowfish under
// the user's key; a check byte (the key's byte sum) tells a wrong key.

#include <cstdint>

#include "library/core/LList.h"
#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "library/sound/LSoundSource.h"

class LReadFile;

// One channel's bytes: a WAV file.
struct LDCTAudioData {
    LDCTAudioData* next = nullptr;
    LSizedArray<unsigned char> data;
};

struct LDCTMetaDataWrite {
    struct Attachment {
        Attachment* next = nullptr;
        char name[260] = {};
        LSizedArray<unsigned char> data;
    };

    // Empties the fields, the notes and the attachments; the time becomes
    // now and the trailing byte 50.
    void Reset();

    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint32_t time = 0;
    char first[260] = {};
    char fields[10][260] = {};
    unsigned char byte = 50;
    LStringLongTemplate<char> notes;
    LList<Attachment> attachments;
};

struct LDCTMetaDataRead : LDCTMetaDataWrite {
    enum Cipher : int { kClear = 0, kNoKey = 1, kRightKey = 2, kWrongKey = 3 };

    void Reset();

    unsigned version = 0;
    uint32_t fileLength = 0;
    uint32_t flags = 0;
    int cipher = kClear;
};

class LProcessDCTReadMetaData {
public:
    static constexpr uint32_t kFlagNoContent = 1;
    static constexpr uint32_t kFlagEnciphered = 2;
    static constexpr uint32_t kFlagAttachments = 4;

    // 0, or 2 after SetError.
    int ReadHeader(LProcessInterface& pi, LReadFile& file);

    // A short string into a 260-byte field.
    bool ReadString(LReadFile& file, char* out) const;
    // A 4-byte length, then the text.
    bool ReadString(LReadFile& file, LStringLongTemplate<char>& out, bool enciphered) const;
    // length clear bytes; enciphered, the stored bytes fill whole blocks.
    bool ReadBytes(LReadFile& file, LSizedArray<unsigned char>& out, unsigned length, bool enciphered) const;

    char key[260] = {};
    LDCTMetaDataRead meta;

protected:
    // Progress as the file position over the header's length.
    void Progress(LProcessInterface& pi, LReadFile& file) const;
    // Nothing stored may run past the end that the header states.
    bool Fits(LReadFile& file, uint64_t n) const;
};

struct LProcessDCTRead : LProcessDCTReadMetaData {
    int ReadAudio(LProcessInterface& pi, LReadFile& file);

    char path[260] = {};
    LList<LDCTAudioData> audio;
};

LProcessResult Process(LProcessInterface& pi, LProcessDCTRead& job);

class LDCTSoundSource : public LSoundSourceBase {
public:
    static constexpr int kMaxChannels = 32;

    struct AudioFile {
        char path[260] = {};
        LSoundSource source;
    };

    static LSoundSource Open(LProcessInterface& pi, const char* path);

    LDCTSoundSource(LProcessInterface& pi, const char* path);
    ~LDCTSoundSource() override;

    void Initialise(LProcessInterface& pi, const LList<LDCTAudioData>& audio);

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;
    long long GetPositionSample() const override;
    long long GetEndSample() const override;

private:
    AudioFile* m_files = nullptr;
    int m_count = 0;
    float* m_scratch = nullptr;
};
