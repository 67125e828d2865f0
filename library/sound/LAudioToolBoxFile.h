#pragma once

#include "library/core/LCFString.h"
#include "library/sound/LSoundSource.h"

class PAudioFile;

// Files in the formats the system's media libraries decode, read as float
// and interleaved.
class LAudioToolBoxFile {
public:
    // An error source with code 1 when the path gives no file URL; else
    // the reader, which reports its own failures through its error code.
    static LSoundSource OpenSource(const char* path);
};

// 44,100 Hz, stereo and an unbounded peak until the file's format is known.
// Error codes: 1 the file cannot be opened, 18 its format or length cannot
// be read, 7 its samples cannot be converted to float.
class LSoundSourceAudioToolBoxFile : public LSoundSourceBase {
public:
    static constexpr long long kBufferFrames = 8192;

    explicit LSoundSourceAudioToolBoxFile(LCFURL& url);
    ~LSoundSourceAudioToolBoxFile() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }

private:
    void ReadPiece(float* buffer, long long frames);

    PAudioFile* m_file = nullptr;
    // One buffer per channel.
    float** m_buffers = nullptr;
    int m_bufferCount = 0;
    long long m_position = 0;
    long long m_end = 0;
};

// The Speex decoder component: a library in the "components" folder of the
// resources with a command-line style entry point.
class LSpeexDecodeDLL {
public:
    LSpeexDecodeDLL() = default;
    LSpeexDecodeDLL(const LSpeexDecodeDLL&) = delete;
    LSpeexDecodeDLL& operator=(const LSpeexDecodeDLL&) = delete;
    ~LSpeexDecodeDLL() { Close(); }

    // The component's file name in the folder.
    static constexpr const char* kLibraryName = "libspeexdec.so";

    // False when the library is missing, cannot be opened or lacks the
    // entry point.
    bool Init();
    // Loads the library at path instead of the component folder's.
    bool InitFromPath(const char* path);
    // True when the component's DecodeSpeex returned 0; false unbound.
    bool DecodeSpeex(int argc, char** argv);
    void Close();

private:
    using DecodeFunction = int (*)(int, char**, char**);
    void* m_library = nullptr;
    DecodeFunction m_decode = nullptr;
};
