// Every sound reader of the program's own over seeded mutants of a clean
// file made by sox (bit flips, cuts, and its length fields set huge, zero
// and negative): each mutant is refused with an error code (a reason for
// the readers that give one) or opened with no more frames than its bytes
// can hold, and reads through to finite samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "library/sound/LSoundAIFF.h"
#include "library/sound/LSoundFLAC.h"
#include "library/sound/LSoundGSM.h"
#include "library/sound/LSoundMP3.h"
#include "library/sound/LSoundVOC.h"
#include "tests/library/sound/SoxScratchTest.h"

namespace {

// For each format in the table the test makes a clean tone, derives seeded mutants from it, and
// writes them one at a time to the same path to open them with the reader's own function. Reader
// holds what differs by format, and its length fields are located in the clean bytes, before any
// damage. A refused mutant has its error code checked; an opened one has its length checked and is
// then read.
struct Reader {
    const char* name;
    const char* sox; // the output options and file name of the clean file
    std::function<LSoundSource(const char*)> open;
    // The most frames a byte of the file can give.
    long long framesPerByte;
    // Where the length fields lie (4 bytes each, big-endian unless noted).
    std::function<std::vector<size_t>(const std::string&)> lengthFields;
    bool reasons; // refusals of damage name their reason
};

// skip counts from the first byte of id: with id at 12 and skip 10 the result is 22. The whole
// file is searched, so the same bytes inside the audio give an offset too.
std::vector<size_t> After(const std::string& bytes, const char* id, size_t skip)
{
    std::vector<size_t> at;
    for (size_t p = bytes.find(id); p != std::string::npos; p = bytes.find(id, p + 1))
        at.push_back(p + skip);
    return at;
}

struct Mutant {
    std::string what;
    std::string bytes;
};

// The seed is a copy that next() advances, so the same arguments give the same mutants in the same
// order.
std::vector<Mutant> Mutants(const std::string& clean, const std::vector<size_t>& fields, uint32_t seed)
{
    std::vector<Mutant> out;
    auto next = [&seed] {
        // Unsigned arithmetic wraps at 32 bits; the shift below drops the low bits, which repeat
        // with short periods in such a generator.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < 24; ++i) {
        std::string m = clean;
        for (int k = 0; k <= i % 4; ++k) {
            const size_t at = next() % m.size();
            m[at] = static_cast<char>(m[at] ^ (1 << (next() % 8)));
        }
        out.push_back({"bit flips " + std::to_string(i), m});
    }
    for (int k = 0; k < 8; ++k) {
        // For 800 bytes, k = 3 cuts somewhere from 300 to 306, while k = 0 gives the empty file.
        const size_t cut = clean.size() * k / 8 + (k ? next() % 7 : 0);
        out.push_back({"cut at " + std::to_string(cut), clean.substr(0, cut)});
    }
    for (size_t field : fields) {
        for (uint32_t value : {0xFFFFFFFFu, 0u, 0x80000000u, 0x7FFFFFFFu}) {
            // After() does not compare its offsets with the end of the file, so a field that would
            // run past it is dropped here.
            if (field + 4 > clean.size())
                continue;
            std::string m = clean;
            for (int b = 0; b < 4; ++b)
                m[field + b] = static_cast<char>(value >> (24 - 8 * b));
            out.push_back({"field at " + std::to_string(field) + " = " + std::to_string(value), m});
        }
    }
    return out;
}

class SoundDamagedFiles : public soundtest::SoxScratchTest {
protected:
    SoundDamagedFiles() : SoxScratchTest("damaged") {}
};

} // namespace

TEST_F(SoundDamagedFiles, EachMutantIsRefusedWithItsCodeOrReadsWhatItsBytesHold)
{
    // The frame rates are rounded up where a codec packs blocks: GSM puts 160 samples into 33
    // bytes, about 4.85 a byte, hence 5.
    const Reader readers[] = {
        {"FLAC", "-b 16 tone.flac", [](const char* p) { return LFLACFile::OpenSource(p); }, 65535 / 8,
         [](const std::string&) { return std::vector<size_t>{4, 8 + 14, 8 + 10}; }, false},
        {"GSM", "tone.gsm", [](const char* p) { return LGSMFile::OpenSource(p); }, 5,
         [](const std::string&) { return std::vector<size_t>{}; }, true},
        {"AIFF", "-b 16 tone.aiff", [](const char* p) { return LAifFile::OpenSource(p); }, 1,
         [](const std::string& b) {
             std::vector<size_t> f = {4};
             // The frame count follows the id, the chunk size and the channel count: 4 + 4 + 2 =
             // 10.
             for (size_t a : After(b, "COMM", 10))
                 f.push_back(a);
             for (size_t a : After(b, "SSND", 4))
                 f.push_back(a);
             return f;
         },
         false},
        {"AU", "-b 16 tone.au", [](const char* p) { return LAuFile::OpenSource(p); }, 1,
         [](const std::string&) { return std::vector<size_t>{4, 8}; }, false},
        {"VOC", "-b 16 tone.voc", [](const char* p) { return LVocFile::OpenSource(p); }, 1,
         [](const std::string&) { return std::vector<size_t>{20, 26}; }, false},
        {"MP3", "tone.mp3", [](const char* p) { return LMP3File::OpenSource(p, false); }, 1152 / 24 + 1,
         [](const std::string& b) { return After(b, "Xing", 8); }, false},
    };
    uint32_t seed = 1060;
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        const std::string sox = r.sox;
        // Without a space rfind gives npos, and npos + 1 wraps to 0, so "tone.gsm" is taken whole
        // and its options come out empty.
        const std::string file = Path(sox.substr(sox.rfind(' ') + 1));
        // sox writes no MP3: ffmpeg's encoder does.
        if (std::string(r.name) == "MP3")
            ASSERT_EQ(Run("ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=440:duration=0.5 -ar 8000 "
                          "-ac 1 -c:a libmp3lame -b:a 64k " +
                          file),
                      0);
        else
            ASSERT_EQ(Run("sox -R -D -n -r 8000 -c 1 " + sox.substr(0, sox.rfind(' ') + 1) + file +
                          " synth 0.5 sine 440 gain -3"),
                      0);
        const std::string clean = ReadBytes(file);
        // Mutants() takes remainders by the size of the file, so an empty one would divide by
        // zero.
        ASSERT_FALSE(clean.empty());
        {
            LSoundSource whole = r.open(file.c_str());
            ASSERT_EQ(whole->GetError(), 0);
            EXPECT_NEAR(double(whole->GetEndSample()), 4000.0, 1200.0);
        }
        // A reader that refused everything would skip the length and sample checks and still pass;
        // the counts rule that out.
        int refused = 0, opened = 0;
        for (const Mutant& m : Mutants(clean, r.lengthFields(clean), seed++)) {
            SCOPED_TRACE(m.what);
            const std::string path = Path("mutant");
            // The temporary stream closes at the end of the statement, so the bytes are on disk
            // before the reader opens the path.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << m.bytes;
            LSoundSource source = r.open(path.c_str());
            if (source->GetError() != 0) {
                ++refused;
                const int code = source->GetError();
                EXPECT_TRUE(code == kLSoundErrorFormat || code == kLSoundErrorNoCodec || code == kLSoundErrorEncoding ||
                            code == kLSoundErrorLimit || code == kLSoundErrorCannotOpen)
                    << code;
                if (r.reasons && m.bytes.size() > 0)
                    EXPECT_NE(source->GetErrorReason(), nullptr);
                continue;
            }
            ++opened;
            const long long end = source->GetEndSample();
            ASSERT_GE(end, 0);
            // An AIFF mutant of 8000 bytes may claim at most 8000 + 65536 = 73536 frames, so a
            // believed count of 0x7FFFFFFF fails here.
            ASSERT_LE(end, static_cast<long long>(m.bytes.size()) * r.framesPerByte + 65536);
            // Damage can change the channel count, so the buffer is sized from the opened source,
            // not from the mono original.
            std::vector<float> out(4096 * source->GetChannels());
            // The second limit stops after eight reads, at 32000 frames, however long the source
            // says it is.
            for (long long at = 0; at < end && at < 8000 * 4; at += 4096) {
                source->Read(out.data(), 4096);
                for (float s : out)
                    ASSERT_TRUE(std::isfinite(s));
            }
        }
        // Both kinds happen: the table is not all of one.
        EXPECT_GT(refused, 0);
        EXPECT_GT(opened, 0);
    }
}
