#pragma once

#include "library/core/LProcess.h"
#include "library/core/LThread.h"
#include "mac/dialogs/LDialog.h"

class PModalSession;
class PView;

// The ids of the progress window's controls.
constexpr int kLProgressStatusLine0Id = 101;
constexpr int kLProgressStatusLine1Id = 102;
constexpr int kLProgressBarId = 104;
constexpr int kLProgressThirdLineId = 106;
constexpr int kLProgressAttributionId = 107;
constexpr int kLProgressIconId = 110;
constexpr int kLProgressCancelId = kCmCancel;

// A process interface that runs a long operation on the main thread inside
// the modal session of a window: every IsToStop and every wait turns the
// session once, so the window handles its events (a click on Cancel among
// them) while the operation goes on. Waits sleep in the main loop, which
// wakes on its own work, on a descriptor of the awaited signal or at the
// time limit (measured on the loop's monotonic clock).
class LMacProcessInterfaceModal : public LProcessInterface {
public:
    explicit LMacProcessInterfaceModal(LCocoaWindow* sessionWindow = nullptr) : m_sessionWindow(sessionWindow) {}
    LMacProcessInterfaceModal(const LMacProcessInterfaceModal&) = delete;
    LMacProcessInterfaceModal& operator=(const LMacProcessInterfaceModal&) = delete;
    virtual ~LMacProcessInterfaceModal();

    bool IsToStop() override;
    // 0 when the time is up, 1 on a stop request.
    int ProcessWait(unsigned ms) override;
    // 0 when the signal is set, 1 on a stop request, 2 at the time limit.
    int ProcessWaitSignal(LSignalObjectRef signal, unsigned ms) override;
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) override;

    // Begins (or joins the one already running on the window) the modal
    // session and dims the main menu one level; a window that cannot hold
    // a session sets the stop request instead.
    void ModalSessionBegin();
    // Sets the stop request, ends the session and gives the menu level
    // back. Safe to call again: the level goes back once.
    void ModalSessionStop();

    bool IsStopRequested() const { return m_stop; }
    void RequestStop() { m_stop = true; }
    bool HasSession() const { return m_session != nullptr; }
    bool HoldsMenuLevel() const { return m_menuLevel; }

protected:
    void SetSessionWindow(LCocoaWindow* window) { m_sessionWindow = window; }
    // One turn of the session without waiting.
    void RunSessionOnce();

    LCocoaWindow* m_sessionWindow; // not owned
    PModalSession* m_session = nullptr;
    bool m_stop = false;

private:
    // Waits on the descriptors until one of the signals is set.
    int WaitOnDescriptors(const int* descriptors, unsigned count, const LSignalObjectGroup* group,
                          LSignalObjectRef single, unsigned ms);

    PView* m_sessionView = nullptr; // where the session is registered; compared only
    bool m_menuLevel = false;
};

// The progress window of a long operation, and its process interface: a
// title, two status lines, a bar and Cancel. Cancel greys out and asks the
// operation to stop; the window stays until the operation ends.
class LProgressDialog : public LMacProcessInterfaceModal, public LDialog {
public:
    // The title is not copied: it must live as long as the dialog.
    explicit LProgressDialog(const char* title);
    ~LProgressDialog() override;

    // Shows the window over the parent, runs MainFunction inside its modal
    // session and closes it; false when the window could not open (the
    // parent is laying out its controls) or MainFunction's answer.
    bool Open(PView* parent);
    bool _Open(PView* parent, bool thirdLine);
    // For callers that do the work themselves between these two.
    bool DirectOpen(PView* parent);
    void DirectClose(PView* parent);

    void SetError(const char* text) override;
    void SetStatus(const char* text, int line) override;
    void SetProgress(double fraction) override;
    void SetProgressIndeterminateOn() override;
    void SetProgressIndeterminateOff() override;

    void Close() override;
    void Close(int code) override;
    virtual bool MainFunction() = 0;

    LWindow* GetOwnerWindow() const { return m_owner; }
    PView* GetParentView() const { return m_parentView; }
    const char* GetTitle() const { return m_title; }

    // The client size and control frames in pixels at a backing scale.
    struct Geometry {
        int width, height, margin, icon, lineHeight, top, gap, textX, textWidth, barY, barHeight;
    };
    static Geometry ComputeGeometry(double scale, bool thirdLine);

protected:
    bool CreateProgressDialog();
    void OpenModalWindow();
    void CloseModalWindow();

    LWindow* m_owner = nullptr;
    PView* m_parentView = nullptr; // not retained
    bool m_thirdLine = false;
    const char* m_title;
    int m_iconResource = 300;
};

// A job of type T run in a progress window: MainFunction calls the job's
// Process(LProcessInterface&, T&) and keeps its result, which stays 2
// (failed) when the window never opened.
template <class T>
class LProcessDialog : public LProgressDialog {
public:
    LProcessDialog(const char* title, T* job = nullptr) : LProgressDialog(title), m_job(job) {}

    bool MainFunction() override
    {
        if (!m_job)
            return false;
        m_result = Process(*this, *m_job);
        return true;
    }

    void SetJob(T* job) { m_job = job; }
    LProcessResult GetResult() const { return m_result; }
    void SetResult(LProcessResult result) { m_result = result; }

protected:
    LProcessResult m_result = LProcessResultFailed;
    T* m_job;
};

// The same, for callers that report failures themselves.
template <class T>
class LProcessDialogWithoutPopups : public LProcessDialog<T> {
public:
    using LProcessDialog<T>::LProcessDialog;
    void SetError(const char*) override {}
};

// A progress window open for the life of the object, for work the caller
// does itself; Cancel closes the window at once and the caller's next
// IsToStop is true.
class LProcessDialogRunInterface : public LProgressDialog {
public:
    LProcessDialogRunInterface(const char* title, PView* parent);
    ~LProcessDialogRunInterface() override;

    bool MainFunction() override { return false; }
    void Close() override;
    bool IsOpen() const { return m_open; }

private:
    PView* m_view;
    bool m_open;
};
