#include "library/sound/LSoundDecoders.h"

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t kFramePositionThreshold = 1000016;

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

// --- MP3 ---

void LMP3FrameIndexSetCapacity(LVector<LMP3FramePosition>& index, unsigned long n)
{
    if (n == 0) {
        index.SetArrayCapacity(0);
        return;
    }
    const uint64_t keep = index.GetCount() < n ? index.GetCount() : n;
    LMP3FramePosition* block = LSoundLargeArrayNew<LMP3FramePosition>(n, kFramePositionThreshold);
    if (!block) {
        index.SetArrayCapacity(0);
        return;
    }
    delete[] block;
    index.SetArrayCapacityLarge(n);
    index.SetCount(keep);
}

LMP3Source::LMP3Source(int fd, int rate, unsigned char channels, bool gapless)
    : LSoundSourceBase(rate, channels, 1.0f), m_fd(fd), m_gapless(gapless)
{
    if (fd < 0)
        SetError(kLSoundErrorCannotOpen);
}

LMP3Source::~LMP3Source()
{
    CloseFD(m_fd);
}

void LMP3Source::SetStreamLayout(long long frameCount, long long samplesPerFrame, long long delay,
                                 long long padding)
{
    m_frameCount = frameCount;
    m_samplesPerFrame = samplesPerFrame;
    m_delay = delay;
    m_padding = padding;
}

long long LMP3Source::GetPositionSample() const
{
    long long position = m_currentFrame * m_samplesPerFrame + m_frameOffset - kDecoderDelay;
    if (m_gapless)
        position -= m_delay;
    return position;
}

long long LMP3Source::GetEndSample() const
{
    long long end = (m_frameCount - m_framesSkipped) * m_samplesPerFrame;
    if (m_gapless)
        end -= m_delay + m_padding;
    return end;
}

void LMP3Source::Read(float* buffer, long long frames)
{
    LSoundClear(buffer, frames, GetChannels());
    m_frameOffset += frames;
    if (m_samplesPerFrame > 0) {
        m_currentFrame += m_frameOffset / m_samplesPerFrame;
        m_frameOffset %= m_samplesPerFrame;
    }
}

void LMP3Source::Seek(long long frame)
{
    long long at = frame + kDecoderDelay + (m_gapless ? m_delay : 0);
    if (at < 0)
        at = 0;
    if (m_samplesPerFrame > 0) {
        m_currentFrame = at / m_samplesPerFrame;
        m_frameOffset = at % m_samplesPerFrame;
    }
}

void LMP3Source::FDCT18(float* in, float* out)
{
    struct Table {
        double c[18][18];
        Table()
        {
            for (int i = 0; i < 18; ++i)
                for (int k = 0; k < 18; ++k)
                    c[i][k] = std::cos(M_PI / 72.0 * (2 * i + 1) * (2 * k + 1));
        }
    };
    static const Table table;
    double result[18];
    for (int i = 0; i < 18; ++i) {
        double sum = 0.0;
        for (int k = 0; k < 18; ++k)
            sum += in[k] * table.c[i][k];
        result[i] = sum;
    }
    for (int i = 0; i < 18; ++i)
        out[i] = static_cast<float>(result[i]);
}
