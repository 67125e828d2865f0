#pragma once

// One running program per desktop session. The first launch takes the
// program's name on the session bus; a later launch hands its arguments
// (and its working folder) to that one and ends with the status it answers.
// Without a session bus every launch stands alone.

// Arguments that a later launch handed over: argv[0] is its program name,
// cwd the folder its relative paths are relative to. Answers the status
// the later launch exits with.
using PSessionBusArgumentsFunction = int (*)(void* context, const char* const* argv, int argc, const char* cwd);

enum PSessionBusRole {
    PSessionBusPrimary = 0,    // this launch owns the name and hears later ones
    PSessionBusHandedOver = 1, // the arguments went to the running program
    PSessionBusAlone = 2,      // no session bus (or it failed): this launch runs on its own
};

class PSessionBus {
public:
    // id: a reverse-domain application id ("org.duveziz.Duveziz").
    explicit PSessionBus(const char* id);
    PSessionBus(const PSessionBus&) = delete;
    PSessionBus& operator=(const PSessionBus&) = delete;
    // Gives the name up.
    ~PSessionBus();

    // Registers on the bus. Primary: later launches reach the function
    // from the main context's loop. Handed over: the arguments were
    // delivered, *exitStatus is the running program's answer.
    PSessionBusRole Register(int argc, char** argv, int* exitStatus, PSessionBusArgumentsFunction function,
                             void* context);
    PSessionBusRole GetRole() const { return m_role; }

    struct Impl;

private:
    Impl* m_impl = nullptr;
    PSessionBusRole m_role = PSessionBusAlone;
};

// The toolkit's dark-theme preference is turned off: the program draws in
// the light look whatever the desktop prefers. Nothing without a display.
void PApplicationUseLightTheme();
