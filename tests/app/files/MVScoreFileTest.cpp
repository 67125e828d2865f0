// The score file's frame and globals: the bytes of a minimal file read by
// a walker of the test's own, the globals round trip, damaged and hostile
// files, and the save that replaces a file in one step.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/files/MVScoreGlobals.h"
#include "app/model/MVBar.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVScore.h"
#include "tests/support/MVGeneratedScore.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFileBytes.h"
#include "tests/support/MVScoreFileFixtures.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using namespace mvtest::sdf;

const uint16_t kTopLevelOrder[] = {0x1000, 0x3000, 0x2000, 0x2100, 0x2200, 0x2A00, 0x2400, 0x2700,
                                   0x2800, 0x2900, 0x2B00, 0x2F00, 0x2F20, 0x2C00, 0x2D10, 0x2E00,
                                   0x3100, 0x3200, 0x3500, 0x3507, 0x3510, 0x3513, 0x3520, 0x3600};

// The fields of the globals chunk in the order a score writes them (the
// pitch names and the saved path only when set).
const uint16_t kGlobalsOrder[] = {0x1101, 0x1102, 0x1103, 0x1104, 0x1105, 0x1106, 0x1107, 0x1108, 0x1201,
                                  0x1202, 0x1203, 0x1204, 0x1205, 0x1206, 0x1301, 0x1302, 0x1303, 0x1304,
                                  0x1305, 0x1306, 0x1307, 0x1311, 0x1312, 0x1313, 0x1321, 0x1322, 0x1323,
                                  0x1324, 0x1325, 0x1326, 0x1351, 0x1351, 0x1351, 0x1401, 0x1402, 0x1360,
                                  0x1700, 0x1707, 0x1208, 0x1209, 0x120A, 0x120B, 0x120C, 0x2D28};

} // namespace

TEST(MVScoreFile, MinimalFileBytes)
{
    MVScore score;
    const Bytes b = Save(score);
    ASSERT_GE(b.size(), 28u);
    // Header: "lsdf", container version 1, file type 5, file version 3.
    const Bytes header = {'l', 's', 'd', 'f', 1, 0, 5, 0, 0, 0, 3, 0};
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 12), header);
    // The root: id 0, type 0, holding everything up to the trailer.
    EXPECT_EQ(LoadLE(b, 12, 2), 0u);
    EXPECT_EQ(LoadLE(b, 14, 2), 0u);
    EXPECT_EQ(LoadLE(b, 16, 8), b.size() - 28);
    EXPECT_EQ(Bytes(b.end() - 4, b.end()), (Bytes{'l', 's', 'd', 'f'}));

    std::vector<Walked> top;
    ASSERT_TRUE(Walk(b, 24, b.size() - 4, top, 0));
    ASSERT_EQ(top.size(), std::size(kTopLevelOrder));
    for (size_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i].id, kTopLevelOrder[i]) << i;
        EXPECT_EQ(top[i].type, 0u) << i;
        // Only the globals hold something in a score without parts.
        if (i > 0) {
            EXPECT_EQ(top[i].length, 0u) << i;
        }
    }
    // The empty containers are the file's last bytes before the trailer.
    Bytes tail;
    for (size_t i = 1; i < std::size(kTopLevelOrder); ++i) {
        PutLE(tail, kTopLevelOrder[i], 2);
        PutLE(tail, 0, 2);
        PutLE(tail, 0, 8);
    }
    EXPECT_EQ(Bytes(b.end() - 4 - tail.size(), b.end() - 4), tail);

    const Walked& globals = top[0];
    std::vector<uint16_t> ids;
    for (const Walked& c : globals.children)
        ids.push_back(c.id);
    EXPECT_EQ(ids, std::vector<uint16_t>(std::begin(kGlobalsOrder), std::end(kGlobalsOrder)));
    ExpectFieldLengths(b, globals);
    // The default tempo of a score without bars: 120 to the quarter.
    for (const Walked& c : globals.children) {
        if (c.id == 0x1401) {
            EXPECT_EQ(LoadLE(b, c.start, 4), 120u);
        }
        if (c.id == 0x1402) {
            EXPECT_EQ(LoadLE(b, c.start, 4), 64u);
        }
    }
}

TEST(MVScoreFile, GlobalsRoundTrip)
{
    Folder folder;
    MVScore score;
    mvtest::SetEveryGlobal(score);
    std::strcpy(score.szFilePath, "/old/place/sonatina.mvd");
    const std::string path = folder.Path("sonatina.mvd");
    ASSERT_TRUE(MVSaveScoreFile(&score, path.c_str()));

    // The optional fields are there when set, each with its type's length.
    const Bytes b = ReadBytes(path);
    std::vector<Walked> top;
    ASSERT_TRUE(Walk(b, 24, b.size() - 4, top, 0));
    ExpectFieldLengths(b, top.at(0));
    int optional = 0;
    for (const Walked& c : top.at(0).children)
        optional += c.id == 0x1207 || c.id == 0x1500;
    EXPECT_EQ(optional, 2);

    MVScore loaded;
    ASSERT_EQ(MVLoadScore(&loaded, path.c_str()), 1);
    // Saved again from where it was loaded, not from where it was made.
    EXPECT_STREQ(loaded.szFilePath, path.c_str());
    std::strcpy(loaded.szFilePath, score.szFilePath);
    EXPECT_EQ(Dump(loaded), Dump(score));

    EXPECT_FLOAT_EQ(loaded.defaultCellTextSize, 5.0f);
    EXPECT_FLOAT_EQ(loaded.dynamicsScale, 1.25f);
    EXPECT_TRUE(loaded.bShowPitchNames);
    EXPECT_TRUE(loaded.bVoiceStemDirections);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mvtest::DumpColor(loaded.voiceColors[i]), mvtest::DumpColor(score.voiceColors[i])) << i;
    EXPECT_EQ(mvtest::DumpColor(loaded.chordNameColor), mvtest::DumpColor(score.chordNameColor));
    for (unsigned char verse = 0; verse <= 5; ++verse) {
        EXPECT_EQ(mvtest::DumpFont(loaded.GetLyricFont(verse)), mvtest::DumpFont(score.GetLyricFont(verse))) << +verse;
        EXPECT_EQ(mvtest::DumpColor(loaded.GetLyricColor(verse)), mvtest::DumpColor(score.GetLyricColor(verse)))
            << +verse;
    }
    const MVWatermarkOption& w = loaded.watermark;
    const MVWatermarkOption& o = score.watermark;
    EXPECT_EQ(w.bShowText, o.bShowText);
    EXPECT_STREQ(w.szText, o.szText);
    EXPECT_EQ(mvtest::DumpFont(w.font), mvtest::DumpFont(o.font));
    EXPECT_EQ(mvtest::DumpColor(w.color), mvtest::DumpColor(o.color));
    EXPECT_EQ(w.textHorizontalAlignment, o.textHorizontalAlignment);
    EXPECT_EQ(w.textVerticalAlignment, o.textVerticalAlignment);
    EXPECT_EQ(w.textOpacity, o.textOpacity);
    EXPECT_EQ(w.bDiagonal, o.bDiagonal);
    EXPECT_EQ(w.bAlternativeLayout, o.bAlternativeLayout);
    EXPECT_EQ(w.bShowImage, o.bShowImage);
    EXPECT_STREQ(w.szImagePath, o.szImagePath);
    EXPECT_EQ(w.imageSize, o.imageSize);
    EXPECT_EQ(w.imageHorizontalAlignment, o.imageHorizontalAlignment);
    EXPECT_EQ(w.imageVerticalAlignment, o.imageVerticalAlignment);
    EXPECT_EQ(w.imageOpacity, o.imageOpacity);

    // Saved again, the loaded score gives the same bytes.
    EXPECT_EQ(Save(loaded), Save(score));
}

TEST(MVScoreFile, GlobalsDetails)
{
    Folder folder;
    const std::string path = folder.Path("score.mvd");
    // Each colour channel keeps its high byte only.
    MVScore score;
    score.title.color = LGuiColor{0x12AB, 0x34CD, 0x56EF};
    // A score whose verses have nothing of their own writes the lyric
    // record with its font and an empty verse list only.
    ASSERT_TRUE(MVSaveScoreFile(&score, path.c_str()));
    const Bytes b = ReadBytes(path);
    std::vector<Walked> top;
    ASSERT_TRUE(Walk(b, 24, b.size() - 4, top, 0));
    for (const Walked& c : top.at(0).children)
        if (c.id == 0x1360) {
            ASSERT_EQ(c.children.size(), 2u);
            EXPECT_EQ(c.children[0].id, 0x1340);
            EXPECT_EQ(c.children[1].id, 0x1361);
            EXPECT_EQ(c.children[1].length, 0u);
        }
    MVScore loaded;
    ASSERT_EQ(MVLoadScore(&loaded, path.c_str()), 1);
    EXPECT_EQ(mvtest::DumpColor(loaded.title.color), mvtest::DumpColor(LGuiColor{0x1200, 0x3400, 0x5600}));

    // The tempo comes from the first bar, and goes back to it.
    auto built = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2).Tempo(0, 80, 32, "").Build();
    ASSERT_TRUE(MVSaveScoreFile(built.get(), path.c_str()));
    auto target = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(1).Build();
    ASSERT_EQ(MVLoadScore(target.get(), path.c_str()), 1);
    EXPECT_EQ(target->tempo, 80u);
    EXPECT_EQ(target->tempoBeatUnit, 32u);
    EXPECT_EQ(target->GetBar(0)->tempo, 80u);
    EXPECT_EQ(target->GetBar(0)->tempoBeatUnit, 32u);
}


TEST(MVScoreFile, CraftedGlobals)
{
    Folder folder;
    // Without the page fields the page is A4, whatever the score had.
    {
        MVScore score;
        score.SetPageSize(9, 176.0f, 250.0f);
        ASSERT_EQ(LoadBytes(folder, File({Record(0x1000, {Float(0x1101, 6.0f)})}), score), 1);
        EXPECT_EQ(score.paperSize, 5);
        EXPECT_FLOAT_EQ(score.pageWidth, 210.0f);
        EXPECT_FLOAT_EQ(score.pageHeight, 297.0f);
        EXPECT_FLOAT_EQ(score.staveHeight, 6.0f);
    }
    // A page of a size of its own keeps it.
    {
        MVScore score;
        ASSERT_EQ(LoadBytes(folder, File({Record(0x1000, {Int(0x1102, kLPaperSizeCustom), Float(0x1103, 150.0f),
                                                           Float(0x1104, 200.0f)})}),
                            score),
                  1);
        EXPECT_EQ(score.paperSize, kLPaperSizeCustom);
        EXPECT_FLOAT_EQ(score.pageWidth, 150.0f);
        EXPECT_FLOAT_EQ(score.pageHeight, 200.0f);
    }
    // Values out of range, fields of the wrong type, a part-name font size
    // other than 0.5, texts of no type and verses out of range: each is
    // dropped and the rest still read. An unknown chunk among the known
    // ones is passed over.
    {
        MVScore score;
        const std::string before = Dump(score);
        const Bytes bytes = File({
            Record(0x1000,
                   {Int(0x1102, 999), Float(0x1103, -5.0f), Float(0x1104, NAN), Int(0x1106, 7),
                    Int(0x1101, 3), Float(0x1301, 1.0f), Int(0x1302, -1), Float(0x1312, 3.0f),
                    Record(0x1351, {Int(0x1352, 9), Text(0x1353, "lost")}),
                    Record(0x1351, {Text(0x1353, "no type")}),
                    Record(0x1360, {Record(0x1361, {Record(0x1362, {Int(0x1363, 6),
                                                                    Record(0x1340, {Text(0x1341, "Lost")})})})}),
                    Record(0x1700, {Int(0x1704, 3), Int(0x1706, 1000)}), Int(0x1401, -4), Int(0x1402, 0),
                    Text(0x1311, "DejaVu Serif"), Int(0x1303, 0)}),
            Record(0x7777, {Int(0x1101, 1)}),
            Record(0x2100, {}),
        });
        ASSERT_EQ(LoadBytes(folder, bytes, score), 1);
        EXPECT_STREQ(score.partLabelFont.szFamily, "DejaVu Serif");
        EXPECT_FLOAT_EQ(score.partLabelFont.size, 0.5f);
        EXPECT_EQ(score.keyRepetition, 0);
        score.partLabelFont = MVScore().partLabelFont;
        score.keyRepetition = 2;
        score.szFilePath[0] = 0;
        EXPECT_EQ(Dump(score), before);
        EXPECT_EQ(score.watermark.textHorizontalAlignment, 1);
        EXPECT_EQ(score.watermark.textOpacity, 10);
        EXPECT_STREQ(score.GetLyricFont(5).szFamily, MVScore().GetLyricFont(5).szFamily);
    }
}

TEST(MVScoreFile, DamagedFilesAreReported)
{
    Folder folder;
    MVScore source;
    mvtest::SetEveryGlobal(source);
    const Bytes good = Save(source);
    {
        MVScore score;
        ASSERT_EQ(LoadBytes(folder, good, score), 1);
    }
    // Every truncation, the trailer included.
    for (size_t n = 0; n < good.size(); ++n) {
        MVScore score;
        ASSERT_EQ(LoadBytes(folder, Bytes(good.begin(), good.begin() + n), score), 0) << n;
    }
    struct Case {
        const char* name;
        size_t at;      // offset of a little-endian field to replace
        int width;
        uint64_t value;
    };
    const Case cases[] = {
        {"root one byte longer", 16, 8, good.size() - 27},
        {"root one byte shorter", 16, 8, good.size() - 29},
        {"root of the largest length", 16, 8, UINT64_MAX},
        {"globals of the largest length", 28, 8, UINT64_MAX},
        {"globals past the root", 28, 8, good.size()},
        {"first field of the largest length", 40, 8, UINT64_MAX},
        {"bad trailer", good.size() - 1, 1, 'x'},
        {"other file type", 6, 4, 6},
        {"other container version", 4, 2, 2},
        {"root of another type", 14, 2, 6},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        for (int i = 0; i < c.width; ++i)
            bad[c.at + i] = static_cast<unsigned char>(c.value >> (8 * i));
        MVScore score;
        EXPECT_EQ(LoadBytes(folder, bad, score), 0) << c.name;
    }
    // A field whose length runs past the end of its record and the file.
    {
        Bytes bad = File({Record(0x1000, {Text(0x1324, "title")})});
        bad[24 + 12 + 4] = 0xFF;
        MVScore score;
        EXPECT_EQ(LoadBytes(folder, bad, score), 0);
    }
    // No file, a folder, and a path naming nothing.
    MVScore score;
    EXPECT_EQ(MVLoadScore(&score, folder.Path("missing.mvd").c_str()), 0);
    EXPECT_EQ(MVLoadScore(&score, folder.Path("").c_str()), 0);
    EXPECT_EQ(MVLoadScore(&score, ""), 0);
    EXPECT_EQ(MVLoadScore(nullptr, folder.Path("crafted.mvd").c_str()), 0);
}

TEST(MVScoreFile, SavedPathDoesNotChooseTheTarget)
{
    Folder folder;
    MVScore score;
    const std::string made = folder.Path("made.mvd");
    std::strcpy(score.szFilePath, made.c_str());
    ASSERT_TRUE(MVSaveScoreFile(&score, made.c_str()));
    const std::string moved = folder.Path("moved.mvd");
    std::filesystem::rename(made, moved);

    MVScore loaded;
    ASSERT_EQ(MVLoadScore(&loaded, moved.c_str()), 1);
    EXPECT_STREQ(loaded.szFilePath, moved.c_str());

    // Read on an opened reader, the score gets no path from the file.
    MVScore onReader;
    LInputStreamFile stream;
    ASSERT_TRUE(stream.Open(moved.c_str(), 0));
    LSDFReader<LInputStreamFile> reader;
    ASSERT_TRUE(reader.Open(stream, 5));
    MVLoadScore(&onReader, reader);
    EXPECT_TRUE(reader.Close());
    EXPECT_STREQ(onReader.szFilePath, "");
}

TEST(MVScoreFile, FailedSaveKeepsThePreviousFile)
{
    Folder folder;
    const std::string path = folder.Path("score.mvd");
    MVScore first;
    ASSERT_TRUE(MVSaveScoreFile(&first, path.c_str()));
    const Bytes before = ReadBytes(path);

    MVScore second;
    mvtest::SetEveryGlobal(second);
    // A file system that takes only part of the bytes: the write comes back
    // short and the save fails.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = MVSaveScoreFile(&second, path.c_str());
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadBytes(path), before);

    // Into a folder that does not exist, or onto a folder.
    EXPECT_FALSE(MVSaveScoreFile(&second, folder.Path("none/score.mvd").c_str()));
    std::filesystem::create_directory(folder.Path("sub"));
    EXPECT_FALSE(MVSaveScoreFile(&second, folder.Path("sub").c_str()));
    EXPECT_FALSE(MVSaveScoreFile(nullptr, path.c_str()));

    std::vector<std::string> names = folder.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"score.mvd", "sub"}));
    EXPECT_EQ(ReadBytes(path), before);
}

// A saving process killed at any moment leaves the file it replaces whole,
// old or new, and no temporary beside it.
TEST(MVScoreFile, KilledSaveKeepsAWholeFile)
{
    Folder folder;
    const std::string path = folder.Path("score.mvd");
    auto big = mvtest::MakeGeneratedScore(40, 4, 3);
    MVScore small;
    mvtest::SetEveryGlobal(small);
    const Bytes bigBytes = Save(*big);
    const Bytes smallBytes = Save(small);
    ASSERT_NE(bigBytes, smallBytes);

    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(MVSaveScoreFile(&small, path.c_str()));
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    // Kills land within about two saves: the window widens while the child
    // finishes no save before its kill and narrows while it finishes many.
    double window = static_cast<double>(std::clamp<long long>(4 * took.count(), 2000, 500000));
    std::mt19937 random(20261219u);
    int sawSmall = 0;
    int sawBig = 0;
    for (int round = 0; round < 200; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            for (unsigned i = 0;; ++i)
                if (write(fds[1], "s", 1) != 1 || !MVSaveScoreFile(i % 2 ? &small : big.get(), path.c_str()))
                    _exit(1);
        }
        close(fds[1]);
        char byte;
        const int waited = 1 + static_cast<int>(random() % 2);
        for (int i = 0; i < waited; ++i)
            ASSERT_EQ(read(fds[0], &byte, 1), 1);
        usleep(static_cast<useconds_t>(random() % (static_cast<unsigned>(window) + 1)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        int begun = waited;
        while (read(fds[0], &byte, 1) == 1)
            ++begun;
        close(fds[0]);
        if (begun == waited)
            window = std::min(window * 1.5, 2000000.0);
        else if (begun > waited + 1)
            window = std::max(window * 0.8, 500.0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child's save failed before kill " << round;

        const Bytes now = ReadBytes(path);
        ASSERT_TRUE(now == smallBytes || now == bigBytes) << "torn file after kill " << round;
        sawSmall += now == smallBytes;
        sawBig += now == bigBytes;
        // A kill between naming the whole temporary and renaming it leaves
        // it; the next save of the file takes it away.
        int temporaries = 0;
        for (const std::string& name : folder.Names()) {
            if (name == "score.mvd")
                continue;
            ASSERT_TRUE(name.size() == 21 && name.rfind(".score.mvd.", 0) == 0 && name.substr(17) == ".tmp")
                << name << " after kill " << round;
            const Bytes left = ReadBytes(folder.Path(name.c_str()));
            EXPECT_TRUE(left == smallBytes || left == bigBytes) << name;
            ++temporaries;
        }
        ASSERT_LE(temporaries, 1) << "after kill " << round;
    }
    EXPECT_GT(sawSmall, 0);
    EXPECT_GT(sawBig, 0);
    ASSERT_TRUE(MVSaveScoreFile(&small, path.c_str()));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"score.mvd"});
    MVScore loaded;
    ASSERT_EQ(MVLoadScore(&loaded, path.c_str()), 1);
}

TEST(MVScoreFile, PartsAndStavesRoundTrip)
{
    Folder folder;
    const std::string path = folder.Path("parts.mvd");
    auto score = mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard(), mvtest::Standard(40)})
                     .Part("Guitar", {mvtest::Standard(24), mvtest::Tablature(7)})
                     .Part("Drums", {mvtest::Percussion()})
                     .Link(2, 3)
                     .Bars(1)
                     .Build();
    ASSERT_EQ(score->staveCount, 5u);
    MVStave* tab = score->GetStave(3);
    ASSERT_TRUE(tab->tuning);
    std::strcpy(tab->tuningName, "Guitar - 7 String");
    tab->tuning->lowestFret = 2;
    tab->tuning->setting = 1;
    MVStave* piano = score->GetStave(1);
    piano->name = "Left hand";
    piano->transposeOctaves = -1;
    piano->bTransposeUp = false;
    piano->transposeKey = 5;
    score->GetPart(0)->shortName = "Pno.";
    ASSERT_TRUE(MVSaveScoreFile(score.get(), path.c_str()));

    // The stave records name their parts by position: 0, 0, 1, 1, 2.
    const Bytes b = ReadBytes(path);
    std::vector<Walked> top;
    ASSERT_TRUE(Walk(b, 24, b.size() - 4, top, 0));
    std::vector<uint64_t> positions;
    for (const Walked& stave : top.at(3).children)
        for (const Walked& field : stave.children)
            if (field.id == 0x2103)
                positions.push_back(LoadLE(b, field.start, 4));
    EXPECT_EQ(positions, (std::vector<uint64_t>{0, 0, 1, 1, 2}));
    // One linked-staves chunk for each of the two linked staves, after the
    // vibratos and before the handbell marks.
    ASSERT_EQ(top.size(), std::size(kTopLevelOrder) + 2);
    EXPECT_EQ(top[22].id, 0x1800);
    EXPECT_EQ(top[23].id, 0x1800);
    EXPECT_EQ(top[24].id, 0x3520);

    MVScore loaded;
    ASSERT_EQ(MVLoadScore(&loaded, path.c_str()), 1);
    loaded.CommitChange();
    std::strcpy(loaded.szFilePath, score->szFilePath);
    EXPECT_EQ(Dump(loaded), Dump(*score));
    ASSERT_TRUE(loaded.GetStave(3)->tuning);
    EXPECT_EQ(loaded.GetStave(3)->tuning->setting, 1);
    EXPECT_EQ(loaded.GetStave(3)->lineCount, 7u);
    EXPECT_STREQ(loaded.GetPart(0)->shortName.GetString(), "Pno.");
}

TEST(MVScoreFile, CraftedStaves)
{
    Folder folder;
    auto blob = [](size_t n) {
        Chunk c{0x3406, 7, Bytes(n, 40)};
        return c;
    };
    auto tuning = [&](size_t strings, size_t bytes) {
        return Record(0x3400, {Int(0x3401, 24), Int(0x3403, static_cast<int32_t>(strings)), Int(0x3404, 19), blob(bytes)});
    };
    const Bytes bytes = File({
        Record(0x1000, {}),
        Record(0x2000, {Record(0x2001, {Text(0x2002, "Guitar")})}),
        Record(0x2100,
               {
                   // A 13-string tuning is dropped; the rest of the stave stays.
                   Record(0x2101, {Text(0x2102, "thirteen"), Int(0x2103, 0), Int(0x2106, 1), tuning(13, 13),
                                   Int(0x2108, 6)}),
                   // A count that does not match the strings, and a fret
                   // number out of range.
                   Record(0x2101, {Int(0x2103, 0), Int(0x2106, 1), tuning(6, 5)}),
                   Record(0x2101, {Int(0x2103, 0), Int(0x2106, 1),
                                   Record(0x3400, {Int(0x3403, 1), Int(0x3404, 300), blob(1)})}),
                   // No part, or one that was not loaded: dropped.
                   Record(0x2101, {Text(0x2102, "no part")}),
                   Record(0x2101, {Text(0x2102, "part 7"), Int(0x2103, 7)}),
                   // Out-of-range type and line count keep their defaults.
                   Record(0x2101, {Text(0x2102, "odd"), Int(0x2103, 0), Int(0x2106, 9), Int(0x2108, 4000)}),
                   Record(0x2101, {Text(0x2102, "kept"), Int(0x2103, 0), Int(0x2106, 1), tuning(4, 4)}),
               }),
        Record(0x1800, {Int(0x1802, 0), Int(0x1801, 0), Int(0x1802, 99), Int(0x1802, 4), Int(0x1802, -1)}),
    });
    MVScore score;
    ASSERT_EQ(LoadBytes(folder, bytes, score), 1);
    ASSERT_EQ(score.staveCount, 5u);
    EXPECT_STREQ(score.GetStave(0)->name.GetString(), "thirteen");
    EXPECT_EQ(score.GetStave(0)->staffType, MVStaffTypeTablature);
    EXPECT_EQ(score.GetStave(0)->lineCount, 6u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_STREQ(score.GetStave(i)->tuningName, "") << i;
    EXPECT_STREQ(score.GetStave(3)->name.GetString(), "odd");
    EXPECT_EQ(score.GetStave(3)->staffType, MVStaffTypeStandard);
    EXPECT_EQ(score.GetStave(3)->lineCount, 5u);
    ASSERT_TRUE(score.GetStave(4)->tuning);
    EXPECT_EQ(score.GetStave(4)->tuning->stringCount, 4);
    EXPECT_EQ(score.GetStave(4)->lineCount, 4u);
    // Only the link to a stave that exists; the file
    // names it one way, the score holds it both ways.
    ASSERT_EQ(score.GetStave(0)->linkedStaves.GetCount(), 1u);
    EXPECT_EQ(score.GetStave(0)->linkedStaves[0], score.GetStave(4));
    ASSERT_EQ(score.GetStave(4)->linkedStaves.GetCount(), 1u);
    EXPECT_EQ(score.GetStave(4)->linkedStaves[0], score.GetStave(0));
}

TEST(MVScoreFile, DrumKitMaps)
{
    Folder folder;
    const std::string path = folder.Path("drums.mvd");
    MVScore score;
    auto* map = new MVDrumKitMap;
    map->SetName("My kit");
    MVUnpitchedInstrument snare;
    std::strcpy(snare.name, "Snare");
    snare.soundKey = 38;
    snare.staffPosition = 5;
    snare.noteheadGroup = 1;
    snare.bDefault = true;
    map->SetInstrument(38, snare);
    MVUnpitchedInstrument kick;
    std::strcpy(kick.name, "Kick");
    kick.soundKey = 36;
    kick.staffPosition = -1;
    map->SetInstrument(36, kick);
    ASSERT_TRUE(score.AttachCustomizedDrumKitMap(map, false));
    const int32_t id = map->id;
    ASSERT_GE(id, 256);
    ASSERT_TRUE(MVSaveScoreFile(&score, path.c_str()));

    MVScore loaded;
    ASSERT_EQ(MVLoadScore(&loaded, path.c_str()), 1);
    ASSERT_EQ(loaded.drumKitMaps.GetCount(), 1u);
    const MVDrumKitMap* back = loaded.drumKitMaps[0];
    EXPECT_EQ(back->id, id);
    EXPECT_TRUE(back->CompareIgnoreID(*map));
    EXPECT_EQ(back->GetSharedInstruments(5).GetCount(), 1u);

    // A map without an id, or with a built-in one, gets a new user id; a
    // second map of an id already taken is refused; an instrument of key
    // 128 is dropped and an odd position and notehead fall back to 0.
    const Bytes bytes = File({
        Record(0x1000, {}),
        Record(0x3000,
               {Record(0x3001, {Text(0x3003, "No id"),
                                Record(0x3004, {Text(0x3006, "Far"), Int(0x3007, 128)}),
                                Record(0x3004, {Text(0x3006, "Odd"), Int(0x3007, 40), Int(0x3008, 40),
                                                Int(0x3009, 12)})}),
                Record(0x3001, {Text(0x3003, "Built in"), Int(0x3002, 5)}),
                Record(0x3001, {Text(0x3003, "First"), Int(0x3002, 300)}),
                Record(0x3001, {Text(0x3003, "Second"), Int(0x3002, 300)})}),
    });
    MVScore crafted;
    ASSERT_EQ(LoadBytes(folder, bytes, crafted), 1);
    ASSERT_EQ(crafted.drumKitMaps.GetCount(), 3u);
    std::vector<std::string> names;
    std::vector<int32_t> ids;
    for (uint64_t i = 0; i < crafted.drumKitMaps.GetCount(); ++i) {
        names.push_back(crafted.drumKitMaps[i]->name);
        ids.push_back(crafted.drumKitMaps[i]->id);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Built in", "First", "No id"}));
    std::sort(ids.begin(), ids.end());
    EXPECT_GE(ids[0], 256);
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), 300) != ids.end());
    const MVDrumKitMap* fresh = nullptr;
    for (uint64_t i = 0; i < crafted.drumKitMaps.GetCount(); ++i)
        if (std::strcmp(crafted.drumKitMaps[i]->name, "No id") == 0)
            fresh = crafted.drumKitMaps[i];
    ASSERT_TRUE(fresh);
    EXPECT_GE(fresh->id, 256);
    EXPECT_STREQ(fresh->name, "No id");
    EXPECT_STREQ(fresh->instruments[40].name, "Odd");
    EXPECT_EQ(fresh->instruments[40].staffPosition, 0);
    EXPECT_EQ(fresh->instruments[40].noteheadGroup, 0);
    for (unsigned key = 0; key < MVDrumKitMap::kKeyCount; ++key)
        if (key != 40) {
            EXPECT_TRUE(fresh->instruments[key].IsEmpty()) << key;
        }
}

namespace {

// Every kind the file carries so far: globals, parts, a linked tablature,
// percussion, time, key, clef and tempo changes, a multi-measure rest,
// system breaks, chords, rests, dots, grace chains, ties and note marks.
std::unique_ptr<MVScore> MakeWholeFileScore()
{
    auto score = mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
                     .Part("Guitar", {mvtest::Standard(24), mvtest::Tablature(6)})
                     .Part("Drums", {mvtest::Percussion()})
                     .Link(2, 3)
                     .Bars(9)
                     .Time(0, MVTimeNumbers, 3, 4)
                     .Time(5, MVTimeNumbers, 6, 8)
                     .Key(2, 3)
                     .Clef(0, 1, MVClefBass)
                     .Clef(4, 0, MVClefAlto)
                     .Tempo(3, 90, 64, "Andante")
                     .MultiRest(7, 3)
                     .Systems(3)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeHalf, {35, {38, MVAccidentalSharp}, 42})
                     .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {{40, MVAccidentalFlat}})
                     .Rest(0, 0, 1, 0.5f, MVNoteTypeHalf)
                     .Note(0, 1, 0, 0.5f, MVNoteTypeHalf, {21}, 1)
                     .Note(1, 2, 0, 0.5f, MVNoteTypeEighth, {30})
                     .Note(1, 2, 0, 1.0f, MVNoteTypeEighth, {31})
                     .Note(1, 4, 0, 0.5f, MVNoteTypeQuarter, {33})
                     .Build();
    mvtest::SetEveryGlobal(*score);
    MVScore& s = *score;
    // The first bar plays at the score's tempo.
    s.bars[0]->tempo = s.tempo;
    s.bars[0]->tempoBeatUnit = s.tempoBeatUnit;
    MVNote* first = s.GetCell(0, 0)->voices[0].notes.GetHead();
    MVGraceNote* grace = mvtest::AddGraceNote(s, first, {37});
    MVGraceNote* further = MVScore::CreateGraceNote(MVGraceAppoggiatura);
    further->noteType = MVNoteTypeSixteenth;
    s.AttachPitch(MVScore::CreatePitch(39, MVAccidentalNone, kMVDefaultVelocity), further);
    s.AttachGraceNote(further, static_cast<MVBaseNote*>(grace));
    for (MVAccentType type : {MVAccentStaccato, MVAccentTenuto, MVAccentStrong}) {
        MVArticulationMark* mark = new MVArticulationMark;
        mark->type = type;
        s.AttachNoteMark(first, mark);
    }
    first->ornament = static_cast<MVOrnamentType>(1);
    MVNote* tied = static_cast<MVNote*>(first->next);
    s.SetPitchTie(tied->pitches[0], s.CreateTie());
    mvtest::AddNote(s, 1, 0, 0, 0.5f, MVNoteTypeQuarter, {{40, MVAccidentalNone}});
    // The globals set above change the stems of every voice.
    for (uint32_t b = 0; b < s.barCount; ++b)
        for (uint32_t k = 0; k < s.staveCount; ++k)
            s.GetCell(b, k)->MarkVoicesChanged();
    s.bLayoutDirty = true;
    s.CommitChange();
    return score;
}

} // namespace

// Saved, opened and saved again: the same score and the same bytes (the
// path the score was opened from aside, which the second file records).
TEST(MVScoreFile, WholeFileRoundTrip)
{
    auto score = MakeWholeFileScore();
    const Bytes bytes = Save(*score);
    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, bytes, loaded), 1);
    EXPECT_EQ(loaded.szFilePath, folder.Path("crafted.mvd"));
    loaded.szFilePath[0] = 0;
    loaded.CommitChange();
    EXPECT_EQ(Dump(loaded), Dump(*score));
    const Bytes again = Save(loaded);
    EXPECT_TRUE(again == bytes) << FirstDifference(again, bytes);

    std::vector<Walked> top;
    ASSERT_TRUE(Walk(bytes, 24, bytes.size() - 4, top, 0));
    std::vector<uint16_t> ids;
    for (const Walked& c : top)
        ids.push_back(c.id);
    std::vector<uint16_t> expected(std::begin(kTopLevelOrder), std::end(kTopLevelOrder));
    // One linked-staves chunk for each of the two linked staves, before the
    // handbell marks.
    expected.insert(expected.end() - 2, {0x1800, 0x1800});
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(top[4].children.size(), 9u) << "every bar";
    EXPECT_EQ(top[6].children.size(), 10u) << "every note and grace note";
}
