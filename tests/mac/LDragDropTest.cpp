/*
 * Plays the system's side of drag and drop: it fills a pasteboard, wraps it in a PDraggingInfo and
 * calls the root view's dragging methods in the order a real drag would. Recording targets and
 * handlers note what reaches them, and the tests compare those notes. For promised files the
 * alert, the folder chooser and the progress dialog are replaced by functions that take their
 * answers from gScript, and each wait of the job gives the test a turn to write files as the
 * source application. The fixture installs these hooks together with a temporary folder and
 * removes them again after each test, because the hooks, the format registry and the promise state
 * are shared by the process.
 */
#include "mac/windows/LDragDrop.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/core/LThread.h"
#include "mac/dialogs/LAlertChoice.h"
#include "platform/windows/PDragging.h"
#include "platform/windows/PPasteboard.h"
#include "tests/support/LMacWindowFixture.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable;

using Flavors = std::vector<std::pair<std::string, std::string>>;

PRef<PPasteboard> MakeDragPasteboard(const std::vector<Flavors>& items)
{
    PRef<PPasteboard> board = PRef<PPasteboard>::Adopt(new PPasteboard("drag"));
    // Pasteboard items are numbered from 1, hence i + 1. An accepted item of 0 in the tests below
    // therefore means none.
    for (size_t i = 0; i < items.size(); ++i)
        for (const auto& [type, data] : items[i])
            board->PutItemFlavor(i + 1, type.c_str(), data.data(), data.size());
    return board;
}

// Nothing is percent-encoded here, so the path must consist of characters that may stand in a URL
// as they are.
std::string FileURL(const std::string& path) { return "file://" + path; }

// A missing file reads as an empty string, so comparing with non-empty text also proves that the
// file exists.
std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the content of an existing file, and the file is closed again on return. A second call
// with longer text is how a test lets a file grow.
void Write(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A target that takes the formats named and records what reaches it.
class LRecordingDropTarget : public LDropTarget {
public:
    LRecordingDropTarget(unsigned own, LWindow* window, std::vector<std::string> accepted)
        : LDropTarget(own, window), accepted(std::move(accepted))
    {
    }
    bool IsDropFormatAccepted(unsigned format) override
    {
        // Compared by name because the ids depend on the order in which names were first seen. The
        // order of the accepted list carries no preference: the pasteboard's own order decides
        // which flavour is taken.
        const char* name = GetStringFromDragFormatId(format);
        for (const std::string& a : accepted)
            if (a == name)
                return true;
        return false;
    }
    void EvDragEnter(PPoint p) override { log.push_back("enter " + Point(p)); }
    void EvDragMove(PPoint p) override { log.push_back("move " + Point(p)); }
    void EvDragLeave() override { log.push_back("leave"); }
    void EvDrop(unsigned format, LDropData*& data, PPoint p) override
    {
        // The two casts tell the kinds of payload apart: bytes are logged as they are, as in "drop
        // public.tiff 30,260: t", and a file list by file names only, since the temporary folder
        // differs from run to run.
        std::string what = std::string("drop ") + GetStringFromDragFormatId(format) + " " + Point(p) + ":";
        if (auto* bytes = dynamic_cast<LDropDataByteArray*>(data))
            what += " " + std::string(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetLength());
        if (auto* paths = dynamic_cast<LDropDataFilePathList*>(data))
            for (auto* n = paths->GetFirst(); n; n = n->next)
                what += std::string(" ") + fs::path(n->GetString()).filename().string();
        log.push_back(what);
    }
    // Cut to whole numbers for the log. The default drag point 30,40 is counted from the bottom of
    // the window and arrives as 30,260, because the view is 300 high and counts from the top.
    static std::string Point(PPoint p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }

    std::vector<std::string> accepted;
    std::vector<std::string> log;
};

class LRecordingDropHandler : public LDragDropHandler {
public:
    void EvDropFiles(LDroppedFileData& data) override
    {
        // Counted apart from the paths, so that a drop without any usable path still shows.
        ++drops;
        for (LDroppedFilesIterator it(data, false); it.HasPath(); it.Next())
            paths.push_back(it.GetPath());
    }
    int drops = 0;
    std::vector<std::string> paths;
};

// A progress dialog's side of the job: a stop request, the waits (each
// lets the test play the source application) and the reports.
class LScriptedProcess : public LProcessInterface {
public:
    bool IsToStop() override { return stop; }
    int ProcessWait(unsigned) override
    {
        // Raised before the callback, so the first wait is number 1. No real time passes: each
        // wait reports a timeout at once, which sends the job round to look at the folder again.
        ++waits;
        if (onWait)
            onWait(waits);
        // A job that never finishes is stopped after 50 waits, so the test fails instead of
        // hanging.
        if (waits > 50)
            stop = true;
        return LProcessWaitTimedOut;
    }
    int ProcessWaitSignal(LSignalObjectRef, unsigned) override { return LProcessWaitTimedOut; }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned) override { return LProcessWaitTimedOut; }
    void SetError(const char* text) override { errors.push_back(text); }
    // The line number goes in front of the text, as in "0 Waiting for files to be copied...".
    void SetStatus(const char* text, int line) override { statuses.push_back(std::to_string(line) + " " + text); }

    bool stop = false;
    int waits = 0;
    std::function<void(int)> onWait;
    std::vector<std::string> errors;
    std::vector<std::string> statuses;
};

// The answers and records of one test. It is a member of the fixture, and each test gets a new
// fixture, so nothing carries over.
struct LPromiseScript {
    std::vector<int> answers; // alert answers in turn; 0 once they run out
    std::vector<std::string> captions;
    // Empty stands for a folder chooser that the user dismissed.
    std::string chosenFolder;
    int folderRequests = 0;
    LScriptedProcess process;
    int dialogs = 0;
};
// Set only between SetUp and TearDown. The hooks below use it unchecked, so they have to be
// uninstalled before it is cleared.
LPromiseScript* gScript = nullptr;

int ScriptedAlert(PView*, const char* caption, const char*, const char*, const char*, const char*, void*)
{
    // The caption is recorded even when no answer is left, so an unexpected extra alert shows up
    // in the comparison of captions.
    gScript->captions.push_back(caption);
    if (gScript->answers.empty())
        return 0;
    const int a = gScript->answers.front();
    gScript->answers.erase(gScript->answers.begin());
    return a;
}

bool ScriptedFolder(PView*, const char*, const char*, char* out, void*)
{
    ++gScript->folderRequests;
    // Writes at most 260 bytes including the terminator, so a longer path would arrive cut short.
    std::snprintf(out, 260, "%s", gScript->chosenFolder.c_str());
    return !gScript->chosenFolder.empty();
}

// Runs the job straight away on the calling thread, so it is finished when this returns.
LProcessResult ScriptedDialog(PView*, const char*, LProcessResult (*run)(LProcessInterface&, void*), void* context)
{
    ++gScript->dialogs;
    return run(gScript->process, context);
}

class LDragDropTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // A writable array and not a pointer to the literal, because mkdtemp replaces the X
        // characters in place.
        char pattern[] = "/tmp/ldragdrop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_temp = pattern;
        fs::create_directories(m_temp / "cache");
        // Copied into a string because setenv may invalidate what getenv returned. An unset and an
        // empty variable both become "", and TearDown turns both into unset.
        m_oldCache = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
        setenv("XDG_CACHE_HOME", (m_temp / "cache").c_str(), 1);
        // Ids are handed out from 1 again in each test, which the exact ids expected below rely
        // on.
        LDragFormatRegistryReset();
        // Drops what an earlier test's drag left behind, such as a remembered cancel.
        LMacPasteBoardResetPromise();
        gScript = &m_script;
        LAlertSetChooser(&ScriptedAlert, nullptr);
        LDragDropSetFolderChooser(&ScriptedFolder, nullptr);
        LProcessDialogSetRunner(&ScriptedDialog);
        m_windowObject = std::make_unique<LRecordingWindow>();
        m_windowObject->CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    }
    void TearDown() override
    {
        // The window goes first, while the hooks and the base fixture are still in place.
        m_windowObject.reset();
        LMacPasteBoardResetPromise();
        LAlertSetChooser(nullptr, nullptr);
        LDragDropSetFolderChooser(nullptr, nullptr);
        LProcessDialogSetRunner(nullptr);
        gScript = nullptr;
        if (m_oldCache.empty())
            unsetenv("XDG_CACHE_HOME");
        else
            setenv("XDG_CACHE_HOME", m_oldCache.c_str(), 1);
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed removal cannot keep the base
        // TearDown from running.
        fs::remove_all(m_temp, ignored);
        LMacWindowFixture::TearDown();
    }
    LRecordingWindow& Win() { return *m_windowObject; }
    LCocoaViewBase* Root() { return dynamic_cast<LCocoaViewBase*>(Win().GetRootView()); }
    PRef<PDraggingInfo> Drag(PPasteboard* board, bool local, PPoint at = PPointMake(30, 40))
    {
        // Each call makes a new drag, even over the same pasteboard. Answers to a promise are
        // remembered per drag, so the tests pass the same object again to mean the same drag.
        return PRef<PDraggingInfo>::Adopt(new PDraggingInfo(board, Win().GetCocoaWindow(), at, local));
    }
    // A drag from a photo library: n promise items, the first with the
    // promised file URL.
    PRef<PPasteboard> PromiseBoard(int n)
    {
        std::vector<Flavors> items;
        for (int i = 0; i < n; ++i) {
            // The "x" only fills the marker flavour. What counts is the number of such items,
            // which is the number of files the job waits for.
            Flavors f = {{kLDragTypePromiseItem, "x"}};
            if (i == 0)
                f.push_back({kPPasteboardTypePromisedFileURL, FileURL((m_temp / "promised").string())});
            items.push_back(f);
        }
        return MakeDragPasteboard(items);
    }

    fs::path m_temp;
    std::string m_oldCache;
    LPromiseScript m_script;
    std::unique_ptr<LRecordingWindow> m_windowObject;
};

TEST_F(LDragDropTest, FormatIdsComeInTheOrderNamesAreSeenAndFilesMapToTheFileURLType)
{
    EXPECT_EQ(GetDragFormatIdFromString("DuvezizClipboardData"), 1u);
    EXPECT_EQ(GetDragFormatIdFromString(kPPasteboardTypeFileURL), 2u);
    EXPECT_EQ(GetDragFormatIdFromString("public.png"), 3u);
    EXPECT_EQ(GetDragFormatIdFromString("DuvezizClipboardData"), 1u);
    EXPECT_STREQ(GetStringFromDragFormatId(3), "public.png");
    EXPECT_STREQ(GetStringFromDragFormatId(0), "");
    // An id that was never handed out gives an empty string and not null, so callers can compare
    // the result without a check.
    EXPECT_STREQ(GetStringFromDragFormatId(77), "");
    EXPECT_EQ(GetDragFormatIdFromString(nullptr), 0u);
    // Asking for the files id registers the file URL type under it.
    EXPECT_STREQ(GetStringFromDragFormatId(kLDragFormatFiles), kPPasteboardTypeFileURL);
    // The name had the ordinary id 2 until the files id was asked for. Now it maps to the fixed
    // one, and the 2 is not handed out again: the next new name gets 4.
    EXPECT_EQ(GetDragFormatIdFromString(kPPasteboardTypeFileURL), kLDragFormatFiles);
    EXPECT_EQ(GetDragFormatIdFromString("next"), 4u);
}

TEST_F(LDragDropTest, NegotiationTable)
{
    // Without this the file URL type would be numbered like an ordinary name, and the files
    // target's own id would not match what the pasteboard offers.
    GetStringFromDragFormatId(kLDragFormatFiles); // as a files target does first
    const std::string a = FileURL((m_temp / "a.txt").string());
    const std::string b = FileURL((m_temp / "b.txt").string());
    struct Case {
        const char* name;
        bool filesTarget; // else the target's own format is a private one
        bool local;
        bool handler;
        std::vector<Flavors> items;
        std::vector<std::string> accepts;
        // The answer to the drag entering. PDragOperationNone means that neither the target nor
        // the handler wants it.
        unsigned enteredOperation;
        unsigned long acceptedItem;
        // Prepared and performed are separate because they can differ: an own drag with nothing
        // acceptable is still prepared, and only performing it fails.
        bool prepared;
        bool performed;
        std::vector<std::string> log;
    } cases[] = {
        {"own drag: the first acceptable flavour, on item 2",
         false, true, false,
         {{{"public.png", "png"}}, {{"public.tiff", "t"}, {"DuvezizSelectedClipboardData", "sel"}}},
         {"DuvezizSelectedClipboardData", "public.tiff"}, PDragOperationCopy, 2, true, true,
         {"enter 30,260", "move 30,260", "drop public.tiff 30,260: t"}},
        {"own drag with nothing acceptable", false, true, false, {{{"public.png", "png"}}}, {"DuvezizClipboardData"},
         PDragOperationNone, 0, true, false, {}},
        {"another application's drag: a private target ignores it", false, false, false,
         {{{"DuvezizClipboardData", "d"}}}, {"DuvezizClipboardData"}, PDragOperationNone, 0, false, false, {}},
        {"another application's files: a files target takes them in item order", true, false, false,
         {{{kPPasteboardTypeFileURL, a}}, {{"public.png", "p"}}, {{kPPasteboardTypeFileURL, b}}},
         {kPPasteboardTypeFileURL}, PDragOperationCopy, 1, true, true,
         {"enter 30,260", "move 30,260", "drop public.file-url 30,260: a.txt b.txt"}},
        {"another application's files, a private target and a handler: the handler's", false, false, true,
         {{{kPPasteboardTypeFileURL, a}}}, {"DuvezizClipboardData"}, PDragOperationCopy, 0, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned own = c.filesTarget ? kLDragFormatFiles : GetDragFormatIdFromString("DuvezizClipboardData");
        // Target and handler live for one pass only, so the view has to let go of both at the end
        // of the pass.
        LRecordingDropTarget target(own, &Win(), c.accepts);
        LRecordingDropHandler handler;
        Root()->SetDropTarget(&target);
        Root()->SetDragDropHandler(c.handler ? &handler : nullptr);
        PRef<PPasteboard> board = MakeDragPasteboard(c.items);
        PRef<PDraggingInfo> info = Drag(board.Get(), c.local);

        EXPECT_EQ(Root()->DraggingEntered(info.Get()), c.enteredOperation);
        // In the first case item 1 offers only a PNG, which is refused, so the search goes on to
        // item 2 and takes its TIFF. The target's own list names the other flavour first, but that
        // does not matter.
        EXPECT_EQ(target.GetAcceptedItem(), c.acceptedItem);
        // An update is sent only for a drag that was accepted, and it accounts for the "move"
        // entry in the logs.
        if (c.enteredOperation != PDragOperationNone) {
            EXPECT_EQ(Root()->DraggingUpdated(info.Get()), PDragOperationCopy);
        }
        EXPECT_EQ(Root()->PrepareForDragOperation(info.Get()), c.prepared);
        EXPECT_EQ(Root()->PerformDragOperation(info.Get()), c.performed);
        Root()->DraggingEnded(info.Get());
        EXPECT_EQ(target.log, c.log);
        // The end of the drag clears the accepted format, so the next drag starts without it.
        EXPECT_EQ(target.GetAcceptedFormat(), 0u);
        // In the handler's case the files go to the handler alone, and the target's log stays
        // empty.
        EXPECT_EQ(handler.drops, c.handler ? 1 : 0);
        Root()->SetDropTarget(nullptr);
        Root()->SetDragDropHandler(nullptr);
    }
}

TEST_F(LDragDropTest, DroppedFilesReachTheHandlerInItemOrder)
{
    LRecordingDropHandler handler;
    handler.DragDropInit(Win());
    // Init registers the view for real files and for promised ones, in this order.
    ASSERT_EQ(Root()->GetRegisteredDraggedTypeCount(), 2u);
    EXPECT_STREQ(Root()->GetRegisteredDraggedType(0), kPPasteboardTypeFileURL);
    EXPECT_STREQ(Root()->GetRegisteredDraggedType(1), kPPasteboardTypePromisedFileURL);
    PRef<PPasteboard> board = MakeDragPasteboard({{{kPPasteboardTypeFileURL, "file:///home/u/Score%201.txt"}},
                                                  {{"public.png", "p"}},
                                                  {{kPPasteboardTypeFileURL, "http://example.org/x"}},
                                                  {{kPPasteboardTypeFileURL, "file:///tmp/two.xml"}}});
    PRef<PDraggingInfo> info = Drag(board.Get(), false);
    EXPECT_EQ(Root()->DraggingEntered(info.Get()), PDragOperationCopy);
    EXPECT_TRUE(Root()->PerformDragOperation(info.Get()));
    // Four items give two paths: the PNG has no file URL and the http address is not a file. The
    // %20 has become a space.
    EXPECT_EQ(handler.paths, (std::vector<std::string>{"/home/u/Score 1.txt", "/tmp/two.xml"}));

    // Items without a file URL: no current path at all.
    PRef<PPasteboard> none = MakeDragPasteboard({{{"public.png", "p"}}});
    LDroppedFileData data;
    PRef<PDraggingInfo> other = Drag(none.Get(), false);
    data.info = other.Get();
    data.view = Root();
    LDroppedFilesIterator it(data, false);
    EXPECT_FALSE(it.HasPath());
    // Without a current path the result is an empty string and not null.
    EXPECT_STREQ(it.GetPath(), "");

    handler.DragDropDestroy(Win());
    EXPECT_EQ(Root()->GetRegisteredDraggedTypeCount(), 0u);
    // The same drag that was accepted above is refused once the handler is gone.
    EXPECT_EQ(Root()->DraggingEntered(info.Get()), PDragOperationNone);
}

TEST_F(LDragDropTest, PromisedFilesAreMovedIntoTheChosenFolderWithoutReplacingAnything)
{
    const fs::path destination = m_temp / "dest";
    fs::create_directories(destination);
    // The name is taken beforehand, so the incoming a.png has to be renamed.
    Write(destination / "a.png", "kept");
    m_script.answers = {3, 2}; // "Move to folder...", then no "Show in Finder"
    m_script.chosenFolder = destination.string();
    std::string folder;
    bool privateFolder = false;
    m_script.process.onWait = [&](int wait) {
        // The source application writes into the paste location, one
        // file per pass; the second grows once while being written.
        folder = LMacPasteBoardGetPromisedFilesFolder();
        struct stat st;
        // Checked on each wait, so the value left is that of the last one: only the owner may
        // enter the folder while files arrive.
        privateFolder = stat(folder.c_str(), &st) == 0 && (st.st_mode & 0777) == 0700;
        if (wait == 1)
            Write(fs::path(folder) / "Bee.png", "bb");
        if (wait == 2) {
            Write(fs::path(folder) / "a.png", "a");
            // A link the source left is no file of the transfer.
            symlink("/etc/passwd", (fs::path(folder) / "link.png").c_str());
        }
        if (wait == 3)
            Write(fs::path(folder) / "a.png", "aaaa");
    };

    LRecordingDropTarget target(kLDragFormatFiles, &Win(), {kPPasteboardTypeFileURL});
    Root()->SetDropTarget(&target);
    PRef<PPasteboard> board = PromiseBoard(2);
    PRef<PDraggingInfo> info = Drag(board.Get(), false);
    // The whole transfer happens inside this call: when it returns, the questions have been
    // answered and the files moved, and the drop only hands over the paths.
    ASSERT_EQ(Root()->DraggingEntered(info.Get()), PDragOperationCopy);
    EXPECT_TRUE(privateFolder);
    // The paste location on the pasteboard tells the source application where to write.
    EXPECT_EQ(std::string(board->GetPasteLocation()), folder);
    EXPECT_EQ(m_script.folderRequests, 1);
    // Waits: nothing, Bee, a, a grew, then a pass that changed nothing.
    EXPECT_EQ(m_script.process.waits, 4);
    EXPECT_EQ(target.GetAcceptedFormat(), kLDragFormatFiles);
    EXPECT_TRUE(Root()->PerformDragOperation(info.Get()));
    ASSERT_EQ(target.log.size(), 2u);
    // Neither the order of arrival nor plain byte order: Bee.png was written first, and a capital
    // B sorts before a small a in ASCII.
    EXPECT_EQ(target.log[1], "drop public.file-url 30,260: a_0.png Bee.png");

    EXPECT_EQ(Slurp(destination / "a.png"), "kept");
    // The full four bytes show that the file was not moved while it was still growing.
    EXPECT_EQ(Slurp(destination / "a_0.png"), "aaaa");
    EXPECT_EQ(Slurp(destination / "Bee.png"), "bb");
    EXPECT_FALSE(fs::exists(destination / "link.png"));
    // The message names the old file by name only and the new one by its full path. It must come
    // once, not again on each pass.
    EXPECT_EQ(std::count(m_script.process.errors.begin(), m_script.process.errors.end(),
                         "\"a.png\" already exists in the target folder. It will be renamed to \"" +
                             (destination / "a_0.png").string() + "\""),
              1);
    EXPECT_EQ(m_script.captions, (std::vector<std::string>{"Source Application Destination Folder",
                                                           "Successful Copy From Source Application"}));
    // The same drag asks nothing again while its files are there.
    LStringListTemplate<char> again;
    // 0 means that paths were delivered. In the test below 1 stands for a cancel by the user, and
    // 2 for nothing to get or a drag already cancelled.
    EXPECT_EQ(LMacPasteBoardGetPromisedFilePaths(info.Get(), Root(), true, again), 0);
    EXPECT_EQ(again.GetCount(), 2u);
    EXPECT_EQ(m_script.dialogs, 1);
    Root()->DraggingEnded(info.Get());
    Root()->SetDropTarget(nullptr);
}

TEST_F(LDragDropTest, ACancelledPromiseDeletesItsFolderAndIsNotAskedAgain)
{
    m_script.answers = {2}; // "Cancel"
    PRef<PPasteboard> board = PromiseBoard(1);
    PRef<PDraggingInfo> info = Drag(board.Get(), false);
    LStringListTemplate<char> paths;
    EXPECT_EQ(LMacPasteBoardGetPromisedFilePaths(info.Get(), Root(), true, paths), 1);
    // The paste location stays on the pasteboard after the cancel, which is how the deleted
    // folder's name is still known here.
    const std::string folder = board->GetPasteLocation();
    ASSERT_FALSE(folder.empty());
    EXPECT_FALSE(fs::exists(folder));
    // The cancel is remembered for this drag, so the same call now gives 2 and shows no second
    // alert, as the count of captions confirms.
    EXPECT_EQ(LMacPasteBoardGetPromisedFilePaths(info.Get(), Root(), true, paths), 2);
    EXPECT_EQ(m_script.captions.size(), 1u);
    EXPECT_EQ(paths.GetCount(), 0u);

    // Without the copy the promised URL is the answer.
    PRef<PDraggingInfo> next = Drag(board.Get(), false);
    // A new drag over the same pasteboard is not bound by the earlier cancel. With the copy turned
    // off nothing is transferred: the URL is turned into a path, whether or not a file exists
    // there.
    EXPECT_EQ(LMacPasteBoardGetPromisedFilePaths(next.Get(), Root(), false, paths), 0);
    ASSERT_EQ(paths.GetCount(), 1u);
    EXPECT_EQ(std::string(paths[0]), (m_temp / "promised").string());
    // No promise items: nothing to get.
    PRef<PPasteboard> plain = MakeDragPasteboard({{{"public.png", "p"}}});
    PRef<PDraggingInfo> third = Drag(plain.Get(), false);
    EXPECT_EQ(LMacPasteBoardGetPromisedFilePaths(third.Get(), Root(), true, paths), 2);
    // A missing drag is answered like one without promises.
    EXPECT_EQ(LMacPasteBoardGetPromisedFilePaths(nullptr, Root(), true, paths), 2);
}

TEST_F(LDragDropTest, AStoppedJobDeletesTheReceivingFolder)
{
    const fs::path folder = m_temp / "receiving";
    fs::create_directories(folder);
    Write(folder / "part.png", "p");
    LStringListTemplate<char> unused;
    // The job expects two files but the folder holds one, so it cannot finish by itself and runs
    // until it is stopped.
    LMacPasteBoardGetPromisedFilePathsData job(unused, folder.c_str(), 2, nullptr);
    m_script.process.onWait = [&](int wait) { m_script.process.stop = wait >= 2; };
    // On a stop the partly received file goes with the folder, and no file list is left behind.
    EXPECT_EQ(Process(m_script.process, job), LProcessResultStopped);
    EXPECT_EQ(job.GetFiles(), nullptr);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(m_script.process.statuses.front(), "0 Waiting for files to be copied...");

    // A file still held exclusively by its writer does not count yet.
    fs::create_directories(folder);
    Write(folder / "busy.png", "b");
    // A flock lock belongs to the open file, so it also blocks another open of the same file
    // within this process. Closing the descriptor releases it.
    const int held = open((folder / "busy.png").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    LMacPasteBoardGetPromisedFilePathsData busy(unused, folder.c_str(), 1, nullptr);
    // A process of its own, because the stop flag of the shared one is already set.
    LScriptedProcess process;
    process.onWait = [&](int wait) {
        if (wait == 3)
            close(held);
    };
    EXPECT_EQ(Process(process, busy), LProcessResultDone);
    // The file is passed over until the lock is released in wait 3. The look after that counts it
    // for the first time, and one more wait is needed to see it unchanged.
    EXPECT_EQ(process.waits, 4);
    ASSERT_NE(busy.GetFiles(), nullptr);
    EXPECT_EQ(fs::path(busy.GetFiles()->path).filename(), "busy.png");
}

TEST_F(LDragDropTest, AMoveNeverLeavesTheDestinationFolder)
{
    const fs::path dest = m_temp / "dest";
    fs::create_directories(dest / "inner");
    const fs::path source = m_temp / "file.png";
    // Covers a step up, the two dot names, an empty name, a path into a subfolder and an absolute
    // path. Only a bare file name is accepted.
    const char* names[] = {"../escaped.png", "..", ".", "", "inner/x.png", "/abs.png"};
    LScriptedProcess process;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Written anew for each name, so that one wrong move does not spoil the cases after it.
        Write(source, "data");
        // Starts non-empty, so the check for "" proves that a refused move clears the result.
        char moved[260] = "x";
        EXPECT_FALSE(LPromisedFileMoveInto(process, source.c_str(), (dest / "inner").c_str(), name, moved));
        EXPECT_STREQ(moved, "");
        EXPECT_EQ(Slurp(source), "data");
    }
    // The destination is dest/inner, so "../escaped.png" would have landed here.
    EXPECT_FALSE(fs::exists(dest / "escaped.png"));
    EXPECT_FALSE(fs::exists(dest / "inner" / "x.png"));
    // Each refused name is reported exactly once.
    EXPECT_EQ(process.errors.size(), std::size(names));

    // A link in the file's place is refused; a plain file moves.
    const fs::path link = m_temp / "link.png";
    fs::create_symlink(source, link);
    char moved[260];
    // The link points to a real file with data, so the refusal is due to the link itself. Its
    // target stays in place for the move that follows.
    EXPECT_FALSE(LPromisedFileMoveInto(process, link.c_str(), dest.c_str(), "link.png", moved));
    EXPECT_FALSE(fs::exists(dest / "link.png"));
    ASSERT_TRUE(LPromisedFileMoveInto(process, source.c_str(), dest.c_str(), "file.png", moved));
    EXPECT_EQ(std::string(moved), (dest / "file.png").string());
    // The source is gone afterwards: a move and not a copy.
    EXPECT_FALSE(fs::exists(source));
}

} // namespace
