#pragma once

// Sound files in the formats the system's media libraries decode (AAC,
// M4A, Ogg, Opus, WMA, CAF, ALAC ...), read as 32-bit float samples with
// one buffer per channel.
class PAudioFile {
public:
    enum Status {
        kOpened = 0,
        // No such file, not readable, or no audio stream the libraries know.
        kCannotOpen = 1,
        // The stream's sample format or length cannot be read.
        kNoFormat = 2,
        // The samples cannot be converted to float.
        kCannotConvert = 3,
    };

    // Null on failure, with status saying which step failed.
    static PAudioFile* Open(const char* path, Status& status);
    ~PAudioFile();
    PAudioFile(const PAudioFile&) = delete;
    PAudioFile& operator=(const PAudioFile&) = delete;

    int GetSampleRate() const;
    int GetChannels() const;
    // Frames from the first decoded sample to the end, as the container
    // states or the stream's duration gives it.
    long long GetLengthFrames() const;

    // Up to frames frames into channels[0 .. GetChannels() - 1]; returns how
    // many were read (fewer only at the end of the stream), or -1 when the
    // stream cannot be decoded further.
    long long Read(float* const* channels, long long frames);
    // The next Read starts at frame (0 .. the end); false when the stream
    // cannot go there.
    bool Seek(long long frame);

private:
    struct Impl;
    explicit PAudioFile(Impl* impl) : m_impl(impl) {}
    Impl* m_impl;
};
