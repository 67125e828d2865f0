/*
 * Reads a MusicXML document, plain or packed in an .mxl archive, into a score and then refines the
 * layout of the result. ProcessScore drives it: LoadDocument brings in the text and a tree without
 * its parts, ReadPartTexts or ReadParts feeds the parts through BeginPart, ReadMeasures and
 * EndPart, and the layout passes follow once the whole score exists. The text is split where its
 * nesting is plain, so that the tree of one measure at a time stands beside the score; otherwise
 * the document is read whole. The member partRead carries the position within the current part
 * between calls, and textMark the place from which error lines are counted. Failures leave a code
 * and a detail for GetErrorText, while a requested stop returns without either.
 */
#include "app/interchange/MVMusicXMLToScore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/model/MVScoreIterator.h"
#include "app/model/MVScoreQueries.h"
#include "app/model/MVTextMeasure.h"
#include "library/net/LMiniZip.h"
#include "library/core/LCharsets.h"
#include "library/core/LFile.h"
#include "library/core/LFolder.h"
#include "library/core/LMemory.h"
#include "library/core/LStream.h"

namespace {

// Bars of one measure start this wide; the notes widen them.
constexpr float kMVMusicXMLNewBarWidth = 0.325f;

bool MVMusicXMLExtensionIs(const char* path, const char* extension)
{
    // The extension is compared with its dot and without regard to case, so "Song.MXL" matches
    // ".mxl"; a path without an extension matches nothing.
    char found[260];
    if (!LFile::_GetFileExtensionFromPath(found, path))
        return false;
    return strcasecmp(found, extension) == 0;
}

// Passes the extraction's reports on and keeps its error text for the
// import's own detail.
class MVMusicXMLUnpackProcess : public LProcessInterfaceNested {
public:
    explicit MVMusicXMLUnpackProcess(LProcessInterface& parent) : LProcessInterfaceNested(parent) {}
    void SetError(const char* text) override
    {
        // A null text is kept as an empty one, which LoadDocument takes as a sign to use its own
        // wording.
        error = text ? text : "";
        LProcessInterfaceNested::SetError(text);
    }
    void SetStatus(const char* text, int line) override { GetParent().SetStatus(text, line); }
    void SetProgress(double fraction) override { GetParent().SetProgress(fraction); }

    LStringLongTemplate<char> error;
};

// The extraction folder goes whatever way the import leaves.
class MVMusicXMLExtractionFolder {
public:
    MVMusicXMLExtractionFolder() = default;
    // One object owns the folder: a copy would remove it a second time, or while the other still
    // reads from it.
    MVMusicXMLExtractionFolder(const MVMusicXMLExtractionFolder&) = delete;
    MVMusicXMLExtractionFolder& operator=(const MVMusicXMLExtractionFolder&) = delete;
    ~MVMusicXMLExtractionFolder()
    {
        // The path starts out empty, so when no folder was made there is nothing to remove.
        if (path[0])
            PRemoveFolderTree(path);
    }
    bool Make()
    {
        char temp[260];
        return LFile::GetTempFolder(temp) && PMakeRunFolder(temp, kMVMusicXMLExtractionPrefix, path);
    }

    char path[260] = {};
};

} // namespace

int MVMusicXMLRemoveLeftExtractionFolders()
{
    // Looks in the same temporary folder and for the same prefix as Make above, so it finds what
    // earlier runs of this import left there. Without a temporary folder it reports 0.
    char temp[260];
    return LFile::GetTempFolder(temp) ? PRemoveFoldersOfEndedRuns(temp, kMVMusicXMLExtractionPrefix) : 0;
}

namespace {


// The entry of folder named (ignoring case) by one component of a root
// file's path; a folder when wantFolder, else a MusicXML file.
bool MVMusicXMLFindEntry(const char* folder, const char* name, bool wantFolder, char* out)
{
    // Lists a single level of the folder and does not descend. A folder that cannot be opened ends
    // in false, like a missing entry.
    LFile::FolderIteratorAllFiles entries(folder);
    for (bool more = entries.IsOpen(); more; more = entries.Next()) {
        const char* entry = entries.GetFileName();
        // The kind must match as well as the name, so a folder called "score.xml" is not taken for
        // the root file.
        if (entries.IsFolder() != wantFolder || strcasecmp(entry, name) != 0)
            continue;
        if (!wantFolder && !MVMusicXMLExtensionIs(entry, ".musicxml") && !MVMusicXMLExtensionIs(entry, ".xml"))
            continue;
        // The first match wins where two entries differ in case alone. The path handed out is that
        // of the entry as it stands on disk, not as the container spelled it.
        return entries.GetFilePath(out);
    }
    return false;
}

// The root file that the container names, inside the extraction folder:
// each component of its path found among the extracted entries, so that
// nothing outside the folder (an absolute path, "..") can be reached.
bool MVMusicXMLFindRootFile(const char* folder, const char* fullPath, char* out)
{
    // The folder reached so far, one level deeper in each round. For "scores/Main.xml" the first
    // round looks for a folder "scores" in the extraction folder, the second for the file
    // "Main.xml" in that one; out, which must hold 260 bytes, is written in the last round alone.
    char at[260];
    utf8strlcpy(at, folder, sizeof(at));
    const char* p = fullPath;
    if (*p == '/')
        return false;
    while (*p) {
        const char* slash = std::strchr(p, '/');
        const size_t length = slash ? static_cast<size_t>(slash - p) : std::strlen(p);
        char name[260];
        // An empty component, as in "a//b", and one too long for the buffer are refused rather
        // than skipped or cut, since a cut name could match another entry.
        if (length == 0 || length >= sizeof(name))
            return false;
        std::memcpy(name, p, length);
        name[length] = 0;
        if (!std::strcmp(name, ".") || !std::strcmp(name, ".."))
            return false;
        // A slash at the very end still leaves its component the last one, so "a.xml/" looks for
        // the file "a.xml".
        const bool last = !slash || !slash[1];
        char found[260];
        if (!MVMusicXMLFindEntry(at, name, !last, found))
            return false;
        if (last) {
            utf8strlcpy(out, found, 260);
            return true;
        }
        utf8strlcpy(at, found, sizeof(at));
        p = slash + 1;
    }
    // Reached for an empty path alone; other paths return from within the loop.
    return false;
}

// The line and column of offset, counted from the mark (an offset at a tag's
// end, its line and column).
void MVMusicXMLTextPositionFrom(const char* text, uint64_t offset, const MVMusicXMLTextMark& mark, uint64_t& line,
                                uint64_t& column)
{
    uint64_t lines = 1, columns = 1;
    LXMLTextPosition(text + mark.offset, offset - mark.offset, lines, columns);
    line = mark.line + lines - 1;
    column = lines == 1 ? mark.column + columns - 1 : columns;
}

bool MVMusicXMLNameByte(unsigned char c)
{
    // By hand rather than by the locale's table: every byte of the text
    // passes here.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':' || c >= 0x80;
}

// Where the "part" elements of the first top-level "score-partwise" lie in
// the text, as start and end offsets in pairs, so that each part can be
// read into a tree of its own instead of the whole document at once. Only
// a plainly nested text is split: false, with no bounds, for anything the
// tree reader might see otherwise (odd names, brackets in quotes,
// declarations with subsets, unterminated markup, mismatched ends); the
// document is then read whole.
bool MVMusicXMLFindParts(const char* text, uint64_t length, LVector<uint64_t>& bounds, LVector<uint64_t>& pieces,
                         LVector<uint64_t>& pieceStarts)
{
    // Used as a stack with two numbers to an element: a count of 2 means that the root alone is
    // open, 4 that a child of the root is open too. The depth tests below rely on this.
    LVector<uint64_t> names; // start and length of each open element's name
    bool rootSeen = false, inRoot = false, inPart = false;
    uint64_t partStart = 0;
    // Gives length when the mark is not found. A real match starts before length, so callers can
    // test for unterminated markup with a single comparison.
    auto find = [&](uint64_t from, const char* mark) -> uint64_t {
        const void* at = memmem(text + from, length - from, mark, std::strlen(mark));
        return at ? static_cast<uint64_t>(static_cast<const char*>(at) - text) : length;
    };
    uint64_t i = 0;
    for (;;) {
        const void* open = std::memchr(text + i, '<', length - i);
        if (!open)
            break;
        i = static_cast<uint64_t>(static_cast<const char*>(open) - text);
        const char* at = text + i;
        const uint64_t left = length - i;
        // Comments, CDATA sections and instructions are jumped over whole, because a "<part>"
        // written inside them is text and must not move the bounds.
        if (left >= 4 && std::memcmp(at, "<!--", 4) == 0) {
            const uint64_t end = find(i + 4, "-->");
            if (end >= length)
                return false;
            i = end + 3;
            continue;
        }
        if (left >= 9 && std::memcmp(at, "<![CDATA[", 9) == 0) {
            const uint64_t end = find(i + 9, "]]>");
            if (end >= length)
                return false;
            i = end + 3;
            continue;
        }
        if (left >= 2 && at[1] == '?') {
            const uint64_t end = find(i + 2, "?>");
            if (end >= length)
                return false;
            i = end + 2;
            continue;
        }
        if (left >= 2 && at[1] == '!') {
            // Stops at the first bracket of either kind. Only a declaration that closes plainly
            // and stands outside all elements passes; one with a "[" subset makes the caller read
            // the document whole.
            uint64_t end = i + 2;
            while (end < length && text[end] != '>' && text[end] != '[' && text[end] != '<')
                ++end;
            if (end >= length || text[end] != '>' || !names.IsEmpty())
                return false;
            i = end + 1;
            continue;
        }
        const bool closing = left >= 2 && at[1] == '/';
        uint64_t nameStart = i + (closing ? 2 : 1), nameEnd = nameStart;
        while (nameEnd < length && MVMusicXMLNameByte(static_cast<unsigned char>(text[nameEnd])))
            ++nameEnd;
        // A name of no bytes, or one that runs to the end of the text, is not a tag this scan can
        // judge.
        const uint64_t nameLength = nameEnd - nameStart;
        if (nameLength == 0 || nameEnd >= length)
            return false;
        const char after = text[nameEnd];
        if (after != '>' && after != '/' && after != ' ' && after != '\t' && after != '\r' && after != '\n')
            return false;
        // The tag's end, quotes and all; no bracket or stray slash inside.
        uint64_t end = nameEnd;
        // Holds the quote character that opened a value, so that an apostrophe inside double
        // quotes does not end it.
        char quote = 0;
        bool slash = false;
        for (; end < length; ++end) {
            const char c = text[end];
            if (quote) {
                if (c == quote)
                    quote = 0;
                else if (c == '<' || c == '>')
                    return false;
                continue;
            }
            if (c == '"' || c == '\'') {
                if (slash)
                    return false;
                quote = c;
            } else if (c == '>') {
                break;
            } else if (c == '<' || slash) {
                return false;
            } else if (c == '/') {
                // After a slash outside quotes only '>' may follow; the branches above refuse
                // anything else. So slash, when the loop ends, means an element that closes
                // itself.
                slash = true;
            }
        }
        if (end >= length || (slash && (closing || text[end - 1] != '/')))
            return false;
        const uint64_t tagEnd = end + 1;
        const bool isPart = nameLength == 4 && std::memcmp(text + nameStart, "part", 4) == 0;
        if (closing) {
            if (names.IsEmpty())
                return false;
            // The top pair is the innermost open element. The closing name must equal it byte for
            // byte, which is what makes the depth counts trustworthy for cutting.
            const uint64_t openLength = names[names.GetCount() - 1];
            const uint64_t openStart = names[names.GetCount() - 2];
            if (openLength != nameLength || std::memcmp(text + openStart, text + nameStart, nameLength) != 0 ||
                (text[nameEnd] != '>' && !std::isspace(static_cast<unsigned char>(text[nameEnd]))))
                return false;
            names.SetCount(names.GetCount() - 2);
            if (inRoot && names.GetCount() == 2 && isPart) {
                // The pair has just been taken off, so a count of 2 means the part stood directly
                // under the root. The start of its end tag closes the last piece and the end of
                // that tag closes the bounds.
                if (!pieces.Add(i) || !bounds.Add(partStart) || !bounds.Add(tagEnd))
                    return false;
                inPart = false;
            } else if (inPart && names.GetCount() == 4 && !pieces.Add(tagEnd)) {
                // A child of the part has ended: a measure boundary. The next piece starts right
                // here, so blanks or comments between measures belong to the piece after them and
                // no text of the part is lost.
                return false;
            }
            if (inRoot && names.IsEmpty())
                inRoot = false;
        } else {
            // Only the first such element outside all others counts, since rootSeen stays set
            // after it closes. A root that closes itself holds no parts, so inRoot stays false.
            if (names.IsEmpty() && !rootSeen && nameLength == 14 &&
                std::memcmp(text + nameStart, "score-partwise", 14) == 0) {
                rootSeen = true;
                inRoot = !slash;
            }
            const bool partOfRoot = inRoot && names.GetCount() == 2 && isPart;
            // Offsets for "<score-partwise><part
            // id="a"><measure/><measure/></part></score-partwise>": the part starts at 16 and its
            // content at 29, the measures end at 39 and 49, the end tag at 56. That gives bounds
            // {16, 56}, pieces {29, 39, 49, 49} and pieceStarts {0}.
            if (partOfRoot && (!pieceStarts.Add(pieces.GetCount()) || !pieces.Add(tagEnd)))
                return false;
            if (slash) {
                // A part that closes itself gets its tag's end twice, as content start and content
                // end, so its only piece is empty and ReadPartText passes over it.
                if (partOfRoot && (!pieces.Add(tagEnd) || !bounds.Add(i) || !bounds.Add(tagEnd)))
                    return false;
                if (inPart && names.GetCount() == 4 && !pieces.Add(tagEnd))
                    return false;
            } else {
                if (partOfRoot) {
                    partStart = i;
                    inPart = true;
                }
                if (!names.Add(nameStart) || !names.Add(nameLength))
                    return false;
            }
        }
        i = tagEnd;
    }
    // Elements still open at the end of the text mean the nesting was not what it seemed, and the
    // split is refused.
    return names.IsEmpty();
}

} // namespace

const char* MVMusicXMLErrorText(int code)
{
    switch (code) {
    case MVMusicXMLErrorNoBars:
        return "No valid bars found";
    case MVMusicXMLErrorInvalidFile:
        return "Invalid file";
    case MVMusicXMLErrorLoadFailed:
        return "Failed to load file";
    default:
        return "Unknown error occurred";
    }
}

const char* MVMusicXMLToScore::GetErrorText() const
{
    // Without a detail the fixed text is returned. With one, the result lies in errorMessage and
    // changes with the next call, so a caller that keeps it must copy it.
    const char* text = MVMusicXMLErrorText(errorCode);
    if (!errorDetail.GetLength())
        return text;
    errorMessage.sprintf("%s: %s", text, errorDetail.GetString());
    return errorMessage.GetString();
}

void MVMusicXMLToScore::SetXMLErrorDetail(const char* error, uint64_t offset)
{
    // The reader's message without its own position, which counted lines
    // in the piece of text it was given.
    const char* message = std::strstr(error, ": ");
    message = message ? message + 2 : error;
    // Counted on from the mark: the text before it may be given back.
    uint64_t line = 1, column = 1;
    if (offset >= textMark.offset)
        MVMusicXMLTextPositionFrom(documentText.GetString(), offset, textMark, line, column);
    else
        LXMLTextPosition(documentText.GetString(), offset, line, column);
    // Inside an archive the file that failed is named.
    if (rootFileName[0])
        SetErrorDetail("%s, line %d, column %d: %s", rootFileName, static_cast<int>(line), static_cast<int>(column),
                       message);
    else
        SetErrorDetail("line %d, column %d: %s", static_cast<int>(line), static_cast<int>(column), message);
}

MVMusicXMLAttributeType MVMusicXMLGetAttributeType(const char* text)
{
    // The order is tied to the enumeration: the index plus one is the value returned, so "stop" at
    // index 2 gives 3. A new name needs its place in the enumeration and a higher loop bound. The
    // comparison respects case, and an unknown word counts as none.
    static const char* const names[] = {"start",       "continue", "stop", "change",    "single",
                                        "discontinue", "down",     "up",   "crescendo", "diminuendo"};
    if (!text)
        return MVMusicXMLAttributeNone;
    for (int i = 0; i < 10; ++i)
        if (std::strcmp(text, names[i]) == 0)
            return static_cast<MVMusicXMLAttributeType>(i + 1);
    return MVMusicXMLAttributeNone;
}

const char* MVMusicXMLChildText(const LXMLElement& element, const char* name)
{
    return MVMusicXMLChildText(element.GetElement(name));
}

const char* MVMusicXMLChildText(const LXMLElement* child)
{
    // A missing child and an empty one look alike to callers, who can therefore test the first
    // character without a null check.
    if (!child)
        return "";
    const char* text = child->GetElementData();
    // Only leading blanks are passed over. Trailing ones stay, so an exact comparison with the
    // result fails for "yes " but succeeds for " yes".
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    return text;
}

const char* MVMusicXMLAttribute(const LXMLElement& element, const char* name, const char* fallback)
{
    return element.attributes.GetString(name, fallback);
}

int MVMusicXMLParseInt(const char* text, int fallback)
{
    if (!text)
        return fallback;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // No digits at all, as in "" or "abc", give the fallback, whereas "12abc" gives 12 because
    // what follows the number is ignored.
    if (end == text)
        return fallback;
    // Values out of range are held at the nearest limit instead of wrapping: "99999999999" gives
    // 2147483647. The lower limit is -2147483647, so the result can be negated without overflow.
    if (errno == ERANGE || value > 2147483647L || value < -2147483647L)
        return value < 0 ? -2147483647 : 2147483647;
    return static_cast<int>(value);
}

double MVMusicXMLParseDouble(const char* text, double fallback)
{
    if (!text)
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // The comparison of value with itself is true for NaN alone, which strtod accepts as a word;
    // it gives the fallback so that later range tests need not deal with it.
    if (end == text || value != value)
        return fallback;
    return value;
}

MVMusicXMLToScore::MVMusicXMLToScore(const char* file, MVScore& target) : MVMusicXMLToScore(file, &target) {}

// A null target is accepted here and makes ProcessScore fail. A null file becomes an empty path,
// which LoadDocument reports as a file that does not exist.
MVMusicXMLToScore::MVMusicXMLToScore(const char* file, MVScore* target)
    : score(target),
      lyricFont(MVGetDefaultFontName(), 2.8224f, LFontAttributes::kUnitContext, 0, 1.0f),
      wordFont(MVGetDefaultFontName(), 3.528f, LFontAttributes::kUnitContext, 0, 1.0f)
{
    utf8strlcpy(path, file ? file : "", sizeof(path));
}

MVMusicXMLToScore::~MVMusicXMLToScore()
{
    graceNotes.Clear();
    openEndings.Clear();
    unpitchedInstruments.Clear();
}

void MVMusicXMLToScore::ClearPartsData()
{
    // Everything here belongs to a single part. EndPart calls this last, so that the next part
    // cannot join a grace note, ending or tuplet to one begun in the part before; lastNote would
    // otherwise still point at a note of that part.
    graceNotes.Clear();
    openEndings.Clear();
    unpitchedInstruments.Clear();
    slurEnds.SetCount(0);
    lyricLines.SetCount(0);
    tupletStarts.Clear();
    glissandoStarts.Clear();
    lastNote = nullptr;
    clefRuns.SetCount(0);
    keyRuns.SetCount(0);
}

// On success base is the share of the progress used up: from 0 a plain file leaves 0.2 and an
// archive 0.4, as unpacking takes the first 0.2. A stop returns with no error set; a failure sets
// both the code and the detail.
LProcessResult MVMusicXMLToScore::LoadDocument(LProcessInterface& job, LXMLDocument& document, double& base)
{
    char documentPath[260] = {};
    char error[260] = {};
    // Declared outside the archive branch because documentPath may point into it: it must last
    // until the text has been loaded, and goes on every return after that.
    MVMusicXMLExtractionFolder folder;
    if (MVMusicXMLExtensionIs(path, ".mxl")) {
        LProcessInterfaceSubProcess unpack(job, 0, 0.2);
        if (job.IsToStop())
            return LProcessResultStopped;
        if (!folder.Make()) {
            SetErrorDetail("no private folder to unpack the archive into");
            errorCode = MVMusicXMLErrorLoadFailed;
            return LProcessResultFailed;
        }
        // The library's extraction job, into the private folder: no file is
        // replaced there, so an archive naming one twice fails.
        MVMusicXMLUnpackProcess unpacking(unpack);
        LProcessZipFileExtractAll extraction;
        // The whole arrays are copied, terminators included, so path and folder.path must be at
        // least as large as the arrays of the extraction job.
        std::memcpy(extraction.m_szArchive, path, sizeof extraction.m_szArchive);
        std::memcpy(extraction.m_szDestination, folder.path, sizeof extraction.m_szDestination);
        extraction.m_options.limits = zipLimits;
        extraction.m_options.replace = false;
        const LProcessResult unpacked = Process(unpacking, extraction);
        if (unpacked == LProcessResultStopped)
            return LProcessResultStopped;
        if (unpacked != LProcessResultDone) {
            // The text goes through "%s" because it can hold percent signs from the archive, which
            // must not be read as a format.
            SetErrorDetail("%s", unpacking.error.IsEmpty() ? "the archive cannot be unpacked" : unpacking.error.GetString());
            errorCode = MVMusicXMLErrorLoadFailed;
            return LProcessResultFailed;
        }
        if (job.IsToStop())
            return LProcessResultStopped;
        char container[260];
        if (!LFile::_MakeFilePath(container, folder.path, "META-INF/container.xml", "") ||
            !LFile::TestFileExists(container)) {
            SetErrorDetail("the archive has no META-INF/container.xml");
            errorCode = MVMusicXMLErrorLoadFailed;
            return LProcessResultFailed;
        }
        LXMLDocument manifest;
        const LProcessResult loaded = manifest.LoadFromFile(unpack, container, error);
        if (loaded == LProcessResultStopped)
            return LProcessResultStopped;
        if (loaded != LProcessResultDone) {
            SetErrorDetail("META-INF/container.xml: %s", error[0] ? error : "unreadable");
            errorCode = MVMusicXMLErrorLoadFailed;
            return LProcessResultFailed;
        }
        // Points into the manifest, so it may be used only while the manifest exists, that is,
        // within this block.
        const char* fullPath = nullptr;
        // Goes on to a further <container> only while no path has been found. One <rootfile> is
        // tried in each, and an empty "full-path" counts as none.
        for (LXMLElement::ConstNamedElementIterator c(manifest, "container"); c.IsValid() && !fullPath; c.Next()) {
            const LXMLElement* rootfiles = c->GetElement("rootfiles");
            const LXMLElement* rootfile = rootfiles ? rootfiles->GetElement("rootfile") : nullptr;
            const char* value = rootfile ? MVMusicXMLAttribute(*rootfile, "full-path", "") : "";
            if (value[0])
                fullPath = value;
        }
        if (!fullPath) {
            SetErrorDetail("META-INF/container.xml names no <rootfile> with a \"full-path\"");
            errorCode = MVMusicXMLErrorLoadFailed;
            return LProcessResultFailed;
        }
        // Filled in for archives alone; SetXMLErrorDetail takes a name here as the sign to put it
        // before the line and column.
        utf8strlcpy(rootFileName, fullPath, sizeof(rootFileName));
        if (!MVMusicXMLFindRootFile(folder.path, fullPath, documentPath)) {
            SetErrorDetail("the archive holds no MusicXML file \"%s\" (named by META-INF/container.xml)", fullPath);
            errorCode = MVMusicXMLErrorLoadFailed;
            return LProcessResultFailed;
        }
        base = 0.2;
    } else {
        utf8strlcpy(documentPath, path, sizeof(documentPath));
    }
    if (!documentPath[0] || !LFile::TestFileExists(documentPath)) {
        SetErrorDetail("the file does not exist");
        errorCode = MVMusicXMLErrorLoadFailed;
        return LProcessResultFailed;
    }
    LProcessInterfaceSubProcess load(job, base, 0.2);
    if (load.IsToStop())
        return LProcessResultStopped;
    // The text under the same bound the tree reader sets for a file.
    const uint64_t room = LMemoryGetFreeHeapSize() / 20;
    // The limit is the smaller of a twentieth of the free heap and the fixed maximum. A room of 0
    // stays 0, as subtracting 1 from it would wrap to an enormous limit.
    const uint64_t limit = room <= kMVMusicXMLMaxDocumentBytes ? (room ? room - 1 : 0) : kMVMusicXMLMaxDocumentBytes;
    if (!LLoadTextAutoChar(documentPath, documentText, limit)) {
        SetErrorDetail("the file cannot be read (not a regular file, unreadable, or larger than %d MB)",
                       static_cast<int>(limit >> 20));
        errorCode = MVMusicXMLErrorLoadFailed;
        return LProcessResultFailed;
    }
    if (load.IsToStop())
        return LProcessResultStopped;
    // The document without its parts; they are read one at a time later.
    partBounds.SetCount(0);
    partPieces.SetCount(0);
    partPieceStarts.SetCount(0);
    // Counting starts again at the beginning of the newly loaded text.
    textMark = MVMusicXMLTextMark();
    // The document's text with the parts cut out. With two parts of 40 bytes at 16 and 56 it holds
    // bytes 0 to 15 and then everything from 96 on. It has to outlive the loader below, since read
    // points into it.
    LStringLongTemplate<char> frame;
    const char* read = documentText.GetString();
    if (MVMusicXMLFindParts(documentText.GetString(), documentText.GetLength(), partBounds, partPieces,
                            partPieceStarts) &&
        !partBounds.IsEmpty()) {
        uint64_t from = 0;
        for (uint64_t k = 0; k + 1 < partBounds.GetCount(); k += 2) {
            frame.Append(documentText.GetString() + from, partBounds[k] - from);
            from = partBounds[k + 1];
        }
        frame.Append(documentText.GetString() + from, documentText.GetLength() - from);
        read = frame.GetString();
    } else {
        // A scan that gave up midway may have stored bounds already. They are dropped, because
        // empty bounds are what tells the code below and ProcessScore that the tree holds the
        // parts.
        partBounds.SetCount(0);
        partPieces.SetCount(0);
        partPieceStarts.SetCount(0);
    }
    LXMLLoaderTemplate<char> loader(read, error, &load);
    document.LoadData(loader);
    if (loader.IsStopped())
        return LProcessResultStopped;
    if (loader.HasError()) {
        // The frame lacks the parts' text: its offsets go back to the
        // document's by adding the parts cut out before them.
        const uint64_t at = loader.GetErrorPosition();
        uint64_t removed = 0;
        // In the example of two 40-byte parts at 16 and 56, an error at 16 in the frame passes
        // both tests (16 - 0 and 56 - 40 are not beyond 16), so 80 is added and the error lies at
        // 96, behind both parts.
        for (uint64_t k = 0; k + 1 < partBounds.GetCount() && partBounds[k] - removed <= at; k += 2)
            removed += partBounds[k + 1] - partBounds[k];
        SetXMLErrorDetail(error, at + removed);
        errorCode = MVMusicXMLErrorLoadFailed;
        return LProcessResultFailed;
    }
    // With the parts in the tree the text is not needed again. Split documents keep it, since
    // ReadPartText parses the measures from it.
    if (partBounds.IsEmpty())
        documentText.Free();
    base += 0.2;
    return LProcessResultDone;
}

LProcessResult MVMusicXMLToScore::ProcessScore(LProcessInterface* job)
{
    // Stands in when no job is given, so that the steps below can report and ask for a stop
    // without testing for null.
    LProcessInterfaceVoid quiet;
    LProcessInterface& process = job ? *job : quiet;
    if (!score)
        return LProcessResultFailed;
    process.SetProgress(0);
    process.SetStatus("Loading file...", 0);
    char shortPath[260];
    LFile::CompactFilePath(shortPath, path, 50);
    LStringLongTemplate<char> line;
    line.sprintf("File: %s", shortPath);
    process.SetStatus(line.GetString(), 1);

    double base = 0;
    LXMLDocument document;
    const LProcessResult loaded = LoadDocument(process, document, base);
    if (loaded != LProcessResultDone)
        return loaded;
    LXMLElement* root = document.GetElement("score-partwise");
    if (!root) {
        // Nothing but the wording of the error depends on this search: it names the element found
        // in place of the expected root.
        const LXMLElement* first = document.children.GetHead();
        // Past the declaration, processing instructions and the type.
        while (first && (!first->name || first->name[0] == '?' || first->name[0] == '!'))
            first = first->next;
        if (first)
            SetErrorDetail("the root element is <%s>, not <score-partwise>", first->name);
        else
            SetErrorDetail("no <score-partwise> element");
        errorCode = MVMusicXMLErrorInvalidFile;
        return LProcessResultFailed;
    }
    // A document has one root element. Whatever else stands beside it, but
    // the declaration, comments, instructions and the type, is not read.
    for (const LXMLElement* e = document.children.GetHead(); e && !strayContent.GetLength(); e = e->next) {
        if (e == root || (e->name && (e->name[0] == '?' || e->name[0] == '!')))
            continue;
        const bool text = !e->name || !e->name[0];
        // Stays true for data that is null or empty, so such a node is passed over like the line
        // ends between top-level items.
        bool blank = true;
        for (const char* c = e->data; text && c && *c && blank; ++c)
            blank = *c == ' ' || *c == '\t' || *c == '\r' || *c == '\n';
        if (text && blank)
            continue;
        if (!text)
            strayContent.sprintf("The document is not well-formed: <%.40s> stands beside its root element "
                                 "<score-partwise> and was left out.",
                                 e->name);
        else
            strayContent.sprintf("The document is not well-formed: text stands beside its root element "
                                 "<score-partwise> and was left out.");
    }
    process.SetStatus("Processing score...", 0);
    process.SetStatus("Adding parts", 1);
    SetScoreCredits(*score, *root);
    SetScoreLayout(*score, *root);
    // Comes after the credits and the page layout, because it weighs the texts against the page's
    // width, margins and height.
    FitTextsToPage(*score);

    // Empty bounds mean the tree holds the parts. Otherwise root lacks them and serves for what
    // stands outside the parts, such as the lookup by part id in BeginPart.
    const LProcessResult read = partBounds.IsEmpty() ? ReadParts(process, *root) : ReadPartTexts(process, *root);
    if (read != LProcessResultDone)
        return read;
    SetJumpMarks(*score);
    // These two need all parts read: one walks the final row of bars, the other compares totals
    // gathered over the parts.
    NumberBars(*score);
    HideAbbreviations(*score);
    // The rest works on the score alone; the layouts below need the room.
    document.children.Clear();
    // The element it pointed at went with the tree just cleared.
    root = nullptr;
    documentText.Free();
    partBounds.SetArrayCapacity(0);
    partPieces.SetArrayCapacity(0);
    partPieceStarts.SetArrayCapacity(0);

    // A plain file arrives with 0.2 and stands at 0.5 here, an archive with 0.4 and stands at 0.7;
    // the step below adds another 0.2, so neither passes 1.
    base += 0.3;
    process.SetProgress(base);
    if (score->barCount == 0) {
        SetErrorDetail("no <part> holds a <measure>");
        errorCode = MVMusicXMLErrorNoBars;
        return LProcessResultFailed;
    }
    process.SetStatus("Finishing file import", 1);
    score->CommitChange();
    for (MVScoreNoteIterator it(*score); it.IsValid(); it.Next()) {
        MVNote* note = it.Get();
        // A note whose first pitch has velocity 0 is left out; the size test comes first, because
        // pitches[0] does not exist for a note without pitches.
        if (note->pitches.GetCount() == 0 || note->pitches[0]->velocity != 0)
            score->AutoPlaceAccidentals(note, nullptr);
    }
    score->CommitChange();
    process.SetProgress(base + 0.2);
    AdjustNoteLayout(*score);
    ClearLayoutRestNotes(*score);
    MoveRestsClearOfVoices(*score);
    score->CommitChange();
    SpreadNotesForMarks(*score);
    score->CommitChange();
    KeepFittingBreaks(*score);
    SpreadSystems(*score);
    score->CommitChange();
    AttachDynamics(*score);
    AttachDirectionText(*score);
    AttachPedals(*score);
    AttachDashes(*score);
    AttachHairpins(*score);
    AttachOctaveMarks(*score);
    AttachLyrics(*score);
    LowerDynamicsBelowLyrics(*score);
    score->CommitChange();
    AttachFretBoard(*score);
    score->CommitChange();
    KeepMarksClear(*score);
    PlaceJumpMarks(*score);
    score->CommitChange();
    // Fitting can change the stave height, on which the marks' positions in millimetres depend, so
    // the check for marks that reach too low has to come after it.
    FitSystemsToPages(*score);
    BreakPagesBeforeLowMarks(*score);
    process.SetProgress(1.0);
    return LProcessResultDone;
}

namespace {

// A large orchestra is first set on staves down to the usual small size,
// then with less room between staves, then on smaller staves down to the
// smallest that still reads; a system taller than a page even then is left.
constexpr float kMVMusicXMLSmallStave = 4.0f;
constexpr float kMVMusicXMLSmallestStave = 1.5f;
constexpr float kMVMusicXMLTightStaveSpacing = 1.0f;

// How far the tallest system overshoots its page: its height over the room
// the page has for it (1 or less: every system fits).
float MVMusicXMLSystemOvershoot(const MVScore& s)
{
    // Remains 0 when no system stands on a page, which callers read as everything fitting.
    float worst = 0;
    const float halfSpacing = (s.systemSpacing * s.staveHeight + s.systemSpacingMM) * 0.5f;
    for (uint32_t j = 0; j < s.systemCount; ++j) {
        const MVSystem* system = s.systems[j];
        if (!system || !system->page)
            continue;
        // Half the space between systems is kept free besides the bottom margin. With a page of
        // 297, a margin of 15 and half a space of 6 the room is 276, and a system 345 high
        // overshoots by 1.25. The first page also loses the height of its text area.
        float room = s.pageHeight - s.bottomMargin - halfSpacing;
        if (system->page->index == 0)
            room -= s.GetTopPlaceholderTextAreaHeight();
        const float h = system->ComputeHeight(s);
        // A page without any room is passed over, since dividing by zero or a negative room would
        // give a meaningless ratio.
        if (room > 0 && h / room > worst)
            worst = h / room;
    }
    return worst;
}

} // namespace

void MVMusicXMLToScore::FitTextsToPage(MVScore& s)
{
    // A text wider than the room between the margins is set smaller.
    const float usable = s.pageWidth - (s.systemLeftOffset + s.systemRightOffset);
    MVText* texts[] = {&s.title, &s.composerText, &s.lyricistText, &s.copyrightText};
    for (MVText* text : texts) {
        // Written as a negated comparison so that a size that is not a number is passed over as
        // well, not just zero and below.
        if (usable <= 0 || !text->text.GetLength() || !(text->font.size > 0))
            continue;
        const float width = MVMeasureStringFloat(text->text.GetString(), text->font, true, true).width;
        if (!(width > usable))
            continue;
        // The width follows the font size, so the ratio brings the text to the usable width, and
        // 0.98 leaves some slack for rounding in the measuring: 240 wide with 180 usable is scaled
        // by 0.735 to about 176.
        text->font.size *= usable / width * 0.98f;
        text->link.Dirty();
        s.bLayoutDirty = true;
    }
    // Lyricist and composer share a line, one from each side.
    if (usable > 0 && s.lyricistText.text.GetLength() && s.composerText.text.GetLength() &&
        s.lyricistText.font.size > 0 && s.composerText.font.size > 0) {
        // Measured after the loop above, so with sizes that may already be reduced. Each text can
        // fit alone while the two together do not.
        const float both =
            MVMeasureStringFloat(s.lyricistText.text.GetString(), s.lyricistText.font, true, true).width +
            MVMeasureStringFloat(s.composerText.text.GetString(), s.composerText.font, true, true).width;
        const float room = usable - 5.0f;
        if (room > 0 && both > room) {
            for (MVText* text : {&s.lyricistText, &s.composerText}) {
                // Both shrink by the same ratio, so their relative sizes stay: 250 together in a
                // room of 175 gives 0.7 for each. The 5 taken off above remains as the gap between
                // them.
                text->font.size *= room / both;
                text->link.Dirty();
            }
            s.bLayoutDirty = true;
        }
    }
    // The copyright stands 12.7 mm above the page's foot, inside the
    // bottom margin: a tall one (a large font, several lines) widens the
    // margin so that the last system stays above it.
    if (s.copyrightText.text.GetLength()) {
        const float height =
            MVMeasureStringFloat(s.copyrightText.text.GetString(), s.copyrightText.font, true, true).height;
        // A text 12 high needs 26.7. The margin only ever grows here, and a text that would claim
        // half the page or more leaves it as it was, so that room for the music remains.
        const float needed = height + 12.7f + 2.0f;
        if (needed > s.bottomMargin && needed < 0.5f * s.pageHeight) {
            s.bottomMargin = needed;
            s.bLayoutDirty = true;
        }
    }
}

float MVMusicXMLToScore::LowestMarkOnPage(const MVScore& s, const MVSystem& system) const
{
    // The lowest lyric or dynamic under the system, in page millimetres.
    float lowest = -1e9f;
    // The lyric font's size in stave heights, the unit of binding.y; a stave height of 0 must not
    // be divided by. Converted back, 0.3 of it comes to about 0.85 mm for the 2.8224 font, added
    // below the lyric's position.
    const float line = s.staveHeight > 0 ? lyricFont.size / s.staveHeight : 0;
    for (uint32_t b = system.firstBar; b < system.firstBar + system.barCount && b < s.barCount; ++b) {
        const MVBar* bar = s.bars[b];
        for (uint32_t c = 0; c < bar->cellCount; ++c) {
            const MVCell* cell = bar->cells[c];
            if (!cell)
                continue;
            for (const MVVoice& voice : cell->voices)
                for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                    for (const MVLyric* l = n->lyrics.GetHead(); l; l = l->next)
                        if (l->text.GetLength())
                            lowest = std::max(lowest, cell->pageY + (l->binding.y + 0.3f * line) * s.staveHeight);
            for (const MVDynamics* d = cell->dynamics.GetHead(); d; d = static_cast<const MVDynamics*>(d->next))
                lowest = std::max(lowest, cell->pageY + d->binding.y * s.staveHeight);
        }
    }
    return lowest;
}

void MVMusicXMLToScore::BreakPagesBeforeLowMarks(MVScore& s)
{
    // The last system of a page whose lyrics or dynamics reach into the
    // bottom margin starts the next page instead. Moving it changes only
    // the pages from its own on, so the walk goes on from there.
    for (uint32_t j = 0; j < s.systemCount; ++j) {
        MVSystem* system = s.systems[j];
        const MVPage* page = system ? system->page : nullptr;
        // Only the last system of a page is of interest, and not when it is also the first: a
        // system alone on its page would gain nothing from a new one.
        if (!page || system->barCount == 0 || system->firstBar >= s.barCount || page->firstSystem == j ||
            page->firstSystem + page->systemCount != j + 1)
            continue;
        if (LowestMarkOnPage(s, *system) <= s.pageHeight - s.bottomMargin)
            continue;
        MVBar* first = s.bars[system->firstBar];
        first->layoutBreak = 3;
        first->MarkChanged();
        s.bLayoutDirty = true;
        // The layout is made anew before the next round, which fetches the system and its page
        // again; the pointers taken above must not be used after this. The moved system now opens
        // its page.
        s.CommitChange();
    }
}

void MVMusicXMLToScore::FitSystemsToPages(MVScore& s)
{
    // A system taller than its page would run off the bottom.
    for (int round = 0; round < 8; ++round) {
        // Dividing by 0.98 asks for two percent to spare: a system that fills its page exactly
        // counts as 1.02 and is still reduced.
        const float overshoot = MVMusicXMLSystemOvershoot(s) / 0.98f;
        if (overshoot <= 1)
            return;
        if (s.staveHeight > kMVMusicXMLSmallStave) {
            // With staves 7 high and an overshoot of 1.5 the new height is about 4.67; a result
            // below the floor is held there, and the next round moves on to the spacing.
            s.staveHeight = std::max(kMVMusicXMLSmallStave, s.staveHeight / overshoot);
        } else if (s.staveSpacing > kMVMusicXMLTightStaveSpacing) {
            // The spacing is in stave heights, so a stave and its gap take spacing + 1. It is that
            // sum which is divided: a spacing of 3 with an overshoot of 1.6 gives 4 / 1.6 - 1 =
            // 1.5.
            s.staveSpacing = std::max(kMVMusicXMLTightStaveSpacing, (s.staveSpacing + 1) / overshoot - 1);
        } else if (s.staveHeight > kMVMusicXMLSmallestStave) {
            s.staveHeight = std::max(kMVMusicXMLSmallestStave, s.staveHeight / overshoot);
        } else {
            return;
        }
        // The commit below acts on what is marked, so both marks are set before it.
        s.bPartsDirty = true;
        s.bLayoutDirty = true;
        s.CommitChange();
    }
}

bool MVMusicXMLToScore::RoomForStave()
{
    // A score without bars counts as having one, so the number of staves is bounded before the
    // first measure too. The product is formed in 64 bits, where it cannot overflow: 4 staves and
    // 100 bars ask for 500 cells with the new stave.
    const uint64_t bars = score->barCount ? score->barCount : 1;
    if ((static_cast<uint64_t>(score->staveCount) + 1) * bars <= maxCells)
        return true;
    SetErrorDetail("<part> or <staves> number %d asks for more than %d cells (staves times bars)",
                   static_cast<int>(score->staveCount + 1), static_cast<int>(maxCells));
    errorCode = MVMusicXMLErrorInvalidFile;
    return false;
}

bool MVMusicXMLToScore::RoomForBar()
{
    // The counterpart for a new bar, which adds one cell for each stave. ReadMeasure asks before
    // it creates the bar, so a refused one leaves nothing to undo.
    if ((static_cast<uint64_t>(score->barCount) + 1) * score->staveCount <= maxCells)
        return true;
    SetErrorDetail("<measure> number %d asks for more than %d cells (staves times bars)",
                   static_cast<int>(score->barCount + 1), static_cast<int>(maxCells));
    errorCode = MVMusicXMLErrorInvalidFile;
    return false;
}

LProcessResult MVMusicXMLToScore::ReadParts(LProcessInterface& job, const LXMLElement& root)
{
    for (LXMLElement* p = root.children.GetHead(); p; p = p->next) {
        if (!p->name || std::strcmp(p->name, "part") != 0)
            continue;
        const LProcessResult read = ReadPart(job, root, *p);
        // Only a failure gets the part's name added; a stop is passed up as it is, without an
        // error text.
        if (read == LProcessResultFailed)
            NoteFailedPart(*p);
        if (read != LProcessResultDone)
            return read;
    }
    return LProcessResultDone;
}

LProcessResult MVMusicXMLToScore::ReadPartTexts(LProcessInterface& job, const LXMLElement& root)
{
    for (uint64_t k = 0; k + 1 < partBounds.GetCount(); k += 2) {
        const LProcessResult result = ReadPartText(job, root, k);
        if (result != LProcessResultDone)
            return result;
    }
    return LProcessResultDone;
}

// k is the index of the part's start in partBounds, where starts and ends alternate; k / 2 is
// therefore the number of the part, the index into partPieceStarts.
LProcessResult MVMusicXMLToScore::ReadPartText(LProcessInterface& job, const LXMLElement& root, uint64_t k)
{
    // Writable, because each measure is ended in place below instead of being copied out.
    char* text = documentText.GetBuffer();
    char error[260] = {};
    // Reads text from offset into holder; a text error fails the load
    // whatever was read before it, as when the document is read whole.
    auto parse = [&](LXMLElement& holder, const char* from, uint64_t offset) {
        // As inside the whole document, whose elements keep blanks.
        holder.preserveSpace = true;
        LXMLLoaderTemplate<char> loader(from, error, &job);
        holder.LoadData(loader);
        if (loader.IsStopped())
            return LProcessResultStopped;
        if (loader.HasError()) {
            SetXMLErrorDetail(error, offset + loader.GetErrorPosition());
            errorCode = MVMusicXMLErrorLoadFailed;
            return LProcessResultFailed;
        }
        return LProcessResultDone;
    };
    const uint64_t start = partBounds[k], end = partBounds[k + 1];
    const uint64_t first = partPieceStarts[k / 2];
    // The pieces of all parts lie in one list, so a part's pieces end where those of the next
    // begin, or with the list for the last part.
    const uint64_t last = k / 2 + 1 < partPieceStarts.GetCount() ? partPieceStarts[k / 2 + 1] : partPieces.GetCount();
    // The part's element from its start tag, closed at once unless the tag
    // closes itself: its measures are read one at a time below.
    LXMLElement holder;
    {
        // The first piece offset is the end of the start tag, so the text from start up to here is
        // the tag alone. It equals end only for a part that closes itself.
        const uint64_t contentStart = partPieces[first];
        LStringLongTemplate<char> tag;
        tag.Append(text + start, contentStart - start);
        if (contentStart != end)
            tag.Append("</part>");
        const LProcessResult parsed = parse(holder, tag.GetString(), start);
        if (parsed != LProcessResultDone)
            return parsed;
    }
    LXMLElement* partElement = holder.children.GetHead();
    // Other nodes may stand before the element in the tree read, so it is looked for by name.
    while (partElement && (!partElement->name || std::strcmp(partElement->name, "part") != 0))
        partElement = partElement->next;
    if (!partElement)
        return LProcessResultDone;
    LProcessResult result = BeginPart(root, *partElement);
    uint64_t given = start;
    // Two neighbouring offsets enclose one piece, hence p + 1. In the example {29, 39, 49, 49}
    // this reads 29 to 39 and 39 to 49, and passes over the empty last one.
    for (uint64_t p = first; p + 1 < last && result == LProcessResultDone; ++p) {
        const uint64_t from = partPieces[p], to = partPieces[p + 1];
        if (from >= to)
            continue;
        // The measure's tree lives only while the measure is read, so that
        // a part's tree is never held whole beside the score.
        LXMLElement piece;
        // The reader stops at a zero byte, so one is set at the end of the piece. That byte is the
        // first of the next piece or of the end tag, and it is put back before any return.
        const char kept = text[to];
        text[to] = 0;
        const LProcessResult parsed = parse(piece, text + from, from);
        text[to] = kept;
        if (parsed != LProcessResultDone)
            return parsed;
        // The text read goes back to the system a megabyte at a time; the
        // error positions of later text count on from there.
        if (to - given >= kMVMusicXMLDiscardedPartBytes) {
            // The position is worked out before the pages go, because the counting reads the text
            // from the old mark on.
            uint64_t line = 1, column = 1;
            MVMusicXMLTextPositionFrom(text, to, textMark, line, column);
            textMark = {to, line, column};
            // From here on the text before the new mark must not be read. That includes piece,
            // whose measures are read below: its tree must not refer to the text.
            LMemoryDiscardPages(text + given, to - given);
            given = to;
        }
        result = ReadMeasures(job, piece);
    }
    if (result == LProcessResultDone)
        result = EndPart(job);
    // Covers failures of BeginPart, ReadMeasures and EndPart. Errors in the text itself have
    // returned above with their own line and column.
    if (result == LProcessResultFailed)
        NoteFailedPart(*partElement);
    return result;
}

void MVMusicXMLToScore::NumberBars(MVScore& s) const
{
    // With no measure left out of the count the model's own numbers stand.
    if (uncountedBars.IsEmpty())
        return;
    // A measure out of the count shows the number of the one before it (a
    // pickup 0), and the next counted one goes on from there.
    int64_t number = 0;
    // Walks uncountedBars alongside the bars, which works because ReadMeasure adds the indexes in
    // ascending order.
    uint64_t k = 0;
    for (uint32_t b = 0; b < s.barCount; ++b) {
        MVBar* bar = s.bars[b];
        while (k < uncountedBars.GetCount() && uncountedBars[k] < b)
            ++k;
        const bool counted = !(k < uncountedBars.GetCount() && uncountedBars[k] == b);
        if (counted)
            number += 1;
        // A pickup followed by two plain bars shows 0, 1, 2. A counted bar that stands for four
        // measures and shows 3 moves the count on to 6, so the next one shows 7. The sum is kept
        // in 64 bits and held at the largest value the field takes.
        bar->measureNumber = static_cast<int32_t>(std::min<int64_t>(number, INT32_MAX));
        if (counted)
            number += bar->GetMeasureCount() - 1;
    }
    s.bLayoutDirty = true;
}

void MVMusicXMLToScore::HideAbbreviations(MVScore& s) const
{
    // The model repeats a part's name where it has no abbreviation: with
    // every printed name's abbreviation hidden, only the first system is
    // labelled.
    if (abbreviationsHidden > 0 && abbreviationsHidden == namesShown) {
        s.partLabelRepetition = 0;
        s.bLayoutDirty = true;
    }
}

void MVMusicXMLToScore::NoteFailedPart(const LXMLElement& part)
{
    // Some failures, such as a bar that cannot be fetched, set no detail of their own.
    if (!errorDetail.GetLength())
        SetErrorDetail("a bar or cell the measure needs is missing");
    // The number counts the <measure> elements of the part from 1 and can differ from the "number"
    // attribute. It is 0 when BeginPart fails before any measure was read in the first part.
    errorDetail.tsprintfappend(" (<part id=\"%s\">, <measure> %d)", MVMusicXMLAttribute(part, "id", ""),
                               static_cast<int>(measuresRead));
}

LProcessResult MVMusicXMLToScore::ReadPart(LProcessInterface& job, const LXMLElement& root, LXMLElement& partElement)
{
    LProcessResult result = BeginPart(root, partElement);
    if (result == LProcessResultDone)
        result = ReadMeasures(job, partElement);
    if (result == LProcessResultDone)
        result = EndPart(job);
    // Nothing keeps pointers into a part read: its tree goes now, so
    // that the tree and the score never both hold the whole document.
    if (result == LProcessResultDone)
        partElement.children.Clear();
    return result;
}

LProcessResult MVMusicXMLToScore::BeginPart(const LXMLElement& root, const LXMLElement& partElement)
{
    // A part begins with a single stave.
    MVScore& s = *score;
    if (!RoomForStave())
        return LProcessResultFailed;
    MVPart* part = MVScore::CreatePart();
    // Once attached, the part belongs to the score; it is deleted here only when that did not
    // happen. The same holds for the stave below, whose failure leaves the part in the score.
    if (!part || !s.AttachPart(part, kMVIndexNone)) {
        delete part;
        return LProcessResultFailed;
    }
    MVStave* stave = MVScore::CreateStave(MVStaffTypeStandard, 0);
    if (!stave || !s.AttachStave(stave, part, kMVIndexNone, nullptr, nullptr)) {
        delete stave;
        return LProcessResultFailed;
    }
    // Starts the new part from default values, so that nothing of the previous part's position
    // remains; the fields below are filled in after it, not before.
    partRead = PartRead();
    partRead.part = part;
    partRead.firstStave = stave->index;
    currentPart = part;
    // No voice has a stave yet; -1 cannot be mistaken for stave 0.
    for (int& voice : voiceStaves)
        voice = -1;
    // The bars earlier parts made. ReadMeasure fills these first and creates new ones only beyond
    // them, and EndPart uses the number to find their last bar.
    partRead.barsAtStart = s.barCount;
    partRead.id = MVMusicXMLAttribute(partElement, "id", "");
    if (partRead.id[0]) {
        SetStaffAttributes(s, *stave, partRead.id, root);
        SetMidiInstruments(s, *stave, partRead.id, root);
    }
    measuresRead = 0;
    return LProcessResultDone;
}

LProcessResult MVMusicXMLToScore::ReadMeasures(LProcessInterface& job, const LXMLElement& parent)
{
    // Only direct children count. The parent is the part itself or, for a split document, a holder
    // with one piece of it.
    for (const LXMLElement* m = parent.children.GetHead(); m; m = m->next)
        if (m->name && std::strcmp(m->name, "measure") == 0) {
            const LProcessResult result = ReadMeasure(job, *m);
            if (result != LProcessResultDone)
                return result;
        }
    return LProcessResultDone;
}

LProcessResult MVMusicXMLToScore::ReadMeasure(LProcessInterface& job, const LXMLElement& measure)
{
    MVScore& s = *score;
    MVPart* part = partRead.part;
    // A reference into partRead, so the step forward at the end carries over to the next measure,
    // even when each one comes in a tree of its own.
    uint32_t& i = partRead.bar;
    ++measuresRead;
    utf8strlcpy(measureNumber, MVMusicXMLAttribute(measure, "number", ""), sizeof measureNumber);
    utf8strlcpy(measurePart, partRead.id, sizeof measurePart);
    MVBar* bar = nullptr;
    // Bars are shared by all parts: a second part adds its notes to the bars of the first, and
    // goes past them only if it is longer.
    if (i < partRead.barsAtStart) {
        bar = s.GetBar(i);
        if (!bar)
            return LProcessResultFailed;
    } else {
        if (!RoomForBar())
            return LProcessResultFailed;
        bar = s.CreateBar(kMVMusicXMLNewBarWidth);
        if (!bar || !s.AttachBars(&bar, 1, kMVIndexNone)) {
            // Until it is attached the bar belongs to this method, which has to destroy it.
            if (bar)
                s.DestroyBar(bar);
            return LProcessResultFailed;
        }
        i = bar->index;
        // For the part that holds stave 0, a new bar takes over the clefs, key and time of the bar
        // before, since a measure states them only where they change. An <attributes> element read
        // below then overrides them.
        if (partRead.firstStave == 0 && i != 0) {
            for (uint32_t k = 0; k < part->staveCount; ++k) {
                MVCell* cell = bar->GetCell(part->staves[k]->index);
                MVCell* previous = cell ? MVGetPreviousCell(&s, *cell) : nullptr;
                if (!previous)
                    return LProcessResultFailed;
                s.SetClef(cell, previous->clef, false, nullptr);
                s.SetKeySignature(cell, previous->key, nullptr);
            }
            s.SetTimeSignature(bar, s.bars[i - 1]->timeSignature);
        }
    }
    // Restricted to the part with stave 0, so that a measure marked in several parts is entered
    // once and the list stays in ascending order for NumberBars.
    if (partRead.firstStave == 0 && MVMusicXMLIs(MVMusicXMLAttribute(measure, "implicit", ""), "yes") &&
        !uncountedBars.Add(i))
        return LProcessResultFailed;
    AdvanceStaveRuns(s, *part, i);
    // The children are taken in document order, which matters: <backup> and <forward> move the
    // time at which later notes and directions are placed. Elements with other names are passed
    // over.
    for (const LXMLElement* child = measure.children.GetHead(); child; child = child->next) {
        if (!child->name)
            continue;
        const char* name = child->name;
        if (!std::strcmp(name, "attributes")) {
            if (!SetMeasureAttributes(s, *part, *bar, *child))
                return LProcessResultFailed;
        } else if (!std::strcmp(name, "barline")) {
            SetBarAttributes(s, *bar, *child);
        } else if (!std::strcmp(name, "direction")) {
            AddDirection(s, *part, *bar, *child);
        } else if (!std::strcmp(name, "harmony")) {
            AddFretBoard(*child);
        } else if (!std::strcmp(name, "backup")) {
            AddBackup(*part, *bar, *child);
        } else if (!std::strcmp(name, "forward")) {
            AddForward(s, *part, *bar, *child);
        } else if (!std::strcmp(name, "note")) {
            MVMusicXMLNote note;
            // Runs for each <note>, also for those that LoadNote then turns down.
            FollowVoiceStaves(*child);
            if (LoadNote(*child, note))
                AddNote(s, *part, *bar, note);
        } else if (!std::strcmp(name, "print")) {
            SetPrint(s, *bar, *child);
        } else if (!std::strcmp(name, "sound")) {
            SetSound(s, *bar, *child);
            AddSoundJumps(*bar, *child, nullptr);
        }
    }
    // Waits until the whole measure is read, when its notes and clef changes are all known.
    ChooseMidBarClefs(s, *part, *bar);
    ++i;
    // Asked only after a complete measure, so a stop does not leave a bar half filled by this
    // part.
    if (job.IsToStop())
        return LProcessResultStopped;
    return LProcessResultDone;
}

LProcessResult MVMusicXMLToScore::EndPart(LProcessInterface& job)
{
    MVScore& s = *score;
    MVPart& part = *partRead.part;
    // Steps that still need the part's collected data come first; ClearPartsData below empties the
    // lists and must stay behind them.
    FlushStaveRuns(s, part);
    CloseVoiceTimes(s);
    // Zero for the first part, which skips this. If that part made 32 bars, the second one finds
    // 32 here and bar 31, the last of them, gets the end line.
    if (partRead.barsAtStart != 0) {
        MVBar* closing = s.GetBar(partRead.barsAtStart - 1);
        // A repeat read for it stays: it is heard as well as drawn.
        if (closing && closing->endBarLine != MVBarLineEndRepeat && closing->endBarLine != MVBarLineDoubleRepeat) {
            closing->endBarLine = MVBarLineEnd;
            closing->MarkChanged();
        }
        s.bLayoutDirty = true;
    }
    CloseOpenMarks(s, part);
    PairSlurs(s);
    ClearPartsData();
    if (job.IsToStop())
        return LProcessResultStopped;
    return LProcessResultDone;
}
