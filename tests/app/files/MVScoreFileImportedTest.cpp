// Imported MusicXML files saved as score files: the reference set and the
// pieces, each saved, opened and saved again, give the same score and the
// same bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/interchange/MVMusicXMLToScore.h"
#include "app/model/MVScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFileBytes.h"

namespace {

using namespace mvtest::sdf;

std::vector<std::string> ImportedFiles()
{
    std::string data(__FILE__);
    // Each pass cuts the last path component: the file name goes first, then files, then app, so
    // data ends at the tests folder.
    for (int i = 0; i < 3; ++i)
        data = data.substr(0, data.rfind('/')); // files, app, tests
    data += "/data/musicxml/";
    std::vector<std::string> paths;
    for (const char* folder : {"reference", "pieces"})
        for (const auto& entry : std::filesystem::directory_iterator(data + folder))
            if (entry.path().extension() == ".musicxml")
                paths.push_back(entry.path().string());
    // Directory iteration has no specified order; sorting makes each run visit the files in the
    // same sequence.
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

TEST(MVScoreFileImported, SavedOpenedAndSavedAgain)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    const std::vector<std::string> files = ImportedFiles();
    // Without a lower bound, empty folders would let the loop below run zero times and the test
    // pass.
    ASSERT_GE(files.size(), 11u);
    Folder folder;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        MVScore imported;
        MVMusicXMLToScore importer(file.c_str(), imported);
        LProcessInterfaceVoid job;
        // A failed ASSERT leaves the whole test, so the files after this one are not tried.
        ASSERT_EQ(importer.ProcessScore(&job), LProcessResultDone) << importer.GetErrorText();
        const Bytes first = Save(imported);

        MVScore opened;
        ASSERT_EQ(LoadBytes(folder, first, opened), 1);
        ASSERT_EQ(opened.barCount, imported.barCount);
        ASSERT_EQ(opened.staveCount, imported.staveCount);
        // Loading sets the path to the file just read, and a save writes a path that is set, so
        // leaving it would make the second bytes differ from the first.
        opened.szFilePath[0] = 0;
        opened.CommitChange();
        const Bytes second = Save(opened);
        // EXPECT lets the comparison of dumps below still run when the bytes differ.
        EXPECT_TRUE(second == first) << FirstDifference(second, first);

        MVScore again;
        ASSERT_EQ(LoadBytes(folder, second, again), 1);
        again.szFilePath[0] = 0;
        again.CommitChange();
        EXPECT_EQ(Dump(again), Dump(opened));
    }
}
