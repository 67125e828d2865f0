#pragma once

// Score-file bytes for tests, independent of the writer: a walker over the
// chunks of a file, chunks and files built byte by byte, and a scratch
// folder to load them from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/model/MVScore.h"
#include "tests/support/MVScoreDump.h"

namespace mvtest::sdf {

using Bytes = std::vector<unsigned char>;

class Folder {
public:
    Folder()
    {
        char pattern[] = "/tmp/mvscorefile.XXXXXX";
        m_path = mkdtemp(pattern) ? pattern : "";
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string Path(const char* name) const { return m_path + "/" + name; }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::string m_path;
};

inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes Save(MVScore& score)
{
    LSizedArray<unsigned char> array;
    EXPECT_TRUE(MVSaveScoreToBytes(&score, array));
    return Bytes(array.Get(), array.Get() + array.GetSize());
}

inline uint64_t LoadLE(const Bytes& b, size_t at, int n)
{
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | b.at(at + i);
    return v;
}

inline void PutLE(Bytes& b, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A chunk as the walker sees it: header fields and where its payload lies.
struct Walked {
    uint16_t id = 0;
    uint16_t type = 0;
    size_t start = 0;
    uint64_t length = 0;
    std::vector<Walked> children;
};

// Reads the chunks between start and end; false when one does not fit.
inline bool Walk(const Bytes& b, size_t start, size_t end, std::vector<Walked>& out, int depth)
{
    size_t at = start;
    while (at < end) {
        if (end - at < 12)
            return false;
        Walked c;
        c.id = static_cast<uint16_t>(LoadLE(b, at, 2));
        c.type = static_cast<uint16_t>(LoadLE(b, at + 2, 2));
        c.length = LoadLE(b, at + 4, 8);
        c.start = at + 12;
        if (c.length > end - c.start)
            return false;
        if (c.type == 0 && depth < 8 && !Walk(b, c.start, c.start + c.length, c.children, depth + 1))
            return false;
        at = c.start + c.length;
        out.push_back(c);
    }
    return true;
}

// Every field of a record has the length its type implies.
inline void ExpectFieldLengths(const Bytes& b, const Walked& chunk)
{
    for (const Walked& c : chunk.children) {
        SCOPED_TRACE(testing::Message() << "field 0x" << std::hex << c.id);
        switch (c.type) {
        case 0: ExpectFieldLengths(b, c); break;
        case 1: EXPECT_EQ(c.length, 1u); break;
        case 2:
        case 4:
        case 11: EXPECT_EQ(c.length, 4u); break;
        case 6:
            ASSERT_GE(c.length, 1u);
            EXPECT_EQ(b[c.start + c.length - 1], 0);
            break;
        case 7: break;
        default: ADD_FAILURE() << "type " << c.type;
        }
    }
}

inline std::string Dump(const MVScore& score)
{
    mvtest::ObjectIds ids;
    return mvtest::DumpScore(score, ids);
}

// Files built byte by byte, independent of the writer.
struct Chunk {
    uint16_t id;
    uint16_t type;
    Bytes payload;
};

inline Bytes ChunkBytes(const Chunk& c)
{
    Bytes b;
    PutLE(b, c.id, 2);
    PutLE(b, c.type, 2);
    PutLE(b, c.payload.size(), 8);
    b.insert(b.end(), c.payload.begin(), c.payload.end());
    return b;
}

inline Bytes Container(uint16_t id, const std::vector<Chunk>& children)
{
    Bytes payload;
    for (const Chunk& c : children) {
        const Bytes one = ChunkBytes(c);
        payload.insert(payload.end(), one.begin(), one.end());
    }
    return ChunkBytes({id, 0, payload});
}

inline Chunk Int(uint16_t id, int32_t v)
{
    Bytes p;
    PutLE(p, static_cast<uint32_t>(v), 4);
    return {id, 2, p};
}

inline Chunk Float(uint16_t id, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Bytes p;
    PutLE(p, bits, 4);
    return {id, 4, p};
}

inline Chunk Text(uint16_t id, const std::string& s)
{
    Bytes p(s.begin(), s.end());
    p.push_back(0);
    return {id, 6, p};
}

inline Chunk Record(uint16_t id, const std::vector<Chunk>& children)
{
    const Bytes b = Container(id, children);
    return {id, 0, Bytes(b.begin() + 12, b.end())};
}

inline Bytes File(const std::vector<Chunk>& top, uint32_t fileType = 5)
{
    Bytes b = {'l', 's', 'd', 'f', 1, 0};
    PutLE(b, fileType, 4);
    PutLE(b, 3, 2);
    const Bytes root = Container(0, top);
    b.insert(b.end(), root.begin(), root.end());
    b.insert(b.end(), {'l', 's', 'd', 'f'});
    return b;
}

inline int LoadBytes(const Folder& folder, const Bytes& bytes, MVScore& score)
{
    const std::string path = folder.Path("crafted.mvd");
    WriteBytes(path, bytes);
    return MVLoadScore(&score, path.c_str());
}


inline Chunk Bool(uint16_t id, bool v) { return {id, 1, Bytes{static_cast<unsigned char>(v ? 1 : 0)}}; }

// The top-level chunks of a whole file.
inline std::vector<Walked> TopChunks(const Bytes& b)
{
    std::vector<Walked> top;
    EXPECT_TRUE(b.size() >= 28 && Walk(b, 24, b.size() - 4, top, 0));
    return top;
}

// The first of the chunks with the id; null when there is none.
inline const Walked* Top(const std::vector<Walked>& chunks, uint16_t id)
{
    for (const Walked& c : chunks)
        if (c.id == id)
            return &c;
    return nullptr;
}

inline const Walked* Child(const Walked& chunk, uint16_t id) { return Top(chunk.children, id); }

// The ids of a chunk's children, in file order.
inline std::vector<uint16_t> Ids(const Walked& chunk)
{
    std::vector<uint16_t> ids;
    for (const Walked& c : chunk.children)
        ids.push_back(c.id);
    return ids;
}

// The int32 field of the id in a record.
inline int32_t IntField(const Bytes& b, const Walked& record, uint16_t id)
{
    if (const Walked* c = Child(record, id))
        return static_cast<int32_t>(LoadLE(b, c->start, 4));
    ADD_FAILURE() << "no field 0x" << std::hex << id;
    return -99;
}

// Where two files first differ, as the path of chunk ids down to the
// innermost chunk holding that byte; empty when they are equal.
inline std::string FirstDifference(const Bytes& a, const Bytes& b)
{
    if (a == b)
        return "";
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    std::string path = "byte " + std::to_string(at) + " of " + std::to_string(a.size()) + "/" +
                       std::to_string(b.size()) + " in";
    std::vector<Walked> top;
    if (a.size() < 28 || !Walk(a, 24, a.size() - 4, top, 0))
        return path + " an unreadable file";
    const std::vector<Walked>* level = &top;
    for (bool found = true; found;) {
        found = false;
        for (const Walked& c : *level)
            if (at >= c.start - 12 && at < c.start + c.length) {
                char id[16];
                std::snprintf(id, sizeof(id), " 0x%04X", c.id);
                path += id;
                level = &c.children;
                found = true;
                break;
            }
    }
    return path;
}

// The file with its top-level chunk of chunk's id replaced by chunk (a
// whole chunk, header included), the root's length set to fit; the file
// unchanged when it has no such chunk.
inline Bytes ReplaceTopChunk(const Bytes& file, const Bytes& chunk)
{
    std::vector<Walked> top;
    if (file.size() < 28 || chunk.size() < 12 || !Walk(file, 24, file.size() - 4, top, 0))
        return file;
    const uint16_t id = static_cast<uint16_t>(LoadLE(chunk, 0, 2));
    for (const Walked& c : top) {
        if (c.id != id)
            continue;
        Bytes out(file.begin(), file.begin() + static_cast<long>(c.start - 12));
        out.insert(out.end(), chunk.begin(), chunk.end());
        out.insert(out.end(), file.begin() + static_cast<long>(c.start + c.length), file.end());
        Bytes length;
        PutLE(length, out.size() - 28, 8);
        std::copy(length.begin(), length.end(), out.begin() + 16);
        return out;
    }
    return file;
}

} // namespace mvtest::sdf
