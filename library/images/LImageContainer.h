#pragma once

// Image files seen as a sequence of pages, numbered from 1: multi-page
// TIFF through the platform, single-image files as one page through the
// library's own decoders and encoders.

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LStream.h"
#include "library/core/LVector.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LImageCodec.h"
#include "library/images/LImageEncodeSettings.h"

class PImagePagesReader;
class LVectorImage;

enum LAnimationDisposalMethod : int { kLAnimationDisposalNone = 0 };

struct LImageContainerPage {
    LImageContainerPage* next = nullptr;
    LImageFormat format;
    // As stored in the file.
    int bitsPerPixel = 0;
    unsigned long delay = 0;
    LAnimationDisposalMethod disposal = kLAnimationDisposalNone;
};

class LImageContainerReader {
public:
    explicit LImageContainerReader(LImageCodecID codec) : m_codec(codec) {}
    virtual ~LImageContainerReader();
    LImageContainerReader(const LImageContainerReader&) = delete;
    LImageContainerReader& operator=(const LImageContainerReader&) = delete;

    virtual LProcessResult Open(LProcessInterface& pi) = 0;
    // The first page number.
    virtual unsigned long GetPageIterator() { return 1; }
    virtual unsigned long GetPageCount() { return m_pageCount; }
    // The invalid format beyond the pages.
    virtual LImageFormat GetPageFormat(unsigned long page);
    virtual int GetOriginalBitsPerPixel(unsigned long page);
    virtual LProcessResult GetPageImageBuffer(LProcessInterface& pi, LImageBuffer& image, unsigned long page) = 0;
    virtual LAnimationDisposalMethod GetAnimationDisposalMethod(unsigned long page);
    virtual LProcessResult Close() = 0;
    virtual bool GetDefaultDPI(double& x, double& y) { return false; }
    virtual void* GetExtraInfo() { return m_extraInfo; }

protected:
    const LImageContainerPage* FindPage(unsigned long page) const;
    // False when memory runs out.
    bool AppendPage(const LImageFormat& format, int bitsPerPixel);

    LImageCodecID m_codec;
    LImageContainerPage* m_firstPage = nullptr;
    unsigned long m_pageCount = 0;
    LImageContainerPage* m_lastPage = nullptr;
    void* m_extraInfo = nullptr;
};

class LImageContainerWriter {
public:
    explicit LImageContainerWriter(LImageCodecID codec) : m_codec(codec) {}
    virtual ~LImageContainerWriter() = default;
    LImageContainerWriter(const LImageContainerWriter&) = delete;
    LImageContainerWriter& operator=(const LImageContainerWriter&) = delete;

    // HEIF, APNG and TIFF hold several pages.
    virtual bool IsSupportMultiplePages();
    virtual bool GetDefaultDPI(double& x, double& y) { return false; }
    virtual LProcessResult Open(LProcessInterface& pi) = 0;
    virtual LProcessResult AddPage(LProcessInterface& pi, LImageBuffer& image) = 0;
    virtual LProcessResult AddPage(LProcessInterface& pi, LVectorImage& image) { return LProcessResultFailed; }
    virtual LProcessResult AddPage(LProcessInterface& pi, LImageBuffer& image, unsigned long delay,
                                   LAnimationDisposalMethod disposal)
    {
        return LProcessResultFailed;
    }
    // True when the file was completed.
    virtual bool Close() = 0;

    unsigned long GetPagesWritten() const { return m_pagesWritten; }

protected:
    LImageCodecID m_codec;
    unsigned long m_pagesWritten = 0;
};

// One page: the SVG document rendered at the owner's resolution. The
// stream is the owner's, positioned at the start of the file.
template <class S>
class LImageContainerSVGReader : public LImageContainerReader {
public:
    LImageContainerSVGReader(LImageCodecID codec, S& stream, double dpi)
        : LImageContainerReader(codec), m_stream(&stream), m_dpi(dpi)
    {
    }

    LProcessResult Open(LProcessInterface& pi) override;
    LProcessResult GetPageImageBuffer(LProcessInterface& pi, LImageBuffer& image, unsigned long page) override;
    LProcessResult Close() override { return LProcessResultDone; }

private:
    LProcessResult Render(LProcessInterface& pi, LImageBuffer& image);

    S* m_stream;
    double m_dpi;
    // Held from Open until the first request.
    LImageBuffer m_page;
};

// One page: the file decoded by the library's decoder of its codec. The
// stream is the owner's, positioned at the start of the file.
template <class S>
class LImageContainerLegacyReader : public LImageContainerReader {
public:
    LImageContainerLegacyReader(LImageCodecID codec, S& stream) : LImageContainerReader(codec), m_stream(&stream) {}

    LProcessResult Open(LProcessInterface& pi) override;
    LProcessResult GetPageImageBuffer(LProcessInterface& pi, LImageBuffer& image, unsigned long page) override;
    LProcessResult Close() override { return LProcessResultDone; }

private:
    S* m_stream;
    // Held from Open until the first request.
    LImageBuffer m_page;
};

// One page written by the library's encoder of the codec into the owner's
// stream.
template <class S>
class LImageContainerLegacyWriter : public LImageContainerWriter {
public:
    LImageContainerLegacyWriter(LImageCodecID codec, S& stream, const LImageEncodeSettings* settings)
        : LImageContainerWriter(codec), m_stream(&stream), m_settings(settings)
    {
    }

    LProcessResult Open(LProcessInterface& pi) override;
    LProcessResult AddPage(LProcessInterface& pi, LImageBuffer& image) override;
    using LImageContainerWriter::AddPage;
    // The owner closes the stream.
    bool Close() override { return true; }

private:
    S* m_stream;
    const LImageEncodeSettings* m_settings;
};

// Every page of a TIFF file, read through the platform by path.
class LImageContainerImageIOReader : public LImageContainerReader {
public:
    LImageContainerImageIOReader(LImageCodecID codec, const char* path);
    ~LImageContainerImageIOReader() override;

    LProcessResult Open(LProcessInterface& pi) override;
    unsigned long GetPageCount() override;
    LImageFormat GetPageFormat(unsigned long page) override;
    int GetOriginalBitsPerPixel(unsigned long page) override;
    LProcessResult GetPageImageBuffer(LProcessInterface& pi, LImageBuffer& image, unsigned long page) override;
    LProcessResult Close() override;

    bool _GetPageImageBuffer(LProcessInterface& pi, LImageBuffer& image, unsigned long page, bool);

private:
    char m_path[260] = {};
    PImagePagesReader* m_source = nullptr;
};

// A multi-page TIFF: the pages are kept until Close writes them all to the
// path, which the writer holds locked from Open.
class LImageContainerImageIOWriter : public LImageContainerWriter {
public:
    LImageContainerImageIOWriter(LImageCodecID codec, const char* path);
    // A file never completed is deleted.
    ~LImageContainerImageIOWriter() override;

    LProcessResult Open(LProcessInterface& pi) override;
    LProcessResult AddPage(LProcessInterface& pi, LImageBuffer& image) override;
    using LImageContainerWriter::AddPage;
    bool Close() override;

private:
    void ClearPages();

    char m_path[260] = {};
    int m_descriptor = -1;
    LVector<LImageBuffer*> m_pages;
};

// Owns the reader a file's codec needs and the file itself, held under a
// shared lock while it is read.
class LImageContainerReaderGeneric {
public:
    LImageContainerReaderGeneric() = default;
    ~LImageContainerReaderGeneric();
    LImageContainerReaderGeneric(const LImageContainerReaderGeneric&) = delete;
    LImageContainerReaderGeneric& operator=(const LImageContainerReaderGeneric&) = delete;

    // The codec from the extension; SVG is rendered at dpi. 2 for a codec
    // nothing here reads or a file that cannot be opened; else the
    // reader's Open.
    LProcessResult Open(LProcessInterface& pi, const char* path, double dpi = 96, uint32_t waitMs = 1000);
    // Null until Open succeeded.
    LImageContainerReader* GetReader() { return m_reader; }
    void Close();

private:
    LInputStreamFile m_stream;
    LImageContainerReader* m_reader = nullptr;
};

// Owns the writer a codec needs; pages go to a temporary file beside the
// target, which replaces the target only once the writer completed it.
class LImageContainerWriterGeneric {
public:
    LImageContainerWriterGeneric() = default;
    // A file never completed is removed; the target stays as it was.
    ~LImageContainerWriterGeneric();
    LImageContainerWriterGeneric(const LImageContainerWriterGeneric&) = delete;
    LImageContainerWriterGeneric& operator=(const LImageContainerWriterGeneric&) = delete;

    LProcessResult Open(LProcessInterface& pi, const char* path, const LImageEncodeSettings* settings = nullptr);
    LImageContainerWriter* GetWriter() { return m_writer; }
    // True when the file was completed and put in place.
    bool Close();

private:
    void Discard();

    char m_target[260] = {};
    char m_temporary[270] = {};
    LOutputStreamFile m_stream;
    LImageContainerWriter* m_writer = nullptr;
};
