/*
 * Supplies the sound outputs, MIDI destinations and MIDI sources that an options sheet lists. The
 * constructor takes a snapshot of the system's devices into three owned arrays, and the getters
 * copy names out of it, so a device plugged in later does not appear until a new object is made.
 * Separately, one global pointer holds a replacement set installed by the caller.
 */
#include "app/dialogs/MVOptionsDevices.h"

#include <cstdio>
#include <new>

#include "library/sound/LSoundPlayDeviceList.h"
#include "platform/sound/PMidiInput.h"
#include "platform/sound/PMidiOutput.h"

namespace {

// Whoever installs a set must keep it alive until another one, or null, is installed.
MVOptionsDevices* gMVOptionsDevices = nullptr; // not owned

// Lists far beyond any machine's are cut here.
constexpr int kMVOptionsMaxDevices = 256;

void MVOptionsCopy(char* out, const char* text)
{
    // Every buffer passed here must hold 260 bytes; longer text is cut to 259 and null gives an
    // empty string.
    snprintf(out, 260, "%s", text ? text : "");
}

} // namespace

void MVSetOptionsDevices(MVOptionsDevices* devices)
{
    gMVOptionsDevices = devices;
}

MVOptionsDevices* MVGetInstalledOptionsDevices()
{
    return gMVOptionsDevices;
}

MVSystemOptionsDevices::MVSystemOptionsDevices()
{
    {
        LSoundPlayDeviceList list;
        int count = 0;
        // The first pass counts entries that have a uid, the second copies them under the same
        // test. The two tests must agree, as the count sizes the array.
        for (LListIterator<LSoundPlayDeviceEntry> it(list.GetDevices().GetHead()); it.IsValid(); it.Next())
            if (it.Get()->uid[0])
                ++count;
        if (count > kMVOptionsMaxDevices)
            count = kMVOptionsMaxDevices;
        m_outputs = count ? new (std::nothrow) Name[count] : nullptr;
        if (m_outputs)
            for (LListIterator<LSoundPlayDeviceEntry> it(list.GetDevices().GetHead());
                 it.IsValid() && m_outputCount < count; it.Next()) {
                const LSoundPlayDeviceEntry* entry = it.Get();
                if (!entry->uid[0])
                    continue;
                Name& name = m_outputs[m_outputCount++];
                MVOptionsCopy(name.id, entry->uid);
                // A device without a name is listed under its uid.
                MVOptionsCopy(name.caption, entry->name[0] ? entry->name : entry->uid);
            }
    }
    {
        unsigned count = PMidiListSequencerPorts(nullptr, 0);
        if (count > unsigned(kMVOptionsMaxDevices))
            count = kMVOptionsMaxDevices;
        auto* ports = count ? new (std::nothrow) PMidiPortInfo[count] : nullptr;
        m_destinations = ports ? new (std::nothrow) Name[count] : nullptr;
        if (ports && m_destinations) {
            // The ports may have changed since they were counted.
            const unsigned got = PMidiListSequencerPorts(ports, count);
            // Both bounds matter: with 3 ports counted and 2 now present, only 2 are copied, and a
            // larger result cannot run past the arrays.
            for (unsigned i = 0; i < got && i < count; ++i) {
                MVOptionsCopy(m_destinations[i].id, ports[i].name);
                MVOptionsCopy(m_destinations[i].caption, ports[i].name);
                ++m_destinationCount;
            }
        }
        delete[] ports;
    }
    {
        // Only a real sequencer has sources: the memory stand-in's is not
        // a device to offer.
        PMidiInput* input = PMidiInput::Create("Duveziz", "Options");
        if (input && input->IsSystem()) {
            int count = input->GetSourceCount();
            if (count > kMVOptionsMaxDevices)
                count = kMVOptionsMaxDevices;
            // As with the other lists, a failed allocation leaves the count at 0, so the getters
            // refuse every index.
            m_sources = count > 0 ? new (std::nothrow) Name[count] : nullptr;
            for (int i = 0; m_sources && i < count; ++i) {
                // Stops at the first source whose name cannot be read; those before it stay
                // listed.
                if (!input->GetSourceName(i, m_sources[m_sourceCount].id, 260))
                    break;
                MVOptionsCopy(m_sources[m_sourceCount].caption, m_sources[m_sourceCount].id);
                ++m_sourceCount;
            }
        }
        // The names are copies, so the input can go; it is released even when it was not the
        // system's.
        if (input)
            input->Release();
    }
}

MVSystemOptionsDevices::~MVSystemOptionsDevices()
{
    delete[] m_outputs;
    delete[] m_destinations;
    delete[] m_sources;
}

bool MVSystemOptionsDevices::GetOutput(int index, char* id, char* caption)
{
    if (index < 0 || index >= m_outputCount)
        return false;
    // Either buffer may be null when the caller wants just the other text.
    if (id)
        MVOptionsCopy(id, m_outputs[index].id);
    if (caption)
        MVOptionsCopy(caption, m_outputs[index].caption);
    return true;
}

bool MVSystemOptionsDevices::GetMidiDestinationName(int index, char* name)
{
    if (index < 0 || index >= m_destinationCount || !name)
        return false;
    MVOptionsCopy(name, m_destinations[index].id);
    return true;
}

bool MVSystemOptionsDevices::GetMidiSourceName(int index, char* name)
{
    if (index < 0 || index >= m_sourceCount || !name)
        return false;
    MVOptionsCopy(name, m_sources[index].id);
    return true;
}
