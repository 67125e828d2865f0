/*
 * Turns an image path into a reader or writer of numbered pages. The reading owner chooses by the
 * path's codec: the platform's page reader for TIFF, a renderer for SVG, a decoder run for the
 * rest. The single-page readers do their work in Open, keep the picture in m_page and answer the
 * first request from it; later ones may have to read the file again. They borrow the owner's
 * stream, so they are of no use once it is closed. On the writing side the pages reach the target
 * path only through a successful Close of the owner; any other end goes through Discard.
 */
#include "library/images/LImageContainer.h"

#include <cstring>
#include <new>

#include "library/core/LStream.h"
#include "library/core/LFile.h"
#include "library/images/LImageLoad.h"
#include "library/images/LImagePixelConvert.h"
#include "library/images/LImageSave.h"
#include "library/images/LSVGReader.h"
#include "library/images/LVectorImage.h"
#include "library/images/LVectorImageRender.h"
#include "platform/drawing/PImagePages.h"

namespace {

constexpr LImageCodecID kLImageContainerAPNG = 7;

// Pixels per metre from pixels per inch, 0 for none.
int LImageContainerPerMetre(double dpi)
{
    // 96 DPI gives 96 / 0.0254 = 3779.5, rounded to 3780. The upper bound keeps the result, about
    // 39 million at most, inside an int; a NaN fails the comparison and gives 0.
    return dpi > 0 && dpi < 1e6 ? static_cast<int>(dpi / 0.0254 + 0.5) : 0;
}

// A path that does not fit is kept empty, so that Open refuses it.
void LImageContainerCopyPath(char (&dst)[260], const char* path)
{
    dst[0] = 0;
    // The longest path that fits has 259 characters, as the copy takes the terminator along. A
    // null path also leaves the array empty.
    if (path && std::strlen(path) < sizeof dst)
        std::memcpy(dst, path, std::strlen(path) + 1);
}

} // namespace

// --- base ---

LImageContainerReader::~LImageContainerReader()
{
    for (LImageContainerPage* p = m_firstPage; p;) {
        // Read before the delete, since the link lives in the node being freed.
        LImageContainerPage* next = p->next;
        delete p;
        p = next;
    }
}

// Walks the list from its head, so page 1 is the head itself and page 3 is reached by following
// next twice. Page 0 and numbers above m_pageCount give null, which the getters below turn into an
// empty format, 0 or no disposal.
const LImageContainerPage* LImageContainerReader::FindPage(unsigned long page) const
{
    if (page < 1 || page > m_pageCount)
        return nullptr;
    const LImageContainerPage* p = m_firstPage;
    for (unsigned long n = 1; p && n < page; ++n)
        p = p->next;
    return p;
}

// The list owns the new node until the destructor. The count is raised only once the node is
// linked, so a failed allocation leaves list and count as they were, and m_pageCount stays the
// length of the list.
bool LImageContainerReader::AppendPage(const LImageFormat& format, int bitsPerPixel)
{
    auto* p = new (std::nothrow) LImageContainerPage;
    if (!p)
        return false;
    p->format = format;
    p->bitsPerPixel = bitsPerPixel;
    if (m_lastPage)
        m_lastPage->next = p;
    else
        m_firstPage = p;
    m_lastPage = p;
    ++m_pageCount;
    return true;
}

LImageFormat LImageContainerReader::GetPageFormat(unsigned long page)
{
    const LImageContainerPage* p = FindPage(page);
    return p ? p->format : LImageFormat();
}

int LImageContainerReader::GetOriginalBitsPerPixel(unsigned long page)
{
    const LImageContainerPage* p = FindPage(page);
    return p ? p->bitsPerPixel : 0;
}

LAnimationDisposalMethod LImageContainerReader::GetAnimationDisposalMethod(unsigned long page)
{
    const LImageContainerPage* p = FindPage(page);
    return p ? p->disposal : kLAnimationDisposalNone;
}

bool LImageContainerWriter::IsSupportMultiplePages()
{
    return m_codec == kLImageCodecHEIF || m_codec == kLImageContainerAPNG || m_codec == kLImageCodecTIFF;
}

namespace {

// The one page of a single-page reader: the page kept from Open while it is
// there, else read anew from the start of the stream.
template <class S, class ReadAgain>
LProcessResult LImageContainerOnePage(LImageBuffer& kept, unsigned long pageCount, S* stream, LImageBuffer& image,
                                      unsigned long page, ReadAgain readAgain)
{
    // A reader whose Open failed has no pages in its list and is refused here, before the stream
    // is touched.
    if (page != 1 || !pageCount)
        return LProcessResultFailed;
    if (kept.IsValid()) {
        image.Assign(kept);
        return image.IsValid() ? LProcessResultDone : LProcessResultFailed;
    }
    // Open has already read from this stream, so decoding again without the rewind would begin
    // wherever that stopped.
    if (!stream->Seek64(0))
        return LProcessResultFailed;
    return readAgain();
}

} // namespace

// --- SVG reader ---

template <class S>
LProcessResult LImageContainerSVGReader<S>::Render(LProcessInterface& pi, LImageBuffer& image)
{
    // Parsed at 96 DPI, the CSS pixel, then drawn at the owner's resolution.
    LVectorImage drawing;
    LProcessResult result = LVectorImageLoadSVG(pi, *m_stream, drawing, 96);
    if (result != LProcessResultDone)
        return result;
    LVectorImageImageBufferSaveData size;
    // Fractions are cut, so 96.7 becomes 96. A resolution out of range, NaN included, is passed on
    // as 0.
    size.dpi = m_dpi > 0 && m_dpi < 1e5 ? static_cast<int>(m_dpi) : 0;
    // Bounded as every picture read from a file.
    size.maxPixels = kLVectorImageMaxFileRenderPixels;
    size.timeLimitMs = kLVectorImageFileRenderMs;
    return LVectorImageSaveImageBuffer(pi, image, drawing, size);
}

template <class S>
LProcessResult LImageContainerSVGReader<S>::Open(LProcessInterface& pi)
{
    // A second Open would append a second page to a reader that can deliver only one.
    if (m_pageCount)
        return LProcessResultFailed;
    const LProcessResult result = Render(pi, m_page);
    if (result != LProcessResultDone)
        return result;
    // Recorded while m_page still holds the picture, so that GetPageFormat can answer after it was
    // handed out. The depth is a fixed 32, since a drawing stores none.
    return AppendPage(m_page.GetFormat(), 32) ? LProcessResultDone : LProcessResultFailed;
}

template <class S>
LProcessResult LImageContainerSVGReader<S>::GetPageImageBuffer(LProcessInterface& pi, LImageBuffer& image,
                                                               unsigned long page)
{
    // Handed out before: parsed and rendered again from the start.
    return LImageContainerOnePage(m_page, m_pageCount, m_stream, image, page, [&] { return Render(pi, image); });
}

// The member templates are defined in this source file, so a reader over another stream type needs
// its own instantiation here to link.
template class LImageContainerSVGReader<LInputStreamFile>;

// --- legacy reader and writer ---

template <class S>
LProcessResult LImageContainerLegacyReader<S>::Open(LProcessInterface& pi)
{
    if (m_pageCount)
        return LProcessResultFailed;
    // The whole picture is decoded here, so a file that cannot be decoded fails in Open and not at
    // the first page request. The load also reports the depth stored in the file, which can differ
    // from that of the buffer.
    LProcessImageLoad<S> job;
    job.stream = m_stream;
    job.codec = LImageCodec(m_codec);
    job.image = &m_page;
    const LProcessResult result = Process(pi, job);
    if (result != LProcessResultDone)
        return result;
    return AppendPage(m_page.GetFormat(), job.bitsPerPixel) ? LProcessResultDone : LProcessResultFailed;
}

template <class S>
LProcessResult LImageContainerLegacyReader<S>::GetPageImageBuffer(LProcessInterface& pi, LImageBuffer& image,
                                                                  unsigned long page)
{
    // Handed out before: decoded again from the start of the file.
    return LImageContainerOnePage(m_page, m_pageCount, m_stream, image, page, [&] {
        LProcessImageLoad<S> job;
        job.stream = m_stream;
        job.codec = LImageCodec(m_codec);
        job.image = &image;
        return Process(pi, job);
    });
}

template <class S>
LProcessResult LImageContainerLegacyWriter<S>::Open(LProcessInterface& pi)
{
    // There is nothing to prepare: the owner opens the stream before it creates this writer.
    pi.SetProgress(1);
    return LProcessResultDone;
}

template <class S>
LProcessResult LImageContainerLegacyWriter<S>::AddPage(LProcessInterface& pi, LImageBuffer& image)
{
    LProcessResult result = LProcessResultFailed;
    // Once a page was saved, further calls fail without touching the stream, so a second page
    // cannot be appended to a finished single-image file.
    if (!m_pagesWritten) {
        LProcessImageSave<S> job;
        job.image = &image;
        job.codec = LImageCodec(m_codec);
        job.settings = m_settings;
        job.stream = m_stream;
        result = Process(pi, job);
        if (result == LProcessResultDone)
            ++m_pagesWritten;
    }
    pi.SetProgress(1);
    return result;
}

template class LImageContainerLegacyReader<LInputStreamFile>;
template class LImageContainerLegacyWriter<LOutputStreamFile>;

// --- multi-page reader ---

LImageContainerImageIOReader::LImageContainerImageIOReader(LImageCodecID codec, const char* path)
    : LImageContainerReader(codec)
{
    LImageContainerCopyPath(m_path, path);
}

LImageContainerImageIOReader::~LImageContainerImageIOReader()
{
    Close();
}

LProcessResult LImageContainerImageIOReader::Open(LProcessInterface& pi)
{
    // A source that is already open is kept: opening over it would lose the only pointer to it.
    if (!m_path[0] || m_source)
        return LProcessResultFailed;
    m_source = PImagePagesOpen(m_path);
    return m_source ? LProcessResultDone : LProcessResultFailed;
}

// The count comes from the platform source, because this reader never fills the base class's page
// list. That is why format and depth are overridden too, and why the inherited disposal getter
// finds no page and reports none.
unsigned long LImageContainerImageIOReader::GetPageCount()
{
    return static_cast<unsigned long>(PImagePagesGetCount(m_source));
}

bool LImageContainerImageIOReader::_GetPageImageBuffer(LProcessInterface& pi, LImageBuffer& image,
                                                       unsigned long page, bool)
{
    PImagePageInfo info;
    // Pages count from 1 here but from 0 in the platform calls, so page 3 is index 2. The test for
    // 0 must come first, as 0 - 1 would wrap to the largest unsigned value.
    if (page < 1 || !PImagePagesGetInfo(m_source, page - 1, &info))
        return false;
    LImageFormat format(kLPFB8G8R8A8, info.width, info.height);
    format.SetResolution(LImageContainerPerMetre(info.dpiX), LImageContainerPerMetre(info.dpiY));
    // Read into a local buffer, so that a page that fails halfway leaves the caller's image alone.
    LImageBuffer decoded;
    if (!decoded.AllocateNewBuffer(format) ||
        !PImagePagesRead(m_source, page - 1, decoded.GetData(), decoded.GetWidthBytes()))
        return false;
    image.Assign(decoded);
    return true;
}

LProcessResult LImageContainerImageIOReader::GetPageImageBuffer(LProcessInterface& pi, LImageBuffer& image,
                                                                unsigned long page)
{
    return _GetPageImageBuffer(pi, image, page, true) ? LProcessResultDone : LProcessResultFailed;
}

LImageFormat LImageContainerImageIOReader::GetPageFormat(unsigned long page)
{
    // The format is taken from a fully decoded page, so asking for it costs as much as reading the
    // page. The void interface keeps that work out of the caller's progress.
    LImageBuffer image;
    LProcessInterfaceVoid quiet;
    return _GetPageImageBuffer(quiet, image, page, false) ? image.GetFormat() : LImageFormat();
}

int LImageContainerImageIOReader::GetOriginalBitsPerPixel(unsigned long page)
{
    PImagePageInfo info;
    return page >= 1 && PImagePagesGetInfo(m_source, page - 1, &info) ? info.bitsPerPixel : 0;
}

LProcessResult LImageContainerImageIOReader::Close()
{
    PImagePagesClose(m_source);
    // The owner calls Close and the destructor calls it again; without the reset the second call
    // would be given a source already closed.
    m_source = nullptr;
    return LProcessResultDone;
}

// --- multi-page writer ---

LImageContainerImageIOWriter::LImageContainerImageIOWriter(LImageCodecID codec, const char* path)
    : LImageContainerWriter(codec)
{
    LImageContainerCopyPath(m_path, path);
}

LImageContainerImageIOWriter::~LImageContainerImageIOWriter()
{
    // A descriptor still held means that Close never succeeded. The file is deleted before the
    // lock is given up, so that it cannot be one that another writer has meanwhile locked and
    // begun.
    if (m_descriptor >= 0)
        PImagePagesDeleteFile(m_path);
    ClearPages();
    PImagePagesUnlockFile(m_descriptor);
}

void LImageContainerImageIOWriter::ClearPages()
{
    // The vector holds plain pointers, so the buffers are freed by hand and the count is then
    // reset, which lets Close and the destructor both call this.
    for (LImageBuffer* page : m_pages)
        delete page;
    m_pages.SetCount(0);
}

LProcessResult LImageContainerImageIOWriter::Open(LProcessInterface& pi)
{
    // Only TIFF has a multi-page encoder here.
    if (!m_path[0] || m_codec != kLImageCodecTIFF)
        return LProcessResultFailed;
    // Gives up the lock of an earlier Open before its descriptor is overwritten.
    PImagePagesUnlockFile(m_descriptor);
    m_descriptor = PImagePagesLockFile(m_path);
    return m_descriptor >= 0 ? LProcessResultDone : LProcessResultFailed;
}

LProcessResult LImageContainerImageIOWriter::AddPage(LProcessInterface& pi, LImageBuffer& image)
{
    if (m_descriptor < 0 || !image.IsValid())
        return LProcessResultFailed;
    auto* page = new (std::nothrow) LImageBuffer;
    if (!page)
        return LProcessResultFailed;
    // Each page is stored as its own 32-bit copy with the resolution of the source, so the caller
    // may change or reuse its image after this call.
    LImageFormat format(kLPFB8G8R8A8, image.GetWidthPixels(), image.GetHeightPixels());
    format.SetResolution(image.GetFormat().GetResolutionX(), image.GetFormat().GetResolutionY());
    // The vector owns the page only once Add succeeded, and Add comes last; after a failure of any
    // of the three the page is still ours to delete.
    if (!page->AllocateNewBuffer(format) || !LConvertPixelFormat(*page, image) || !m_pages.Add(page)) {
        delete page;
        return LProcessResultFailed;
    }
    ++m_pagesWritten;
    return LProcessResultDone;
}

bool LImageContainerImageIOWriter::Close()
{
    // Without pages nothing is written and the descriptor stays held, so the destructor removes
    // the file.
    if (m_descriptor < 0 || m_pages.IsEmpty())
        return false;
    LVector<PImagePageData> data;
    bool ok = true;
    for (LImageBuffer* page : m_pages) {
        PImagePageData d;
        d.width = page->GetWidthPixels();
        d.height = page->GetHeightPixels();
        d.bytesPerRow = page->GetWidthBytes();
        // Only borrowed: the buffers in m_pages must live until PImagePagesWrite returns, which is
        // why ClearPages comes after it.
        d.pixels = page->GetData();
        // Back from pixels per metre to pixels per inch: 3780 * 0.0254 is 96.012.
        d.dpiX = page->GetFormat().GetResolutionX() * 0.0254;
        d.dpiY = page->GetFormat().GetResolutionY() * 0.0254;
        ok = ok && data.Add(d);
    }
    ok = ok && PImagePagesWrite(m_path, data.GetItems(), data.GetCount());
    // Resetting the descriptor marks the file as completed, so the destructor will not delete it.
    // After a failed write it stays set and the file goes with the writer.
    if (ok) {
        PImagePagesUnlockFile(m_descriptor);
        m_descriptor = -1;
    }
    ClearPages();
    return ok;
}

// --- owners ---

LImageContainerReaderGeneric::~LImageContainerReaderGeneric()
{
    Close();
}

LProcessResult LImageContainerReaderGeneric::Open(LProcessInterface& pi, const char* path, double dpi,
                                                  uint32_t waitMs)
{
    // One reader at a time: Close has to come before the next Open. After a failed Open the object
    // can be used again at once.
    if (m_reader || !path)
        return LProcessResultFailed;
    LImageCodec codec;
    codec.InitFromFilePath(path);
    if (!codec.IsValid() || !m_stream.Open(path, waitMs))
        return LProcessResultFailed;
    // TIFF is tested first because LImageLoadHasDecoder accepts it too, and the decoder run would
    // show it as a single page. The TIFF reader opens the path itself; m_stream then serves only
    // to hold the file.
    if (codec.id == kLImageCodecTIFF)
        m_reader = new (std::nothrow) LImageContainerImageIOReader(codec.id, path);
    else if (codec.id == kLImageCodecSVG)
        m_reader = new (std::nothrow) LImageContainerSVGReader<LInputStreamFile>(codec.id, m_stream, dpi);
    else if (LImageLoadHasDecoder(codec.id))
        m_reader = new (std::nothrow) LImageContainerLegacyReader<LInputStreamFile>(codec.id, m_stream);
    const LProcessResult result = m_reader ? m_reader->Open(pi) : LProcessResultFailed;
    if (result != LProcessResultDone)
        Close();
    return result;
}

void LImageContainerReaderGeneric::Close()
{
    // The reader goes before the stream, since the single-page readers keep a pointer to it.
    if (m_reader)
        m_reader->Close();
    delete m_reader;
    m_reader = nullptr;
    m_stream.Close();
}

LImageContainerWriterGeneric::~LImageContainerWriterGeneric()
{
    Discard();
}

void LImageContainerWriterGeneric::Discard()
{
    // The multi-page writer removes its own file when dropped unfinished.
    delete m_writer;
    m_writer = nullptr;
    m_stream.Close();
    if (m_temporary[0])
        PImagePagesDeleteFile(m_temporary);
    m_temporary[0] = 0;
}

LProcessResult LImageContainerWriterGeneric::Open(LProcessInterface& pi, const char* path,
                                                  const LImageEncodeSettings* settings)
{
    // With at most 259 characters in the path, the temporary name with its suffix and terminator
    // takes at most 268 of the 270 bytes.
    if (m_writer || !path || std::strlen(path) >= sizeof m_target)
        return LProcessResultFailed;
    LImageCodec codec;
    codec.InitFromFilePath(path);
    if (!codec.IsValid())
        return LProcessResultFailed;
    std::memcpy(m_target, path, std::strlen(path) + 1);
    std::memcpy(m_temporary, path, std::strlen(path));
    // Nine bytes are the eight characters of the suffix and its terminator, which the copy before
    // left out.
    std::memcpy(m_temporary + std::strlen(path), ".partial", 9);
    if (codec.id == kLImageCodecTIFF) {
        m_writer = new (std::nothrow) LImageContainerImageIOWriter(codec.id, m_temporary);
    } else if (LImageSaveHasEncoder(codec.id)) {
        if (!m_stream.Open(m_temporary, 1000)) {
            // The name is cleared because the file was not opened here, so no later Discard may
            // delete it.
            m_temporary[0] = 0;
            return LProcessResultFailed;
        }
        m_writer = new (std::nothrow) LImageContainerLegacyWriter<LOutputStreamFile>(codec.id, m_stream, settings);
    }
    const LProcessResult result = m_writer ? m_writer->Open(pi) : LProcessResultFailed;
    // An open stream shows that the temporary file was created by this call, for instance when
    // only the writer's allocation failed; then the name is kept and Discard deletes the file.
    if (result != LProcessResultDone) {
        // A temporary file another writer holds is not ours to remove.
        if (!m_stream.IsOpen())
            m_temporary[0] = 0;
        Discard();
    }
    return result;
}

bool LImageContainerWriterGeneric::Close()
{
    if (!m_writer)
        return false;
    bool ok = m_writer->Close();
    // Closed before the move, so that nothing is still being written when the file takes its final
    // name.
    m_stream.Close();
    ok = ok && LFile::MoveFile(m_temporary, m_target);
    // With the name cleared, the Discard below frees the writer but deletes nothing. After a
    // failure the name is still set and the temporary file is removed.
    if (ok)
        m_temporary[0] = 0;
    Discard();
    return ok;
}
