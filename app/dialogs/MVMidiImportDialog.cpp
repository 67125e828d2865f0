/*
 * Loads a MIDI file, lets the user choose import options for it and collects them in m_config.
 * Open loads the file first and shows no dialog if that fails; InitDialog then builds the
 * controls, and CmSetOptions fills them and the track list. Row i of that list stands for
 * m_config.tracks[i], and the row handlers change both together. The other options are read only
 * in CmOk. A small pitch dialog supplies fixed split points, which are stored as note numbers.
 */
#include "app/dialogs/MVMidiImportDialog.h"

#include <cstdio>
#include <cstring>

#include "library/core/LFile.h"
#include "library/core/LCharsets.h"
#include "mac/dialogs/LAlert.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LListView.h"
#include "platform/windows/PView.h"

// Indexed by the zero-based program number of a MIDI program change, so the position of each name
// matters: program 0 is the first piano and program 40 the violin.
const char* const arMidiInstrumentNames[128] = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky - tonk Piano",
    "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavi",
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone",
    "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ",
    "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
    "Acoustic Guitar(nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
    "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar harmonics",
    "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass",
    "Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2",
    "Violin", "Viola", "Cello", "Contrabass",
    "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani",
    "String Ensemble 1", "String Ensemble 2", "SynthStrings 1", "SynthStrings 2",
    "Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit",
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet",
    "French Horn", "Brass Section", "SynthBrass 1", "SynthBrass 2",
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax",
    "Oboe", "English Horn", "Bassoon", "Clarinet",
    "Piccolo", "Flute", "Recorder", "Pan Flute",
    "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)",
    "Lead 5 (charang)", "Lead 6 (voice)", "Lead 7 (fifths)", "Lead 8 (bass + lead)",
    "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)", "Pad 4 (choir)",
    "Pad 5 (bowed)", "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
    "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)",
    "FX 5 (brightness)", "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci - fi)",
    "Sitar", "Banjo", "Shamisen", "Koto",
    "Kalimba", "Bag pipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock",
    "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet",
    "Telephone Ring", "Helicopter", "Applause", "Gunshot",
};

// Indexed by the semitone within an octave, with both spellings for the black keys.
// MVMidiSplitText and the pitch dialog split a note into a row here and a row of arOctaveList.
const char* const arKeyList[12] = {"C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B"};
const char* const arOctaveList[8] = {"1", "2", "3", "4", "5", "6", "7", "8"};

namespace {

const char* const kMVMidiQuantizations[] = {"None",          "Quarter Note",       "Eighth Note",
                                            "Sixteenth Note", "Thirty-second Note", "Sixty-fourth Note",
                                            nullptr};
const char* const kMVMidiImportChoices[] = {"No", "Yes"};
// The row number is stored as the track's clef, so a new choice also needs the limit of 6 raised
// in AddTrackRow and EvLVDropDownSelectionChanged.
const char* const kMVMidiClefChoices[] = {"Auto", "Treble", "Bass", "Alto", "Tablature", "Percussion"};
const char* const kMVMidiSplitChoices[] = {"None", "Auto", "Fixed"};

// The column order must match the cells passed in AddTrackRow and the kColumn constants used by
// the handlers.
const LVColDynamicGlobal kMVMidiTrackColumns[] = {
    {"Import", 9, 0, 0},      {"Channel", 8, 0, 0},  {"Track", 6, 0, 0}, {"Name", 15, 0, 0},
    {"Instrument", 16, 0, 0}, {"Clef", 12, 0, 0},    {"Split", 9, 0, 0}, {nullptr, 0, 0, 0},
};
// The columns with a drop-down list: Import, Clef and Split. The entry with -1 ends the table.
const LVDropDownCol kMVMidiDropDownColumns[] = {{0, false}, {5, false}, {6, false}, {-1, false}};

int MVClampPitch(int note)
{
    return note < kMVPitchSelectLowest ? kMVPitchSelectLowest
                                       : (note > kMVPitchSelectHighest ? kMVPitchSelectHighest : note);
}

// Returns -1 when the dialog is not confirmed, which the caller's range test turns away.
int MVAskSplitWithWindow(PView* parent, int note)
{
    MVSplitPitchSelectDialog dialog(note);
    return dialog.Open(parent) ? dialog.GetNote() : -1;
}

// One asker serves every import dialog, since it is a single variable for the whole program.
// SetSplitAsker replaces it, for instance to answer without a window.
MVMidiImportDialog::SplitAsker gMVSplitAsker = &MVAskSplitWithWindow;

} // namespace

// A fixed split is written as key and octave, counted from the lowest pitch offered. A note 40
// semitones above it gives 40 % 12 = 4, "E", and 40 / 12 = 3, "4", so the text is "E4". Notes
// outside the range are shown as its nearest end.
void MVMidiSplitText(int split, char (&out)[16])
{
    if (split == kMVMidiSplitNone) {
        std::snprintf(out, sizeof out, "None");
    } else if (split == kMVMidiSplitAuto) {
        std::snprintf(out, sizeof out, "Auto");
    } else {
        const int n = MVClampPitch(split) - kMVPitchSelectLowest;
        std::snprintf(out, sizeof out, "%s%s", arKeyList[n % 12], arOctaveList[n / 12]);
    }
}

// ---- Pitch select

void DlgGendlgPITCH_SELECT(LDialog& dialog, int x, int y, bool isDialog)
{
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddStatic(MVPitchSelectDialog::kTextId, "Select a pitch.", left, x + 18, y + 14, 284, 21);
    dialog.AddStatic(MVPitchSelectDialog::kKeyLabelId, "Key:", left, x + 18, y + 56, 140, 21);
    dialog.AddPullDownList(MVPitchSelectDialog::kKeyId, x + 163, y + 56, 80, 21);
    dialog.AddStatic(MVPitchSelectDialog::kOctaveLabelId, "Octave:", left, x + 18, y + 86, 140, 21);
    dialog.AddPullDownList(MVPitchSelectDialog::kOctaveId, x + 163, y + 86, 80, 21);
    dialog.AddHLine(kLDialogSeparatorId, x + 18, y + 116, 284);
    if (!isDialog)
        return;
    dialog.AddCancel(x + 88, y + 132, 100);
    dialog.AddOk(x + 202, y + 132, 100, "OK");
}

MVPitchSelectDialog::MVPitchSelectDialog(int note)
{
    SemitoneToPitchSelection(note);
}

bool MVPitchSelectDialog::Open(PView* parent)
{
    return LDialog::Open(parent, LDialogGenData("Pitch Select", 320, 169, &DlgGendlgPITCH_SELECT, false));
}

// Splits the clamped note into the two list rows. The constructor calls it before the lists are
// filled, so InitDialog runs it again once the rows exist.
void MVPitchSelectDialog::SemitoneToPitchSelection(int note)
{
    const int n = MVClampPitch(note) - kMVPitchSelectLowest;
    m_key = n % 12;
    m_octave = n / 12;
    PDLSetCurSel(kKeyId, m_key);
    PDLSetCurSel(kOctaveId, m_octave);
}

void MVPitchSelectDialog::InitDialog()
{
    if (m_rootView)
        m_rootView->SetOpaque(true);
    PDLClear(kKeyId);
    for (const char* key : arKeyList)
        PDLAddString(kKeyId, key);
    PDLClear(kOctaveId);
    for (const char* octave : arOctaveList)
        PDLAddString(kOctaveId, octave);
    SemitoneToPitchSelection(GetNote());
    CenterToParent();
}

// A list without a valid selection leaves its half of the pitch as it was.
bool MVPitchSelectDialog::CmOk()
{
    const int key = PDLGetCurSel(kKeyId);
    const int octave = PDLGetCurSel(kOctaveId);
    if (key >= 0 && key < 12)
        m_key = key;
    if (octave >= 0 && octave < 8)
        m_octave = octave;
    return true;
}

// The base fills the lists and selects the pitch; only the prompt and the caption are then
// replaced.
void MVSplitPitchSelectDialog::InitDialog()
{
    MVPitchSelectDialog::InitDialog();
    SetStaticText(kTextId, "Select a fixed Split Point.");
    SetCaption("Select Split Point");
}

// ---- MIDI import options

MVMidiImportDialog::MVMidiImportDialog(const char* path) : m_path(path) {}

MVMidiImportDialog::~MVMidiImportDialog() = default;

// Null brings back the asker that opens the window.
void MVMidiImportDialog::SetSplitAsker(SplitAsker asker)
{
    gMVSplitAsker = asker ? asker : &MVAskSplitWithWindow;
}

// Loads the file and tells the user when that fails. An empty path returns false without an alert.
// m_loaded is cleared first, so a failed second load does not leave the earlier result standing.
bool MVMidiImportDialog::LoadMidiFile()
{
    m_loaded = false;
    if (!m_path || !m_path[0])
        return false;
    if (!m_file.Load(m_path)) {
        // The reader's reason, when it gave one.
        char text[300];
        if (m_file.loadError[0])
            std::snprintf(text, sizeof text, "MIDI file failed to load: %s.", m_file.loadError);
        else
            std::snprintf(text, sizeof text, "MIDI file failed to load. The file may not be a valid MIDI file.");
        LAlert alert(m_parentView, text, "MIDI Import Error");
        alert.SetKind(kLAlertError);
        alert.SetButtonText(0, "OK");
        alert.Run();
        return false;
    }
    m_loaded = true;
    return true;
}

// The way to load without a dialog or an alert: the tracks get their defaults here, where the
// dialog would set them in CmSetOptions.
bool MVMidiImportDialog::LoadWithDefaults()
{
    m_loaded = m_path && m_path[0] && m_file.Load(m_path);
    if (m_loaded)
        m_config.SetDefaultTracks(m_file);
    return m_loaded;
}

bool MVMidiImportDialog::Open(PView* parent)
{
    // Set before loading, because the failure alert uses it as its parent.
    m_parentView = parent;
    if (!LoadMidiFile())
        return false;
    return OpenBlankNonResizable(parent, 90.0f, 40.0f);
}

void MVMidiImportDialog::InitDialog()
{
    if (m_rootView)
        m_rootView->SetOpaque(true);
    char name[260] = {};
    // A path too long for the buffer is skipped, and the line then shows an empty name between the
    // quotes.
    if (m_path && std::strlen(m_path) < sizeof name)
        LFile::_GetFileFromPath(name, m_path);
    char line[320];
    std::snprintf(line, sizeof line, "Importing \"%s\"...", name);
    LStaticFlags left;
    left.nAlign = 0;
    AddStatic(kFileId, line, left);
    AddRadioButton(kTracksId, "Tracks as staves");
    AddRadioButton(kChannelsId, "Channels as staves");
    AddStatic(kQuantLabelId, "Quantization:", left);
    AddPullDownList(kQuantId);
    PDLFill(kQuantId, kMVMidiQuantizations);
    AddStatic(kTupletsLabelId, "Tuplets to match:", left);
    AddCheckBox(kTripletsId, "Triplets");
    AddStatic(kEventsLabelId, "MIDI events to include:", left);
    AddCheckBox(kKeySigId, "Key signatures");
    AddCheckBox(kTimeSigId, "Time signatures");
    AddCheckBox(kTempoId, "Tempo changes");
    AddStatic(kNotationsLabelId, "Notations to import:", left);
    AddCheckBox(kPedalsId, "Sustain Pedals");
    LListFlags flags;
    flags.bSingleSelection = 1;
    AddList(kListId, flags);
    LVInit(kListId, kMVMidiTrackColumns);
    // The drop-down and drag handlers attach to the list by its id, so the list must have been
    // added and given its columns first.
    LVDropDownHandlerInitFromWindow(*this, kListId, kMVMidiDropDownColumns);
    LVDragInit(*this, kListId);
    AddOkCancelHelp();

    struct Tip {
        int id;
        const char* text;
    };
    const Tip tips[] = {
        {kTracksId, "Tracks are imported as staves."},
        {kChannelsId, "Merges tracks and splits notes by channel."},
        {kQuantId, "Adjusts notes' length and fits them on beats."},
        {kTupletsLabelId, "Matches notes' length to selected tuplet types."},
        {kTripletsId, "Triplets"},
        {kKeySigId, "Includes key signature MIDI meta events."},
        {kTimeSigId, "Includes time signature MIDI meta events."},
        {kTempoId, "Includes tempo change MIDI events and creates metronome marks."},
        {kPedalsId, "Imports MIDI controller #64 for pedal marks."},
    };
    for (const Tip& tip : tips)
        if (PView* view = GetControlHandle(tip.id))
            view->SetToolTip(tip.text);

    SetCaption("MIDI Import Options");
    LayoutControls(90, 40);
    CenterToParent();
    // Comes last because it fills controls and list rows that must already exist.
    CmSetOptions();
}

// Works down the dialog with t as the top of the next row. r is the row height, h the vertical gap
// and g the side margin, all derived from the character size so that the layout follows the font.
void MVMidiImportDialog::LayoutControls(int columns, int rows)
{
    const int W = RoundCharWidth(static_cast<float>(columns));
    const int H = RoundCharHeight(static_cast<float>(rows));
    const int r = RoundCharHeight(1.23f);
    const int h = RoundCharHeight(0.59f);
    const int g = RoundCharWidth(1.25f);
    const int inner = W - 2 * g;

    int t = h;
    MoveControlPixels(kFileId, g, t, inner, r);
    t += r + h;
    MoveControlPixels(kTracksId, g, t, inner / 2, r);
    MoveControlPixels(kChannelsId, g + inner / 2, t, inner / 2, r);
    t += r + h;
    const int label = RoundCharWidth(14);
    MoveControlPixels(kQuantLabelId, g, t + 2, label, r);
    MoveControlPixels(kQuantId, g + label, t, RoundCharWidth(24), r);
    t += r + h;

    // Three columns side by side, the longest first.
    const int third = inner / 3;
    MoveControlPixels(kEventsLabelId, g, t, third, r);
    MoveControlPixels(kTupletsLabelId, g + third, t, third, r);
    MoveControlPixels(kNotationsLabelId, g + 2 * third, t, third, r);
    const int indent = RoundCharWidth(1.5f);
    const int ids[] = {kKeySigId, kTimeSigId, kTempoId};
    for (int i = 0; i < 3; ++i)
        MoveControlPixels(ids[i], g + indent, t + (i + 1) * r, third - indent, r);
    MoveControlPixels(kTripletsId, g + third + indent, t + r, third - indent, r);
    MoveControlPixels(kPedalsId, g + 2 * third + indent, t + r, third - indent, r);
    // The tallest column has a heading and three check boxes, hence four rows before the gap.
    t += 4 * r + h;

    const int buttons = r + 2 * h;
    // The list takes the height left between the options and the button row, but never less than
    // one row.
    const int listHeight = H - t - buttons - h;
    MoveControlPixels(kListId, g, t, inner, listHeight > r ? listHeight : r);
    // Only the size counts here; LayoutOkCancelHelp is called after it to arrange the buttons.
    MoveControlPixels(kCmOk, 0, 0, RoundCharWidth(12.5f), r);
    MoveControlPixels(kCmCancel, 0, 0, RoundCharWidth(12.5f), r);
    LayoutOkCancelHelp(0, 0, W, H);
    SizeDialogPixels(W, H);
}

void MVMidiImportDialog::AddTrackRow(const MVMidiImportTrack& entry)
{
    // entry.track is the track's index in the file, not its row, so it still finds the right track
    // after rows have been dragged.
    const LMidiTrack* track = m_file.GetTrack(entry.track);
    char channel[16] = {};
    char number[24];
    char instrument[64] = {};
    // Tracks and channels are counted from 0 inside and from 1 on screen.
    std::snprintf(number, sizeof number, "%d", entry.track + 1);
    if (track && track->count > 0) {
        // The channel shown is that of the track's first event; a track without events leaves the
        // cell empty.
        std::snprintf(channel, sizeof channel, "%d", track->events[0].GetChannel() + 1);
        for (uint64_t i = 0; i < track->count; ++i) {
            const LMidiEvent& event = track->events[i];
            if (event.IsProgramChange()) {
                // The first program change names the instrument and ends the search. The mask
                // keeps the index within the 128 names.
                utf8strlcpy(instrument, arMidiInstrumentNames[event.data1 & 0x7F], sizeof instrument);
                break;
            }
        }
    }
    // A clef outside the table is shown as "Auto"; the entry itself is not changed.
    const int clef = entry.clef >= 0 && entry.clef < 6 ? entry.clef : 0;
    char split[16];
    MVMidiSplitText(entry.split, split);
    // The null at the end closes the variable list of cells.
    LVAddRow(kListId, kMVMidiImportChoices[entry.import ? 1 : 0], channel, number, track ? track->name : "",
             instrument, kMVMidiClefChoices[clef], split, nullptr);
}

void MVMidiImportDialog::CmSetOptions()
{
    SetRadioCheck(kTracksId, !m_config.channelsAsStaves);
    SetRadioCheck(kChannelsId, m_config.channelsAsStaves);
    PDLSetCurSel(kQuantId, m_config.quantization);
    SetCheck(kTripletsId, m_config.triplets);
    SetCheck(kKeySigId, m_config.keySignatures);
    SetCheck(kTimeSigId, m_config.timeSignatures);
    SetCheck(kTempoId, m_config.tempoChanges);
    SetCheck(kPedalsId, m_config.sustainPedals);
    // Resets the tracks to the defaults for the loaded file, so calling this again discards
    // import, clef, split and order changes made in the list.
    m_config.SetDefaultTracks(m_file);
    LVClear(kListId);
    for (const MVMidiImportTrack& entry : m_config.tracks)
        AddTrackRow(entry);
}

// Adds the choices in table order, because EvLVDropDownSelectionChanged works with the item's
// position and not its text.
void MVMidiImportDialog::EvLVDropDownInitData(int list, int column, int)
{
    if (list != kListId)
        return;
    if (column == kColumnImport)
        for (const char* text : kMVMidiImportChoices)
            LVDropDownAddString(text);
    else if (column == kColumnClef)
        for (const char* text : kMVMidiClefChoices)
            LVDropDownAddString(text);
    else if (column == kColumnSplit)
        for (const char* text : kMVMidiSplitChoices)
            LVDropDownAddString(text);
}

// Updates the cell and the track entry together. Rows without an entry and items outside a
// column's choices change nothing.
void MVMidiImportDialog::EvLVDropDownSelectionChanged(int list, int row, int column, int item, const char* title)
{
    if (list != kListId || row < 0 || static_cast<uint64_t>(row) >= m_config.tracks.GetCount())
        return;
    MVMidiImportTrack& entry = m_config.tracks[static_cast<uint64_t>(row)];
    if (column == kColumnImport && (item == 0 || item == 1)) {
        LVSetColumnString(kListId, row, column, kMVMidiImportChoices[item]);
        entry.import = item == 1;
    } else if (column == kColumnClef && item >= 0 && item < 6) {
        LVSetColumnString(kListId, row, column, kMVMidiClefChoices[item]);
        entry.clef = item;
    } else if (column == kColumnSplit) {
        if (item == 0 || item == 1) {
            entry.split = item == 0 ? kMVMidiSplitNone : kMVMidiSplitAuto;
        } else if (item == 2) {
            // The picker starts at the present fixed split, or at 60 when the entry holds a value
            // below the pitch range, as "None" and "Auto" do.
            const int start = entry.split >= kMVPitchSelectLowest ? entry.split : 60;
            const int note = gMVSplitAsker(m_rootView, MVClampPitch(start));
            // A cancelled picker returns -1 and fails this test, so the earlier split stays.
            if (note >= kMVPitchSelectLowest && note <= kMVPitchSelectHighest)
                entry.split = note;
        }
        char text[16];
        // The cell is written from the entry rather than from the item chosen, so it shows the
        // pitch itself, or the old value after a cancel, and not the word "Fixed".
        MVMidiSplitText(entry.split, text);
        LVSetColumnString(kListId, row, column, text);
    }
    (void)title;
}

// Moves a dragged row and its track entry to the same place. Nothing moves unless the list and
// m_config.tracks have equal lengths, since the row numbers index both.
void MVMidiImportDialog::EvLVDragFinish(int list, int target)
{
    const int count = LVGetCount(kListId);
    const int from = LVGetFirstSel(kListId);
    if (list != kListId || from < 0 || from >= count || static_cast<uint64_t>(count) != m_config.tracks.GetCount())
        return;
    // A drop above the list goes to the first row, and one past the end to the last.
    const int to = target < 0 ? 0 : (target >= count ? count - 1 : target);
    if (to == from)
        return;
    // The cells are copied out before the row is deleted, as the new row is built from them.
    char cells[kColumnCount][kLListTextBytes];
    for (int c = 0; c < kColumnCount; ++c)
        LVGetColumnString(kListId, from, c, cells[c]);
    LVDeleteItem(kListId, from);
    // The target counts rows after the deletion. With 5 rows, dragging row 1 to 3 leaves 4 rows,
    // and inserting at 3 puts the row between the old rows 3 and 4.
    LVInsertRow(kListId, to, cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], cells[6], nullptr);
    LVSetCurSel(kListId, to);

    // The entry is held aside while those between shift one place towards the gap: from 1 to 3,
    // entries 2 and 3 move to 1 and 2, and the held one goes to 3.
    MVMidiImportTrack moved = m_config.tracks[static_cast<uint64_t>(from)];
    if (from < to)
        for (int i = from; i < to; ++i)
            m_config.tracks[static_cast<uint64_t>(i)] = m_config.tracks[static_cast<uint64_t>(i + 1)];
    else
        for (int i = from; i > to; --i)
            m_config.tracks[static_cast<uint64_t>(i)] = m_config.tracks[static_cast<uint64_t>(i - 1)];
    m_config.tracks[static_cast<uint64_t>(to)] = moved;
}

// Reads the options above the list; the track entries need no reading, as the handlers kept them
// current. The two radio buttons hold one choice, so one of them is enough.
bool MVMidiImportDialog::CmOk()
{
    m_config.channelsAsStaves = GetRadioCheck(kChannelsId);
    const int quantization = PDLGetCurSel(kQuantId);
    // No selection, or a row outside the table, counts as "None".
    m_config.quantization = quantization >= 0 && quantization <= 5 ? quantization : 0;
    m_config.triplets = GetCheck(kTripletsId);
    m_config.keySignatures = GetCheck(kKeySigId);
    m_config.timeSignatures = GetCheck(kTimeSigId);
    m_config.tempoChanges = GetCheck(kTempoId);
    m_config.sustainPedals = GetCheck(kPedalsId);
    return true;
}

void MVMidiImportDialog::CmHelp()
{
    LOpenHelpPage(m_rootView, "midiimport");
}

void MVMidiImportDialog::DestroyDialog()
{
    // The drag handler is attached to the list, so it is taken down before the list itself.
    LVDragDestroy(*this, kListId);
    LVDestroy(kListId);
}
