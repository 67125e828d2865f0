#pragma once

// Places kept in the main window for the parts that join it later: the
// MIDI player, the audio mixer and player, the time display,
// the note toolbox and the toolbox group. Each takes the calls the window
// makes of it and does nothing else yet. A test may hand them a log that
// records every call in order.

#include "library/core/LStringList.h"
#include "mac/LEmbeddedWindow.h"
#include "mac/LKey.h"
#include "mac/LMidiPlayer.h"
#include "mac/LPaintBackground.h"

class MVStandInLog {
public:
    inline static LStringListTemplate<char>* pLog = nullptr; // not owned; null: no record
    static void Add(const char* call)
    {
        if (pLog)
            pLog->Add(call);
    }
};

class MVMidiPlayerStandIn {
public:
    void Stop()
    {
        MVStandInLog::Add("MidiPlayer.Stop");
        if (pPlayer)
            pPlayer->Stop();
        if (!bNeverStops)
            nState = 0;
    }
    // The real player's state while it plays, else the stand-in's own.
    int GetState() const
    {
        const int real = pPlayer ? pPlayer->GetState() : 0;
        return real != 0 ? real : nState;
    }
    LMidiPlayer* pPlayer = nullptr; // not owned

    int nState = 0; // 0 stopped
    bool bNeverStops = false;
};

class MVSoundPlayerStandIn {
public:
    void SetNotify(void* target)
    {
        pNotify = target;
        MVStandInLog::Add("SoundPlayer.SetNotify");
    }
    void* pNotify = nullptr;
};

class MVAudioMixerStandIn {
public:
    explicit MVAudioMixerStandIn(bool flag) : bFlag(flag) {}
    bool bFlag;
};

class MVTimeDisplayStandIn {
public:
    MVTimeDisplayStandIn(const char* time, const char* label) : szTime(time), szLabel(label) {}
    const char* szTime;
    const char* szLabel;
};

// An embedded panel without controls of its own yet: the window's colour
// where its controls will be.
class MVEmbeddedPanelStandIn : public LEmbeddedWindow {
public:
    explicit MVEmbeddedPanelStandIn(const char* name) : LEmbeddedWindow(false, false, false), szName(name) {}
    void InitDialog() override
    {
        background.SetBackgroundParentWindowColour();
        background.PaintBackgroundInit(*this);
    }
    const char* szName;
    LPaintBackground background;
};

// A window of its own that the main window may own (the transcriber, the
// on-screen keyboard): open or not, closed with a command.
class MVOwnedWindowStandIn {
public:
    virtual ~MVOwnedWindowStandIn() = default;
    virtual bool IsOpen() const { return bOpen; }
    virtual void CloseWithCommand(int command)
    {
        (void)command;
        MVStandInLog::Add("OwnedWindow.Close");
        bOpen = false;
    }
    // The window has no platform window yet, so it is never the key
    // window and takes no keys.
    virtual bool IsKeyWindow() const { return false; }
    virtual bool EvKeyDown(LKey key) { return (void)key, false; }
    virtual bool EvKeyUp(LKey key) { return (void)key, false; }
    virtual bool EvKeyRepeat(LKey key) { return (void)key, false; }
    bool bOpen = true;
};
