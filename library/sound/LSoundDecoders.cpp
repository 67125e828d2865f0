#include "library/sound/LSoundDecoders.h"

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t kSubFrameThreshold = 1000064;
constexpr uint64_t kResidualThreshold = 1048576;

long long FileSize(int fd)
{
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0)
        return 0;
    return static_cast<long long>(info.st_size);
}

void CloseFD(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Silence for the frames asked, the position moving on: what a source
// reads until its codec decodes.
void Undecoded(float* buffer, long long frames, unsigned char channels, long long& position)
{
    LSoundClear(buffer, frames, channels);
    position += frames;
}

} // namespace

int LSoundTakeFileOver(LReadFile& file)
{
    if (!file.IsOpen())
        return -1;
    // The duplicate shares the offset and the lock of the open file.
    const int fd = fcntl(file.GetFD(), F_DUPFD_CLOEXEC, 0);
    file.Close();
    return fd;
}

// --- GSM ---

LGSMFileSource::LGSMFileSource(const char* path) : LSoundSourceBase(8000, 1, 32767.0f / 16384.0f)
{
    std::memset(&m_state, 0, sizeof(m_state));
    m_fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (m_fd < 0) {
        SetError(kLSoundErrorCannotOpen);
        return;
    }
    m_end = FileSize(m_fd) / kFrameBytes * kFrameSamples;
}

LGSMFileSource::~LGSMFileSource()
{
    CloseFD(m_fd);
}

void LGSMFileSource::Read(float* buffer, long long frames)
{
    Undecoded(buffer, frames, GetChannels(), m_position);
}

LGSMWaveSource::LGSMWaveSource(LReadFile& file, unsigned length, int rate) : LSoundSourceBase(rate, 1, 1.0f)
{
    std::memset(&m_state, 0, sizeof(m_state));
    m_fd = LSoundTakeFileOver(file);
    if (m_fd < 0) {
        SetError(kLSoundErrorCannotOpen);
        return;
    }
    const off_t at = lseek(m_fd, 0, SEEK_CUR);
    m_dataStart = at > 0 ? at : 0;
    long long bytes = length;
    if (length >= 0xFFFFFF01u) {
        bytes = FileSize(m_fd) - m_dataStart;
        if (bytes < 0)
            bytes = 0;
    }
    m_end = bytes / kBlockBytes * kBlockSamples;
}

LGSMWaveSource::~LGSMWaveSource()
{
    CloseFD(m_fd);
}

void LGSMWaveSource::Read(float* buffer, long long frames)
{
    Undecoded(buffer, frames, GetChannels(), m_position);
}

// --- VOC ---

LVocSource::LVocSource(LReadFile& file, int blockCount, unsigned short coding16, unsigned char coding8,
                       VocSourceBlockDataNode* blocks, int rate, unsigned char channels, float peak, long long end)
    : LSoundSourceBase(rate, channels, peak), m_end(end), m_coding16(coding16), m_coding8(coding8)
{
    m_fd = LSoundTakeFileOver(file);
    if (blockCount > 0 && blocks) {
        m_blocks = new (std::nothrow) VocSourceBlockDataNode[blockCount];
        if (m_blocks) {
            std::memcpy(m_blocks, blocks, sizeof(VocSourceBlockDataNode) * blockCount);
            m_blockCount = blockCount;
        }
    }
    for (unsigned char*& work : m_work)
        work = new (std::nothrow) unsigned char[GetChannels() * 4u]();
    if (m_fd < 0)
        SetError(kLSoundErrorCannotOpen);
    else if (blockCount > 0 && !m_blocks)
        SetError(kLSoundErrorMemory);
}

LVocSource::~LVocSource()
{
    CloseFD(m_fd);
    delete[] m_blocks;
    delete[] m_work[0];
    delete[] m_work[1];
}

void LVocSource::Read(float* buffer, long long frames)
{
    Undecoded(buffer, frames, GetChannels(), m_position);
}

// --- VOX ---

LSRCVOX::LSRCVOX(int fd, int rate) : LSoundSourceBase(rate, 1, 1.0f), m_fd(fd)
{
    // Two samples per byte.
    m_end = FileSize(fd) * 2;
    if (fd < 0)
        SetError(kLSoundErrorCannotOpen);
}

LSRCVOX::~LSRCVOX()
{
    CloseFD(m_fd);
}

void LSRCVOX::Read(float* buffer, long long frames)
{
    Undecoded(buffer, frames, GetChannels(), m_position);
}

// --- FLAC ---

bool LFLACReadStreamInfo(const char* path, LFLACMetaDataBlockStreamInfo& info)
{
    info = LFLACMetaDataBlockStreamInfo();
    LReadFile file;
    if (!path || !file.Open(path))
        return false;
    unsigned char head[4 + 4 + 34];
    if (file.Read(head, sizeof(head)) != sizeof(head) || std::memcmp(head, "fLaC", 4) != 0)
        return false;
    // The first metadata block must be the stream info (type 0, 34 bytes).
    const unsigned char* b = head + 4;
    const uint32_t length = (b[1] << 16) | (b[2] << 8) | b[3];
    if ((b[0] & 0x7F) != 0 || length != 34)
        return false;
    const unsigned char* s = head + 8;
    info.minBlockSize = static_cast<uint16_t>((s[0] << 8) | s[1]);
    info.maxBlockSize = static_cast<uint16_t>((s[2] << 8) | s[3]);
    info.minFrameSize = (s[4] << 16) | (s[5] << 8) | s[6];
    info.maxFrameSize = (s[7] << 16) | (s[8] << 8) | s[9];
    info.sampleRate = (s[10] << 12) | (s[11] << 4) | (s[12] >> 4);
    info.channels = static_cast<uint8_t>(((s[12] >> 1) & 7) + 1);
    info.bitsPerSample = static_cast<uint8_t>((((s[12] & 1) << 4) | (s[13] >> 4)) + 1);
    info.totalSamples = (static_cast<uint64_t>(s[13] & 0x0F) << 32) | (static_cast<uint64_t>(s[14]) << 24) |
                        (s[15] << 16) | (s[16] << 8) | s[17];
    std::memcpy(info.md5, s + 18, 16);
    // Block sizes below 16 are invalid (but the last frame's).
    return info.maxBlockSize >= 16 && info.sampleRate > 0;
}

template <class T>
LLPC<T>::LLPC(int order, int fftLog2) : m_order(order), m_fftSize(1 << fftLog2)
{
    m_coefficients = new (std::nothrow) double[order + 1]();
    m_reflection = new (std::nothrow) double[order + 1]();
    m_work = new (std::nothrow) unsigned char[131072]();
    m_real = new (std::nothrow) double[m_fftSize]();
    m_imaginary = new (std::nothrow) double[m_fftSize]();
    m_bytes = 2 * (order + 1) * sizeof(double) + 131072 + 2 * m_fftSize * sizeof(double);
    m_ok = m_coefficients && m_reflection && m_work && m_real && m_imaginary;
    for (int k = 0; k < 13; ++k) {
        const int n = 16 << k;
        m_windows[k] = new (std::nothrow) double[n];
        if (!m_windows[k]) {
            m_ok = false;
            continue;
        }
        m_windows[k][0] = -1.0;
        m_bytes += n * sizeof(double);
    }
}

template <class T>
LLPC<T>::~LLPC()
{
    delete[] m_coefficients;
    delete[] m_reflection;
    delete[] m_work;
    delete[] m_real;
    delete[] m_imaginary;
    for (double* window : m_windows)
        delete[] window;
}

template class LLPC<int>;

LFLACFrame::LFLACFrame(const LFLACMetaDataBlockStreamInfo& info, unsigned char flag)
    : m_bits(kStagingBytes, kCircularBytes), m_minBlockSize(info.minBlockSize), m_maxBlockSize(info.maxBlockSize),
      m_minFrameSize(info.minFrameSize), m_maxFrameSize(info.maxFrameSize), m_sampleRate(info.sampleRate),
      m_channels(info.channels), m_bitsPerSample(info.bitsPerSample),
      m_variableBlockSize(info.minBlockSize != info.maxBlockSize), m_totalSamples(info.totalSamples), m_lpc(32, 12)
{
    std::memcpy(m_md5, info.md5, sizeof(m_md5));
    std::memset(m_coefficients64, 0, sizeof(m_coefficients64));
    std::memset(m_coefficients32, 0, sizeof(m_coefficients32));
    std::memset(m_tables, 0, sizeof(m_tables));
    m_frameBuffer = new (std::nothrow) unsigned char[kFrameBufferBytes]();
    m_bytes += kCircularBytes + kStagingBytes + kFrameBufferBytes + m_lpc.GetAllocatedBytes();
    for (unsigned char*& buffer : m_sampleBuffers) {
        buffer = new (std::nothrow) unsigned char[kSampleBufferBytes];
        m_bytes += kSampleBufferBytes;
        if (!buffer)
            m_failed = true;
    }
    if (!m_frameBuffer || !m_lpc.IsOK())
        m_failed = true;
    if (m_channels < 1 || m_channels > 8) {
        m_failed = true;
        return;
    }
    m_subFrames = LSoundLargeArrayNew<LFLACSubFrame>(static_cast<uint64_t>(m_channels), kSubFrameThreshold);
    if (!m_subFrames) {
        m_failed = true;
        return;
    }
    m_bytes += sizeof(LFLACSubFrame) * m_channels;
    // Residuals for one block per channel: a stream never codes more in a
    // sub-frame than its largest block.
    const uint32_t blockRoom = m_maxBlockSize ? m_maxBlockSize : 65535;
    for (int c = 0; c < m_channels; ++c) {
        LFLACSubFrame& sub = m_subFrames[c];
        sub.flag = flag;
        sub.residual.decoded = LSoundLargeArrayNew<int32_t>(blockRoom, kResidualThreshold);
        if (!sub.residual.decoded) {
            m_failed = true;
            continue;
        }
        sub.residual.capacity = blockRoom;
        m_bytes += blockRoom * sizeof(int32_t);
    }
}

LFLACFrame::~LFLACFrame()
{
    if (m_subFrames)
        for (int c = 0; c < m_channels; ++c)
            delete[] m_subFrames[c].residual.decoded;
    delete[] m_subFrames;
    delete[] m_frameBuffer;
    for (unsigned char* buffer : m_sampleBuffers)
        delete[] buffer;
}

uint64_t LFLACFrame::GetAllocatedBytes() const
{
    return m_bytes;
}

LFLACSource::LFLACSource(const char* path) : LSoundSourceBase(44100, 1, kLSoundPeakPCM)
{
    m_fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (m_fd < 0) {
        SetError(kLSoundErrorCannotOpen);
        return;
    }
    if (!LFLACReadStreamInfo(path, m_info)) {
        SetError(kLSoundErrorFormat);
        return;
    }
    SetSampleRate(static_cast<int>(m_info.sampleRate));
    SetChannels(m_info.channels);
    m_frame = new (std::nothrow) LFLACFrame(m_info, 0);
    if (!m_frame || m_frame->HasFailed())
        SetError(kLSoundErrorMemory);
}

LFLACSource::~LFLACSource()
{
    delete[] m_seekTable;
    delete m_frame;
    CloseFD(m_fd);
}

void LFLACSource::Read(float* buffer, long long frames)
{
    Undecoded(buffer, frames, GetChannels(), m_position);
}
