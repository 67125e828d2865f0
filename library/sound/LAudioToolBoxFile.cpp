#include "library/sound/LAudioToolBoxFile.h"

#include <cstdio>
#include <dlfcn.h>
#include <new>
#include <sys/stat.h>

#include "library/core/LFile.h"
#include "platform/sound/PAudioFile.h"

LSoundSource LAudioToolBoxFile::OpenSource(const char* path)
{
    LCFURL url;
    if (!url.CreateFromFileSystemPath(path))
        return LSoundSource(kLSoundErrorNoSource);
    return LSoundSource(new (std::nothrow) LSoundSourceAudioToolBoxFile(url));
}

LSoundSourceAudioToolBoxFile::LSoundSourceAudioToolBoxFile(LCFURL& url)
    : LSoundSourceBase(44100, 2, kLSoundPeakUnknown)
{
    char path[4096];
    url.GetString(path, sizeof path);
    PAudioFile::Status status = PAudioFile::kCannotOpen;
    m_file = PAudioFile::Open(path, status);
    if (!m_file) {
        SetError(status == PAudioFile::kNoFormat       ? kLSoundErrorPlatformReader
                 : status == PAudioFile::kCannotConvert ? kLSoundErrorEncoding
                                                        : kLSoundErrorNoSource);
        return;
    }
    SetSampleRate(m_file->GetSampleRate());
    SetChannels(static_cast<unsigned char>(m_file->GetChannels()));
    m_bufferCount = m_file->GetChannels();
    m_buffers = new (std::nothrow) float*[m_bufferCount]();
    for (int c = 0; m_buffers && c < m_bufferCount; ++c)
        if (!(m_buffers[c] = new (std::nothrow) float[kBufferFrames])) {
            SetError(kLSoundErrorMemory);
            return;
        }
    if (!m_buffers) {
        m_bufferCount = 0;
        SetError(kLSoundErrorMemory);
        return;
    }
    m_end = m_file->GetLengthFrames();
}

LSoundSourceAudioToolBoxFile::~LSoundSourceAudioToolBoxFile()
{
    delete m_file;
    for (int c = 0; m_buffers && c < m_bufferCount; ++c)
        delete[] m_buffers[c];
    delete[] m_buffers;
}

void LSoundSourceAudioToolBoxFile::ReadPiece(float* buffer, long long frames)
{
    const int channels = GetChannels();
    long long got = 0;
    if (m_file && IsOK()) {
        got = m_file->Read(m_buffers, frames);
        // A failed read is silence for the whole request.
        if (got < 0)
            got = 0;
    }
    for (long long i = 0; i < got; ++i)
        for (int c = 0; c < channels; ++c)
            buffer[i * channels + c] = m_buffers[c][i];
    LSoundClear(buffer + got * channels, frames - got, GetChannels());
    m_position += frames;
}

void LSoundSourceAudioToolBoxFile::Read(float* buffer, long long frames)
{
    // The channel buffers hold one block; a longer request is read block by
    // block rather than cut short.
    while (frames > 0) {
        const long long n = frames < kBufferFrames ? frames : kBufferFrames;
        ReadPiece(buffer, n);
        buffer += n * GetChannels();
        frames -= n;
    }
}

void LSoundSourceAudioToolBoxFile::Seek(long long frame)
{
    if (m_file) {
        long long at = frame < 0 ? 0 : frame;
        if (at > m_end)
            at = m_end;
        m_file->Seek(at);
    }
    m_position = frame;
}

bool LSpeexDecodeDLL::Init()
{
    char folder[4096];
    if (!LGetBundleResourcesFolder(folder, sizeof folder))
        return false;
    char path[4096];
    const int n = std::snprintf(path, sizeof path, "%s/components/%s", folder, kLibraryName);
    if (n <= 0 || n >= static_cast<int>(sizeof path))
        return false;
    return InitFromPath(path);
}

bool LSpeexDecodeDLL::InitFromPath(const char* path)
{
    Close();
    struct stat info;
    if (!path || stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    m_library = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
    if (!m_library)
        return false;
    m_decode = reinterpret_cast<DecodeFunction>(dlsym(m_library, "DecodeSpeex"));
    if (!m_decode) {
        Close();
        return false;
    }
    return true;
}

bool LSpeexDecodeDLL::DecodeSpeex(int argc, char** argv)
{
    return m_decode && m_decode(argc, argv, argv) == 0;
}

void LSpeexDecodeDLL::Close()
{
    m_decode = nullptr;
    if (m_library)
        dlclose(m_library);
    m_library = nullptr;
}
