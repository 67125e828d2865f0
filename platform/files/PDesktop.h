#pragma once

#include <string>

#include "platform/core/PObject.h"

// A web address: an absolute or relative URI reference of plain ASCII
// characters, percent escapes well-formed.
class PWebURL : public PObject {
public:
    const char* GetString() const { return m_text.c_str(); }
    // Lower case; empty for a relative reference.
    const char* GetScheme() const { return m_scheme.c_str(); }
    // Empty without an authority part.
    const char* GetHost() const { return m_host.c_str(); }

private:
    friend struct PWebURLFactory;
    PWebURL(std::string text, std::string scheme, std::string host)
        : m_text(std::move(text)), m_scheme(std::move(scheme)), m_host(std::move(host))
    {
    }

    std::string m_text;
    std::string m_scheme;
    std::string m_host;
};

// The address for its text unchanged; null for a null text or one that is
// not a well-formed URI reference (blanks, control or non-ASCII characters,
// a bad escape, a misplaced bracket, a bad port ...).
PRef<PWebURL> PWebURLCreateWithString(const char* text);

// Starts the program argv[0], looked up on PATH, with the argument vector
// (never through a shell), in a session of its own, without waiting; the
// child is reaped when it ends. True when it was started.
using PDesktopLauncher = bool (*)(const char* const* argv, void* context);

// Replaces the launcher (tests record instead of opening anything); a null
// launcher brings back the real one.
void PDesktopSetLauncher(PDesktopLauncher launcher, void* context);

// Hands a file path (absolute) or a web address to the desktop's opener,
// "xdg-open". False for a null or empty target, one that would read as an
// option, or when the opener could not be started.
bool PDesktopOpen(const char* target);
