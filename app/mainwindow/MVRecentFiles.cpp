/*
 * Reads and writes the record file as a sequence of containers with id 1, each holding a number
 * (id 2) and a path (id 3). Loading clears the list, reads the whole file into memory under a size
 * limit and parses it from there; saving encodes the whole list in memory before the file is
 * touched. Parser and encoder have to agree on the ids and the file type.
 */
#include "app/mainwindow/MVRecentFiles.h"

#include <new>

#include "library/core/LFile.h"
#include "library/core/LStream.h"

namespace {

bool MVRecentFilesPath(char* path)
{
    char folder[260];
    return LFile::GetUserDataFolderApp(folder) && LFile::_MakeFilePath(path, folder, "recentfiles", "");
}

} // namespace

bool MVReadSmallFile(const char* path, uint64_t max, LSizedArray<unsigned char>& bytes)
{
    // Emptied first, so that a refused file leaves no bytes of an earlier read behind.
    bytes.SetArrayCapacity(0);
    LReadFile file;
    if (!path || !*path || !file.Open(path, 3000))
        return false;
    const uint64_t size = file.GetSize64();
    if (size > max)
        return false;
    if (size == 0)
        return true;
    // One byte more than the size: a file that grew meanwhile is refused.
    unsigned char* block = bytes.SetArrayCapacityLarge(size + 1);
    if (!block)
        return false;
    const uint64_t got = file.Read(block, size + 1);
    // A file that shrank gives fewer bytes than size, one that grew gives size + 1; both fail
    // here. On success SetSize drops the spare byte.
    if (got != size) {
        bytes.SetArrayCapacity(0);
        return false;
    }
    bytes.SetSize(size);
    return true;
}

bool MVParseRecentFiles(const void* data, uint64_t size, LList<MVRecentFile>& list)
{
    LInputStreamBuffer stream(data, size);
    LSDFReader<LInputStreamBuffer> reader;
    if (!reader.Open(stream, kMVRecentFilesFileType))
        return false;
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() != 1 || !it->IsContainer()) {
            it->Skip();
            continue;
        }
        // These start afresh for each record, so a missing chunk cannot take over the previous
        // record's value. The two chunks may come in either order, and unknown ids are skipped.
        long long value = 0;
        char path[260] = {};
        bool refused = false;
        for (LSDFReaderChunkIterator<LInputStreamBuffer> sub(reader, it.GetChunk()); sub.IsValid();
             sub.StartNextChunk()) {
            if (sub->GetID() == 3) {
                // A path that does not fit is not cut to another file's.
                if (!MVReadPathChunk(sub.GetChunk(), path))
                    refused = true;
            } else if (sub->GetID() == 2) {
                int64_t v = 0;
                value = sub->ReadInt64(v) ? v : 0;
            } else {
                sub->Skip();
            }
        }
        // Damage inside a container may have left the record half read, so it is dropped and
        // parsing ends with the records before it.
        if (!reader.IsHealthy())
            break;
        if (refused || value == 0 || !path[0])
            continue;
        MVRecentFile* record = new (std::nothrow) MVRecentFile;
        if (!record)
            break;
        record->nValue = value;
        std::memcpy(record->szPath, path, sizeof path);
        list.AddTail(record);
    }
    return true;
}

bool MVEncodeRecentFiles(const LList<MVRecentFile>& list, LSizedArray<unsigned char>& bytes)
{
    // An empty list still gives a valid file, one without containers, which parses back to no
    // records.
    LOutputStreamByteArray stream(bytes);
    LSDFWriter<LOutputStreamByteArray> writer;
    if (!writer.Open(stream, kMVRecentFilesFileType, kMVRecentFilesFileVersion))
        return false;
    for (const MVRecentFile* r = list.GetHead(); r; r = r->next) {
        writer.StartContainer(1);
        writer.WriteInt64(2, r->nValue);
        writer.WriteString(3, r->szPath);
        writer.EndContainer(1);
    }
    return writer.Close();
}

void MVLoadRecentFiles(LList<MVRecentFile>& list)
{
    list.Clear();
    char path[260];
    if (!MVRecentFilesPath(path) || !LFile::TestFileExists(path))
        return;
    LSizedArray<unsigned char> bytes;
    if (!MVReadSmallFile(path, kMVRecentFilesMaxBytes, bytes))
        return;
    // The result is not needed: a wrong header adds nothing, and after damage the list holds the
    // records read so far.
    MVParseRecentFiles(bytes.Get(), bytes.GetSize(), list);
}

void MVSaveRecentFiles(const LList<MVRecentFile>& list)
{
    char path[260];
    LSizedArray<unsigned char> bytes;
    // If encoding fails, the file on disk stays as it was.
    if (!MVRecentFilesPath(path) || !MVEncodeRecentFiles(list, bytes))
        return;
    LWriteFileAtomic(path, bytes.Get(), bytes.GetSize(), 0600);
}
