#pragma once

// Small members of the main window: the log of its calls that a test may
// read, the playback state it asks before the player runs, and the base of
// the windows it owns (the transcriber, the on-screen keyboard).

#include "library/core/LStringList.h"
#include "mac/windows/LKey.h"
#include "mac/devices/LMidiPlayer.h"

// The main window's calls in order, while a test hands it a list.
class MVCallLog {
public:
    inline static LStringListTemplate<char>* pLog = nullptr; // not owned; null: no record
    static void Add(const char* call)
    {
        if (pLog)
            pLog->Add(call);
    }
};

// Whether the window's MIDI playback runs: the player's state while it
// plays, else the window's own (which a test may set).
class MVMidiPlaybackState {
public:
    void Stop()
    {
        MVCallLog::Add("MidiPlayer.Stop");
        if (pPlayer)
            pPlayer->Stop();
        if (!bNeverStops)
            nState = 0;
    }
    int GetState() const
    {
        const int real = pPlayer ? pPlayer->GetState() : 0;
        return real != 0 ? real : nState;
    }
    LMidiPlayer* pPlayer = nullptr; // not owned

    int nState = 0; // 0 stopped
    bool bNeverStops = false;
};

// A window of its own that the main window may own (the transcriber, the
// on-screen keyboard): open or not, closed with a command.
class MVOwnedWindow {
public:
    virtual ~MVOwnedWindow() = default;
    virtual bool IsOpen() const { return bOpen; }
    virtual void CloseWithCommand(int command)
    {
        (void)command;
        MVCallLog::Add("OwnedWindow.Close");
        bOpen = false;
    }
    // Without a platform window of its own it is never the key window
    // and takes no keys.
    virtual bool IsKeyWindow() const { return false; }
    virtual bool EvKeyDown(LKey key) { return (void)key, false; }
    virtual bool EvKeyUp(LKey key) { return (void)key, false; }
    virtual bool EvKeyRepeat(LKey key) { return (void)key, false; }
    bool bOpen = true;
};
