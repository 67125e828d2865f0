#pragma once

// The MIDI import options: the file's tracks as rows whose import, clef and
// split are chosen in drop-down cells and whose order (dragged) is the order
// of the staves; and the small pitch dialogs that choose a split key.

#include "app/interchange/MVMidiImport.h"
#include "library/midi/LMidiFile.h"
#include "mac/dialogs/LDialog.h"
#include "mac/controls/LListViewCells.h"

class PView;

// The General MIDI program names, 0 to 127.
extern const char* const arMidiInstrumentNames[128];
// Key and octave names of the pitch dialogs: key k, octave o is the MIDI
// note k + 12 o + 24, so C1 (24) to B8 (119).
extern const char* const arKeyList[12];
extern const char* const arOctaveList[8];

constexpr int kMVPitchSelectLowest = 24;
constexpr int kMVPitchSelectHighest = 119;

void DlgGendlgPITCH_SELECT(LDialog& dialog, int x, int y, bool isDialog);

// Chooses a key and an octave.
class MVPitchSelectDialog : public LDialog {
public:
    static constexpr int kTextId = 101, kKeyLabelId = 104, kKeyId = 105, kOctaveLabelId = 107, kOctaveId = 108;

    // The note shown first; clamped to the notes the lists can show.
    explicit MVPitchSelectDialog(int note = 60);

    bool Open(PView* parent);
    void InitDialog() override;
    bool CmOk() override;
    void SemitoneToPitchSelection(int note);

    int GetKey() const { return m_key; }
    int GetOctave() const { return m_octave; }
    int GetNote() const { return m_key + 12 * m_octave + kMVPitchSelectLowest; }

protected:
    int m_key = 0;
    int m_octave = 0;
};

class MVSplitPitchSelectDialog : public MVPitchSelectDialog {
public:
    using MVPitchSelectDialog::MVPitchSelectDialog;
    void InitDialog() override;
};

// A split key as the list shows it ("C4", "C#/Db4"); "None" and "Auto" for
// the other two choices.
void MVMidiSplitText(int split, char (&out)[16]);

class MVMidiImportDialog : public LDialog, public LListViewDropDownHandler, public LListViewDragHandler {
public:
    static constexpr int kFileId = 10010, kTracksId = 10011, kChannelsId = 10012, kQuantLabelId = 10013;
    static constexpr int kQuantId = 10014, kTupletsLabelId = 10015, kTripletsId = 10016, kEventsLabelId = 10022;
    static constexpr int kKeySigId = 10023, kTimeSigId = 10024, kTempoId = 10025, kNotationsLabelId = 10030;
    static constexpr int kPedalsId = 10031, kListId = 10035;
    static constexpr int kColumnImport = 0, kColumnChannel = 1, kColumnTrack = 2, kColumnName = 3;
    static constexpr int kColumnInstrument = 4, kColumnClef = 5, kColumnSplit = 6, kColumnCount = 7;

    // The path is not copied: it outlives the dialog.
    explicit MVMidiImportDialog(const char* path);
    ~MVMidiImportDialog() override;

    // False for an empty path, and after the alert for a file that does
    // not load.
    bool LoadMidiFile();
    // Loads the file without a window or an alert and takes the options a
    // new import starts from; false when it does not load.
    bool LoadWithDefaults();
    // Loads the file and runs the options; true for OK. A file that does
    // not load counts as Cancel.
    bool Open(PView* parent);

    void InitDialog() override;
    using LDialog::LayoutControls;
    void LayoutControls(int columns, int rows);
    void CmSetOptions();
    bool CmOk() override;
    void CmHelp() override;
    void DestroyDialog() override;

    void EvLVDropDownInitData(int list, int column, int row) override;
    void EvLVDropDownSelectionChanged(int list, int row, int column, int item, const char* title) override;
    using LListViewDropDownHandler::EvLVDropDownSelectionChanged;
    void EvLVDragFinish(int list, int row) override;
    using LListViewDragHandler::EvLVDragFinish;

    const MVMidiImportConfig& GetConfig() const { return m_config; }
    const LMidiFile& GetMidiFile() const { return m_file; }
    LMidiFile& GetMidiFile() { return m_file; }

    // Asks for a fixed split key; the note, or -1 for Cancel. Tests answer
    // it without a window.
    using SplitAsker = int (*)(PView* parent, int note);
    static void SetSplitAsker(SplitAsker asker);

private:
    void AddTrackRow(const MVMidiImportTrack& entry);

    const char* m_path; // not owned
    PView* m_parentView = nullptr;
    MVMidiImportConfig m_config;
    LMidiFile m_file;
    LToolTip m_tooltip;
    bool m_loaded = false;
};
