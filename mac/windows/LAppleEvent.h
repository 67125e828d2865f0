#pragma once

// The application-level events that reach the main window from outside:
// open application, reopen, open documents, quit and open a URL. The
// launcher and the application delegate make them (start-up, a second
// launch handing its files over, SIGTERM and SIGINT); the main window's
// EvAppleEvent answers them.

#include "library/core/LStringList.h"
#include "mac/windows/LMacWindow.h"

constexpr int kLAppleEventClassCore = LFourCharCode('a', 'e', 'v', 't');
constexpr int kLAppleEventClassURL = LFourCharCode('G', 'U', 'R', 'L');
constexpr int kLAppleEventOpenApplication = LFourCharCode('o', 'a', 'p', 'p');
constexpr int kLAppleEventReopen = LFourCharCode('r', 'a', 'p', 'p');
constexpr int kLAppleEventOpenDocuments = LFourCharCode('o', 'd', 'o', 'c');
constexpr int kLAppleEventQuit = LFourCharCode('q', 'u', 'i', 't');
constexpr int kLAppleEventGetURL = LFourCharCode('G', 'U', 'R', 'L');
// Quit reasons: quit-all, restart, shut down, really log out.
constexpr int kLAppleEventQuitAll = LFourCharCode('q', 'u', 'i', 'a');
constexpr int kLAppleEventQuitRestart = LFourCharCode('r', 'e', 's', 't');
constexpr int kLAppleEventQuitShutDown = LFourCharCode('s', 'h', 'u', 't');
constexpr int kLAppleEventQuitLogOut = LFourCharCode('r', 'l', 'g', 'o');
constexpr int kLAppleEventUserCancelled = -128;

struct LAppleEvent {
    int eventClass = kLAppleEventClassCore;
    int eventId = 0;
    // 'odoc': the documents as file URLs or paths; 'GURL': one item, the URL.
    LStringListTemplate<char> items;
    // 'oapp' and 'rapp': the launch data; null when the event has none.
    const char* launchData = nullptr;
    // 'quit': one of the reasons above, 0 for a plain quit.
    int quitReason = 0;
};
