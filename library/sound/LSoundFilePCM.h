#pragma once

#include <cstdint>

#include "library/sound/LSoundSource.h"

// Stored sample types: the raw bytes of one sample.
struct LSFU8 { unsigned char b[1]; };
struct LSFS8 { unsigned char b[1]; };
struct LSF16 { unsigned char b[2]; };
struct LSF20 { unsigned char b[4]; }; // a 20-bit value in a 32-bit LE word
struct LSFBE16 { unsigned char b[2]; };
struct LSFLE24 { unsigned char b[3]; };
struct LSFBE24 { unsigned char b[3]; };
struct LSF32 { unsigned char b[4]; };
struct LSFBE32 { unsigned char b[4]; };
struct LSFF32 { unsigned char b[4]; };
struct LSFFRE32 { unsigned char b[4]; };
struct LSFFRE64 { unsigned char b[8]; };
struct LSFALAW { unsigned char b[1]; };
struct LSFULAW { unsigned char b[1]; };

// count samples (not frames) to float, and float to the written types
// (LSFU8 and LSF16 for files, LSF32 for the audio output).
template <class T>
void ConvertSamplesIn(float* out, const T* in, long long count);
template <class T>
void ConvertSamplesOut(T* out, const float* in, long long count);

// The G.711 16-bit linear values.
int LSoundALawToLinear(unsigned char code);
int LSoundULawToLinear(unsigned char code);

// The stored types a raw file may hold, in the order of the table above.
enum LSoundSampleType : int {
    kLSampleU8, kLSampleS8, kLSample16, kLSampleBE16, kLSampleLE24, kLSampleBE24, kLSample32, kLSampleBE32,
    kLSampleF32, kLSampleFRE32, kLSampleFRE64, kLSampleALaw, kLSampleULaw, kLSampleTypeCount
};
int LSoundSampleBytes(LSoundSampleType type);
float LSoundSamplePeak(LSoundSampleType type);

// Reads up to n bytes of the descriptor at offset, whatever the file
// position; fewer at the end or on failure.
long long LSoundReadAt(int fd, void* to, long long n, long long offset);

// A headerless run of samples from an open descriptor (owned). Reads go by
// offset, in pieces of the read buffer, so no request overruns it.
class LRawFileDataSoundSourceBase : public LSoundSourceBase {
public:
    // fd is taken over; the data begins at firstByte. A byte count above
    // 0xFFFFFF00 runs to the end of the file.
    LRawFileDataSoundSourceBase(int fd, int rate, unsigned char channels, float peak, int bytesPerSample,
                                long long firstByte, unsigned long long byteCount);
    ~LRawFileDataSoundSourceBase() override;

    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override;
    void Seek(long long frame) override { m_position = frame; }
    void Read(float* buffer, long long frames) override;

protected:
    virtual void Convert(float* out, const unsigned char* in, long long samples) = 0;

    int m_fd;
    long long m_firstByte;
    int m_bytesPerFrame;
    long long m_position = 0;
    long long m_end; // -1: to the end of the file
    unsigned char* m_readBuffer = nullptr;
};

template <class T>
class LRawFileDataSoundSource : public LRawFileDataSoundSourceBase {
public:
    LRawFileDataSoundSource(int fd, int rate, unsigned char channels, float peak, long long firstByte,
                            unsigned long long byteCount)
        : LRawFileDataSoundSourceBase(fd, rate, channels, peak, sizeof(T), firstByte, byteCount)
    {
    }

protected:
    void Convert(float* out, const unsigned char* in, long long samples) override
    {
        ConvertSamplesIn<T>(out, reinterpret_cast<const T*>(in), samples);
    }
};

// The raw source of the type over fd (taken over), with the type's peak;
// null for a type that is none.
LSoundSourceBase* LSoundNewRawSource(int fd, LSoundSampleType type, int rate, unsigned char channels,
                                     long long firstByte, unsigned long long byteCount);

// Opens a raw file of the type from the offset to its end (byteCount 0) or
// for byteCount bytes.
LSoundSource LSoundOpenRawSource(const char* path, LSoundSampleType type, int rate, unsigned char channels,
                                 long long offset = 0, unsigned long long byteCount = 0);

// One run of sample bytes in a WAV file, [start, end).
struct LSoundPCMSegment {
    long long start;
    long long end;
};

// The PCM source over a WAV file whose samples may run on over several
// "data" chunks.
class LSRCPCMFileBase : public LSoundSourceBase {
public:
    static constexpr int kMaxSegments = 64;

    LSRCPCMFileBase(int fd, int rate, unsigned char channels, int bytesPerSample, const LSoundPCMSegment* segments,
                    int segmentCount);
    ~LSRCPCMFileBase() override;

    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }
    void Seek(long long frame) override { m_position = frame; }
    void Read(float* buffer, long long frames) override;

    int GetSegmentCount() const { return m_segmentCount; }

protected:
    virtual void Convert(float* out, const unsigned char* in, long long samples) = 0;

    int m_fd;
    int m_bytesPerFrame;
    LSoundPCMSegment m_segments[kMaxSegments];
    long long m_segmentFrames[kMaxSegments];
    int m_segmentCount;
    long long m_position = 0;
    long long m_end = 0;
    unsigned char* m_readBuffer = nullptr;
};

template <class T>
class LSRCPCMFile : public LSRCPCMFileBase {
public:
    LSRCPCMFile(int fd, int rate, unsigned char channels, const LSoundPCMSegment* segments, int count)
        : LSRCPCMFileBase(fd, rate, channels, sizeof(T), segments, count)
    {
    }

protected:
    void Convert(float* out, const unsigned char* in, long long samples) override
    {
        ConvertSamplesIn<T>(out, reinterpret_cast<const T*>(in), samples);
    }
};

// The WAV PCM sink: a 46-byte header, then the samples; past 4 GB the
// samples run on in further "data" chunks. The header gets its final sizes
// when the sink is destroyed.
class LSNKPCMFileBase : public LSoundSinkBase {
public:
    static constexpr unsigned long long kFirstChunkLimit = 4294967256ull; // 2^32 - 40
    static constexpr unsigned long long kFurtherChunkLimit = 4294967280ull; // 2^32 - 16
    static constexpr int kHeaderBytes = 46;

    LSNKPCMFileBase(const char* path, int rate, unsigned char channels, int bytesPerSample, long long frames,
                    unsigned long long firstLimit = kFirstChunkLimit,
                    unsigned long long furtherLimit = kFurtherChunkLimit);
    ~LSNKPCMFileBase() override;

    void Write(const float* buffer, long long frames) override;
    void Seek(long long frame) override;
    // Writes the final sizes and closes the file now, so that a failed
    // header rewrite can still be seen: false when anything failed. The
    // destructor does the same for a sink not completed.
    bool Complete();

protected:
    virtual void Convert(unsigned char* out, const float* in, long long samples) = 0;

private:
    bool PutBytes(const void* bytes, unsigned long long n);
    bool PutData(const unsigned char* bytes, unsigned long long n);
    unsigned long long HeadersBefore(unsigned long long dataBytes) const;
    void Finish();

    int m_fd = -1;
    int m_bytesPerFrame;
    unsigned long long m_firstLimit;
    unsigned long long m_furtherLimit;
    unsigned long long m_headers = 0; // further "data" headers written
    unsigned char* m_convert = nullptr;
};

template <class T>
class LSNKPCMFile : public LSNKPCMFileBase {
public:
    LSNKPCMFile(const char* path, int rate, unsigned char channels, long long frames,
                unsigned long long firstLimit = kFirstChunkLimit,
                unsigned long long furtherLimit = kFurtherChunkLimit)
        : LSNKPCMFileBase(path, rate, channels, sizeof(T), frames, firstLimit, furtherLimit)
    {
    }
    ~LSNKPCMFile() override = default;

protected:
    void Convert(unsigned char* out, const float* in, long long samples) override
    {
        ConvertSamplesOut<T>(reinterpret_cast<T*>(out), in, samples);
    }
};

// Holds a source over a temporary file and deletes the file when it goes.
class LWavSourceDeleteWhenClosed : public LSoundSourceBase {
public:
    LWavSourceDeleteWhenClosed(const char* path, LSoundSource& source);
    ~LWavSourceDeleteWhenClosed() override;

    void Read(float* buffer, long long frames) override { m_source->Read(buffer, frames); }
    long long GetPositionSample() const override { return m_source->GetPositionSample(); }
    long long GetEndSample() const override { return m_source->GetEndSample(); }
    void Seek(long long frame) override { m_source->Seek(frame); }

private:
    char m_path[260];
    LSoundSource m_source;
};

class LReadFile;

// A copy of the first 18 bytes of a WAV file's "fmt " chunk (the extension
// size 0 for a chunk of 17 bytes or fewer).
class LWaveFormatEx {
public:
    static constexpr int kBytes = 18;

    LWaveFormatEx() = default;
    LWaveFormatEx(const LWaveFormatEx&) = delete;
    LWaveFormatEx& operator=(const LWaveFormatEx&) = delete;
    virtual ~LWaveFormatEx() { Destroy(); }
    // May move the file before the scan; false stops the load.
    virtual bool AdjustCurrentFileReadPos(LReadFile&) { return true; }

    // Scans the file like the WAV reader; true when a format was copied and
    // its tag, channel count and rate are all non-zero.
    bool Load(const char* path);
    void Destroy();

    const unsigned char* Get() const { return m_format; }
    uint16_t GetFormatTag() const;
    uint16_t GetChannels() const;
    uint32_t GetSampleRate() const;
    uint16_t GetBitsPerSample() const;

private:
    unsigned char* m_format = nullptr;
};

class LWaveFile {
public:
    static LSoundSource OpenSource(const char* path);
    static LSoundSource OpenSourceDeletingFileWhenClosed(const char* path);
    // bits up to 8: unsigned 8-bit; 9 .. 16: 16-bit; else an error sink.
    static LSoundSink OpenSinkPCM(const char* path, int rate, unsigned char channels, unsigned short bits,
                                  long long frames = 0);
};
