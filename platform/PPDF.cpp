/*
 * Writes a PDF through cairo into a temporary file and renames it over the target once the
 * document is complete. Creating the context ties a PPDFDocument to it and enters the pair in a
 * locked table, where the page and close functions look the document up. Cairo hands its output to
 * PPDFWrite, which stores it through the document's descriptor. Closing finishes the surface,
 * flushes the file and renames it, in that order. A document released without a successful close
 * removes its temporary in the destructor.
 */
#include "platform/PPDF.h"

#include <cairo-pdf.h>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "platform/PCairoPrivate.h"

// The document behind a PDF context is the context's owner object, so it
// lives exactly as long as the context; a table finds it from the context,
// whose inside belongs to the drawing code.

namespace {

// The context holds the reference to this object, so gc points back without one; a counted
// reference here would form a cycle that frees neither.
class PPDFDocument : public PObject {
public:
    // The final path with links already resolved, so the rename replaces the file and not the
    // link.
    std::string target;
    std::string temporary;
    // Set to -1 as soon as it is closed, so that the destructor does not close the number a second
    // time.
    int fd = -1;
    cairo_surface_t* surface = nullptr;
    const PGC* gc = nullptr;
    double defaultWidth = 0, defaultHeight = 0;
    // The size the surface has now. It differs from the default after a page with a box of its
    // own.
    double pageWidth = 0, pageHeight = 0;
    // Cairo's device space is y down; when the context does not flip into
    // it by itself, the surface's device offset supplies the page height.
    bool offsetFlip = false;
    bool pageOpen = false;
    // Set by the first close even when that close fails; written tells how it ended, and later
    // closes answer with it.
    bool closed = false;
    bool written = false;
    // Stays set after the first failed write, so a document with a gap in it can't be put in
    // place.
    bool writeFailed = false;
    // Set while an abandoned document is torn down: its bytes go nowhere.
    bool discarding = false;

protected:
    ~PPDFDocument() override;
};

// A static inside a function is built on first use, so the lock and the table don't depend on the
// order in which files are initialised.
std::mutex& PPDFTableLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_map<const PGC*, PPDFDocument*>& PPDFTable()
{
    static std::unordered_map<const PGC*, PPDFDocument*> table;
    return table;
}

PPDFDocument* PPDFFind(const PGC* gc)
{
    if (!gc)
        return nullptr;
    std::lock_guard<std::mutex> hold(PPDFTableLock());
    const auto it = PPDFTable().find(gc);
    return it == PPDFTable().end() ? nullptr : it->second;
}

// The table entry goes first, so that no lookup finds a document being torn down. Destroying an
// unfinished surface makes cairo write out the rest of the PDF, so discarding is set before that
// and the descriptor is closed after it.
PPDFDocument::~PPDFDocument()
{
    if (gc) {
        std::lock_guard<std::mutex> hold(PPDFTableLock());
        PPDFTable().erase(gc);
    }
    if (!closed)
        discarding = true;
    if (surface)
        cairo_surface_destroy(surface);
    if (fd >= 0)
        close(fd);
    // After a successful close the temporary has become the target; after a failed one its name
    // was cleared. Otherwise the half-made file is removed here.
    if (!written && !temporary.empty())
        unlink(temporary.c_str());
}

// Cairo's stream callback. A write may take only part of the data: of 4096 bytes, 1000 may go
// first and the loop then offers the other 3096. An error status returned here puts the surface
// into an error state, which the close checks.
cairo_status_t PPDFWrite(void* closure, const unsigned char* data, unsigned int length)
{
    PPDFDocument* doc = static_cast<PPDFDocument*>(closure);
    if (doc->discarding)
        return CAIRO_STATUS_SUCCESS;
    if (doc->writeFailed || doc->fd < 0)
        return CAIRO_STATUS_WRITE_ERROR;
    unsigned int done = 0;
    while (done < length) {
        const ssize_t n = write(doc->fd, data + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            doc->writeFailed = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        done += static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

// Cairo turns metadata into PDF text strings and fails the whole document
// on bytes that are not UTF-8.
bool PPDFIsUTF8(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p;
        int more = 0;
        // The smallest value that needs this many bytes. It rejects overlong forms: C0 80 decodes
        // to 0, which is below 0x80.
        uint32_t least = 0;
        if (c < 0x80) {
            ++p;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            more = 1;
            c &= 0x1F;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            c &= 0x0F;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            c &= 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        ++p;
        for (int i = 0; i < more; ++i, ++p) {
            // The terminating zero fails this test too, so a sequence cut off at the end of the
            // text is refused without reading past it.
            if ((*p & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as
            // 0x20AC.
            c = (c << 6) | (*p & 0x3F);
        }
        // Also refuses values past the end of Unicode and the surrogates, which UTF-8 may not
        // carry.
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
    }
    return true;
}

bool PPDFUsableSize(double width, double height)
{
    return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0 &&
           width <= PGCMaxCoordinate && height <= PGCMaxCoordinate;
}

// A link is followed, so that the file it names is replaced and the link
// stays. Empty when the path names something other than a file, or a link
// that leads nowhere.
std::string PPDFResolveTarget(const char* path, bool& exists, mode_t& mode)
{
    std::string target = path;
    struct stat info;
    // lstat looks at the link itself; stat would follow it and hide that the path is a link.
    exists = lstat(path, &info) == 0;
    if (exists && S_ISLNK(info.st_mode)) {
        char* resolved = realpath(path, nullptr);
        if (!resolved)
            return std::string();
        target = resolved;
        std::free(resolved);
        exists = stat(target.c_str(), &info) == 0;
    }
    if (exists && !S_ISREG(info.st_mode))
        return std::string();
    // Only the permission, set-id and sticky bits are kept, for fchmod on the temporary. With
    // nothing there yet the mode is 0 and unused.
    mode = exists ? (info.st_mode & 07777) : 0;
    return target;
}

// A new file gets the ordinary permissions less the umask; a replaced one
// keeps its own.
int PPDFCreateTemporary(const std::string& target, bool exists, mode_t mode, std::string& name)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    // For "a.pdf" a name looks like "a.pdf.k3x9qz.tmp". It lies beside the target because rename
    // can't cross file systems. O_EXCL fails on a name already taken, and only that or an
    // interrupted call is worth another try.
    for (int attempt = 0; attempt < 64; ++attempt) {
        name = target + ".";
        for (int i = 0; i < 6; ++i)
            name += kLetters[source() % 36];
        name += ".tmp";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            exists ? 0600 : 0666);
        if (fd >= 0) {
            // The file starts as 0600, so nobody else can open it before it has the old file's
            // mode. fchmod isn't narrowed by the umask, so the mode arrives whole.
            if (exists && fchmod(fd, mode) != 0) {
                close(fd);
                unlink(name.c_str());
                break;
            }
            return fd;
        }
        if (errno != EEXIST && errno != EINTR)
            break;
    }
    // An empty name tells the document's destructor that there is nothing to unlink.
    name.clear();
    return -1;
}

// Must run again whenever pageHeight changes. With y mirrored about 0 on a page 842 high, the
// bottom edge y = 0 lands on device 842 and the top edge y = 842 on device 0.
void PPDFSetDeviceOffset(PPDFDocument* doc)
{
    if (doc->offsetFlip)
        cairo_surface_set_device_offset(doc->surface, 0, doc->pageHeight);
}

// Flushes the folder entry, so that the rename itself survives a power loss. The file is already
// in place, so errors are ignored. "/x/a.pdf" gives "/x", "/a.pdf" gives "/" and "a.pdf" gives
// ".".
void PPDFSyncFolder(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string folder =
        slash == 0 ? "/" : (slash == std::string::npos ? "." : target.substr(0, slash));
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

} // namespace

PGC* PGCPDFContextCreate(const char* path, PRect mediaBox, const PPDFMetadata* metadata)
{
    const double width = mediaBox.size.width, height = mediaBox.size.height;
    if (!path || !*path || !PPDFUsableSize(width, height))
        return nullptr;
    bool exists = false;
    mode_t mode = 0;
    const std::string target = PPDFResolveTarget(path, exists, mode);
    if (target.empty())
        return nullptr;

    PPDFDocument* doc = new PPDFDocument;
    doc->target = target;
    doc->fd = PPDFCreateTemporary(target, exists, mode, doc->temporary);
    doc->defaultWidth = doc->pageWidth = width;
    doc->defaultHeight = doc->pageHeight = height;
    // From here on each failure just releases the document, whose destructor undoes whatever was
    // already made.
    if (doc->fd < 0) {
        doc->Release();
        return nullptr;
    }
    doc->surface = cairo_pdf_surface_create_for_stream(&PPDFWrite, doc, width, height);
    // Cairo reports failure through the surface's status and not through a null pointer.
    if (cairo_surface_status(doc->surface) != CAIRO_STATUS_SUCCESS) {
        doc->Release();
        return nullptr;
    }
    if (metadata && metadata->title && *metadata->title && PPDFIsUTF8(metadata->title))
        cairo_pdf_surface_set_metadata(doc->surface, CAIRO_PDF_METADATA_TITLE, metadata->title);
    if (metadata && metadata->creator && *metadata->creator && PPDFIsUTF8(metadata->creator))
        cairo_pdf_surface_set_metadata(doc->surface, CAIRO_PDF_METADATA_CREATOR,
                                       metadata->creator);

    // The context retains the document; the creator's reference goes.
    PGC* gc = PGCCreateForCairoSurface(doc->surface, doc);
    // Past this point doc is valid only through the context's reference.
    doc->Release();
    if (!gc)
        return nullptr;
    // A context that knows no height for a surface that is not a bitmap
    // mirrors y about 0; the offset moves the page back under it.
    doc->offsetFlip = PGCBitmapContextGetHeight(gc) == 0;
    PPDFSetDeviceOffset(doc);
    // The destructor erases the table entry by this pointer, so it is set before the entry is
    // made.
    doc->gc = gc;
    {
        std::lock_guard<std::mutex> hold(PPDFTableLock());
        PPDFTable()[gc] = doc;
    }
    return gc;
}

bool PGCIsPDFContext(const PGC* gc)
{
    return PPDFFind(gc) != nullptr;
}

void PGCBeginPage(PGC* gc, const PRect* mediaBox)
{
    PPDFDocument* doc = PPDFFind(gc);
    if (!doc || doc->closed || doc->pageOpen)
        return;
    double width = doc->defaultWidth, height = doc->defaultHeight;
    if (mediaBox && PPDFUsableSize(mediaBox->size.width, mediaBox->size.height)) {
        width = mediaBox->size.width;
        height = mediaBox->size.height;
    }
    // Compared with the last page's size, not the default, so a page without a box goes back to
    // the default after a larger one. Cairo wants the size changed before anything is drawn on the
    // page.
    if (width != doc->pageWidth || height != doc->pageHeight) {
        cairo_pdf_surface_set_size(doc->surface, width, height);
        doc->pageWidth = width;
        doc->pageHeight = height;
        PPDFSetDeviceOffset(doc);
    }
    doc->pageOpen = true;
}

void PGCEndPage(PGC* gc)
{
    PPDFDocument* doc = PPDFFind(gc);
    if (!doc || doc->closed || !doc->pageOpen)
        return;
    cairo_surface_show_page(doc->surface);
    doc->pageOpen = false;
}

bool PGCPDFContextClose(PGC* gc)
{
    PPDFDocument* doc = PPDFFind(gc);
    if (!doc)
        return false;
    if (doc->closed)
        return doc->written;
    // Has to come before closed is set, since PGCEndPage does nothing on a closed document.
    PGCEndPage(gc);
    doc->closed = true;
    // Finishing sends the remaining bytes through PPDFWrite, so the descriptor must still be open
    // and the status is read only afterwards.
    cairo_surface_finish(doc->surface);
    bool ok = cairo_surface_status(doc->surface) == CAIRO_STATUS_SUCCESS && !doc->writeFailed;
    // Flushed before the rename, so that after a crash the path can't name a file whose data never
    // reached the disk.
    ok = ok && fsync(doc->fd) == 0;
    if (close(doc->fd) != 0)
        ok = false;
    doc->fd = -1;
    ok = ok && rename(doc->temporary.c_str(), doc->target.c_str()) == 0;
    if (!ok) {
        unlink(doc->temporary.c_str());
        doc->temporary.clear();
        return false;
    }
    doc->written = true;
    PPDFSyncFolder(doc->target);
    return true;
}
