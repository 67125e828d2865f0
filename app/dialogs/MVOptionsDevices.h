#pragma once

// What the options pages list: the sound output devices, the MIDI
// destinations and the MIDI sources. The system's come from the sound
// system and its sequencer; a test installs its own.

class MVOptionsDevices {
public:
    virtual ~MVOptionsDevices() = default;
    // Output devices after the default one. id: what "Player"/"Device"
    // stores (the name to open); caption: what the list shows. Buffers of
    // 260 bytes; false for an index out of range.
    virtual int GetOutputCount() = 0;
    virtual bool GetOutput(int index, char* id, char* caption) = 0;
    virtual int GetMidiDestinationCount() = 0;
    virtual bool GetMidiDestinationName(int index, char* name) = 0;
    virtual int GetMidiSourceCount() = 0;
    virtual bool GetMidiSourceName(int index, char* name) = 0;
};

// The sound system's devices, read once when made (none without a sound
// system or sequencer).
class MVSystemOptionsDevices : public MVOptionsDevices {
public:
    MVSystemOptionsDevices();
    ~MVSystemOptionsDevices() override;
    MVSystemOptionsDevices(const MVSystemOptionsDevices&) = delete;
    MVSystemOptionsDevices& operator=(const MVSystemOptionsDevices&) = delete;

    int GetOutputCount() override { return m_outputCount; }
    bool GetOutput(int index, char* id, char* caption) override;
    int GetMidiDestinationCount() override { return m_destinationCount; }
    bool GetMidiDestinationName(int index, char* name) override;
    int GetMidiSourceCount() override { return m_sourceCount; }
    bool GetMidiSourceName(int index, char* name) override;

private:
    struct Name {
        char id[260];
        char caption[260];
    };
    Name* m_outputs = nullptr; // owned
    int m_outputCount = 0;
    Name* m_destinations = nullptr; // owned
    int m_destinationCount = 0;
    Name* m_sources = nullptr; // owned
    int m_sourceCount = 0;
};

// The devices the next options sheet lists: the installed ones (not owned;
// null goes back to the system's).
void MVSetOptionsDevices(MVOptionsDevices* devices);
MVOptionsDevices* MVGetInstalledOptionsDevices();
