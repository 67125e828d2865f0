/*
 * Tests the LSDF writer and reader against a container spelled out in hex, against hand-patched
 * lengths and against thousands of random mutations. The writer's output is compared byte for byte
 * with that container and also parsed by a small outline routine that does not use the library.
 * Reader tests turn a container into a text dump or a hash, over memory and over a file, so both
 * kinds of stream can be held to the same result. The replaced global allocation functions feed
 * two shared atomics; a test zeroes the maximum, switches tracking on around the calls it measures
 * and switches it off again before reading the result.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/core/LSDF.h"

// Every allocation of this program goes through here, so that a test can
// see the largest block the reader asked for.
namespace {
// Off by default, so allocations of the test framework and of the setup code do not count towards
// the maximum.
std::atomic<bool> g_trackAllocations{false};
// Holds a maximum and not a sum, so it has to be set back to zero before each measured stretch.
std::atomic<size_t> g_largestAllocation{0};

void* TrackedAllocate(size_t n)
{
    if (g_trackAllocations.load(std::memory_order_relaxed)) {
        size_t seen = g_largestAllocation.load(std::memory_order_relaxed);
        // On failure compare_exchange_weak loads the current value into seen, so the loop either
        // stores n or ends because another thread has stored something at least as large.
        while (n > seen && !g_largestAllocation.compare_exchange_weak(seen, n)) {
        }
    }
    // malloc(0) may return null, which the callers would take for a failed allocation, so one byte
    // is requested instead.
    return std::malloc(n ? n : 1);
}
} // namespace

void* operator new(size_t n)
{
    void* p = TrackedAllocate(n);
    // This form of operator new must not return null. Ending the program takes the place of
    // throwing std::bad_alloc.
    if (!p)
        std::abort();
    return p;
}
void* operator new[](size_t n)
{
    void* p = TrackedAllocate(n);
    if (!p)
        std::abort();
    return p;
}
// The nothrow forms may return null, so a failure is passed on to the caller here.
void* operator new(size_t n, const std::nothrow_t&) noexcept { return TrackedAllocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return TrackedAllocate(n); }
// Memory from every operator new above comes from malloc, so each form of delete has to end in
// free. Replacing only some of them would pair malloc with a foreign deallocator.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using Bytes = std::vector<unsigned char>;

// Hex digits with "#" comments to the end of the line.
Bytes FromHex(const std::string& text)
{
    Bytes bytes;
    // The first digit of a pair waits here, and -1 means none is waiting. For "6C" it holds 6
    // until C arrives, then 6 * 16 + 12 gives 108.
    int high = -1;
    bool comment = false;
    for (char c : text) {
        // Tested before the comment check, so the newline that ends a comment already counts as
        // ordinary text.
        if (c == '\n')
            comment = false;
        if (comment || c == '#') {
            comment = true;
            continue;
        }
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        // Spaces and newlines are passed over without resetting the waiting digit. Lower case
        // letters are not digits here either and would be dropped silently.
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<unsigned char>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

std::string ToHex(const Bytes& bytes)
{
    std::string text;
    // Room for two digits, the space and the terminator.
    char digits[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof(digits), "%02X ", bytes[i]);
        text += digits;
        // Rows of sixteen bytes let a failed comparison show the row that differs. A short result
        // keeps its trailing space, which is why the expected dump has "DE AD BE " with a space
        // before the line end.
        if (i % 16 == 15)
            text += '\n';
    }
    return text;
}

Bytes ToBytes(const LSizedArray<unsigned char>& array)
{
    // Copies, so the result does not depend on the array, which the calling helpers destroy on
    // return.
    return Bytes(array.Get(), array.Get() + array.GetSize());
}

// The golden container: file type 5, version 3, every chunk type, nested
// containers (one of them empty), and a chunk written piecewise.
const char kGolden[] = R"(
6C 73 64 66  01 00  05 00 00 00  03 00               # header: "lsdf", version 1, type 5, file version 3
00 00 00 00  C0 00 00 00 00 00 00 00                 # root: id 0, type 0, 192 bytes
01 00 01 00  01 00 00 00 00 00 00 00  01             # 1 bool true
02 00 02 00  04 00 00 00 00 00 00 00  FE FF FF FF    # 2 int -2
03 00 03 00  08 00 00 00 00 00 00 00  08 07 06 05 04 03 02 01   # 3 int64
04 00 04 00  04 00 00 00 00 00 00 00  00 00 C0 3F    # 4 float 1.5
05 00 06 00  04 00 00 00 00 00 00 00  61 62 63 00    # 5 string "abc"
06 00 07 00  03 00 00 00 00 00 00 00  DE AD BE       # 6 blob
07 00 0B 00  04 00 00 00 00 00 00 00  12 34 56 78    # 7 colour
08 00 00 00  35 00 00 00 00 00 00 00                 # 8 container, 53 bytes
  01 00 02 00  04 00 00 00 00 00 00 00  07 00 00 00  #   1 int 7
  02 00 00 00  0D 00 00 00 00 00 00 00               #   2 container, 13 bytes
    01 00 01 00  01 00 00 00 00 00 00 00  00         #     1 bool false
  03 00 00 00  00 00 00 00 00 00 00 00               #   3 empty container
09 00 07 00  03 00 00 00 00 00 00 00  78 79 7A       # 9 raw data "xyz" in two pieces
6C 73 64 66                                          # trailer
)";

template <class S>
bool WriteGolden(S& stream, bool withEmptyContainer = true)
{
    // The results of the single writes are ignored on purpose of the check at the end: a failure
    // anywhere has to surface in Close, and the failing-stream test depends on that.
    LSDFWriter<S> writer;
    if (!writer.Open(stream, 5, 3))
        return false;
    writer.WriteBool(1, true);
    writer.WriteInt(2, -2);
    // Eight different bytes, so a wrong byte order or a value cut to 32 bits shows in the output.
    writer.WriteInt64(3, 0x0102030405060708);
    writer.WriteFloat(4, 1.5f);
    writer.WriteString(5, "abc");
    const unsigned char blob[] = {0xDE, 0xAD, 0xBE};
    writer.WriteBlob(6, blob, sizeof(blob));
    LGuiColorAlpha colour;
    // The colour parts are 16 bits wide and only their high byte is stored: 0x12AB becomes 12.
    // Alpha already has eight bits and is stored as it is.
    colour.red = 0x12AB;
    colour.green = 0x34CD;
    colour.blue = 0x56EF;
    colour.alpha = 0x78;
    writer.WriteColorRGBAUInt8(7, colour);
    // Ids need to be unique only among siblings: 1 and 2 occur again inside this container. Every
    // start is matched by an end with the same id, innermost first.
    writer.StartContainer(8);
    writer.WriteInt(1, 7);
    writer.StartContainer(2);
    writer.WriteBool(1, false);
    writer.EndContainer(2);
    if (withEmptyContainer) {
        writer.StartContainer(3);
        writer.EndContainer(3);
    }
    writer.EndContainer(8);
    // The total length is not known when the chunk starts, so it is filled in when the chunk ends.
    // The result has the same layout as a blob written in one call.
    writer.StartChunk(9, kLSDFTypeBlob);
    writer.WriteData("xy", 2);
    writer.WriteData("z", 1);
    writer.EndChunk(9);
    return writer.Close();
}

Bytes WriteGoldenToMemory(bool withEmptyContainer = true)
{
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(array);
    EXPECT_TRUE(WriteGolden(stream, withEmptyContainer));
    return ToBytes(array);
}

// Reads width bytes with the lowest first, starting from the top one: the bytes 35 00 give 0x0035,
// which is 53. There is no bounds check, so callers make sure that at + width lies within the
// data.
uint64_t Le(const Bytes& b, size_t at, int width)
{
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | b[at + i];
    return v;
}

// An outline of a container found from the bytes alone, without the
// library: one line per chunk, "depth id type length". Fails on any
// length that does not fit its parent or a missing trailer.
struct Outline {
    bool ok = true;
    std::string text;
    // The mutation test uses these offsets to aim its edits at headers.
    std::vector<size_t> headers; // offsets of every chunk header
};

void OutlineChunks(const Bytes& b, size_t pos, size_t end, int depth, Outline& out)
{
    while (out.ok && pos < end) {
        // A chunk header has 12 bytes: two for the id, two for the type and eight for the length.
        // Since pos < end holds here, the subtraction cannot wrap.
        if (end - pos < 12) {
            out.ok = false;
            return;
        }
        const uint64_t id = Le(b, pos, 2), type = Le(b, pos + 2, 2), length = Le(b, pos + 4, 8);
        out.headers.push_back(pos);
        out.text += std::string(depth * 2, ' ') + std::to_string(id) + " " + std::to_string(type) +
                    " " + std::to_string(length) + "\n";
        pos += 12;
        // Compared with the room left and not as pos + length > end, because a huge length would
        // make that sum wrap around and pass.
        if (length > end - pos) {
            out.ok = false;
            return;
        }
        // Only type 0 has children. The length was checked first, so the nested call stays within
        // this chunk; if it fails, the shared ok flag also ends the loops of its callers.
        if (type == 0)
            OutlineChunks(b, pos, pos + length, depth + 1, out);
        pos += length;
    }
}

Outline OutlineContainer(const Bytes& b)
{
    Outline out;
    // The least possible size is 28: 12 bytes of file header, 12 of root header and 4 of trailer.
    // This check comes first because the reads after it rely on it.
    if (b.size() < 28 || Le(b, 0, 4) != 0x6664736C || Le(b, 4, 2) != 1) {
        out.ok = false;
        return out;
    }
    // In the golden container the root holds 192 bytes from offset 24 and ends at 216; with the
    // four trailer bytes that makes 220.
    const size_t rootEnd = 24 + Le(b, 16, 8);
    out.text = "file type " + std::to_string(Le(b, 6, 4)) + " version " + std::to_string(Le(b, 10, 2)) + "\n";
    // The size has to match exactly, so stray bytes after the trailer are an error as well.
    if (Le(b, 12, 2) != 0 || Le(b, 14, 2) != 0 || rootEnd + 4 != b.size()) {
        out.ok = false;
        return out;
    }
    OutlineChunks(b, 24, rootEnd, 0, out);
    out.ok = out.ok && Le(b, rootEnd, 4) == 0x6664736C;
    return out;
}

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lsdfXXXXXX").string();
        // mkdtemp writes the final name over the six X characters, so it needs a writable buffer
        // with a terminator.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        const char* made = mkdtemp(buffer.data());
        m_path = made ? made : "";
    }
    ~TempFolder()
    {
        // The overload with an error code reports a failed removal through it, which keeps the
        // destructor from throwing.
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        const std::string path = Path(name);
        // The stream is a temporary, so the file is closed and its bytes are written out before
        // the path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }

private:
    std::string m_path;
};

Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both reader instances over the same bytes.
struct MemorySource {
    // The stream is opened on the member copy and not on the argument, so a caller may pass a
    // temporary. The copy is declared first and therefore outlives the stream.
    explicit MemorySource(const Bytes& bytes) : copy(bytes) { stream.Open(copy.data(), copy.size()); }
    Bytes copy;
    LInputStreamBuffer stream;
};

struct FileSource {
    explicit FileSource(const Bytes& bytes)
    {
        path = folder.Write("c.sdf", bytes);
        EXPECT_TRUE(stream.Open(path.c_str(), 1000));
    }
    // Declared before the stream, so the folder is deleted only after the stream has been
    // destroyed.
    TempFolder folder;
    std::string path;
    LInputStreamFile stream;
};

} // namespace

TEST(LSDFWriter, GoldenBytes)
{
    const Bytes golden = FromHex(kGolden);
    ASSERT_EQ(golden.size(), 220u);
    // The hex text is checked on its own first. A slip in a hand-written length would otherwise
    // look like a fault of the writer.
    const Outline outline = OutlineContainer(golden);
    ASSERT_TRUE(outline.ok);
    EXPECT_EQ(outline.text, "file type 5 version 3\n"
                            "1 1 1\n2 2 4\n3 3 8\n4 4 4\n5 6 4\n6 7 3\n7 11 4\n8 0 53\n"
                            "  1 2 4\n  2 0 13\n    1 1 1\n  3 0 0\n9 7 3\n");

    const Bytes memory = WriteGoldenToMemory();
    EXPECT_EQ(ToHex(memory), ToHex(golden));

    // The file writer patches lengths in place on the descriptor and gives
    // the same bytes.
    TempFolder folder;
    const std::string path = folder.Path("golden.sdf");
    {
        // The inner block ends the life of the file stream before the file is read back for the
        // comparison.
        LOutputStreamFile file;
        ASSERT_TRUE(file.Open(path.c_str(), 3000));
        EXPECT_TRUE(WriteGolden(file));
    }
    EXPECT_EQ(ToHex(ReadFileBytes(path)), ToHex(golden));
}

TEST(LSDFWriter, SmallestContainersAndLengths)
{
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(array);
    LSDFWriter<LOutputStreamByteArray> writer;
    // The largest file type fills all four bytes. With no chunks at all the root has length 0 and
    // the container has the minimal 28 bytes.
    ASSERT_TRUE(writer.Open(stream, 0xFFFFFFFF, 1));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(ToHex(ToBytes(array)), ToHex(FromHex("6C 73 64 66 01 00 FF FF FF FF 01 00"
                                                   "00 00 00 00 00 00 00 00 00 00 00 00"
                                                   "6C 73 64 66")));

    // A writer can be opened again after Close; deep nesting keeps every
    // length exact.
    LOutputStreamByteArray again(array);
    ASSERT_TRUE(writer.Open(again, 22, 1));
    for (uint16_t depth = 1; depth <= 40; ++depth) {
        writer.StartContainer(depth);
        // A null text and an empty one are expected to give the same chunk: a payload of just the
        // terminator, so 13 bytes with the header.
        writer.WriteString(1, depth % 2 ? "" : nullptr);
    }
    // Chunks close in reverse order of opening. Each end sets the length of its own level, which
    // includes everything nested inside it.
    for (uint16_t depth = 40; depth >= 1; --depth)
        EXPECT_TRUE(writer.EndContainer(depth));
    EXPECT_TRUE(writer.Close());
    const Outline outline = OutlineContainer(ToBytes(array));
    EXPECT_TRUE(outline.ok);
    // Each of the 40 levels adds 12 bytes of container header and 13 of string chunk, so 28 + 40 *
    // 25 gives 1028 bytes.
    EXPECT_EQ(array.GetSize(), 28u + 40 * (12 + 13));
}

TEST(LSDFWriter, MisuseAndFailuresMakeCloseFalse)
{
    // Ending more than was started.
    {
        LSizedArray<unsigned char> array;
        LOutputStreamByteArray stream(array);
        LSDFWriter<LOutputStreamByteArray> writer;
        ASSERT_TRUE(writer.Open(stream, 5, 3));
        // The root counts as an open container with id 0, so this first end succeeds. The second
        // finds nothing left to end.
        EXPECT_TRUE(writer.EndContainer(0));
        EXPECT_FALSE(writer.EndChunk(0));
        // The failure sticks: later writes are refused and Close reports it too.
        EXPECT_FALSE(writer.IsHealthy());
        EXPECT_FALSE(writer.WriteInt(1, 1));
        EXPECT_FALSE(writer.Close());
    }
    // A chunk left open: the root's length would be wrong.
    {
        LSizedArray<unsigned char> array;
        LOutputStreamByteArray stream(array);
        LSDFWriter<LOutputStreamByteArray> writer;
        ASSERT_TRUE(writer.Open(stream, 5, 3));
        writer.StartContainer(1);
        EXPECT_FALSE(writer.Close());
    }
    // A stream that is not open.
    {
        // Bound to no array, so Open has to fail, and calls after a failed Open must return false
        // as well.
        LOutputStreamByteArray unbound;
        LSDFWriter<LOutputStreamByteArray> writer;
        EXPECT_FALSE(writer.Open(unbound, 5, 3));
        EXPECT_FALSE(writer.StartChunk(1, 2));
        EXPECT_FALSE(writer.Close());
        LSDFWriter<LOutputStreamByteArray> never;
        EXPECT_FALSE(never.Close());
    }
}

namespace {

// A byte-array stream that takes only so many bytes.
class ShortStream : public LOutputStreamByteArray {
public:
    ShortStream(LSizedArray<unsigned char>& array, uint64_t budget)
        : LOutputStreamByteArray(array), m_budget(budget)
    {
    }
    // The writer is instantiated with this class as its stream type, so its writes arrive here. A
    // write that exceeds the budget is taken in part, and the short count returned is the only
    // sign of failure.
    uint64_t WriteBase(const void* data, uint64_t n)
    {
        const uint64_t take = n < m_budget ? n : m_budget;
        m_budget -= take;
        // Counts the bytes of patched lengths too, so the total is larger than the finished
        // container.
        m_used += take;
        // With the budget used up the base class is not called at all and the count is 0.
        return take ? LOutputStreamByteArray::WriteBase(data, take) : 0;
    }
    uint64_t GetUsed() const { return m_used; }

private:
    uint64_t m_budget;
    uint64_t m_used = 0;
};

} // namespace

TEST(LSDFWriter, StreamFailingAnywhereMakesCloseFalse)
{
    // The bytes of the container and the lengths patched into it.
    LSizedArray<unsigned char> all;
    // The first run has no practical limit and measures how many bytes a complete write hands to
    // the stream.
    ShortStream unlimited(all, UINT64_MAX);
    ASSERT_TRUE(WriteGolden(unlimited));
    const uint64_t needed = unlimited.GetUsed();
    // Five lengths of eight bytes are written a second time once they are known: those of the
    // root, of containers 8, 2 and 3, and of the piecewise chunk 9. That makes 220 + 40 = 260.
    EXPECT_EQ(needed, 220u + 5 * 8);
    // Every smaller budget breaks the write at a different byte, in a header, a payload, a patched
    // length or the trailer. Only the full 260 may give success.
    for (uint64_t budget = 0; budget <= needed; ++budget) {
        LSizedArray<unsigned char> array;
        ShortStream stream(array, budget);
        EXPECT_EQ(WriteGolden(stream), budget == needed) << budget;
    }
}

namespace {

template <class S>
std::string Dump(LSDFReader<S>& reader, const LSDFReaderChunk<S>& parent, int depth)
{
    std::ostringstream out;
    for (LSDFReaderChunkIterator<S> it(reader, parent); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& c = it.GetChunk();
        // Prints the id and then the position among its siblings, so "8#7" is id 8 as the eighth
        // child.
        out << std::string(depth * 2, ' ') << c.GetID() << "#" << c.GetChildIndex() << " ";
        switch (c.GetType()) {
        case kLSDFTypeContainer:
            // The nested call reads the children from the same reader. When it returns, the
            // iterator of this level goes on with the next sibling.
            out << "{\n" << Dump(reader, c, depth + 1) << std::string(depth * 2, ' ') << "}";
            break;
        case kLSDFTypeBool: {
            bool v = false;
            // A failed read prints "?", so it cannot be mistaken for the initial value of the
            // variable.
            out << (c.ReadBool(v) ? (v ? "true" : "false") : "?");
            break;
        }
        case kLSDFTypeInt: {
            int32_t v = 0;
            out << (c.ReadInt(v) ? std::to_string(v) : "?");
            break;
        }
        case kLSDFTypeInt64: {
            int64_t v = 0;
            out << (c.ReadInt64(v) ? std::to_string(v) : "?");
            break;
        }
        case kLSDFTypeFloat: {
            float v = 0;
            out << (c.ReadFloat(v) ? std::to_string(v) : "?");
            break;
        }
        case kLSDFTypeString: {
            LStringLongTemplate<char> v;
            // Built from pointer and length, so a zero byte inside the text would show up and not
            // cut it short.
            out << (c.ReadString(v) ? "'" + std::string(v.GetString(), v.GetLength()) + "'" : "?");
            break;
        }
        case kLSDFTypeBlob: {
            LSizedArray<unsigned char> v;
            out << (c.ReadData(v) ? ToHex(ToBytes(v)) : "?");
            break;
        }
        case kLSDFTypeColorRGBAUInt8: {
            LGuiColorAlpha v;
            char text[40];
            if (c.ReadColorRGBAUInt8(v))
                std::snprintf(text, sizeof(text), "%04X %04X %04X %02X", v.red, v.green, v.blue,
                              v.alpha);
            else
                std::snprintf(text, sizeof(text), "?");
            out << text;
            break;
        }
        default:
            // An unknown type still has a payload, which is consumed here before the iterator
            // moves on.
            c.Skip();
            out << "skipped";
        }
        out << "\n";
    }
    return out.str();
}

template <class S>
std::string DumpContainer(S& stream, uint32_t type)
{
    LSDFReader<S> reader;
    // A wrong file type or a damaged header ends here, so the result then contains neither a
    // version nor chunks.
    if (!reader.Open(stream, type))
        return "not opened";
    std::string text = "version " + std::to_string(reader.GetFileVersion()) + "\n";
    text += Dump(reader, reader.GetRootChunk(), 0);
    // Close comes after the last chunk because it checks the trailer, which follows the payload of
    // the root.
    text += reader.Close() ? "closed" : "no trailer";
    return text;
}

// The long number is 0x0102030405060708 in decimal. The colour comes back as 1200 for 0x12AB,
// since only the high byte was stored. Child indices start at 0 again within each container.
const char kGoldenDump[] = "version 3\n"
                           "1#0 true\n"
                           "2#1 -2\n"
                           "3#2 72623859790382856\n"
                           "4#3 1.500000\n"
                           "5#4 'abc'\n"
                           "6#5 DE AD BE \n"
                           "7#6 1200 3400 5600 78\n"
                           "8#7 {\n"
                           "  1#0 7\n"
                           "  2#1 {\n"
                           "    1#0 false\n"
                           "  }\n"
                           "  3#2 {\n"
                           "  }\n"
                           "}\n"
                           "9#8 78 79 7A \n"
                           "closed";

} // namespace

TEST(LSDFReader, ReadsEveryTypeFromMemoryAndFile)
{
    const Bytes golden = FromHex(kGolden);
    MemorySource memory(golden);
    EXPECT_EQ(DumpContainer(memory.stream, 5), kGoldenDump);
    FileSource file(golden);
    EXPECT_EQ(DumpContainer(file.stream, 5), kGoldenDump);
}

TEST(LSDFReader, OpenChecksHeaderAndRoot)
{
    const Bytes golden = FromHex(kGolden);
    // Each case sets one byte of a good container. The first writes the value already there, so it
    // tests only the expected type.
    const struct {
        size_t offset;
        unsigned char value;
        uint32_t expected;
        bool opens;
    } cases[] = {
        {0, 0x6C, 5, true},  // unchanged
        {0, 0x6C, 6, false}, // a clipboard reader on a score file
        {0, 0x6D, 5, false}, // magic
        {4, 0x02, 5, false}, // container version 2
        {9, 0x01, 5, false}, // file type 0x01000005
        {12, 0x01, 5, false}, // root id 1
        {14, 0x02, 5, false}, // root type 2
        {10, 0x07, 5, true},  // any file version opens; the caller judges it
    };
    for (const auto& c : cases) {
        Bytes b = golden;
        b[c.offset] = c.value;
        MemorySource memory(b);
        LSDFReader<LInputStreamBuffer> reader;
        EXPECT_EQ(reader.Open(memory.stream, c.expected), c.opens) << c.offset;
        // A failed Open also leaves the reader unhealthy, so a caller may ask either way.
        EXPECT_EQ(reader.IsHealthy(), c.opens);
    }
    // Cuts around the two headers: empty, one byte short of the file header, just the file header,
    // and one byte short of the end of the root header at 24.
    for (size_t size : {0, 11, 12, 23}) {
        MemorySource memory(Bytes(golden.begin(), golden.begin() + size));
        LSDFReader<LInputStreamBuffer> reader;
        EXPECT_FALSE(reader.Open(memory.stream, 5)) << size;
    }
    LInputStreamBuffer closed;
    LSDFReader<LInputStreamBuffer> reader;
    EXPECT_FALSE(reader.Open(closed, 5));
    EXPECT_FALSE(reader.Close());
    // A missing trailer, and a reader that was never opened.
    MemorySource cut(Bytes(golden.begin(), golden.end() - 1));
    // "closed" has six letters, so the cut position is where the closing word begins and the rest
    // of the text must be "no trailer".
    EXPECT_EQ(DumpContainer(cut.stream, 5).substr(strlen(kGoldenDump) - 6), "no trailer");
}

TEST(LSDFReaderChunkIterator, NonContainerHasNoChildren)
{
    MemorySource memory(FromHex(kGolden));
    LSDFReader<LInputStreamBuffer> reader;
    ASSERT_TRUE(reader.Open(memory.stream, 5));
    // Without a parent argument the iterator runs over the children of the root.
    LSDFReaderChunkIterator<LInputStreamBuffer> top(reader);
    ASSERT_TRUE(top.IsValid());
    EXPECT_TRUE(top->Skip());
    ASSERT_TRUE(top.StartNextChunk());
    ASSERT_EQ(top->GetType(), kLSDFTypeInt);
    // Chunk 2 is an int, so its four payload bytes must not be taken for the header of a child.
    LSDFReaderChunkIterator<LInputStreamBuffer> children(reader, top.GetChunk());
    EXPECT_FALSE(children.IsValid());
    // Nothing was consumed: the int is still there to read.
    int32_t v = 0;
    EXPECT_TRUE(top->ReadInt(v));
    EXPECT_EQ(v, -2);
}

namespace {

// A container of one top-level chunk per entry: id, type and raw payload.
Bytes Container(const std::vector<std::pair<uint16_t, Bytes>>& chunks, uint16_t type = 6)
{
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(array);
    LSDFWriter<LOutputStreamByteArray> writer;
    EXPECT_TRUE(writer.Open(stream, 5, 3));
    for (const auto& [id, payload] : chunks) {
        // Written as raw data under the given type, so a payload may break the rules of that type,
        // such as a string without a terminator. All chunks share one type, a string by default.
        writer.StartChunk(id, type);
        writer.WriteData(payload.data(), payload.size());
        writer.EndChunk(id);
    }
    EXPECT_TRUE(writer.Close());
    return ToBytes(array);
}

Bytes Text(const std::string& s)
{
    // Adds no terminator, so a test decides itself whether the payload ends in a zero byte.
    return Bytes(s.begin(), s.end());
}

} // namespace

TEST(LSDFReaderChunk, Strings)
{
    std::string longText(2000, 'w');
    // A zero byte in the middle tells a read that keeps the whole payload from one that stops at
    // the first zero.
    longText[1700] = 0;
    const Bytes bytes = Container({{1, Text("ab")},
                                   {2, {}},
                                   {3, Text(longText)},
                                   {4, Text(std::string("hi\0", 3))},
                                   {5, Text(std::string(1600, 'n'))}});
    // The first pass reads into string objects, the second into plain buffers of fixed size. Both
    // start again from a fresh reader over the same bytes.
    for (int fixed = 0; fixed < 2; ++fixed) {
        MemorySource memory(bytes);
        LSDFReader<LInputStreamBuffer> reader;
        ASSERT_TRUE(reader.Open(memory.stream, 5));
        std::vector<std::string> texts;
        std::vector<bool> results;
        for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid();
             it.StartNextChunk()) {
            if (fixed) {
                // Filled with 'X' so that a missing terminator is not hidden by zeros that were
                // there before.
                std::vector<char> buffer(kLSDFStringBufferSize, 'X');
                results.push_back(it->ReadString(buffer.data()));
                // Terminated within the buffer whatever the payload held.
                const size_t n = strnlen(buffer.data(), buffer.size());
                ASSERT_LT(n, buffer.size());
                texts.emplace_back(buffer.data(), n);
            } else {
                // Starts with a text so that an empty payload shows whether old content survives:
                // the read returns false and the text is empty afterwards.
                LStringLongTemplate<char> text("previous");
                results.push_back(it->ReadString(text));
                texts.emplace_back(text.GetString(), text.GetLength());
            }
        }
        EXPECT_TRUE(reader.Close());
        if (fixed) {
            // At most 1560 bytes are kept, the last of them the terminator.
            EXPECT_EQ(results, (std::vector<bool>{true, true, true, true, true}));
            EXPECT_EQ(texts, (std::vector<std::string>{"a", "", std::string(1559, 'w'), "hi",
                                                       std::string(1559, 'n')}));
        } else {
            // The whole payload but its last byte; an empty payload is no text.
            EXPECT_EQ(results, (std::vector<bool>{true, false, true, true, true}));
            EXPECT_EQ(texts, (std::vector<std::string>{"a", "", longText.substr(0, 1999),
                                                       std::string("hi", 2),
                                                       std::string(1599, 'n')}));
        }
    }
}

TEST(LSDFReaderChunk, LengthsBeyondTheDataAllocateNothing)
{
    // One chunk whose length claims far more than the bytes there.
    for (uint16_t type : {kLSDFTypeString, kLSDFTypeBlob, kLSDFTypeInt}) {
        // The largest claim a child of an endless root can make.
        for (uint64_t claimed : {uint64_t(1) << 40, UINT64_MAX - 36, uint64_t(100)}) {
            Bytes bytes = Container({{1, Text("0123456789")}}, type);
            // The root payload starts at offset 24, so this length makes it end at UINT64_MAX
            // exactly, without wrapping. The child's payload starts at 36, which makes UINT64_MAX
            // - 36 the longest claim that still fits into this root.
            const uint64_t root = UINT64_MAX - 24;
            for (int i = 0; i < 8; ++i) {
                // Offset 16 is the length field of the root and 28 that of its only child: 24 plus
                // two bytes of id and two of type.
                bytes[16 + i] = static_cast<unsigned char>(root >> (8 * i));
                bytes[28 + i] = static_cast<unsigned char>(claimed >> (8 * i));
            }
            MemorySource memory(bytes);
            LSDFReader<LInputStreamBuffer> reader;
            ASSERT_TRUE(reader.Open(memory.stream, 5));
            LSDFReaderChunkIterator<LInputStreamBuffer> it(reader);
            ASSERT_TRUE(it.IsValid());
            // The source and the reader are set up before tracking begins, so their own memory is
            // not counted.
            g_largestAllocation = 0;
            g_trackAllocations = true;
            LStringLongTemplate<char> text;
            LSizedArray<unsigned char> data;
            LList<LSDFUnknownChunk> kept;
            bool read = true;
            if (type == kLSDFTypeString)
                read = it->ReadString(text);
            else if (type == kLSDFTypeBlob)
                read = claimed == 100 ? it->ReadUnknownChunk(kept) : it->ReadData(data);
            else {
                int32_t v;
                read = it->ReadInt(v);
                // The digits "0123" read with the lowest byte first. An int needs only four of the
                // ten bytes present, so this read succeeds in spite of the false length.
                EXPECT_EQ(v, 0x33323130);
            }
            g_trackAllocations = false;
            // Leaves room for small bookkeeping but not for a buffer of 100 bytes, the smallest of
            // the claimed lengths.
            EXPECT_LE(g_largestAllocation.load(), 64u);
            EXPECT_EQ(read, type == kLSDFTypeInt) << type << " " << claimed;
            EXPECT_EQ(data.Get(), nullptr);
            EXPECT_TRUE(kept.IsEmpty());
            // The payload ran to the end of the data: no next chunk, no trailer.
            EXPECT_FALSE(it.StartNextChunk());
            EXPECT_FALSE(reader.Close());
        }
    }
}

TEST(LSDFReaderChunkIterator, ChildRunningPastItsParentIsRefused)
{
    // Container 1 (16 bytes at 36) holds blob 2; sibling 3 follows it at 52.
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(array);
    LSDFWriter<LOutputStreamByteArray> writer;
    ASSERT_TRUE(writer.Open(stream, 5, 3));
    writer.StartContainer(1);
    writer.WriteBlob(2, "abcd", 4);
    writer.EndContainer(1);
    writer.WriteInt(3, 7);
    ASSERT_TRUE(writer.Close());
    const Bytes valid = ToBytes(array);
    // Confirms the offsets before they are patched: 28 is the length of container 1, and 40 that
    // of blob 2.
    ASSERT_EQ(Le(valid, 28, 8), 16u);
    ASSERT_EQ(Le(valid, 40, 8), 4u);
    struct Case {
        size_t at;      // the length field patched
        uint64_t length;
    };
    // The blob's payload starts at 48 and its parent ends at 52. Length 20 reaches 68, exactly the
    // end of sibling 3, so it would look plausible without a check against the parent. Length 5
    // ends at 53. With 11 the parent ends at 47, one byte before the child's header is complete.
    const Case cases[] = {
        {40, 20},           // the child's payload swallows the sibling
        {40, 5},            // one byte past the parent
        {40, UINT64_MAX},   // far past
        {28, 11},           // the parent ends inside its child's header
    };
    for (const Case& c : cases) {
        Bytes b = valid;
        for (int i = 0; i < 8; ++i)
            b[c.at + i] = static_cast<unsigned char>(c.length >> (8 * i));
        MemorySource memory(b);
        LSDFReader<LInputStreamBuffer> reader;
        ASSERT_TRUE(reader.Open(memory.stream, 5));
        LSDFReaderChunkIterator<LInputStreamBuffer> top(reader);
        ASSERT_TRUE(top.IsValid());
        ASSERT_EQ(top->GetID(), 1);
        LSDFReaderChunkIterator<LInputStreamBuffer> children(reader, top.GetChunk());
        // The bad length is noticed when the child's header is read, before any payload is
        // touched.
        EXPECT_FALSE(children.IsValid()) << c.at << " " << c.length;
        EXPECT_FALSE(reader.IsHealthy()) << c.at << " " << c.length;
        // The damage is not confined to the inner container: the reader is unhealthy as a whole,
        // so the outer iterator stops and Close fails.
        EXPECT_FALSE(top.StartNextChunk());
        EXPECT_FALSE(reader.Close());
    }
    // The child exactly filling its parent stays readable, and so does the
    // sibling after it.
    MemorySource memory(valid);
    EXPECT_EQ(DumpContainer(memory.stream, 5), "version 3\n1#0 {\n  2#0 61 62 63 64 \n}\n3#1 7\nclosed");
}

TEST(LSDFReaderChunk, TypedReadsConsumeTheWholePayload)
{
    // Payloads longer and shorter than their type needs leave the next
    // header where it belongs.
    const Bytes bytes = Container({{1, Text("12345678")},
                                   {2, {}},
                                   {3, Text("ab")},
                                   {4, Text("xyzw")},
                                   {5, Text("c")}},
                                  kLSDFTypeInt);
    MemorySource memory(bytes);
    LSDFReader<LInputStreamBuffer> reader;
    ASSERT_TRUE(reader.Open(memory.stream, 5));
    LSDFReaderChunkIterator<LInputStreamBuffer> it(reader);
    // The starting values show whether a failed read leaves its output alone; wide and the colour
    // are compared again after one.
    int32_t i = -1;
    int64_t wide = -1;
    bool flag = false;
    LGuiColorAlpha colour;
    colour.red = 1;
    ASSERT_TRUE(it.IsValid());
    EXPECT_TRUE(it->ReadInt(i));
    // "1234" with the lowest byte first. The other four bytes are consumed too, otherwise "5678"
    // would be taken for the next header.
    EXPECT_EQ(i, 0x34333231);
    ASSERT_TRUE(it.StartNextChunk());
    EXPECT_FALSE(it->ReadBool(flag));
    ASSERT_TRUE(it.StartNextChunk());
    // Two bytes are too few for eight, so the value stays at -1, yet the payload is used up and
    // chunk 4 follows correctly.
    EXPECT_FALSE(it->ReadInt64(wide));
    EXPECT_EQ(wide, -1);
    ASSERT_TRUE(it.StartNextChunk());
    EXPECT_EQ(it->GetID(), 4);
    // The chunk is marked as an int, but the read goes by the payload: 'x' is 0x78 and becomes the
    // high byte of red, and the fourth byte is alpha.
    EXPECT_TRUE(it->ReadColorRGBAUInt8(colour));
    EXPECT_EQ(colour.red, 0x7800);
    EXPECT_EQ(colour.alpha, 'w');
    ASSERT_TRUE(it.StartNextChunk());
    EXPECT_FALSE(it->ReadColorRGBAUInt8(colour));
    EXPECT_EQ(colour.red, 0x7800);
    EXPECT_FALSE(it.StartNextChunk());
    // Close finds the trailer only because the failed reads consumed their payloads as well.
    EXPECT_TRUE(reader.Close());
}

namespace {

// Reads the golden container keeping what a reader that knows only some
// ids would not understand, then writes the known chunks again with their
// child indices and the kept lists.
Bytes RewriteKnowingOnly(const Bytes& golden, bool passIndices)
{
    MemorySource memory(golden);
    LSDFReader<LInputStreamBuffer> reader;
    EXPECT_TRUE(reader.Open(memory.stream, 5));
    // One list for each container, since a kept chunk is put back by its position among the
    // siblings it was read with.
    LList<LSDFUnknownChunk> top, inEight, inEightTwo;
    int32_t two = 0, twoIndex = -1, fiveIndex = -1, eightIndex = -1, eightTwoIndex = -1;
    LStringLongTemplate<char> five;
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid(); it.StartNextChunk()) {
        switch (it->GetID()) {
        // Ids 2, 5 and 8 are the ones this reader knows at the top level. The position is taken
        // along with the value because the writer needs it to put the kept chunks around it.
        case 2:
            twoIndex = it->GetChildIndex();
            EXPECT_TRUE(it->ReadInt(two));
            break;
        case 5:
            fiveIndex = it->GetChildIndex();
            EXPECT_TRUE(it->ReadString(five));
            break;
        case 8:
            eightIndex = it->GetChildIndex();
            for (LSDFReaderChunkIterator<LInputStreamBuffer> in(reader, it.GetChunk());
                 in.IsValid(); in.StartNextChunk()) {
                // Inside container 8 only id 2 is known. The int with id 1 and the empty container
                // 3 are kept as unknown.
                if (in->GetID() != 2) {
                    EXPECT_TRUE(in->ReadUnknownChunk(inEight));
                    continue;
                }
                eightTwoIndex = in->GetChildIndex();
                for (LSDFReaderChunkIterator<LInputStreamBuffer> deep(reader, in.GetChunk());
                     deep.IsValid(); deep.StartNextChunk())
                    EXPECT_TRUE(deep->ReadUnknownChunk(inEightTwo));
            }
            break;
        default:
            EXPECT_TRUE(it->ReadUnknownChunk(top));
        }
    }
    EXPECT_TRUE(reader.Close());
    // The ids 1, 3, 4, 6, 7 and 9.
    EXPECT_EQ(top.GetCount(), 6u);

    // The lists are copied with their payloads, as an owner keeping them
    // would do.
    LList<LSDFUnknownChunk> topCopy;
    LListCopy(topCopy, top);
    // The originals are emptied before anything is written, so the output can come only from
    // payloads the copy owns.
    top.Clear();

    // Passing -1 tells the writer that the position of a chunk is not known.
    auto index = [&](int32_t i) { return passIndices ? i : -1; };
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(array);
    LSDFWriter<LOutputStreamByteArray> writer;
    // The kept chunks are handed over when their container is started: those of the root with
    // Open, the others with StartContainer. The writer then places them among the chunks written
    // later.
    EXPECT_TRUE(writer.Open(stream, 5, 3, topCopy));
    writer.WriteInt(2, two, index(twoIndex));
    writer.WriteString(5, five, index(fiveIndex));
    writer.StartContainer(8, inEight, index(eightIndex));
    writer.StartContainer(2, inEightTwo, index(eightTwoIndex));
    // Nothing is written between start and end here, so the bool inside this container comes from
    // the kept list alone.
    writer.EndContainer(2);
    writer.EndContainer(8);
    EXPECT_TRUE(writer.Close());
    return ToBytes(array);
}

} // namespace

TEST(LSDFUnknownChunk, CarriedOverAtTheirPositions)
{
    const Bytes golden = FromHex(kGolden);
    // Every kept chunk goes back where it stood; only the empty container
    // (a kept chunk without payload) is dropped.
    const Bytes withoutEmpty = WriteGoldenToMemory(false);
    EXPECT_EQ(ToHex(RewriteKnowingOnly(golden, true)), ToHex(withoutEmpty));

    // Without child indices the kept chunks that stood first still lead and
    // the others follow the new ones at the end of their container.
    const Outline outline = OutlineContainer(RewriteKnowingOnly(golden, false));
    ASSERT_TRUE(outline.ok);
    EXPECT_EQ(outline.text, "file type 5 version 3\n"
                            "1 1 1\n2 2 4\n5 6 4\n8 0 41\n"
                            "  1 2 4\n  2 0 13\n    1 1 1\n"
                            "3 3 8\n4 4 4\n6 7 3\n7 11 4\n9 7 3\n");
}

TEST(LSDFUnknownChunk, CopiesOwnTheirPayload)
{
    LSDFUnknownChunk chunk(4, kLSDFTypeBlob, 2);
    ASSERT_TRUE(chunk.SetPayload("abc", 3));
    LSDFUnknownChunk copy(chunk);
    // Changes the source after copying; a payload shared between the two would show "z" in the
    // copy.
    chunk.SetPayload("z", 1);
    ASSERT_EQ(copy.GetPayloadLength(), 3u);
    EXPECT_EQ(memcmp(copy.GetPayload(), "abc", 3), 0);
    EXPECT_EQ(copy.GetChildIndex(), 2);
    // Assigning over a longer payload has to replace both the bytes and the length.
    copy = chunk;
    EXPECT_EQ(copy.GetPayloadLength(), 1u);
    LSDFUnknownChunk& same = copy;
    // Assigning an object to itself must not release the payload before it has been copied.
    copy = same;
    EXPECT_EQ(copy.GetPayload()[0], 'z');
}

namespace {

uint64_t Mix(uint64_t hash, uint64_t value)
{
    // Takes all eight bytes of the value, lowest first. Each step depends on the previous hash, so
    // the order of the values counts and not just which ones occur.
    for (int i = 0; i < 8; ++i) {
        hash ^= (value >> (8 * i)) & 0xFF;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Reads every chunk by its type, as a reader that trusts nothing would;
// returns a digest of everything it saw. Allocates nothing itself.
template <class S>
uint64_t Walk(LSDFReader<S>& reader, const LSDFReaderChunk<S>& parent, int depth, uint64_t hash,
              size_t size)
{
    for (LSDFReaderChunkIterator<S> it(reader, parent); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& c = it.GetChunk();
        // Id, type and depth are packed into separate bits: 0 to 15, 16 to 31, and 32 upwards. The
        // same chunk at another depth therefore gives another hash.
        hash = Mix(hash, c.GetID() | (uint64_t(c.GetType()) << 16) | (uint64_t(depth) << 32));
        hash = Mix(hash, c.GetLength());
        bool ok = true;
        switch (c.GetType()) {
        case kLSDFTypeContainer:
            // Limits the recursion, as mutated bytes can describe deep nesting. Containers below
            // that depth are skipped as a whole.
            if (depth < 16)
                hash = Walk(reader, c, depth + 1, hash, size);
            else
                ok = c.Skip();
            break;
        case kLSDFTypeBool: {
            bool v = false;
            ok = c.ReadBool(v);
            hash = Mix(hash, v);
            break;
        }
        case kLSDFTypeInt: {
            int32_t v = 0;
            ok = c.ReadInt(v);
            hash = Mix(hash, static_cast<uint32_t>(v));
            break;
        }
        case kLSDFTypeInt64: {
            int64_t v = 0;
            ok = c.ReadInt64(v);
            hash = Mix(hash, static_cast<uint64_t>(v));
            break;
        }
        case kLSDFTypeFloat: {
            float v = 0;
            ok = c.ReadFloat(v);
            uint32_t bits;
            // Hashes the bits and not the number, so a NaN or a huge value from damaged bytes
            // needs no conversion to an integer.
            memcpy(&bits, &v, 4);
            hash = Mix(hash, bits);
            break;
        }
        case kLSDFTypeString:
            // Odd ids read into a string object and even ids into a fixed buffer, so one container
            // exercises both forms.
            if (c.GetID() & 1) {
                LStringLongTemplate<char> v;
                ok = c.ReadString(v);
                // The capacity is checked and not just the length, because a false length could
                // make the string reserve more than the data holds.
                EXPECT_LE(v.GetCapacity(), size);
                hash = Mix(hash, v.GetLength());
            } else {
                char v[kLSDFStringBufferSize];
                ok = c.ReadString(v);
                // strnlen returns the full size if there is no terminator, and the check below
                // then fails.
                const size_t n = strnlen(v, sizeof(v));
                EXPECT_LT(n, sizeof(v));
                hash = Mix(hash, n);
            }
            break;
        case kLSDFTypeBlob: {
            LSizedArray<unsigned char> v;
            ok = c.ReadData(v);
            EXPECT_LE(v.GetSize(), size);
            hash = Mix(hash, v.GetSize());
            break;
        }
        case kLSDFTypeColorRGBAUInt8: {
            LGuiColorAlpha v;
            ok = c.ReadColorRGBAUInt8(v);
            hash = Mix(hash, v.red ^ (uint64_t(v.alpha) << 16));
            break;
        }
        default:
            // Unknown types with an id divisible by three are kept in a list and the others are
            // skipped, which covers both ways of passing over a chunk.
            if (c.GetID() % 3 == 0) {
                LList<LSDFUnknownChunk> kept;
                ok = c.ReadUnknownChunk(kept);
                hash = Mix(hash, kept.GetCount());
            } else {
                ok = c.Skip();
            }
        }
        // Whether the read succeeded goes into the hash too, so the memory and the file reader
        // also have to agree on failures.
        hash = Mix(hash, ok);
    }
    return hash;
}

template <class S>
uint64_t WalkContainer(S& stream, size_t size)
{
    LSDFReader<S> reader;
    if (!reader.Open(stream, 5))
        return 1;
    uint64_t hash = Walk(reader, reader.GetRootChunk(), 0, 14695981039346656037ull, size);
    hash = Mix(hash, reader.Close());
    // The final stream position is part of the result, so two readers that saw the same values but
    // stopped at different offsets still differ.
    return Mix(hash, stream.Tell64());
}

// A richer valid container than the golden one: long texts, a larger blob,
// unknown types and deeper nesting.
Bytes RichContainer()
{
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(array);
    LSDFWriter<LOutputStreamByteArray> writer;
    writer.Open(stream, 5, 3);
    const std::string text(1700, 't');
    std::vector<unsigned char> blob(300, 0xB1);
    for (uint16_t i = 0; i < 3; ++i) {
        writer.StartContainer(10 + i);
        // In Walk, id 1 goes to a string object and id 2 to a fixed buffer. The long text of 1700
        // characters does not fit that buffer and has to be cut.
        writer.WriteString(1, "short");
        writer.WriteString(2, text.c_str());
        writer.WriteBlob(3, blob.data(), blob.size());
        writer.StartContainer(4);
        writer.WriteInt64(5, -5);
        // Type 9 falls to the default branch of Walk, and as id 6 is divisible by three the chunk
        // is kept and not skipped.
        writer.StartChunk(6, 9);
        writer.WriteData("unknown", 7);
        writer.EndChunk(6);
        writer.EndContainer(4);
        writer.EndContainer(10 + i);
    }
    EXPECT_TRUE(writer.Close());
    Bytes bytes = ToBytes(array);
    const Bytes golden = FromHex(kGolden);
    // The golden chunks as well: splice its root payload in front.
    Bytes merged(bytes.begin(), bytes.begin() + 24);
    // Leaves out the first 24 bytes of the golden container, which are its two headers, and its
    // four trailer bytes. The trailer of the merged data comes from the other container.
    merged.insert(merged.end(), golden.begin() + 24, golden.end() - 4);
    merged.insert(merged.end(), bytes.begin() + 24, bytes.end());
    // Everything except 24 bytes of headers and 4 of trailer belongs to the root, whose old length
    // covers only its own chunks and must be replaced.
    const uint64_t root = merged.size() - 28;
    for (int i = 0; i < 8; ++i)
        merged[16 + i] = static_cast<unsigned char>(root >> (8 * i));
    return merged;
}

} // namespace

TEST(LSDFReader, RandomMutationsStayInBounds)
{
    const Bytes valid = RichContainer();
    const Outline outline = OutlineContainer(valid);
    ASSERT_TRUE(outline.ok);
    // A fixed seed gives the same mutations on each run, so the round number printed on a failure
    // is enough to find the case again.
    std::mt19937_64 random(20240611);
    // Returns a number below n, and 0 for n = 0, where the modulo would divide by zero.
    auto pick = [&](uint64_t n) { return n ? random() % n : 0; };
    TempFolder folder;
    int filesCompared = 0;
    int opened = 0;
    for (int round = 0; round < 5000; ++round) {
        Bytes b = valid;
        const int edits = 1 + static_cast<int>(pick(4));
        // One round applies one to four edits to the same bytes. It stops early if a cut has left
        // nothing to edit.
        for (int e = 0; e < edits && !b.empty(); ++e) {
            // The offsets belong to the unmodified container. After an earlier edit has shifted or
            // shortened the data they may point at other bytes or past the end, hence the bounds
            // checks in the cases that use them.
            const size_t header = outline.headers[pick(outline.headers.size())];
            switch (pick(7)) {
            case 0: // a flipped byte
                // The operand lies between 1 and 255 and is not zero, so the byte really changes.
                b[pick(b.size())] ^= static_cast<unsigned char>(1 + pick(255));
                break;
            case 1: { // a length: zero, one off, small, huge
                if (header + 12 > b.size())
                    break;
                // For a chunk of length 0, one less wraps to UINT64_MAX. The values close to the
                // maximum probe sums of offset and length that could overflow.
                const uint64_t choices[] = {0,
                                            Le(b, header + 4, 8) + 1,
                                            Le(b, header + 4, 8) - 1,
                                            pick(4096),
                                            uint64_t(1) << 62,
                                            UINT64_MAX,
                                            UINT64_MAX - 11,
                                            b.size()};
                const uint64_t v = choices[pick(8)];
                for (int i = 0; i < 8; ++i)
                        b[header + 4 + i] = static_cast<unsigned char>(v >> (8 * i));
                break;
            }
            case 2: // a type
                if (header + 4 <= b.size())
                    b[header + 2] = static_cast<unsigned char>(pick(13));
                break;
            case 3: // cut short
                b.resize(pick(b.size()));
                break;
            case 4: { // a slice repeated: nesting goes astray
                const size_t from = pick(b.size()), n = pick(std::min<size_t>(64, b.size() - from));
                // Copied out first, because a vector must not be given a range of its own elements
                // to insert.
                Bytes slice(b.begin() + from, b.begin() + from + n);
                b.insert(b.begin() + pick(b.size()), slice.begin(), slice.end());
                break;
            }
            case 5: { // bytes removed
                const size_t from = pick(b.size());
                b.erase(b.begin() + from, b.begin() + from + pick(std::min<size_t>(16, b.size() - from)));
                break;
            }
            default: // a container turned into a leaf or back
                // A container becomes a string chunk, whose children are then read as text. Any
                // other type becomes 0, so its payload is read as headers.
                if (header + 4 <= b.size())
                    b[header + 2] = b[header + 2] ? 0 : 6;
            }
        }
        // An exact-size copy: any read past the data is caught by the
        // address sanitizer.
        MemorySource memory(b);
        // The source made its copy before this point, so the maximum reflects only the walk.
        g_largestAllocation = 0;
        g_trackAllocations = true;
        const uint64_t hash = WalkContainer(memory.stream, b.size());
        g_trackAllocations = false;
        opened += hash != 1;
        // No single block may be much larger than the data itself, whatever lengths the mutated
        // headers claim. The 64 bytes leave room for small objects.
        ASSERT_LE(g_largestAllocation.load(), b.size() + 64) << round;
        // The file reader sees the same chunks and values.
        if (round % 50 == 0) {
            const std::string path = folder.Write("m.sdf", b);
            LInputStreamFile file;
            ASSERT_TRUE(file.Open(path.c_str(), 1000));
            EXPECT_EQ(WalkContainer(file, b.size()), hash) << round;
            ++filesCompared;
        }
    }
    EXPECT_EQ(filesCompared, 100);
    // Most mutations get past the header, so the chunks themselves were
    // under test.
    EXPECT_GT(opened, 3500) << opened;
    // The valid container reads whole, and the tracking sees its blobs.
    MemorySource untouched(valid);
    g_largestAllocation = 0;
    g_trackAllocations = true;
    EXPECT_NE(WalkContainer(untouched.stream, valid.size()), 1u);
    g_trackAllocations = false;
    // The blobs have 300 bytes. If the tracking recorded nothing, the upper limits above would
    // hold without meaning anything.
    EXPECT_GE(g_largestAllocation.load(), 300u);
}
