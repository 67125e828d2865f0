#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mac/windows/LMacWindow.h"
#include "mac/windows/LAssociatedKeys.h"
#include "mac/dialogs/LEmbeddedWindowScrollPart.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/windows/LMacWindowManager.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/core/PClock.h"
#include "platform/drawing/PGC.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

// Two screens side by side: 1440 x 900 points at scale 1 (the primary,
// its visible frame below a 25-point menu bar), then 1920 x 1080 at 2.
// The loop runs on a manual clock.
class LMacWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        PApplication::Get().Reset();
        Install(1);
    }
    void TearDown() override
    {
        Uninstall();
        PApplication::Get().Reset();
    }
    // The primary screen's scale can be changed before windows are made.
    void Install(double primaryScale)
    {
        const PScreenDescription screens[] = {
            {PRectMake(0, 0, 1440, 900), PRectMake(0, 0, 1440, 875), primaryScale},
            {PRectMake(1440, 0, 1920, 1080), PRectMake(1440, 0, 1920, 1080), 2},
        };
        m_backend = PRef<PBackend>::Adopt(new PNullBackend(screens, 2, &m_clock));
        m_install = new PBackendInstallation(m_backend.Get());
        m_loopInstall = new PRunLoopInstallation(m_backend->GetRunLoop());
    }
    void Uninstall()
    {
        // What is still posted must not outlive the test's windows.
        Drain();
        delete m_loopInstall;
        delete m_install;
        m_loopInstall = nullptr;
        m_install = nullptr;
        m_backend.Reset();
    }
    PNullRunLoop* Loop() const { return static_cast<PNullRunLoop*>(m_backend->GetRunLoop()); }
    // The window's content drawn into a bitmap at the window's scale (the
    // caller releases it).
    static PGC* DrawContent(LMacWindow& window)
    {
        PView* root = window.GetRootView();
        const double s = window.GetBackingScaleFactor();
        const PSize size = root->GetFrame().size;
        const int w = int(size.width * s), h = int(size.height * s);
        PGC* gc = PGCCreateBitmapContext(nullptr, w, h, uint64_t(w) * 4);
        PGCConcatCTM(gc, root->GetDrawingTransform(s));
        root->DisplayRectInContext(root->GetBounds(), gc);
        return gc;
    }
    // Turns the loop until nothing is posted any more.
    void Drain()
    {
        for (int i = 0; i < 100 && Loop()->GetPendingTaskCount() > 0; ++i)
            Loop()->RunOnce(0);
    }

    PManualClock m_clock;
    PRef<PBackend> m_backend;
    PBackendInstallation* m_install = nullptr;
    PRunLoopInstallation* m_loopInstall = nullptr;
};

// A window object that records what reaches it.
class LRecordingWindow : public LMacWindow {
public:
    explicit LRecordingWindow(std::vector<std::string>* log = nullptr) : m_log(log) {}
    void Record(const std::string& what)
    {
        if (m_log)
            m_log->push_back(what);
    }
    void InitDialog() override { Record("InitDialog"); }
    void EvWindowReady() override { Record("EvWindowReady"); }
    void DestroyDialog() override { Record("DestroyDialog"); }
    bool CmOk() override
    {
        PWindow* window = GetCocoaWindow();
        Record(window && window->GetFirstResponder() ? "CmOk editing" : "CmOk");
        return okResult;
    }
    bool CmCancel() override
    {
        Record("CmCancel");
        return cancelResult;
    }
    void EnableControls() override
    {
        ++enableCount;
        if (onEnable)
            onEnable(*this);
        else
            Record("EnableControls");
    }
    void Command(int id, int extra) override
    {
        commands.push_back(id);
        LMacWindow::Command(id, extra);
    }
    void EvShow() override { Record("EvShow"); }
    void EvHide() override { Record("EvHide"); }
    void EvActivate() override { Record("EvActivate"); }
    void EvDeactivate() override { Record("EvDeactivate"); }

    // The embedded state alone, for tests of what reads it.
    void SetEmbedded(LEmbeddedWindowScrollPart* part, bool scrolls)
    {
        m_realWindow = false;
        m_embeddedScrollPart = part;
        m_scrollVertical = scrolls;
    }
    // An embedded window inside the host's root view, sharing its
    // platform window and delegate, as the embedded-window layer makes one.
    void EmbedIn(LMacWindow& host, LEmbeddedWindowScrollPart* part, bool scrolls)
    {
        auto* root = new LCocoaWindowContentView(PRectMake(0, 0, 100, 50), this);
        root->SetParentEmbeddedWindow(true);
        host.GetRootView()->AddSubview(root);
        m_rootView = root;
        m_rootView->SetAssociatedPointer(kAssociatedLWindowKey, this);
        m_platformWindow = host.GetCocoaWindow();
        m_manager = host.GetWindowManager();
        m_realWindow = false;
        m_embeddedScrollPart = part;
        m_scrollVertical = scrolls;
    }

    std::vector<std::string>* m_log;
    bool okResult = true;
    bool cancelResult = true;
    int enableCount = 0;
    std::vector<int> commands;
    void (*onEnable)(LRecordingWindow&) = nullptr;
};

// A view that edits text while it has the focus.
class LEditingView : public PView {
public:
    explicit LEditingView(PRect frame = PRectMake(10, 10, 100, 20)) : PView(frame) {}
    bool AcceptsFirstResponder() const override { return true; }
    bool IsTextEditingView() const override { return true; }
    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override { return enabled; }
    void SetEnabled(bool e) override { enabled = e; }
    bool enabled = true;
};
