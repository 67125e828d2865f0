// The main window's export: dispatch by extension, the output filter, the
// image and PDF exports (pages, page size, the picture render-score draws,
// the empty last page, failures, the print-settings placing), the MIDI
// import and the ribbon's Export menu.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <tuple>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/MVExportImageDialog.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVExportImage.h"
#include "app/mainwindow/MVExportPDF.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAlert.h"
#include "mac/devices/LMidiPlayer.h"
#include "platform/files/PFilePanelPrivate.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuPrivate.h"
#include "platform/drawing/PPrintPanel.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"
#include "library/sound/LMIDIFileToWav.h"
#include "tests/support/LimitedRender.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/MVToolFixtures.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

// A copy of one alert's texts and kind. The presenter gets the alert by reference, so the strings
// are kept here for checks that run after the export has returned.
struct Shown {
    std::string caption, text, button0, button1;
    int kind;
};
// At namespace scope because the presenter is a plain function with no fixture to reach. SetUp
// empties it for each test; a test that loops over cases and wants a count per case has to clear
// it itself.
std::vector<Shown> gAlerts;
// Answers every alert until changed. In the watermark question, whose buttons are "Yes" and
// "Cancel", 1 lets the export go on and 2 ends it. SetUp puts it back to 1.
int gAlertAnswer = 1;

// Installed by SetUp through LAlert::SetPresenter. It records the alert and answers at once, so a
// test can call an export directly and read gAlerts afterwards, in the order the alerts came.
int AnswerAlert(const LAlert& alert)
{
    gAlerts.push_back({alert.GetCaption(), alert.GetText(), alert.GetButtonText(0), alert.GetButtonText(1),
                       alert.GetKind()});
    return gAlertAnswer;
}

// The main window with its questions to the user replaced by preset answers. Each override first
// records what it was asked, so a test can check both that a question came and what it was about.
class ExportMainDialog : public MainDialog {
public:
    // The size is recorded before the answer is chosen, so needs also fills when the base class
    // does the real check. Answer 0 gives the export up, 1 goes on with the same path, and 3 goes
    // on with the path written to newPath, which is cut to 259 characters and a terminator.
    int CheckDiskSpaceEnough(PView* parent, const char* path, unsigned long size, char* newPath) override
    {
        needs.push_back(size);
        if (roomAnswer < 0)
            return MainDialog::CheckDiskSpaceEnough(parent, path, size, newPath);
        if (roomAnswer == 3)
            std::snprintf(newPath, 260, "%s", otherPath.c_str());
        return roomAnswer;
    }
    // Records ids from 1000 to 2999 before passing them on. A command sent from within another one
    // therefore follows it in the list: the Export menu test reads 1107 first and then 1102.
    void Command(int id, int extra) override
    {
        if (id >= 1000 && id < 3000)
            commands.push_back(id);
        MainDialog::Command(id, extra);
    }
    // Answers in place of the overwrite question and never calls the base class. The full-disk
    // test counts the entries to show that the question comes for a newly chosen place and not for
    // the first path.
    bool TestFileOverwritable(PView* parent, const char* path) override
    {
        overwriteAsked.push_back(path);
        return overwriteAnswer;
    }
    std::vector<unsigned long> needs;
    std::vector<std::string> overwriteAsked;
    bool overwriteAnswer = true;
    // Any negative value means the real disk check is used. Tests that need a fixed outcome set 0,
    // 1 or 3 before they export.
    int roomAnswer = -1;
    // Used when roomAnswer is 3. Set it before the export, because its text is copied out during
    // the disk question.
    std::string otherPath;
    std::vector<int> commands;
};

// A stop request at the nth question.
class StoppingProcess : public LProcessInterfaceVoid {
public:
    explicit StoppingProcess(int at) : m_at(at) {}
    // Counts the questions and stays true once the count is reached. With 3, the first two
    // questions answer no and the third and all later ones yes, so the number picks how far a job
    // gets before it sees the stop.
    bool IsToStop() override { return ++m_asked >= m_at; }

private:
    int m_at;
    int m_asked = 0;
};

// Lets a lambda run as a run loop task, so that code can act while an export is blocked in a modal
// dialog.
class FunctionTask : public PRunLoopTask {
public:
    explicit FunctionTask(std::function<void()> f) : m_f(std::move(f)) {}
    void Run() override { m_f(); }

private:
    std::function<void()> m_f;
};

// Answers the image options dialog opened next: OK at the resolution, or
// Cancel when dpi is 0. The dialog is remembered for the checks.
int gOptionsSeen = 0;
// The slider's value as the dialog opened, read before the answer changes it. The images test uses
// it to see that the last resolution is proposed again.
uint32_t gOptionsShownDpi = 0;
bool gOptionsTransparencyAllowed = false;
// Call this before the export, since the export does not return until its options dialog is
// closed. One call answers one dialog, so a loop over several image exports needs a call for each.
void AnswerImageOptions(int dpi)
{
    // The resolution is captured by value because this function has returned by the time the task
    // runs.
    PRef<PRunLoopTask> task = PRef<PRunLoopTask>::Adopt(new FunctionTask([dpi] {
        PWindow* window = PApplication::Get().GetModalWindow();
        auto* dialog = window ? dynamic_cast<MVExportImageDialog*>(
                                    LMacWindow::GetThisProperty(window->GetContentView()))
                              : nullptr;
        // With no modal window, or one that is not the image options dialog, the task does nothing
        // and gOptionsSeen stays as it was.
        if (!dialog)
            return;
        ++gOptionsSeen;
        // These two are read before the dialog is answered: setting the slider would overwrite the
        // proposed resolution, and closing the dialog ends the time in which it can be asked.
        gOptionsShownDpi = static_cast<uint32_t>(dialog->slider.GetValue());
        gOptionsTransparencyAllowed = dialog->bTransparencyAllowed;
        // Cancel is taken before the slider is touched, so 0 is never set as a resolution.
        if (dpi == 0) {
            dialog->Close(kCmCancel);
            return;
        }
        dialog->slider.SetValue(dpi);
        dialog->GetButton(kCmOk)->PerformClick();
    }));
    // Posted rather than called, because the dialog does not exist yet; it is found as the modal
    // window once the run loop turns inside the export.
    PRunLoopGetMain().Post(task.Get(), PRunLoopPostDelayed);
}

// Reads in binary so that image and sample bytes arrive unchanged. A file that cannot be opened
// gives an empty string, the same as an empty file, so callers that index into the result check
// its size first.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// True for anything stat can reach, a folder as well as a file.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// pdfinfo's "Page size:" as width and height in points.
bool PageSize(const std::string& pdf, double& width, double& height)
{
    // The text looks like "595.28 x 841.89 pts (A4)". Reading stops after the second number, so
    // the unit and the paper name do no harm; anything but two numbers returns false.
    const std::string size = testsupport::PdfInfoOfFile(pdf, "Page size");
    return std::sscanf(size.c_str(), "%lf x %lf", &width, &height) == 2;
}

// Rasters at 100 dpi. pdftoppm adds ".png" itself, so the last four characters of the target are
// cut off first and the target must end in that extension. On failure the program's output is
// returned instead of the path, so comparing the result with the path shows the error text in the
// test log.
std::string RasterPage1(const std::string& pdf, const std::string& png)
{
    const testsupport::ProgramRun run = testsupport::RunProgram(
        {"pdftoppm", "-r", "100", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, png.substr(0, png.size() - 4)});
    return run.status == 0 ? png : run.output;
}

// Gives each test a scratch home, an output folder, a main window with scripted answers and an
// editor view as its focused view. Use puts a score into that view, Choose answers the save panel,
// and the exports are then called directly or through Command.
class MVMainDialogExport : public LMacWindowFixture {
protected:
    // The scratch folders are put in place before any setting is read or written, so the user's
    // own settings stay out of the tests. A failed ASSERT here leaves the view unset, and the test
    // body is then not run.
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        ASSERT_FALSE(m_out.Path().empty());
        gAlerts.clear();
        gAlertAnswer = 1;
        LAlert::SetPresenter(AnswerAlert);
        view = std::make_unique<MVEditorView>(main, "");
        main.pFocusedView = view.get();
    }
    // The responder, the print script, the menu tracker and the alert presenter are global hooks,
    // and some hold references to this fixture or to locals of the test. They are taken away here
    // so that none is called in the next test.
    void TearDown() override
    {
        PFilePanelSetNullResponder(nullptr);
        PPrintPanelSetScript(nullptr);
        PMenu::SetPopUpTracker(nullptr);
        // Cleared before the view is destroyed, so that the window never holds a pointer to a view
        // that is gone.
        main.pFocusedView = nullptr;
        view.reset();
        LAlert::SetPresenter(nullptr);
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }
    // Puts a score into the view and hands over its ownership. The undo history and the selection
    // are cleared while the old score still exists, since they may refer to it; the scene is
    // rebuilt once the new one is in place. The returned reference is good until the next call.
    MVScore& Use(std::unique_ptr<MVScore> score)
    {
        view->commandStack.Reset();
        view->Deselect(false);
        delete view->pScore;
        // From here the view's raw pointer owns the score; the next call of Use deletes it.
        view->pScore = score.release();
        view->UpdateScene();
        return *view->pScore;
    }
    // A page without systems after the last one, in the scene as well.
    void AppendEmptyPage(MVScore& score)
    {
        // The old page count is the index just after the last page, so a score of two pages gets
        // its new one at index 2 and then counts three.
        MVPage* page = score.AllocatePage(score.pageCount);
        ASSERT_NE(page, nullptr);
        page->systemCount = 0;
        // MVExportPageCount takes both the score and the scene root, so the page has to be in the
        // scene too. The bounds of the tree are then brought up to date with the new node.
        page->UpdateScene(view->pRootNode);
        view->pRootNode->UpdateHierarchyBounds();
    }
    // The save panel answers with the path and keeps what it was shown.
    void Choose(const std::string& path)
    {
        // The path is captured by value because the panel opens after Choose has returned. The
        // responder stays in place and answers every later panel with the same path until it is
        // replaced or TearDown removes it.
        PFilePanelSetNullResponder([this, path](PFilePanel& panel) {
            panelTitle = panel.GetTitle();
            panelFolder = panel.GetDirectory();
            panelName = panel.GetNameFieldValue();
            // What the panel offers is read before the path is chosen, so the checks see the
            // proposal and not the answer.
            panelGroups = PFilePanelCopyTypeGroupNames(panel);
            PFilePanelChoosePaths(panel, {path});
            return PFilePanelOK;
        });
    }

    testsupport::ScratchHome m_scratch{"MVMainDialogExportTest."};
    testsupport::ScratchFolder m_out{"export-out-"};
    // Declared before the view, which is built on it, so that it is also destroyed after it.
    ExportMainDialog main;
    std::unique_ptr<MVEditorView> view;
    std::string panelTitle, panelFolder, panelName;
    std::vector<std::string> panelGroups;
};

// --- Filters and dispatch ----------------------------------------------------

TEST_F(MVMainDialogExport, TheOutputFilterListsScoreAudioAndPDFPairs)
{
    // Starts with text in it to show that the call replaces what was there instead of adding to
    // it.
    LStringLongTemplate<char> out("stale");
    main.GetAllOutputFilter(out);
    // Built from pointer and length, because the filter has a zero after each label and each
    // pattern and would otherwise end at the first label.
    const std::string bytes(out.GetString(), out.GetLength());
    // The image pairs are the codec filter list's save filter (the codecs
    // that can be written, by label), before the PDF.
    const char expected[] = "Duveziz score files\0*.mvd\0Midi files\0*.mid\0Wave File (.wav)\0*.wav\0"
                            "MPEG Layer-3 File (.mp3)\0*.mp3\0"
                            "Adobe Photoshop Document (*.psd)\0*.psd\0"
                            "Avid TARGA (*.tga)\0*.tga\0"
                            "Joint Photographic Experts Group (*.jpg;*.jpeg;*.jpe;*.jfif)\0*.jpg;*.jpeg;*.jpe;*.jfif\0"
                            "Microsoft Bitmap (*.bmp)\0*.bmp\0"
                            "Personal Computer Exchange (*.pcx)\0*.pcx\0"
                            "Portable Anymap (*.pbm)\0*.pbm\0Portable Anymap (*.pgm)\0*.pgm\0"
                            "Portable Anymap (*.pnm)\0*.pnm\0Portable Anymap (*.ppm)\0*.ppm\0"
                            "Portable Network Graphics (*.png)\0*.png\0"
                            "Sun Raster (*.ras)\0*.ras\0"
                            "Tagged Image File Format (*.tif;*.tiff)\0*.tif;*.tiff\0"
                            "Wireless Bitmap (*.wbmp)\0*.wbmp\0"
                            "PDF File (.pdf)\0*.pdf\0";
    // Taking one off the size drops the terminator the compiler adds, while the zero written after
    // the last "*.pdf" still counts. The filter's length thus includes the zero that closes its
    // last pair.
    EXPECT_EQ(bytes, std::string(expected, sizeof expected - 1));
    // An empty or null entry must add nothing, not even a zero, because an empty string inside
    // such a list would end it early.
    LStringLongTemplate<char> none;
    MainDialog::AppendFilter(none, "");
    MainDialog::AppendFilter(none, nullptr);
    EXPECT_EQ(none.GetLength(), 0u);
}

// Export alone decides by the extension and returns a code. The messages about an unknown format
// come from the commands that call it, which is why no case here expects an alert.
TEST_F(MVMainDialogExport, ExportPicksTheFormatByExtension)
{
    Use(mvtest::MakeNamedFixture("small"));
    const int unknown = int(0x80010001u);
    const struct {
        const char* name;
        int result;
        const char* written;
    } cases[] = {
        {"a.pdf", 0, "a.pdf"},
        {"b.PDF", 0, "b.PDF"},
        // Native file: no score window to save from here.
        {"c.mvd", -65535, nullptr},
        // The audio list, whole extensions in any case, goes to the sound
        // export (its files are checked below).
        {"d.mid", 0, "d.mid"},
        {"h.MID", 0, "h.MID"},
        // No extension, or part of one, is no audio format.
        {"g", unknown, nullptr},
        {"k.mp", unknown, nullptr},
        {"l.av", unknown, nullptr},
        // A file per page of the two.
        {"i.png", 0, "i (2).png"},
        {"m.JPG", 0, "m (2).JPG"},
        {"n.tiff", 0, "n (2).tiff"},
        {"o.bmp", 0, "o (2).bmp"},
        {"r.TGA", 0, "r (2).TGA"},
        // Image codecs this program does not write.
        {"p.svg", unknown, nullptr},
        {"j.txt", unknown, nullptr},
        {"q.xyz", unknown, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gAlerts.clear();
        const std::string path = m_out / c.name;
        // An image export waits in its options dialog, so an answer must be ready before it
        // starts. The other formats open no such dialog, and an answer posted for them would be
        // left over. The low resolution keeps the pictures small.
        if (c.written && MVImageCodecFromPath(c.name) >= 0)
            AnswerImageOptions(20);
        EXPECT_EQ(main.Export(path.c_str()), c.result);
        // For the pictures this looks for the second page's file, which shows that the export went
        // past the first page.
        if (c.written) {
            EXPECT_TRUE(Exists(m_out / c.written));
        } else {
            EXPECT_FALSE(Exists(path));
        }
        EXPECT_TRUE(gAlerts.empty());
    }
    // A null path is treated like an unknown format and not as a failed write.
    EXPECT_EQ(main.Export(nullptr), unknown);
}

TEST_F(MVMainDialogExport, AudioPathsAndSingleFilters)
{
    // The whole extension must match and something must stand before the dot: ".wav" alone is
    // refused, and so is "a.wave", although it begins like a known one. "a.Wave File" makes sure
    // that patterns are compared and not labels.
    const struct {
        const char* path;
        bool audio;
    } audio[] = {{"a.wav", true}, {"a.MP3", true}, {"x/a.Mid", true}, {"a", false}, {".wav", false},
                 {"a.", false},   {"a.w", false},  {"a.wave", false}, {"a.Wave File", false}};
    for (const auto& c : audio)
        EXPECT_EQ(MainDialog::IsAudioFormatForOutput(c.path), c.audio) << c.path;

    LStringLongTemplate<char> outputs;
    main.GetAllOutputFilter(outputs);
    char out[260];
    // One is added to the length so that the string's own terminator is included. Together with
    // the zero of the last pair it forms the empty entry that ends the list.
    ASSERT_TRUE(MainDialog::ExtractSingleFilter(out, outputs.GetString(), outputs.GetLength() + 1, ".MP3"));
    EXPECT_STREQ(out, "MPEG Layer-3 File (.mp3)");
    // The result is itself a small filter: the label, a zero, then the pattern. The pattern
    // therefore starts one character after the end of the label.
    EXPECT_STREQ(out + std::strlen(out) + 1, "*.mp3");
    ASSERT_TRUE(MainDialog::ExtractSingleFilter(out, outputs.GetString(), outputs.GetLength() + 1, ".png"));
    EXPECT_STREQ(out, "Portable Network Graphics (*.png)");
    // The buffer still holds the PNG pair from the call before, so the empty string checked next
    // shows that a failed search clears it.
    EXPECT_FALSE(MainDialog::ExtractSingleFilter(out, outputs.GetString(), outputs.GetLength() + 1, ".xyz"));
    EXPECT_STREQ(out, "");

    // Codecs by extension, ignoring case; written are those of the save
    // filter.
    for (const char* name : {"a.bmp", "a.pcx", "a.pnm", "a.pbm", "a.pgm", "a.ppm", "a.ras", "a.tga", "a.wbmp", "a.psd",
                             "a.jpg", "a.png", "a.tif"})
        EXPECT_TRUE(MVImageCodecCanWrite(MVImageCodecFromPath(name))) << name;
    // Some of these may be known by extension and still not be writable. "a.gif" has no codec at
    // all and passes -1 on, so the write check must take -1 and answer no.
    for (const char* name : {"a.svg", "a.dng", "a.heic", "a.cr2", "a.gif"})
        EXPECT_FALSE(MVImageCodecCanWrite(MVImageCodecFromPath(name))) << name;
    // These indexes are also what the "DefaultCodec" setting stores, "8" for PNG for instance.
    // Renumbering the codecs would change what a stored setting stands for.
    EXPECT_EQ(MVImageCodecFromPath("a/b.PNG"), 8);
    EXPECT_EQ(MVImageCodecFromPath("b.Jpeg"), 4);
    EXPECT_EQ(MVImageCodecFromPath("b.TIFF"), 33);
    EXPECT_EQ(MVImageCodecFromPath("b.gif"), -1);
    EXPECT_EQ(MVImageCodecFromPath("png"), -1);
    EXPECT_STREQ(MVImageCodecPreferredExtension(8), ".png");
    // Several extensions share one codec, so the way back gives one fixed spelling: "b.TIFF" finds
    // 33, and 33 gives ".tif".
    EXPECT_STREQ(MVImageCodecPreferredExtension(33), ".tif");
}

// --- Audio export -------------------------------------------------------------

bool Have(const char* program)
{
    // The name goes into the shell command unquoted, so pass plain program names only.
    return testsupport::RunProgram({"sh", "-c", std::string("command -v ") + program}).status == 0;
}

// Debian's interpreter, where mido is installed.
std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

// Used both for the export and for the reference render. The two can be compared sample by sample
// only if they play the same SoundFont.
constexpr const char* kExportSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The notes mido reads, as the note list gives them: onset, key, duration
// in quarter notes.
std::string MidoNotes(const std::string& mid)
{
    // Times in a MIDI file are steps from the event before, so each track adds them up in t.
    // Starts wait in a queue per channel and key, and an end takes the oldest; a note_on with
    // velocity 0 counts as an end. With 480 ticks to a quarter, a start at 480 and an end at 912
    // print as onset 1.0 and duration 0.9.
    const char* script =
        "import sys, mido\n"
        "f = mido.MidiFile(sys.argv[1])\n"
        "notes = []\n"
        "for track in f.tracks:\n"
        "    t = 0; on = {}\n"
        "    for m in track:\n"
        "        t += m.time\n"
        "        if m.type == 'note_on' and m.velocity > 0: on.setdefault((m.channel, m.note), []).append(t)\n"
        "        elif m.type in ('note_on', 'note_off') and on.get((m.channel, m.note)):\n"
        "            s = on[(m.channel, m.note)].pop(0)\n"
        "            notes.append((s / f.ticks_per_beat, m.note, (t - s) / f.ticks_per_beat))\n"
        "for n in sorted(notes): print('%.4f %d %.4f' % n)\n";
    return testsupport::RunProgram({Python(), "-c", script, mid}).output;
}

using TimedNote = std::tuple<double, int, double>;

// Reading stops at the first text that is not a number. If the script fails, its error message
// gives a short or empty list, and the size check then prints that text.
std::vector<TimedNote> ParseNotes(const std::string& text)
{
    std::vector<TimedNote> notes;
    std::istringstream in(text);
    double onset = 0, duration = 0;
    int key = 0;
    while (in >> onset >> key >> duration)
        notes.emplace_back(onset, key, duration);
    return notes;
}

// Sorted by onset, then key, then duration, the order in which the Python script prints its notes,
// so the two lists can be compared entry by entry.
std::vector<TimedNote> ScoreNotes(const MVScore& score)
{
    std::vector<TimedNote> notes;
    for (const mvtest::NoteListEntry& e : mvtest::MakeNoteList(score))
        notes.emplace_back(e.onset, e.midi, e.duration);
    std::sort(notes.begin(), notes.end());
    return notes;
}

// Output that is not a number becomes 0, which the checks on rate, channels and length do not
// accept.
double SoxiNumber(const char* option, const std::string& file)
{
    return std::atof(testsupport::RunProgram({"soxi", option, file}).output.c_str());
}

// sox's overall level of a file in dBFS, "RMS lev dB" or "Pk lev dB".
double SoxLevel(const std::string& file, const std::string& what)
{
    // The number right after the label is the overall figure; those of the single channels follow
    // it. A label that is not found gives 1e9, which the upper limit on the peak level rejects.
    const std::string out = testsupport::RunProgram({"sox", file, "-n", "stats"}).output;
    const size_t at = out.find(what);
    return at == std::string::npos ? 1e9 : std::atof(out.c_str() + at + what.size());
}

// 16-bit samples of a WAV file, through sox.
std::vector<int16_t> Samples(const std::string& wav, const std::string& raw)
{
    // Writes the samples without a header to the second path and reads them back. Channels stay
    // interleaved, so one stereo frame is two entries. A failed conversion gives an empty list,
    // which the size check before the comparison catches.
    if (testsupport::RunProgram({"sox", wav, "-t", "s16", raw}).status != 0)
        return {};
    const std::string bytes = ReadAll(raw);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Counts the entries whose name has at least seven characters and starts with "0". The count means
// little by itself: the audio test takes it before and after its exports and expects no change.
size_t PrivateTempFiles()
{
    char folder[260];
    if (!LFile::GetTempFolder(folder))
        return 0;
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        count += name.size() >= 7 && name[0] == '0';
    }
    return count;
}

TEST_F(MVMainDialogExport, AudioFilesHoldTheScoreAsOutsideProgramsReadThem)
{
    // These programs judge the files from outside. Without one of them the test is skipped and not
    // failed.
    for (const char* program : {"sox", "soxi", "fluidsynth", "mpg123", "ffprobe"})
        if (!Have(program))
            GTEST_SKIP() << program << " is needed (tools/install-deps.sh test)";
    if (testsupport::RunProgram({Python(), "-c", "import mido"}).status != 0)
        GTEST_SKIP() << "python3-mido is needed (tools/install-deps.sh test)";
    // Set before the first render, so that the export plays the same SoundFont as the reference
    // below.
    LUserSettingSetString(kMidiSoundFontSection, kMidiSoundFontKey, kExportSoundFont);
    MVScore& score = Use(mvtest::MakeGeneratedScore(6, 2, 1));
    // Taken before the first export, since files of other programs may match the pattern too.
    const size_t temporary = PrivateTempFiles();

    const std::string mid = m_out / "song.mid";
    ASSERT_EQ(main.ExportAudio(mid.c_str()), 0);
    EXPECT_STREQ(main.szInfoBarText, "Export successful.");
    EXPECT_STREQ(main.szLastExportedFile, mid.c_str());
    // Onsets and keys as written; a note sounds for most of its length
    // (playback leaves a gap before the next).
    const std::vector<TimedNote> notes = ScoreNotes(score);
    const std::string midoText = MidoNotes(mid);
    const std::vector<TimedNote> read = ParseNotes(midoText);
    // Guards against a comparison of two nearly empty lists, which would pass without showing
    // anything.
    ASSERT_GT(notes.size(), 20u);
    ASSERT_EQ(read.size(), notes.size()) << midoText;
    for (size_t i = 0; i < notes.size(); ++i) {
        const auto& [onset, key, duration] = notes[i];
        const auto& [readOnset, readKey, readDuration] = read[i];
        // The script prints four decimals, so the score's onsets must fit in them. A step of
        // 0.0625 does; a triplet's third would arrive as 0.3333 and fail here.
        EXPECT_DOUBLE_EQ(readOnset, onset) << i;
        EXPECT_EQ(readKey, key) << i;
        // A quarter note, duration 1.0, may be read as anything from 0.9 to 1.0.
        EXPECT_LE(readDuration, duration) << i;
        EXPECT_GE(readDuration, 0.9 * duration) << i;
    }
    // The song's length in seconds as mido works it out from the file. It is the lower bound for
    // the rendered WAV.
    const double seconds = std::atof(
        testsupport::RunProgram({Python(), "-c", "import sys, mido; print(mido.MidiFile(sys.argv[1]).length)", mid})
            .output.c_str());
    ASSERT_GT(seconds, 1.0);

    // The WAV: CD audio as long as the song (up to the render's last
    // block), not silent, and what the synthesizer's command line makes of
    // the MIDI file with the same SoundFont.
    const std::string wav = m_out / "song.wav";
    ASSERT_EQ(main.ExportAudio(wav.c_str()), 0);
    EXPECT_EQ(SoxiNumber("-r", wav), 44100);
    EXPECT_EQ(SoxiNumber("-c", wav), 2);
    const double length = SoxiNumber("-D", wav);
    EXPECT_GE(length, seconds - 0.01);
    const testsupport::ProgramRun stat = testsupport::RunProgram({"sox", wav, "-n", "stat"});
    const size_t rms = stat.output.find("RMS     amplitude:");
    ASSERT_NE(rms, std::string::npos) << stat.output;
    // The label is 18 characters long with its five spaces, so the number is read from just behind
    // it.
    EXPECT_GT(std::atof(stat.output.c_str() + rms + 18), 0.001) << stat.output;
    // The command line at the gain the export measured for this song, in
    // floats that never clip.
    LProcessInterfaceVoid quiet;
    const double gain = LMIDIFileMeasureGain(quiet, mid.c_str(), kExportSoundFont);
    ASSERT_GT(gain, 0.0);
    const std::string ref = m_out / "ref.f32";
    // Reverb and chorus are switched off here, and the rate is the WAV's own, so each float has a
    // 16-bit sample to stand against.
    ASSERT_EQ(testsupport::RunProgram({"fluidsynth", "-ni", "-g", std::to_string(gain), "-O",
                                       "float", "-T", "raw", "-F", ref, "-r", "44100", "-o", "synth.reverb.active=0",
                                       "-o", "synth.chorus.active=0", kExportSoundFont, mid})
                  .status,
              0);
    const std::vector<int16_t> a = Samples(wav, m_out / "a.raw");
    const std::vector<float> b = testsupport::ReadFloatFile(ref);
    // The song and the release of its last notes, as the command line
    // renders them, to a render block.
    EXPECT_NEAR(length, b.size() / 2 / 44100.0, 8192.0 / 44100);
    // With two entries to a frame this asks for more than half a second of sound. It also stops
    // the test here if sox gave no samples.
    ASSERT_GT(a.size(), 44100u);
    // The same synthesizer on the same file: equal to rounding until its
    // limiter first holds a peak at the ceiling, never louder after.
    const testsupport::LimitedRender r = testsupport::CompareLimitedRender(a, b);
    // The first stretch must be long enough for the near-equality checked next to mean something.
    // A limiter at work from the start would leave almost nothing to compare.
    EXPECT_GT(r.firstOver, 1000u);
    // In steps of a 16-bit sample, which leaves room for the rounding from float.
    EXPECT_LE(r.worstBefore, 2);
    EXPECT_EQ(r.louder, 0u);
    EXPECT_LE(r.peak, r.ceiling + 1);

    // The MP3 with the default settings: 224 kbit/s, constant.
    const std::string mp3 = m_out / "song.MP3";
    // The capital extension also shows that the audio export ignores case.
    ASSERT_EQ(main.ExportAudio(mp3.c_str()), 0);
    EXPECT_EQ(testsupport::RunProgram({"mpg123", "-q", "-w", m_out / "decoded.wav", mp3}).status, 0);
    // The encoder's tag cuts its delay and padding: the WAV's length.
    EXPECT_NEAR(SoxiNumber("-D", m_out / "decoded.wav"), length, 1.0 / 44100);
    // As loud as the WAV, and never clipped by the encoding.
    EXPECT_NEAR(SoxLevel(m_out / "decoded.wav", "RMS lev dB"), SoxLevel(wav, "RMS lev dB"), 0.5);
    // Full scale is 0 dB, so a peak at or below -0.1 dB has not reached the ceiling.
    EXPECT_LE(SoxLevel(m_out / "decoded.wav", "Pk lev dB"), -0.1);
    const std::string rate = testsupport::RunProgram({"ffprobe", "-v", "error", "-select_streams", "a:0",
                                                      "-show_entries", "stream=bit_rate", "-of", "csv=p=0", mp3})
                                 .output;
    EXPECT_EQ(std::atoi(rate.c_str()), 224000) << rate;
    EXPECT_TRUE(gAlerts.empty());
    // Neither the MIDI file nor the render is left in the temporary folder.
    EXPECT_EQ(PrivateTempFiles(), temporary);
}

// The two ways in report the same failure differently: ExportAudio returns its own code 2, while
// Export turns it into the general failure code. Each run shows its alert, hence the count of two.
TEST_F(MVMainDialogExport, AScoreWithNothingToHearIsToldAndWritesNothing)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    // The notes stay in the score; with every stave's playback off there is nothing left to sound.
    for (uint32_t s = 0; s < score.staveCount; ++s)
        score.GetStave(s)->bPlayback = false;
    const std::string mid = m_out / "silent.mid";
    EXPECT_EQ(main.ExportAudio(mid.c_str()), 2);
    ASSERT_EQ(gAlerts.size(), 1u);
    // By its extension the failure is reported as one too.
    EXPECT_EQ(main.Export(mid.c_str()), int(0x80000000u));
    ASSERT_EQ(gAlerts.size(), 2u);
    EXPECT_EQ(gAlerts[0].caption, "Converting to audio");
    EXPECT_EQ(gAlerts[0].text,
              "Failed to create MIDI song from the score possibly because there are no audible notes");
    // A song that could not be made must not leave an empty file at the target.
    EXPECT_FALSE(Exists(mid));
    // Room on the volume: no disk question after a failure of another kind.
    EXPECT_TRUE(main.needs.empty());
    EXPECT_STRNE(main.szInfoBarText, "Export successful.");
}

// Set to zero at the start of each case, so that the count covers a single export.
int gFreeSpaceAsked = 0;
// Stands in for the query of free space. Every need in this test is above 354,848 bytes, so 1,000
// is always too little and the disk question always comes.
uint64_t LittleFreeSpace(const char*)
{
    ++gFreeSpaceAsked;
    return 1000;
}

// The disk question can be given up, answered after room was made, or answered with another path.
// The last can in turn fail at the overwrite question, which must leave the file there as it was.
TEST_F(MVMainDialogExport, AFullDiskOffersTheDiskChoiceAndTheSecondRunReusesTheSong)
{
    Use(mvtest::MakeNamedFixture("small"));
    main.pDriveFreeSpaceBytes = LittleFreeSpace;
    const std::string other = m_out / "elsewhere.mid";
    const struct {
        const char* name;
        int answer;
        bool overwrite;
        const char* written;
    } cases[] = {
        {"gave up", 0, true, nullptr},
        {"freed space", 1, true, "first.mid"},
        {"another place", 3, true, "elsewhere.mid"},
        {"another place, not overwritten", 3, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with no file at the first path. The other path is free, or holds "keep"
        // when overwriting will be refused.
        std::filesystem::remove(m_out / "first.mid");
        if (c.overwrite)
            std::filesystem::remove(other);
        else
            std::ofstream(other) << "keep";
        main.needs.clear();
        main.overwriteAsked.clear();
        main.roomAnswer = c.answer;
        main.otherPath = other;
        main.overwriteAnswer = c.overwrite;
        // Emptied so that the success line of an earlier case cannot pass for this one's.
        main.szInfoBarText[0] = 0;
        gFreeSpaceAsked = 0;
        gAlerts.clear();
        const std::string first = m_out / "first.mid";
        // The result code is not looked at; the files and the info bar show how each case ended.
        main.ExportAudio(first.c_str());
        // The need of the song's length, asked once; the job says nothing.
        ASSERT_EQ(main.needs.size(), 1u);
        EXPECT_GT(main.needs[0], 354848u);
        // The need is a fixed part plus a whole number of equal steps that grow with the song. One
        // step gives 354,848 + 352,800 = 707,648 bytes. The check before it rules out zero steps.
        EXPECT_EQ((main.needs[0] - 354848u) % 352800u, 0u);
        EXPECT_TRUE(gAlerts.empty());
        // Once by the job and once by the command: the second run converts
        // nothing and so checks nothing.
        EXPECT_EQ(gFreeSpaceAsked, 2);
        // The question comes for the path picked in the disk question. The first path is not asked
        // about here.
        EXPECT_EQ(main.overwriteAsked.size(), c.answer == 3 ? 1u : 0u);
        if (c.written) {
            EXPECT_TRUE(Exists(m_out / c.written));
            EXPECT_STREQ(main.szInfoBarText, "Export successful.");
            EXPECT_STREQ(main.szLastExportedFile, (m_out / c.written).c_str());
        } else {
            EXPECT_STREQ(main.szInfoBarText, "");
        }
        // The first path is written only when the user made room. After a move or a refusal it
        // must not exist, not even as a partial file.
        EXPECT_EQ(Exists(first), c.answer == 1);
        if (!c.overwrite) {
            EXPECT_EQ(ReadAll(other), "keep");
        }
    }
}

TEST_F(MVMainDialogExport, TheAudioCommandsOfferTheAudioFormatsOnly)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    score.title.SetText("Air");
    // The panel opens inside Command, so its answer is set first.
    Choose(m_out / "Air.mid");
    main.Command(1007, 0);
    EXPECT_EQ(panelTitle, "Export MIDI");
    EXPECT_EQ(panelName, "Air.mid");
    EXPECT_EQ(panelGroups,
              (std::vector<std::string>{"Midi files", "Wave File (.wav)", "MPEG Layer-3 File (.mp3)"}));
    EXPECT_TRUE(Exists(m_out / "Air.mid"));
    char folder[260];
    // The folder is remembered from the chosen path once the export has worked.
    LUserSettingGetString("Settings", "DefaultFolder", "", folder);
    EXPECT_EQ(folder, m_out.Path());

    // A name typed with a foreign extension gets past the panel, so the command has to check it
    // again and say so.
    Choose(m_out / "Air.ogg");
    main.Command(1105, 0);
    EXPECT_EQ(panelTitle, "Export Audio");
    EXPECT_EQ(panelName, "Air.wav");
    // This counts both commands of the test, so it also shows that the MIDI export before it
    // raised no alert.
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].caption, "Error in exporting audio");
    EXPECT_EQ(gAlerts[0].text, "The specified audio format is not recognized.");
    EXPECT_EQ(gAlerts[0].kind, kLAlertError);
    EXPECT_FALSE(Exists(m_out / "Air.ogg"));
}

// --- PDF export ---------------------------------------------------------------

TEST_F(MVMainDialogExport, PDFHasTheScorePagesAndDrawsAsRenderScoreDoes)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("three-page"));
    ASSERT_EQ(score.pageCount, 3u);
    const std::string pdf = m_out / "Score.pdf";
    // With true as the last argument the pages have the score's own size. With false they are
    // placed on the paper of the view's print settings, as a later test checks.
    EXPECT_EQ(main.ExportPDF(main.pView, pdf.c_str(), *view, true), 0);
    EXPECT_TRUE(gAlerts.empty());
    // Nothing but the document is left in the folder.
    EXPECT_EQ(m_out.Entries(), std::vector<std::string>{"Score.pdf"});

    EXPECT_EQ(testsupport::PdfInfoOfFile(pdf, "Pages"), "3");
    double width = 0, height = 0;
    ASSERT_TRUE(PageSize(pdf, width, height));
    // Millimetres to points: 210 mm is 210 * 72 / 25.4 = 595.28 points.
    EXPECT_NEAR(width, score.pageWidth * 72 / 25.4, 0.01);
    EXPECT_NEAR(height, score.pageHeight * 72 / 25.4, 0.01);

    // The success line, the file that "Open Folder" reveals, the folder
    // remembered.
    EXPECT_TRUE(main.bInfoBarShown);
    EXPECT_STREQ(main.szInfoBarText, "Export to PDF successful.");
    EXPECT_STREQ(main.szInfoBarButton, "Open Folder");
    // The command that the bar's button sends. It works on szLastExportedFile, so the two must be
    // set together.
    EXPECT_EQ(main.nInfoBarCommand, 2012);
    EXPECT_EQ(std::string(main.szLastExportedFile), pdf);
    char folder[260];
    LUserSettingGetString("Settings", "DefaultFolder", "", folder);
    EXPECT_EQ(std::string(folder), m_out.Path());

    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
    ASSERT_FALSE(tool.empty()) << "render-score is not built";
    testsupport::ScratchFolder other("export-tool-");
    const std::string reference = other / "tool.pdf";
    // The tool draws the same score in a process of its own, with the glyph folder passed to it,
    // and so gives a second PDF to hold against the window's.
    const testsupport::ProgramRun run = testsupport::RunProgram(
        {tool, "--fixture", "three-page", "--pdf", reference, "--paths", mvtest::SourceGlyphFolder()});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string ours = RasterPage1(pdf, other / "ours.png");
    const std::string theirs = RasterPage1(reference, other / "theirs.png");
    // If the rasterizing failed, this prints the program's message in place of the path.
    ASSERT_EQ(ours, other / "ours.png");
    ASSERT_EQ(theirs, other / "theirs.png");
    // The AE metric counts the pixels that differ, and compare exits with 0 when the pictures
    // match. Both are checked, since a program that failed to run could not give the output "0".
    const testsupport::ProgramRun compare =
        testsupport::RunProgram({"compare", "-metric", "AE", ours, theirs, "null:"});
    EXPECT_EQ(compare.status, 0) << compare.output;
    EXPECT_EQ(compare.output, "0") << "pixels that differ";
}

TEST_F(MVMainDialogExport, AnEmptyLastPageIsNeitherExportedNorCounted)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    const uint32_t pages = score.pageCount;
    ASSERT_GE(pages, 1u);
    ASSERT_EQ(score.paperSize, 5) << "A4";
    AppendEmptyPage(score);
    ASSERT_EQ(score.pageCount, pages + 1);
    // The score now counts one page more than the export does. Whoever loops over pages to export
    // must use this count and not pageCount.
    EXPECT_EQ(MVExportPageCount(score, view->pRootNode), pages);
    const std::string pdf = m_out / "one.pdf";
    EXPECT_EQ(main.ExportPDF(main.pView, pdf.c_str(), *view, true), 0);
    EXPECT_EQ(testsupport::PdfInfoOfFile(pdf, "Pages"), std::to_string(pages));
    // One byte per pixel at 200 dpi: an A4 page is 1,654 x 2,339.
    EXPECT_EQ(MVExportPDFDiskNeed(score, 1), 3868706u);
    // The empty page is left out of the need too. An A4 page is 210 / 25.4 * 200 = 1,653.5 pixels
    // wide, rounded up to 1,654, and 1,654 * 2,339 gives 3,868,706 bytes.
    EXPECT_EQ(main.needs, std::vector<unsigned long>{pages * 3868706ul});
}

TEST_F(MVMainDialogExport, AnUnwritableTargetIsReportedAndLeavesNoFile)
{
    Use(mvtest::MakeNamedFixture("small"));
    const std::string pdf = m_out / "missing-folder/x.pdf";
    EXPECT_EQ(main.ExportPDF(main.pView, pdf.c_str(), *view, true), int(0x80000000u));
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].caption, "Export PDF");
    EXPECT_EQ(gAlerts[0].text, "Export failed. Please check that the file is not in use by another application.");
    EXPECT_EQ(gAlerts[0].button0, "OK");
    EXPECT_EQ(gAlerts[0].kind, kLAlertInformation);
    // The missing folder must not be created on the way to the failure.
    EXPECT_TRUE(m_out.Entries().empty());
    EXPECT_FALSE(main.bInfoBarShown);
    // A failed export leaves this empty, so nothing is offered for opening in its folder.
    EXPECT_STREQ(main.szLastExportedFile, "");
}

TEST_F(MVMainDialogExport, AStoppedJobKeepsTheFileThatWasThere)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("three-page"));
    const std::string pdf = m_out / "kept.pdf";
    std::ofstream(pdf) << "earlier";
    // Before a page, after setting it up, after drawing it.
    for (int at : {1, 2, 3, 5}) {
        SCOPED_TRACE(at);
        // A new job for each pass, so that none goes on from the state in which a stop left the
        // last one.
        MVExportPDFData job(pdf.c_str(), score.paperSize, LPaperSizeOrientationPortrait, view->pRootNode, &score);
        StoppingProcess stop(at);
        EXPECT_EQ(Process(stop, job), LProcessResultStopped);
        // The old text survives whichever question brings the stop, so the job may replace the
        // target only when the whole document is done. The folder listing after it shows that its
        // working file is gone as well.
        EXPECT_EQ(ReadAll(pdf), "earlier");
        EXPECT_EQ(m_out.Entries(), std::vector<std::string>{"kept.pdf"});
    }
    // A score without a page to export fails the same way.
    MVScore none;
    MVExportPDFData job(pdf.c_str(), none.paperSize, LPaperSizeOrientationPortrait, view->pRootNode, &none);
    LProcessInterfaceVoid quiet;
    EXPECT_EQ(Process(quiet, job), LProcessResultFailed);
    EXPECT_EQ(ReadAll(pdf), "earlier");
}

TEST_F(MVMainDialogExport, TheDiskCheckAndTheWatermarkQuestionCanEndOrMoveTheExport)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    const std::string pdf = m_out / "first.pdf";

    // Giving up returns -65535, the same code as a cancelled dialog. It differs from the failure
    // code and raises no alert.
    main.roomAnswer = 0;
    EXPECT_EQ(main.ExportPDF(main.pView, pdf.c_str(), *view, true), -65535);
    EXPECT_TRUE(m_out.Entries().empty());

    // The new path takes the place of the old one throughout: the file is written there and
    // szLastExportedFile names it.
    main.roomAnswer = 3;
    main.otherPath = m_out / "moved.pdf";
    EXPECT_EQ(main.ExportPDF(main.pView, pdf.c_str(), *view, true), 0);
    EXPECT_EQ(m_out.Entries(), std::vector<std::string>{"moved.pdf"});
    EXPECT_EQ(std::string(main.szLastExportedFile), main.otherPath);

    main.roomAnswer = 1;
    // Both are needed for the question: the image is switched on and its file is not there.
    score.watermark.bShowImage = true;
    score.watermark.SetWatermarkImagePath((m_out / "gone.png").c_str());
    gAlertAnswer = 2;
    EXPECT_EQ(main.ExportPDF(main.pView, pdf.c_str(), *view, true), -65535);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].caption, "Confirm Export");
    EXPECT_EQ(gAlerts[0].text, "The watermark image file is not found. Do you want to continue export?");
    EXPECT_EQ(gAlerts[0].button0, "Yes");
    EXPECT_EQ(gAlerts[0].button1, "Cancel");
    EXPECT_FALSE(Exists(pdf));
    // Yes exports without the picture. The same path that the cancelled run left untouched is
    // written now.
    gAlertAnswer = 1;
    EXPECT_EQ(main.ExportPDF(main.pView, pdf.c_str(), *view, true), 0);
    EXPECT_TRUE(Exists(pdf));

}

// --- Image export -------------------------------------------------------------

// ImageMagick's answer for the picture: "WIDTHxHEIGHT".
std::string ImageSize(const std::string& path)
{
    return testsupport::RunProgram({"identify", "-format", "%wx%h", path}).output;
}

// Returns the count as text. compare writes it to its error stream, so this relies on RunProgram
// catching that stream as well. Pictures of different size give a message and so never equal "0".
std::string DifferingPixels(const std::string& a, const std::string& b)
{
    const testsupport::ProgramRun compare = testsupport::RunProgram({"compare", "-metric", "AE", a, b, "null:"});
    return compare.output;
}

TEST_F(MVMainDialogExport, ImagesArePagesAsRenderScoreDrawsThem)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("three-page"));
    ASSERT_EQ(score.pageCount, 3u);
    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
    ASSERT_FALSE(tool.empty()) << "render-score is not built";
    for (int dpi : {72, 300}) {
        SCOPED_TRACE(dpi);
        // A folder for each resolution, so that the listing holds this pass's files alone.
        testsupport::ScratchFolder out("export-png-");
        const std::string song = out / "Song.png";
        AnswerImageOptions(dpi);
        EXPECT_EQ(main.Export(song.c_str()), 0);
        EXPECT_EQ(gOptionsTransparencyAllowed, true);
        EXPECT_EQ(out.Entries(), (std::vector<std::string>{"Song (1).png", "Song (2).png", "Song (3).png"}));
        EXPECT_STREQ(main.szInfoBarText, "Export to images successful.");
        // The pages are written in order, so the last file is that of the highest page.
        EXPECT_EQ(std::string(main.szLastExportedFile), out / "Song (3).png");
        char stored[32];
        LUserSettingGetString("Settings", "ImageExportDPI", "", stored);
        EXPECT_EQ(std::string(stored), std::to_string(dpi));
        // The codec's index and not its extension; 8 is the one MVImageCodecFromPath gives for
        // ".png".
        LUserSettingGetString("Settings", "DefaultCodec", "", stored);
        EXPECT_STREQ(stored, "8");

        testsupport::ScratchFolder theirs("export-png-tool-");
        const testsupport::ProgramRun run =
            testsupport::RunProgram({tool, "--fixture", "three-page", "--png", theirs.Path(), "--dpi",
                                     std::to_string(dpi), "--paths", mvtest::SourceGlyphFolder()});
        ASSERT_EQ(run.status, 0) << run.output;
        for (int page = 1; page <= 3; ++page) {
            const std::string ours = out / ("Song (" + std::to_string(page) + ").png").c_str();
            const std::string reference = theirs / ("page-" + std::to_string(page) + ".png").c_str();
            // The export lays the page on opaque white; the tool leaves the
            // part-covered last column and row see-through.
            const std::string flat = theirs / ("flat-" + std::to_string(page) + ".png").c_str();
            ASSERT_EQ(testsupport::RunProgram({"convert", reference, "-background", "white", "-flatten", flat}).status,
                      0);
            EXPECT_EQ(DifferingPixels(ours, flat), "0") << page;
        }
        if (dpi == 72) {
            // Part pixels are rounded up: A4 at 72 dpi is 595.28 by 841.89 and becomes 596 by 842.
            EXPECT_EQ(ImageSize(out / "Song (1).png"), "596x842");
        }
    }
    // The next dialog starts at the last resolution.
    AnswerImageOptions(0);
    // Cancel in the options dialog returns -65535 and writes no page. The dialog still shows 300,
    // stored by the last pass of the loop.
    EXPECT_EQ(main.Export((m_out / "again.png").c_str()), -65535);
    EXPECT_EQ(gOptionsShownDpi, 300u);
    EXPECT_TRUE(m_out.Entries().empty());
}

// The formats the library encodes itself hold the pages as the PNG export
// draws them (the grey and bilevel kinds the same size and kind).
TEST_F(MVMainDialogExport, TheLibraryEncodedFormatsHoldThePagesAsDrawn)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("three-page"));
    ASSERT_EQ(score.pageCount, 3u);
    AnswerImageOptions(72);
    // These pictures are the reference for the formats below. They stay in the same folder, told
    // apart by their extension.
    ASSERT_EQ(main.Export((m_out / "Song.png").c_str()), 0);
    const struct {
        const char* extension;
        const char* magick;
        bool colour;
        const char* codec;
    } cases[] = {
        {"bmp", "BMP", true, "0"},   {"pcx", "PCX", true, "6"},   {"ppm", "PPM", true, "12"},
        {"pnm", "PPM", true, "9"},   {"ras", "SUN", true, "14"},  {"tga", "TGA", true, "32"},
        {"psd", "PSD", true, "13"},
        {"pgm", "PGM", false, "11"}, {"pbm", "PBM", false, "10"}, {"wbmp", "WBMP", false, "34"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        AnswerImageOptions(72);
        const std::string name = std::string("Song.") + c.extension;
        ASSERT_EQ(main.Export((m_out / name.c_str()).c_str()), 0);
        // PNG allows transparency in this dialog; none of the formats in the table does.
        EXPECT_FALSE(gOptionsTransparencyAllowed);
        char stored[32];
        LUserSettingGetString("Settings", "DefaultCodec", "", stored);
        EXPECT_STREQ(stored, c.codec);
        for (int page = 1; page <= 3; ++page) {
            const std::string suffix = " (" + std::to_string(page) + ").";
            const std::string ours = m_out / ("Song" + suffix + c.extension).c_str();
            const std::string png = m_out / ("Song" + suffix + "png").c_str();
            // The first picture: a PSD holds the merged image and its layer.
            EXPECT_EQ(testsupport::RunProgram({"identify", "-format", "%m %wx%h", ours + "[0]"}).output,
                      std::string(c.magick) + " 596x842");
            // Grey and bilevel files cannot equal the colour picture pixel for pixel, so for them
            // the check ends at kind and size.
            if (c.colour) {
                EXPECT_EQ(DifferingPixels(ours + "[0]", png), "0") << page;
            }
        }
    }
    // The resolution goes with the formats that keep one.
    const std::string bmp = ReadAll(m_out / "Song (1).bmp");
    // Makes sure that the header is there before its bytes are read.
    ASSERT_GT(bmp.size(), 46u);
    // A BMP stores its resolution at byte 38 in pixels per metre, low byte first: 72 / 0.0254 =
    // 2,834.6, rounded to 2,835, or 0x0B13. The casts are needed because a plain char may be
    // negative and would spoil the upper bits.
    EXPECT_EQ(uint8_t(bmp[38]) | uint8_t(bmp[39]) << 8, 2835);
}

TEST_F(MVMainDialogExport, OnePageIsOneFileAndAnEmptyPageNone)
{
    mvtest::ScoreBuilder b;
    b.Part("Flute", {mvtest::Standard()}).Bars(2);
    MVScore& score = Use(b.Build());
    ASSERT_EQ(score.pageCount, 1u);
    AppendEmptyPage(score);
    const std::string song = m_out / "Song.jpg";
    AnswerImageOptions(72);
    // With a single page to write, the file keeps the chosen name and gets no " (1)". The empty
    // second page must not bring the numbering back.
    EXPECT_EQ(main.Export(song.c_str()), 0);
    EXPECT_FALSE(gOptionsTransparencyAllowed);
    // The empty trailing page is neither written nor counted.
    EXPECT_EQ(m_out.Entries(), std::vector<std::string>{"Song.jpg"});
    EXPECT_EQ(ImageSize(song), "596x842");
    // Four bytes for each pixel and 2,048 on top: 596 * 4 * 842 + 2,048 = 2,009,376, for one page
    // and not for two.
    EXPECT_EQ(main.needs, std::vector<unsigned long>{596ul * 4 * 842 + 2048});

    // A score whose only page is empty writes nothing and says so.
    MVScore& empty = Use(std::make_unique<MVScore>());
    // Sets the new score's own page aside, so that the empty page is put at index 0 and is the
    // only one.
    empty.pageCount = 0;
    AppendEmptyPage(empty);
    ASSERT_EQ(MVExportPageCount(empty, view->pRootNode), 0u);
    AnswerImageOptions(72);
    EXPECT_EQ(main.Export((m_out / "None.png").c_str()), int(0x80000000u));
    // One empty stave: first the question of the chord-and-lyrics mode.
    ASSERT_EQ(gAlerts.size(), 2u);
    EXPECT_EQ(gAlerts[0].caption, "Chord and Lyrics Mode");
    EXPECT_EQ(gAlerts[1].caption, "Export Image");
    EXPECT_EQ(gAlerts[1].text, "Export failed, you may not have enough memory, try smaller dpi.");
    EXPECT_EQ(m_out.Entries(), std::vector<std::string>{"Song.jpg"});
}

TEST_F(MVMainDialogExport, AStoppedOrFailedImageJobWritesNothing)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    // The size is worked out in the constructor, so a job that cannot be done shows in IsValid
    // before it is run. The target and the page are set afterwards.
    MVExportImageData job(view->pRootNode, &score, 72, false);
    ASSERT_TRUE(job.IsValid());
    EXPECT_EQ(job.width, 596);
    EXPECT_EQ(job.height, 842);
    const std::string png = m_out / "kept.png";
    std::ofstream(png) << "earlier";
    std::snprintf(job.target, sizeof job.target, "%s", png.c_str());
    StoppingProcess stop(1);
    // A stop at the very first question must come before the target is touched.
    EXPECT_EQ(Process(stop, job), LProcessResultStopped);
    EXPECT_EQ(ReadAll(png), "earlier");
    // A page the scene does not have, a format not written, a folder that
    // is not there.
    LProcessInterfaceVoid quiet;
    // The one job is used again with a single thing wrong each time. The page index goes back to 0
    // before the target is spoiled, so each failure has one cause.
    job.pageIndex = 99;
    EXPECT_EQ(Process(quiet, job), LProcessResultFailed);
    job.pageIndex = 0;
    std::snprintf(job.target, sizeof job.target, "%s", (m_out / "x.svg").c_str());
    EXPECT_EQ(Process(quiet, job), LProcessResultFailed);
    std::snprintf(job.target, sizeof job.target, "%s", (m_out / "no/x.png").c_str());
    EXPECT_EQ(Process(quiet, job), LProcessResultFailed);
    EXPECT_EQ(ReadAll(png), "earlier");
    EXPECT_EQ(m_out.Entries(), std::vector<std::string>{"kept.png"});
    // Too large a picture is refused before anything is drawn.
    EXPECT_FALSE(MVExportImageData(view->pRootNode, &score, 1000000, false).IsValid());
}

TEST_F(MVMainDialogExport, ExportLeavesTheSavedMarkAsItWas)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    // Both states are tried, since an export that set the mark and one that cleared it would each
    // pass with one of them.
    for (bool unmodified : {true, false}) {
        SCOPED_TRACE(unmodified);
        score.bUnmodified = unmodified;
        EXPECT_EQ(main.Export((m_out / (unmodified ? "a.pdf" : "b.pdf")).c_str()), 0);
        EXPECT_EQ(score.bUnmodified, unmodified);
        AnswerImageOptions(20);
        EXPECT_EQ(main.Export((m_out / (unmodified ? "a.png" : "b.png")).c_str()), 0);
        EXPECT_EQ(score.bUnmodified, unmodified);
    }
}

// --- Print-settings placing and printing --------------------------------------

TEST_F(MVMainDialogExport, PageOnPaperScalesAndCentres)
{
    // The offset is half of what the scaled page leaves free. At half size 210 becomes 105, so
    // (210 - 105) / 2 = 52.5, and (297 - 148.5) / 2 = 74.25. A page 250 wide on 210 gives -20.
    // Orientation 1 turns the paper, so a 297 by 210 page fits with no offset.
    const struct {
        int orientation;
        float scale, width, height, tx, ty;
    } cases[] = {
        {0, 1.0f, 210, 297, 0, 0},
        {1, 1.0f, 297, 210, 0, 0},
        {0, 0.5f, 210, 297, 52.5f, 74.25f},
        // Larger than the paper: cut on both sides alike.
        {0, 1.0f, 250, 297, -20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tx);
        view->printSettings.paperSize = 5;
        view->printSettings.orientation = c.orientation;
        view->fPrintScale = c.scale;
        LMatrix<float> m;
        MainDialog::TransformPageOnPaper(m, *view, c.width, c.height);
        // One point checks scale and offset together. At half size, (10, 20) lands at (57.5,
        // 84.25); moving before scaling would give another result.
        const LPointTemplate<float> p = m.TransformPoint(10.0f, 20.0f);
        EXPECT_NEAR(p.x, 10 * c.scale + c.tx, 1e-4);
        EXPECT_NEAR(p.y, 20 * c.scale + c.ty, 1e-4);
    }
}

// The box of what is not white on the first page rastered at 72 dpi, as
// ImageMagick trims it: "WxH+X+Y".
std::string InkBox(const std::string& pdf, const std::string& png)
{
    // RasterPage1 works at 100 dpi, so the box is in pixels of that size. Its result is not used
    // here: without a picture the output has no four numbers, and the caller's scan fails.
    RasterPage1(pdf, png);
    return testsupport::RunProgram({"convert", png, "-fuzz", "2%", "-trim", "-format", "%wx%h%X%Y", "info:"}).output;
}

TEST_F(MVMainDialogExport, PrintSettingsPDFPlacesTheScaledPageOnThePaper)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    view->printSettings.paperSize = 5;
    view->printSettings.orientation = 0;
    view->fPrintScale = 0.5f;
    const std::string half = m_out / "half.pdf";
    const std::string full = m_out / "full.pdf";
    // The same view is exported twice: false follows the print settings and the half scale, true
    // ignores both. The second file is therefore the unscaled measure for the first.
    EXPECT_EQ(main.ExportPDF(main.pView, half.c_str(), *view, false), 0);
    EXPECT_EQ(main.ExportPDF(main.pView, full.c_str(), *view, true), 0);
    double width = 0, height = 0;
    ASSERT_TRUE(PageSize(half, width, height));
    EXPECT_NEAR(width, 595.28, 0.01);
    EXPECT_NEAR(height, 841.89, 0.01);
    EXPECT_NE(testsupport::PdfInfoOfFile(half, "Page size").find("(A4)"), std::string::npos);
    EXPECT_EQ(testsupport::PdfInfoOfFile(half, "Pages"), std::to_string(score.pageCount));
    // At 100 dpi the ink of the full page, halved and moved by 52.5 mm and
    // 74.25 mm (206.7 and 292.3 pixels), is the ink of the placed page.
    testsupport::ScratchFolder raster("export-raster-");
    int fw, fh, fx, fy, hw, hh, hx, hy;
    // The offsets are printed with their sign, as in "400x600+90+80", which the plus signs in the
    // pattern take up.
    ASSERT_EQ(std::sscanf(InkBox(full, raster / "full.png").c_str(), "%dx%d+%d+%d", &fw, &fh, &fx, &fy), 4);
    ASSERT_EQ(std::sscanf(InkBox(half, raster / "half.png").c_str(), "%dx%d+%d+%d", &hw, &hh, &hx, &hy), 4);
    // Two pixels of play, since halving and smoothing can move the edge of the ink.
    EXPECT_NEAR(hx, fx / 2.0 + 206.7, 2);
    EXPECT_NEAR(hy, fy / 2.0 + 292.3, 2);
    EXPECT_NEAR(hw, fw / 2.0, 2);
    EXPECT_NEAR(hh, fh / 2.0, 2);
}

TEST_F(MVMainDialogExport, PrintingReportsThePaperItWasPrintedOn)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    const double mm = 72 / 25.4;
    // The first pair is the score's page in millimetres, the second the paper the panel reports in
    // points. The message depends on whether the two agree in whole millimetres, so 215.9 on 216
    // passes and 210 on 216 does not.
    const struct {
        float pageWidth, pageHeight;
        double paperWidth, paperHeight;
        const char* message;
    } cases[] = {
        {210, 297, 210 * mm, 297 * mm, "Print successful"},
        // 215.9 x 279.4 on 216 x 279: the same after rounding.
        {215.9f, 279.4f, 216 * mm, 279 * mm, "Print successful"},
        {210, 297, 216 * mm, 279 * mm,
         "The printer is using a different page size than that set in Duveziz Score Settings"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        score.pageWidth = c.pageWidth;
        score.pageHeight = c.pageHeight;
        // Alternates from case to case, so that printing is seen to keep the mark both when it is
        // set and when it is not.
        score.bUnmodified = (n % 2) == 0;
        const bool unmodified = score.bUnmodified;
        const std::string pdf = m_out / ("printed-" + std::to_string(++n) + ".pdf").c_str();
        PPrintPanelScript script;
        script.paperSize = PSize{c.paperWidth, c.paperHeight};
        script.outputPath = pdf.c_str();
        // The panel is given the script's address, and the script holds the address of the path's
        // text. Both must live until the print is over, and the script is replaced before the
        // panel is used again.
        PPrintPanelSetScript(&script);
        // Lowered first, so that the check after the command sees this print's bar and not an
        // earlier one.
        main.bInfoBarShown = false;
        main.Command(1008, 0);
        EXPECT_TRUE(main.bInfoBarShown);
        EXPECT_STREQ(main.szInfoBarText, c.message);
        // Unlike an export, a print leaves no button for opening a folder.
        EXPECT_STREQ(main.szInfoBarButton, "");
        EXPECT_EQ(testsupport::PdfInfoOfFile(pdf, "Pages"), std::to_string(score.pageCount));
        EXPECT_EQ(score.bUnmodified, unmodified);
    }
    // The command prints the score at its own size on its own paper.
    EXPECT_EQ(view->fPrintScale, 1.0f);
    EXPECT_EQ(view->printSettings.firstPage, 1);
    EXPECT_EQ(view->printSettings.lastPage, static_cast<int>(score.pageCount));

    // Cancel prints nothing and shows nothing.
    PPrintPanelScript cancel;
    cancel.result = PPrintPanelCancel;
    const std::string cancelled = m_out / "cancelled.pdf";
    cancel.outputPath = cancelled.c_str();
    PPrintPanelSetScript(&cancel);
    main.bInfoBarShown = false;
    EXPECT_FALSE(main.Print(main.pView, *view));
    EXPECT_FALSE(main.bInfoBarShown);
    EXPECT_FALSE(Exists(cancelled));

    // A missing watermark asks first; Cancel prints nothing.
    PPrintPanelSetScript(nullptr);
    // The number of runs so far. If it is unchanged after the call, the watermark question came
    // before the panel was opened.
    const int runs = PPrintPanelGetScriptedRuns();
    score.watermark.bShowImage = true;
    score.watermark.SetWatermarkImagePath((m_out / "gone.png").c_str());
    gAlertAnswer = 2;
    EXPECT_FALSE(main.Print(main.pView, *view));
    EXPECT_EQ(PPrintPanelGetScriptedRuns(), runs);
    ASSERT_FALSE(gAlerts.empty());
    EXPECT_EQ(gAlerts.back().caption, "Confirm Export");
}

TEST_F(MVMainDialogExport, PrintingToTheFileThePanelOffersKeepsThatFile)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    score.title.text = "Offered Title";
    // The offered path is made of this folder and the score's title, so the setting has to be in
    // place before the command.
    LUserSettingSetString("Settings", "DefaultFolder", m_out.Path().c_str());
    // No file of its own: the user keeps the file the panel offers.
    PPrintPanelScript script;
    PPrintPanelSetScript(&script);
    main.bInfoBarShown = false;
    main.Command(1008, 0);
    EXPECT_TRUE(main.bInfoBarShown);
    EXPECT_STREQ(main.szInfoBarText, "Print successful");
    const std::string offered = m_out / "Offered Title.pdf";
    ASSERT_TRUE(Exists(offered));
    EXPECT_EQ(testsupport::PdfInfoOfFile(offered, "Pages"), std::to_string(score.pageCount));
}

// --- Commands ---------------------------------------------------------------------

TEST_F(MVMainDialogExport, ExportPDFCommandOffersTheTitleInTheDefaultFolder)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    // The colon and the slash cannot stand in a file name and are dropped, while the space stays:
    // the proposal is "Sonata No1".
    score.title.SetText("Sonata: No/1");
    const std::string pdf = m_out / "Sonata.pdf";
    Choose(pdf);
    main.Command(1102, 0);
    EXPECT_EQ(panelTitle, "Export PDF");
    char documents[260];
    ASSERT_TRUE(LFile::GetUserDocumentsFolder(documents));
    // No folder has been stored yet in this test's own settings, so the panel falls back to the
    // documents folder.
    EXPECT_EQ(panelFolder, documents);
    EXPECT_EQ(panelName, "Sonata No1.pdf");
    // The command for PDF offers every output format. The extension of the chosen name decides
    // what is written.
    EXPECT_EQ(panelGroups,
              (std::vector<std::string>{"Duveziz score files", "Midi files", "Wave File (.wav)",
                                        "MPEG Layer-3 File (.mp3)", "Adobe Photoshop Document (*.psd)",
                                        "Avid TARGA (*.tga)",
                                        "Joint Photographic Experts Group (*.jpg;*.jpeg;*.jpe;*.jfif)",
                                        "Microsoft Bitmap (*.bmp)", "Personal Computer Exchange (*.pcx)",
                                        "Portable Anymap (*.pbm)", "Portable Anymap (*.pgm)",
                                        "Portable Anymap (*.pnm)", "Portable Anymap (*.ppm)",
                                        "Portable Network Graphics (*.png)", "Sun Raster (*.ras)",
                                        "Tagged Image File Format (*.tif;*.tiff)", "Wireless Bitmap (*.wbmp)",
                                        "PDF File (.pdf)"}));
    EXPECT_EQ(testsupport::PdfInfoOfFile(pdf, "Pages"), std::to_string(score.pageCount));
    EXPECT_STREQ(main.szInfoBarText, "Export to PDF successful.");

    // Next time the panel starts where the last export went; an untitled
    // score is proposed as "Filename".
    score.title.SetText("");
    Choose(m_out / "x.txt");
    // The same action as command 1102, called directly. The PDF export before it stored its
    // folder, and that is where this panel opens.
    main.CmExportPDF();
    EXPECT_EQ(panelFolder, m_out.Path());
    EXPECT_EQ(panelName, "Filename.pdf");
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].caption, "Error in exporting file");
    EXPECT_EQ(gAlerts[0].text, "The specified file format is not recognized.");
    EXPECT_EQ(gAlerts[0].kind, kLAlertError);
}

// Every export panel proposes the whole title: a dot in it is no
// extension, and only what a file name cannot hold goes.
TEST_F(MVMainDialogExport, ExportPanelsProposeTheWholeTitle)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    // Cutting at the last dot would turn "Op. 48" into "Op". The proposal has to add the extension
    // to the whole title instead.
    const struct {
        const char* title;
        int command;
        const char* proposed;
    } cases[] = {
        {"DICHTERLIEBE, Op. 48", 1102, "DICHTERLIEBE, Op. 48.pdf"},
        {"Op. 48", 1102, "Op. 48.pdf"},
        {"Op. 48", 1007, "Op. 48.mid"},
        {"Op. 48", 1105, "Op. 48.wav"},
        {"No. 1 a/b", 1006, "No. 1 ab.png"},
        {"v1.2", 1106, "v1.2.mid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        score.title.SetText(c.title);
        // The image command takes its extension from the stored codec and the general export from
        // the stored format. Both are set in each pass, so that no case depends on the one before.
        LUserSettingSetString("Settings", "DefaultCodec", "8");
        LUserSettingSetString("Settings", "ExportFormat", "mid");
        // Emptied so that a panel that never opens fails the check and does not show the last name
        // again.
        panelName.clear();
        PFilePanelSetNullResponder([this](PFilePanel& panel) {
            panelName = panel.GetNameFieldValue();
            return PFilePanelCancel;
        });
        main.Command(c.command, 0);
        EXPECT_EQ(panelName, c.proposed) << c.command;
    }
    // Taken as proposed, the file has that name.
    score.title.SetText("Op. 48");
    // Takes the proposal as it stands, to check that the dot also survives on the way from the
    // panel to the file.
    PFilePanelSetNullResponder([this](PFilePanel& panel) {
        const std::string name = panel.GetNameFieldValue();
        PFilePanelChoosePaths(panel, {m_out / name.c_str()});
        return PFilePanelOK;
    });
    main.Command(1102, 0);
    EXPECT_TRUE(Exists(m_out / "Op. 48.pdf"));
    // The name that would result if ". 48" were taken for an extension and replaced.
    EXPECT_FALSE(Exists(m_out / "Op.pdf"));
}

TEST_F(MVMainDialogExport, GenericExportRemembersTheFormatItWrote)
{
    Use(mvtest::MakeNamedFixture("small"));
    Choose(m_out / "Layout.pdf");
    main.Command(1106, 0);
    EXPECT_EQ(panelTitle, "Export");
    char format[260];
    // Stored without the dot and taken from the file that was written, not from what was proposed.
    LUserSettingGetString("Settings", "ExportFormat", "", format);
    EXPECT_STREQ(format, "pdf");
    EXPECT_TRUE(Exists(m_out / "Layout.pdf"));

    Choose(m_out / "Layout.txt");
    // An unknown format must not be remembered, or the next panel would propose it. The setting
    // still reads "pdf" afterwards.
    main.CmExport();
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].caption, "Error in exporting");
    EXPECT_EQ(gAlerts[0].text, "The specified format is not recognized.");
    LUserSettingGetString("Settings", "ExportFormat", "", format);
    EXPECT_STREQ(format, "pdf");
}

TEST_F(MVMainDialogExport, WithoutAScoreTheCommandsShowTheTipOnly)
{
    main.pFocusedView = nullptr;
    bool asked = false;
    // Would note any panel that opens. It also cancels it, so that a command that goes too far
    // still returns.
    PFilePanelSetNullResponder([&asked](PFilePanel&) {
        asked = true;
        return PFilePanelCancel;
    });
    for (int id : {1006, 1007, 1102, 1105, 1106, 1107, 1008, 1330}) {
        SCOPED_TRACE(id);
        // Emptied for each command, because most of them give the same text and an old one would
        // pass.
        main.szRibbonTip[0] = 0;
        main.Command(id, 0);
        EXPECT_STREQ(main.szRibbonTip, id == 1008 || id == 1330 ? "Add a new score to start using the Print tool."
                                                                 : "Add a new score to start using the Export tool.");
    }
    EXPECT_FALSE(asked);
    EXPECT_TRUE(gAlerts.empty());
}

// --- Export menu ------------------------------------------------------------------

TEST_F(MVMainDialogExport, TheExportMenuListsTheFormatsAndSendsTheChosenCommand)
{
    // The other tests call the window's methods without a real window; the menu needs one to open
    // from.
    main.CreateCocoaWindow(1000, 700, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
    main.InitCommon(kLCocoaDialogCenterNone, true);
    struct Item {
        int tag;
        std::string title;
        bool enabled;
    };
    std::vector<Item> items;
    long pick = -1;
    // Takes the place of the open menu: it notes the entries and answers at once. It holds pick by
    // reference, so setting pick later changes the next answer. At -1 it returns no menu, which
    // means that nothing was chosen.
    PMenuSetPopUpTracker([&](PMenu* menu) {
        items.clear();
        for (unsigned long i = 0; i < menu->GetItemCount(); ++i)
            items.push_back({menu->GetItemTag(i), menu->GetItemTitle(i), menu->IsItemEnabled(i)});
        return PMenuChoice{pick < 0 ? nullptr : menu, pick, 0};
    });
    // The same score with and without a note. Without one there is nothing to play, so the two
    // sound formats are greyed out, while image and PDF can still be drawn.
    const struct {
        bool notes;
    } scores[] = {{true}, {false}};
    for (const auto& s : scores) {
        SCOPED_TRACE(s.notes);
        mvtest::ScoreBuilder b;
        b.Part("Flute", {mvtest::Standard()}).Bars(2);
        if (s.notes)
            b.Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {40});
        Use(b.Build());
        main.Command(1107, 0);
        ASSERT_EQ(items.size(), 4u);
        const Item expected[] = {{1007, "Export MIDI...", s.notes},
                                 {1105, "Export Audio...", s.notes},
                                 {1006, "Export Image...", true},
                                 {1102, "Export PDF...", true}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(items[i].tag, expected[i].tag) << i;
            EXPECT_EQ(items[i].title, expected[i].title) << i;
            EXPECT_EQ(items[i].enabled, expected[i].enabled) << i;
        }
    }

    // "Export PDF..." reaches the command switch as 1102, which opens the
    // save panel.
    bool panel = false;
    PFilePanelSetNullResponder([&panel](PFilePanel& p) {
        panel = std::string(p.GetTitle()) == "Export PDF";
        return PFilePanelCancel;
    });
    main.commands.clear();
    // The index of "Export PDF..." in the menu, not its command id; the id comes from the entry's
    // tag.
    pick = 3;
    main.Command(1107, 0);
    // The menu's own command is recorded first. The second entry shows that the choice went
    // through Command and was not carried out directly.
    EXPECT_EQ(main.commands, (std::vector<int>{1107, 1102}));
    EXPECT_TRUE(panel);
    // Ends what InitCommon set up, while the window and its view still exist.
    main.DestroyCommon();
}

} // namespace
