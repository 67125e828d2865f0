// Reads any bytes as a tagged-chunk container, every chunk by its type, the
// way a reader that trusts nothing would. Besides the sanitizers' checks:
// no text or block may be larger than the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/core/LSDF.h"
#include "tests/fuzz/FuzzFiles.h"

namespace {

// Aborts instead of using assert, so a broken rule ends the run as a crash even in a build with
// NDEBUG set.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Goes depth first over the children of parent. All levels add to the same kept list, so unknown
// chunks from nested containers end up side by side in it.
void Walk(LSDFReader<LInputStreamBuffer>& reader, const LSDFReaderChunk<LInputStreamBuffer>& parent,
          int depth, size_t size, LList<LSDFUnknownChunk>& kept)
{
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader, parent); it.IsValid();
         it.StartNextChunk()) {
        LSDFReaderChunk<LInputStreamBuffer>& c = it.GetChunk();
        // Equality is allowed: a chunk without payload may end exactly at the end of the input.
        Check(c.GetPayloadStart() <= size);
        // The results of the reads are ignored, since arbitrary bytes may well make them fail;
        // what counts is that the checks hold either way.
        switch (c.GetType()) {
        case kLSDFTypeContainer:
            // Bounds the recursion, as the input decides the nesting. A container met at depth 63
            // is entered at depth 64; one met there is skipped.
            if (depth < 64)
                Walk(reader, c, depth + 1, size, kept);
            else
                c.Skip();
            break;
        case kLSDFTypeBool: {
            bool v;
            c.ReadBool(v);
            break;
        }
        case kLSDFTypeInt: {
            int32_t v;
            c.ReadInt(v);
            break;
        }
        case kLSDFTypeInt64: {
            int64_t v;
            c.ReadInt64(v);
            break;
        }
        case kLSDFTypeFloat: {
            float v;
            c.ReadFloat(v);
            break;
        }
        case kLSDFTypeString:
            // The low bit of the ID picks the overload, so inputs reach both the growing string
            // and the fixed buffer.
            if (c.GetID() & 1) {
                LStringLongTemplate<char> v;
                c.ReadString(v);
                // Checks the capacity, not just the length: a header claiming a huge length must
                // not cause a huge allocation.
                Check(v.GetCapacity() <= size);
                // The text may be shorter than its length, because the payload can hold zero
                // bytes.
                Check(std::strlen(v.GetString()) <= v.GetLength());
            } else {
                char v[kLSDFStringBufferSize];
                c.ReadString(v);
                // The buffer starts uninitialised, so a terminator must be there even after a
                // failed read.
                Check(strnlen(v, sizeof(v)) < sizeof(v));
            }
            break;
        case kLSDFTypeBlob: {
            LSizedArray<unsigned char> v;
            c.ReadData(v);
            Check(v.GetSize() <= size);
            break;
        }
        case kLSDFTypeColorRGBAUInt8: {
            LGuiColorAlpha v;
            c.ReadColorRGBAUInt8(v);
            break;
        }
        default:
            if (c.GetID() & 1)
                c.ReadUnknownChunk(kept);
            else
                c.Skip();
        }
        Check(reader.GetStream()->Tell64() <= size);
    }
}

// What a reader finds, as text: every chunk's header and values, with
// the result of each read.
template <class S>
void Digest(LSDFReader<S>& reader, const LSDFReaderChunk<S>& parent, int depth, std::string& out)
{
    // The same template runs over both kinds of stream, so two digests of equal bytes can differ
    // only through what the streams deliver.
    for (LSDFReaderChunkIterator<S> it(reader, parent); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& c = it.GetChunk();
        out += std::to_string(c.GetID()) + ':' + std::to_string(c.GetType()) + ':' +
               std::to_string(c.GetLength()) + '=';
        switch (c.GetType()) {
        case kLSDFTypeContainer:
            out += '{';
            if (depth < 64)
                Digest(reader, c, depth + 1, out);
            else
                out += c.Skip() ? 's' : 'f';
            out += '}';
            break;
        case kLSDFTypeInt: {
            int32_t v = 0;
            // A failed read leaves an f in place of the value, so failures are compared as well.
            out += c.ReadInt(v) ? std::to_string(v) : "f";
            break;
        }
        case kLSDFTypeString: {
            LStringLongTemplate<char> v;
            out += c.ReadString(v) ? std::string(v.GetString()) : "f";
            break;
        }
        case kLSDFTypeBlob: {
            LSizedArray<unsigned char> v;
            // Built with the size, so zero bytes inside a block are kept, whereas the string case
            // above stops at the first one.
            out += c.ReadData(v) ? std::string(reinterpret_cast<const char*>(v.Get()), v.GetSize()) : "f";
            break;
        }
        default:
            out += c.Skip() ? 's' : 'f';
        }
        out += ';';
    }
}

// The same bytes read from a file give the same chunks and values.
void CheckFile(const uint8_t* data, size_t size, uint32_t type)
{
    std::string fromMemory;
    LInputStreamBuffer stream(data, size);
    LSDFReader<LInputStreamBuffer> reader;
    const bool opened = reader.Open(stream, type);
    if (opened)
        Digest(reader, reader.GetRootChunk(), 0, fromMemory);
    // Close is called only after a successful Open; otherwise closed stays false, as it does on
    // the file side.
    const bool closed = opened && reader.Close();

    static const std::string path = FuzzFilesPath("chunks.sdf");
    FuzzFilesWrite(path, data, size);
    std::string fromFile;
    LInputStreamFile file;
    if (!file.Open(path.c_str(), 0))
        __builtin_trap();
    LSDFReader<LInputStreamFile> fileReader;
    const bool fileOpened = fileReader.Open(file, type);
    if (fileOpened)
        Digest(fileReader, fileReader.GetRootChunk(), 0, fromFile);
    const bool fileClosed = fileOpened && fileReader.Close();
    // Failing is fine as long as both sides fail alike.
    if (opened != fileOpened || closed != fileClosed || fromMemory != fromFile)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LInputStreamBuffer stream(data, size);
    LSDFReader<LInputStreamBuffer> reader;
    // The file type the input names, so that every input gets past it.
    const uint32_t type = size >= 10 ? LSDFLoadU32(data + 6) : 5;
    // The type comes from bytes 6 to 9, hence the minimum of 10. This runs before the Open below,
    // so inputs that are refused are compared too.
    CheckFile(data, size, type);
    if (!reader.Open(stream, type))
        return 0;
    LList<LSDFUnknownChunk> kept;
    Walk(reader, reader.GetRootChunk(), 0, size, kept);
    // The result is not checked here, as arbitrary input may fail to close; the container written
    // below must close without error.
    reader.Close();

    // What was kept is written again; the result must be a container that
    // reads back.
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray out(array);
    LSDFWriter<LOutputStreamByteArray> writer;
    Check(writer.Open(out, type, 1, kept));
    Check(writer.Close());
    // Taken only after the writer has closed, when the array holds the complete output.
    LInputStreamBuffer back(array.Get(), array.GetSize());
    LSDFReader<LInputStreamBuffer> again;
    Check(again.Open(back, type));
    uint64_t total = 0;
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(again); it.IsValid(); it.StartNextChunk()) {
        total += it->GetLength();
        it->Skip();
    }
    Check(again.Close());
    // Kept chunks come from separate stretches of the input, so their lengths cannot add up to
    // more than it: chunks of 10 and 20 bytes need an input of at least 30.
    Check(total <= size);
    return 0;
}
