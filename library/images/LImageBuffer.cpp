#include "library/images/LImageBuffer.h"

#include <cstring>

#include "library/core/LMemory.h"

namespace {

constexpr int kLImageBufferBits[10] = {32, 24, 16, 16, 16, 32, 24, 32, 4, 8};
constexpr uint64_t kLImageBufferAlignment = 64;

} // namespace

int LImageGetBitsPerPixel(pixelformat_t format)
{
    return format >= 0 && format <= 9 ? kLImageBufferBits[format] : 0;
}

LImageFormat::LImageFormat(pixelformat_t format, int width, int height)
    : m_pixelFormat(format), m_width(width), m_height(height)
{
    SetDefaultAlignment();
}

void LImageFormat::Set(pixelformat_t format, int width, int height, uint64_t stride)
{
    m_pixelFormat = format;
    m_width = width;
    m_height = height;
    m_stride = stride;
}

uint64_t LImageFormat::GetMinWidthBytes() const
{
    const int bits = LImageGetBitsPerPixel(m_pixelFormat);
    if (bits == 0 || m_width <= 0)
        return 0;
    return (static_cast<uint64_t>(m_width) * bits / 8 + 3) & ~uint64_t(3);
}

LImageBuffer::LImageBuffer(const LImageFormat& format, bool allocate)
{
    if (allocate)
        AllocateNewBufferInternal(format, 0);
    else
        m_format = format;
}

LImageBuffer::~LImageBuffer()
{
    FreeStore();
}

void LImageBuffer::FreeStore()
{
    delete[] m_block;
    m_block = m_data = nullptr;
    m_capacity = 0;
}

void LImageBuffer::Destroy()
{
    m_format = LImageFormat();
    FreeStore();
}

bool LImageBuffer::AllocateNewBufferInternal(const LImageFormat& format, uint64_t stride)
{
    if (!format.IsValid()) {
        Destroy();
        return false;
    }
    if (stride == 0)
        stride = format.GetWidthBytes() ? format.GetWidthBytes() : format.GetMinWidthBytes();
    // Rows may be padded, never cut: readers take width x bits of each.
    const uint64_t rowBits =
        static_cast<uint64_t>(format.GetWidthPixels()) * LImageGetBitsPerPixel(format.GetPixelFormat());
    if (rowBits == 0 || stride < (rowBits + 7) / 8) {
        Destroy();
        return false;
    }
    const uint64_t height = static_cast<uint64_t>(format.GetHeightPixels());
    // Both factors are below 2^32 here, so the product cannot wrap.
    const uint64_t size = stride < kMaxStoreBytes ? height * stride : kMaxStoreBytes;
    const bool hadValidStore = m_data && m_format.IsValid();
    const uint64_t oldSize =
        static_cast<uint64_t>(m_format.GetHeightPixels()) * m_format.GetWidthBytes();
    m_format = format;
    m_format.Set(format.GetPixelFormat(), format.GetWidthPixels(), format.GetHeightPixels(), stride);
    if (hadValidStore && size <= oldSize && size >= oldSize / 2 && oldSize <= m_capacity)
        return true;
    FreeStore();
    if (size >= kMaxStoreBytes) {
        Destroy();
        return false;
    }
    unsigned char* block = LMemoryLargeArrayNew<unsigned char>(size + kLImageBufferAlignment);
    if (!block) {
        Destroy();
        return false;
    }
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    m_block = block;
    m_data = block + ((kLImageBufferAlignment - at % kLImageBufferAlignment) % kLImageBufferAlignment);
    m_capacity = size;
    return true;
}

void LImageBuffer::Assign(LImageBuffer& source)
{
    if (&source == this)
        return;
    if (!source.IsValid()) {
        source.Destroy();
        return;
    }
    FreeStore();
    m_format = source.m_format;
    m_block = source.m_block;
    m_data = source.m_data;
    m_capacity = source.m_capacity;
    source.m_block = source.m_data = nullptr;
    source.m_capacity = 0;
    source.m_format = LImageFormat();
}

void LImageBuffer::ClearBlackTransparent()
{
    if (!IsValid())
        return;
    std::memset(m_data, 0, static_cast<size_t>(GetWidthBytes() * GetHeightPixels()));
}

bool LImageBufferCopy(LImageBuffer& to, const LImageBuffer& from)
{
    if (!to.IsValid() || !from.IsValid() || !to.GetFormat().IsSamePixelFormat(from.GetFormat()) ||
        !to.GetFormat().IsSameSize(from.GetFormat()))
        return false;
    const uint64_t rowBytes = from.GetFormat().GetMinWidthBytes();
    if (rowBytes > to.GetWidthBytes() || rowBytes > from.GetWidthBytes())
        return false;
    for (int y = 0; y < from.GetHeightPixels(); ++y)
        std::memcpy(to.GetData() + uint64_t(y) * to.GetWidthBytes(),
                    from.GetData() + uint64_t(y) * from.GetWidthBytes(), static_cast<size_t>(rowBytes));
    return true;
}
