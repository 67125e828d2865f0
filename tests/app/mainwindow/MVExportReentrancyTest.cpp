#include "tests/support/MVMainDialogFixture.h"

#include <algorithm>
#include <cstring>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/model/MVScore.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"

// The PDF export runs on the main thread inside its progress window: the
// loop keeps serving timers (the editor's auto-save runs), the score
// window takes no input meanwhile, and neither changes what is written.

namespace {

// Counts the mouse downs that pass the modal sessions.
class DownCounter : public PEventMonitorHandler {
public:
    PEvent* HandleEvent(PEvent* event) override
    {
        ++downs;
        return event;
    }
    int downs = 0;
};

using mvtest::FileBytes;
using mvtest::ReadBytes;

// The document's creation date is the wall clock's second, which two
// exports in a row can straddle: blanked before comparing.
FileBytes WithoutCreationDate(FileBytes bytes)
{
    static const char kKey[] = "/CreationDate (";
    const auto begin = std::search(bytes.begin(), bytes.end(), kKey, kKey + sizeof kKey - 1);
    if (begin != bytes.end())
        for (auto it = begin + (sizeof kKey - 1); it != bytes.end() && *it != ')'; ++it)
            *it = '0';
    return bytes;
}

class MVExportReentrancy : public mvtest::MVMainDialogFixture {
protected:
    void SetUp() override
    {
        mvtest::MVMainDialogFixture::SetUp();
        Loop()->SetEventTarget(PApplicationEventTarget());
    }
    void TearDown() override
    {
        Loop()->SetEventTarget(nullptr);
        mvtest::MVMainDialogFixture::TearDown();
    }
    // A click in the middle of the score area, queued as the toolkit's.
    void QueueClick()
    {
        PWindow* window = main->GetCocoaWindow();
        MVEditorView& view = main->GetFocusedScoreWindow()->GetView();
        PView* control = view.GetView();
        ASSERT_NE(control, nullptr);
        const PRect bounds = control->GetBounds();
        const PPoint inWindow = control->ConvertPointToView(
            PPointMake(bounds.origin.x + bounds.size.width / 2, bounds.origin.y + 120), nullptr);
        for (PEventType type : {PEventType::LeftMouseDown, PEventType::LeftMouseUp}) {
            PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(type, window, inWindow));
            Loop()->QueueEvent(event.Get());
        }
    }
};

TEST_F(MVExportReentrancy, AutoSaveRunsDuringTheExportAClickIsIgnoredAndTheBytesStayTheSame)
{
    const std::string file = Doc("Etude.mvd");
    ASSERT_TRUE(mvtest::WriteScoreFile(file, 24, "Etude"));
    main->Load(file.c_str());
    Drain();
    MVScoreWindow* window = main->GetFocusedScoreWindow();
    ASSERT_NE(window, nullptr);
    MVEditorView& view = window->GetView();
    DownCounter counter;
    PObject* monitor = Loop()->AddEventMonitor(PEventMaskOf(PEventType::LeftMouseDown), &counter);

    // The auto-save is due and a click waits when the export begins.
    const std::string autoSave = Doc("Etude.autosave.mvd");
    std::snprintf(view.szAutoSavePath, sizeof view.szAutoSavePath, "%s", autoSave.c_str());
    view.ScheduleAutoSave();
    m_clock.Advance(10'000'000);
    QueueClick();
    const std::string during = Doc("during.pdf");
    EXPECT_EQ(main->ExportPDF(main->pView, during.c_str(), view, true), 0);
    EXPECT_TRUE(std::filesystem::exists(autoSave)); // the timer fired inside the job
    EXPECT_EQ(counter.downs, 0); // the click never reached the score window
    EXPECT_FALSE(view.HasBarSelection());
    EXPECT_EQ(view.commandStack.CanUndo(), false);
    EXPECT_EQ(PApplication::Get().GetModalWindow(), nullptr);

    // Without the timer.
    const std::string quiet = Doc("quiet.pdf");
    EXPECT_EQ(main->ExportPDF(main->pView, quiet.c_str(), view, true), 0);
    const FileBytes a = WithoutCreationDate(ReadBytes(during)), b = WithoutCreationDate(ReadBytes(quiet));
    ASSERT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == b);

    // The same click outside the export does reach the score window.
    QueueClick();
    Loop()->DispatchPendingEvents();
    EXPECT_EQ(counter.downs, 1);
    Loop()->RemoveEventMonitor(monitor);
    monitor->Release();
}

} // namespace
