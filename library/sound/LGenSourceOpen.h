#pragma once

// The general audio-file opener: any audio file the program can play, by
// its extension, as a sound source. The program's own decoders first, then
// the system's media libraries, then the decoders that write a temporary
// file; one error text for the user when all of them fail.

#include <type_traits>

#include "library/core/LProcess.h"
#include "library/sound/LSoundExternalDecoders.h"
#include "library/sound/LSoundSource.h"

class PView;
class LWaveFormatEx;

// The opener's job context. The interactive flag is the caller's and may be
// shared by several opens: a dialog or an error box appears at most once
// for all of them.
class LGenSourceOpenInterfaceGUI : public LProcessInterfaceVoid {
public:
    LGenSourceOpenInterfaceGUI(bool* interactive, PView* parent) : m_interactive(interactive), m_parent(parent) {}

    // The flag, cleared: true at most once.
    bool IsInteractive() const;
    // Shown in an error box while the flag is set, which clears it; dropped
    // otherwise.
    void SetError(const char* text) override;

    PView* GetParentView() const { return m_parent; }
    // Whether decoding jobs run in a progress window over the parent; a
    // caller without windows runs them with this context itself.
    virtual bool ShowsProgressDialogs() const { return true; }

protected:
    bool* m_interactive;
    PView* m_parent;
};

// 0 with a working source in the handle; 1 when the user cancelled a
// settings dialog or stopped a decoding job; 2 when all failed (the handle
// then holds the most telling failed source). quiet suppresses every error
// text. The folder of tempFolderPath takes the temporary files (the user's
// temporary folder when it names none that exists). The interface type is
// not deduced: a subclass of the GUI interface is passed as one.
template <class I = LGenSourceOpenInterfaceGUI>
LProcessResult ProcessGenSourceOpenSource(LSoundSource& source, const char* path, std::type_identity_t<I>& process,
                                          bool quiet, const char* tempFolderPath);
extern template LProcessResult ProcessGenSourceOpenSource<LGenSourceOpenInterfaceGUI>(
    LSoundSource&, const char*, LGenSourceOpenInterfaceGUI&, bool, const char*);

// True for an extension (with its dot, any case) of the supported list.
bool LGenSourceIsSupported(const char* extension);
// The list, in its order.
constexpr int kLGenSourceSupportedCount = 61;
extern const char* const kLGenSourceSupportedExtensions[kLGenSourceSupportedCount];

// The error text of a failed open, by the source's error code and the
// path's extension, to the context's SetError. tempWave is the temporary
// WAV of the second stage, or "".
void ProcessGenSourceGetError(LProcessInterface& process, LSoundSource& source, const char* path,
                              const char* tempWave);

// Runs a decoding job in a progress window captioned caption over the
// context's parent (or with the context itself, see
// ShowsProgressDialogs); 2 when the window could not open.
template <class Job>
LProcessResult Process(LGenSourceOpenInterfaceGUI& process, Job& job, const char* caption);

// The codec name of a WAV file's format tag into out (260 bytes);
// "Microsoft Unknown Wave Format" when the format cannot be read or its tag
// is not in the table.
void LGetWaveFileCodecName(LWaveFormatEx& format, char* out, const char* path);
void LGetWaveFileCodecName(char* out, const char* path);
