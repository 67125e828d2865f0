/*
 * Supplies the shared behaviour of effects: a process takes its format from its upstream, and its
 * flag and number are saved as chunks and read back in whatever order they come. The preset name
 * prompt is a loop over two callbacks, so its rules work without a dialog; the last function plugs
 * in the real ones.
 */
#include "library/sound/LSoundProcess.h"

#include <cstring>

#include "library/core/LFile.h"
#include "library/widgets/LDialogPrompts.h"
#include "mac/dialogs/LAlert.h"

// The base is built before m_source, so its arguments must come from the parameter and not from
// the member.
LSoundProcessBase::LSoundProcessBase(LSoundSource& source)
    : LSoundSourceBase(source->GetSampleRate(), source->GetChannels(), source->GetMaxMagnitude()),
      m_source(source)
{
    if (source->GetError() != 0)
        SetError(kLSoundErrorUpstream);
}

void LSoundProcessParameter::Free()
{
    // The cells were made for a 4-byte type (int or float).
    if (valueSize == sizeof(int)) {
        delete static_cast<int*>(minimum);
        delete static_cast<int*>(maximum);
        delete static_cast<int*>(value);
    }
    // Clearing the pointers and the size makes a second call do nothing, which matters because
    // both Init and the destructor call this.
    minimum = maximum = value = nullptr;
    valueSize = 0;
    initialised = false;
}

void LSoundProcess::GetName(char* name) { LSoundCopyText(name, "Unnamed Effect", 260); }

template <class W>
bool LSoundProcess::SaveBase(W& writer) const
{
    // Stops at the first failed write, so the number is not written after a flag that failed.
    return writer.WriteBool(kLSoundChunkFlag, m_flag) && writer.WriteInt(kLSoundChunkNumber, m_number);
}

template <class S>
void LSoundProcess::LoadBase(LSDFReaderChunkIterator<S>& it)
{
    // A read passes over the rest of its chunk itself; only unread chunks
    // are skipped.
    for (; it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& chunk = it.GetChunk();
        if (chunk.GetID() == kLSoundChunkNumber) {
            int32_t number = 0;
            // Read into a local first: a damaged chunk leaves the current value as it was. If a
            // chunk comes twice, the last good one wins.
            if (chunk.ReadInt(number))
                m_number = number;
        } else if (chunk.GetID() == kLSoundChunkFlag) {
            bool flag = false;
            if (chunk.ReadBool(flag))
                m_flag = flag;
        } else {
            chunk.Skip();
        }
    }
}

// The templates' bodies are in this file, so these overloads are what makes them available for
// both stream kinds.
bool LSoundProcess::SaveToSDF(LSDFWriter<LOutputStreamFile>& writer) const { return SaveBase(writer); }
bool LSoundProcess::SaveToSDF(LSDFWriter<LOutputStreamByteArray>& writer) const { return SaveBase(writer); }

void LSoundProcess::LoadFromSDF(LSDFReader<LInputStreamFile>&, LSDFReaderChunkIterator<LInputStreamFile>& it)
{
    LoadBase(it);
}

void LSoundProcess::LoadFromSDF(LSDFReader<LInputStreamBuffer>&, LSDFReaderChunkIterator<LInputStreamBuffer>& it)
{
    LoadBase(it);
}

bool LSoundPromptUserForPresetNameWith(char* name, LSoundPresetNameAsk ask, LSoundPresetNameAlert alert,
                                       void* context)
{
    // Whatever the caller had in the buffer is dropped, so the first question starts empty.
    name[0] = 0;
    for (;;) {
        if (!ask(name, context))
            return false;
        char cleaned[260] = {};
        LFile::PreprocessName(name, cleaned);
        if (std::strcmp(cleaned, name) != 0) {
            alert("Invalid Name",
                  "The name you have chosen contains one or more of the following invalid characters: "
                  "\\ / < > | : \" * ? Please choose another name or accept the new suggested name.",
                  context);
            // The suggestion goes back into name, so the next round offers it, and accepting it
            // unchanged normally passes the test.
            LSoundCopyText(name, cleaned, 260);
            continue;
        }
        // One character other than a space is enough. Spaces around a name are kept; a name of
        // nothing but spaces falls through to the alert.
        for (const char* c = name; *c; ++c) {
            if (*c != ' ')
                return true;
        }
        alert("No Name Entered", "Please enter a name for the preset", context);
    }
}

namespace {

bool AskPresetName(char* name, void* context)
{
    // The context is the parent window, handed over as an untyped pointer by
    // LSoundPromptUserForPresetName.
    return LTextEdit(name, "Preset Name", static_cast<PView*>(context), "Enter the name of the preset:", nullptr,
                     nullptr, "OK");
}

void AlertPresetName(const char* title, const char* text, void* context)
{
    LAlert::DisplayOkInfo(static_cast<PView*>(context), text, title);
}

} // namespace

bool LSoundPromptUserForPresetName(char* name, PView* parent)
{
    return LSoundPromptUserForPresetNameWith(name, AskPresetName, AlertPresetName, parent);
}
