// Writing and reading a 100 MB tagged-chunk container in memory, beside a
// plain memcpy of the same number of bytes, once into a block already in
// use and once into a fresh block (as any container built in memory must
// fill fresh memory), and beside the same bytes through the byte-array
// stream alone (its growth zeroes fresh pages and copies the old ones in:
// the floor of any container kept there). Goal: the blob-heavy container
// (how large scores, presets and model files look) written and read back
// within 1.2x of the bare stream and below the fresh-block copy. Against
// the copy into a block in use it was 5.0-5.5x with the array grown by
// 1.5 (85% of the time in that growth); doubling zeroes and copies half as
// much: in one run 2.6-2.9x, and 3.5-3.7x at a load of 21 on 15 cores,
// where it stays within 1.05x of the bare stream and at 0.5x of the
// fresh-block copy. The small-chunk container shows the cost per chunk.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "library/core/LSDF.h"

namespace {

constexpr uint64_t kTarget = 100ull * 1024 * 1024;

// Containers of a few values and one 64 KiB blob each, until the target.
void SDFBenchWriteBlobs(LOutputStreamByteArray& stream, const std::vector<unsigned char>& blob)
{
    LSDFWriter<LOutputStreamByteArray> writer;
    writer.Open(stream, 5, 3);
    for (uint16_t i = 0; stream.Tell64() < kTarget; ++i) {
        writer.StartContainer(1);
        writer.WriteInt(1, i);
        writer.WriteFloat(2, i * 0.5f);
        writer.WriteString(3, "Violin I");
        writer.WriteBlob(4, blob.data(), blob.size());
        writer.EndContainer(1);
    }
    if (!writer.Close())
        std::abort();
}

uint64_t SDFBenchReadBlobs(const LSizedArray<unsigned char>& array)
{
    LInputStreamBuffer stream(array.Get(), array.GetSize());
    LSDFReader<LInputStreamBuffer> reader;
    if (!reader.Open(stream, 5))
        std::abort();
    uint64_t sum = 0;
    LStringLongTemplate<char> text;
    LSizedArray<unsigned char> data;
    for (LSDFReaderChunkIterator<LInputStreamBuffer> bar(reader); bar.IsValid(); bar.StartNextChunk()) {
        for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader, bar.GetChunk()); it.IsValid();
             it.StartNextChunk()) {
            switch (it->GetID()) {
            case 1: {
                int32_t v = 0;
                it->ReadInt(v);
                sum += v;
                break;
            }
            case 2: {
                float v = 0;
                it->ReadFloat(v);
                sum += static_cast<uint64_t>(v);
                break;
            }
            case 3:
                it->ReadString(text);
                sum += text.GetLength();
                break;
            case 4:
                it->ReadData(data);
                sum += data.GetSize();
                break;
            default:
                it->Skip();
            }
        }
    }
    if (!reader.Close())
        std::abort();
    return sum;
}

// Notes as they are stored: a container of small values per note.
void SDFBenchWriteSmall(LOutputStreamByteArray& stream)
{
    LSDFWriter<LOutputStreamByteArray> writer;
    writer.Open(stream, 5, 3);
    for (int32_t i = 0; stream.Tell64() < kTarget; ++i) {
        writer.StartContainer(2);
        writer.WriteInt(1, i);
        writer.WriteInt(2, i & 127);
        writer.WriteBool(3, i & 1);
        writer.WriteFloat(4, 1.25f);
        writer.WriteInt64(5, i);
        writer.EndContainer(2);
    }
    if (!writer.Close())
        std::abort();
}

uint64_t SDFBenchReadSmall(const LSizedArray<unsigned char>& array)
{
    LInputStreamBuffer stream(array.Get(), array.GetSize());
    LSDFReader<LInputStreamBuffer> reader;
    if (!reader.Open(stream, 5))
        std::abort();
    uint64_t sum = 0;
    for (LSDFReaderChunkIterator<LInputStreamBuffer> note(reader); note.IsValid();
         note.StartNextChunk()) {
        for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader, note.GetChunk()); it.IsValid();
             it.StartNextChunk()) {
            int32_t v = 0;
            int64_t w = 0;
            bool b = false;
            float f = 0;
            switch (it->GetID()) {
            case 1:
            case 2:
                it->ReadInt(v);
                break;
            case 3:
                it->ReadBool(b);
                break;
            case 4:
                it->ReadFloat(f);
                break;
            case 5:
                it->ReadInt64(w);
                break;
            default:
                it->Skip();
            }
            sum += static_cast<uint64_t>(v + w + b + f);
        }
    }
    if (!reader.Close())
        std::abort();
    return sum;
}

} // namespace

static void BM_Memcpy100MB(benchmark::State& state)
{
    std::vector<unsigned char> source(kTarget, 0x5A);
    std::vector<unsigned char> target(kTarget);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kTarget);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTarget));
}
BENCHMARK(BM_Memcpy100MB)->Unit(benchmark::kMillisecond);

static void BM_MemcpyFreshBlock100MB(benchmark::State& state)
{
    std::vector<unsigned char> source(kTarget, 0x5A);
    for (auto _ : state) {
        unsigned char* target = new unsigned char[kTarget];
        std::memcpy(target, source.data(), kTarget);
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
        delete[] target;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTarget));
}
BENCHMARK(BM_MemcpyFreshBlock100MB)->Unit(benchmark::kMillisecond);

// The same bytes through the byte-array stream alone, in pieces of the
// blob's size, and read back into one piece: the floor of any container
// kept in that stream (the page zeroing and copies of its growth).
static void BM_StreamWriteRead100MB(benchmark::State& state)
{
    std::vector<unsigned char> piece(64 * 1024, 0xA7);
    uint64_t bytes = 0;
    for (auto _ : state) {
        LSizedArray<unsigned char> array;
        LOutputStreamByteArray stream(array);
        while (stream.Tell64() < kTarget)
            if (stream.WriteBase(piece.data(), piece.size()) != piece.size())
                std::abort();
        for (uint64_t at = 0; at + piece.size() <= array.GetSize(); at += piece.size())
            std::memcpy(piece.data(), array.Get() + at, piece.size());
        benchmark::DoNotOptimize(piece.data());
        benchmark::ClobberMemory();
        bytes = array.GetSize();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_StreamWriteRead100MB)->Unit(benchmark::kMillisecond);

static void BM_SDFWriteReadBlobs100MB(benchmark::State& state)
{
    std::vector<unsigned char> blob(64 * 1024, 0xA7);
    uint64_t bytes = 0;
    for (auto _ : state) {
        LSizedArray<unsigned char> array;
        LOutputStreamByteArray stream(array);
        SDFBenchWriteBlobs(stream, blob);
        benchmark::DoNotOptimize(SDFBenchReadBlobs(array));
        bytes = array.GetSize();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SDFWriteReadBlobs100MB)->Unit(benchmark::kMillisecond);

static void BM_SDFWriteReadSmallChunks100MB(benchmark::State& state)
{
    uint64_t bytes = 0;
    for (auto _ : state) {
        LSizedArray<unsigned char> array;
        LOutputStreamByteArray stream(array);
        SDFBenchWriteSmall(stream);
        benchmark::DoNotOptimize(SDFBenchReadSmall(array));
        bytes = array.GetSize();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SDFWriteReadSmallChunks100MB)->Unit(benchmark::kMillisecond);
