// The main window's menu table: the rows of the menu bar below the
// application menu, in place order.

#include "app/mainwindow/MVMainDialogTables.h"

namespace mvmainmenu {

// The exact number of rows that the seven menu functions must add, where an opening row, a closing
// row and a separator each count as one. At present they add 35 for File, 26 for Edit, 35 for
// View, 44 for Score, 226 for Notation, 16 for Voices and 9 for Playback, which makes 391. Adding
// or removing a single row means changing this number too, or MVMainDialogMenuRows hands out no
// rows at all.
constexpr int kMenuRowCount = 391;

LMenuItem gMenuRows[kMenuRowCount];
// The next free place while the table is being built, and the number of rows handed out
// afterwards. It may run past kMenuRowCount during a build, so it is not a valid index until the
// count check has passed.
int gMenuRowsUsed = 0;
// Set by the first call of MVMainDialogMenuRows and not cleared again, so the table is built once
// at most.
bool gMenuBuilt = false;

// Appends one row; the other helpers all end here. The id and the text together tell the kind of
// row: a positive id is a plain item, 0 a separator, -1 with a text opens a submenu, -1 without a
// text closes it, and any other negative id is a check item. The nesting exists only in the order
// of the opening and closing rows.
void MenuRow(int id, const char* text, int image = -1)
{
    // A row past the end is dropped rather than written out of bounds;
    // the count check below then fails the build of the table.
    if (gMenuRowsUsed < kMenuRowCount)
        gMenuRows[gMenuRowsUsed] = LMenuItem{id, text, image};
    // Counts dropped rows as well. With one row too many the counter ends at 392, which differs
    // from kMenuRowCount and so rejects the table; counting only the stored rows would hide the
    // loss.
    ++gMenuRowsUsed;
}
void MenuItem(int id, const char* text) { MenuRow(id, text); }
// The sign marks the row as a check item, so 1019 is stored as -1019 and a reader has to negate it
// to get the command back. Command 1 cannot be used here, because -1 already means the opening or
// closing of a submenu.
void MenuCheck(int id, const char* text) { MenuRow(-id, text); }
void MenuSeparator() { MenuRow(0, nullptr); }
void MenuOpen(const char* text) { MenuRow(-1, text); }
// Closes the submenu opened last. Each MenuOpen needs one such row, and a missing one shifts the
// following menus a level deeper.
void MenuEnd() { MenuRow(-1, nullptr); }

// Adds 35 rows, among them one nested submenu. The order of the calls is the order on screen, and
// the ids need not rise with it.
void FileMenu()
{
    MenuOpen("File");
    MenuItem(1000, "New...");
    MenuItem(1001, "New Blank Treble Score");
    MenuItem(1156, "New Blank Grand Staff Score");
    MenuItem(1151, "New Blank Tablature Score");
    MenuItem(1155, "New Blank Drum Kit Score");
    // Ctrl+M's score, which the menus showed nowhere.
    MenuItem(2171, "New Blank Numbered Score");
    MenuItem(1002, "Open...");
    MenuItem(1003, "Close");
    MenuSeparator();
    MenuItem(1004, "Save");
    MenuItem(1005, "Save As...");
    MenuSeparator();
    MenuItem(1052, "Import MIDI...");
    MenuItem(1361, "Import MusicXML...");
    MenuItem(1362, "Import from image file...");
    MenuItem(1007, "Export MIDI...");
    MenuItem(1105, "Export Audio...");
    MenuItem(1006, "Export Image...");
    MenuItem(1102, "Export PDF...");
    MenuItem(1390, "Export");
    MenuSeparator();
    MenuItem(1357, "Send File...");
    MenuOpen("Cloud Upload/Download");
    // These rows call MenuRow directly because MenuItem takes no image and leaves it at -1. The
    // two rows of one service share an image number.
    MenuRow(1353, "Save Score to Dropbox", 500);
    MenuRow(1354, "Download Score from Dropbox", 500);
    MenuRow(1355, "Save Score to Google Drive", 501);
    MenuRow(1356, "Download Score from Google Drive", 501);
    MenuEnd();
    MenuSeparator();
    MenuItem(1008, "Print...");
    MenuItem(1330, "Print Preview...");
    MenuSeparator();
    // The Score menu has a row with this same caption under id 1124, so the id, not the text,
    // tells the two apart.
    MenuCheck(1019, "Score Settings...");
    MenuEnd();
}

void EditMenu()
{
    MenuOpen("Edit");
    MenuItem(1012, "Undo");
    MenuItem(1013, "Redo");
    MenuSeparator();
    MenuItem(1009, "Cut");
    MenuItem(1010, "Copy");
    MenuItem(1011, "Paste");
    MenuItem(1017, "Delete");
    MenuSeparator();
    MenuItem(1072, "Layout...");
    // The submenu and its first item share a caption. The opening row carries -1 and no command of
    // its own; command 1014 belongs to the item.
    MenuOpen("Auto Format");
    MenuItem(1014, "Auto Format");
    MenuItem(1064, "Auto Format Measure");
    MenuItem(1065, "Auto Format New Notes");
    MenuItem(1383, "Strict Auto Format");
    MenuEnd();
    MenuSeparator();
    MenuItem(1015, "Insert Measure");
    MenuItem(1016, "Append Measure");
    MenuItem(1066, "Move Measure To Previous Staff");
    MenuItem(1067, "Move Measure To Next Staff");
    MenuOpen("Measure Layout");
    MenuCheck(1281, "On New System");
    MenuCheck(1282, "On New Page");
    // Two closing rows in a row: the first ends "Measure Layout", the second the Edit menu itself.
    MenuEnd();
    MenuEnd();
}

// Reaches the deepest nesting of this menu in "Guitar Chord", whose "Default" submenu is a third
// level.
void ViewMenu()
{
    MenuOpen("View");
    MenuItem(1135, "Zoom In");
    MenuItem(1136, "Zoom Out");
    MenuItem(1290, "Set Zoom Percentage");
    MenuItem(1301, "Fit to View");
    MenuSeparator();
    MenuOpen("Page Arrangement");
    MenuItem(1039, "Horizontal");
    MenuItem(1040, "Vertical");
    MenuEnd();
    MenuItem(1100, "Show Toolboxes");
    MenuItem(1388, "Hide Toolboxes");
    MenuSeparator();
    MenuOpen("Display Note Name");
    MenuItem(1170, "Enable for Selected Notes");
    MenuItem(1171, "Disable for Selected Notes");
    MenuSeparator();
    MenuItem(1172, "Enable for All Notes");
    MenuItem(1173, "Disable for All Notes");
    MenuSeparator();
    MenuItem(1174, "Show Note Name as Default");
    MenuEnd();
    MenuOpen("Guitar Chord");
    MenuItem(1310, "Show Name only");
    MenuItem(1311, "Show Diagram only");
    MenuItem(1312, "Show Name and Diagram");
    // The three captions from above come back inside this submenu with other ids, 1313 to 1315
    // instead of 1310 to 1312, so a search by caption finds two rows for each.
    MenuOpen("Default");
    MenuItem(1313, "Show Name only");
    MenuItem(1314, "Show Diagram only");
    MenuItem(1315, "Show Name and Diagram");
    MenuSeparator();
    MenuItem(2210, "Font Style...");
    // Three levels close here, from the inside out: "Default", "Guitar Chord" and View.
    MenuEnd();
    MenuEnd();
    MenuEnd();
}

// Opens a submenu with check items for three consecutive ids and leaves it open, so the caller
// must add the MenuEnd. With first = 1030 the rows get 1030, 1031 and 1032, stored negated. It
// adds four rows, or five when a "None" row is asked for.
void MenuRepetition(const char* title, int first, int none)
{
    MenuOpen(title);
    MenuCheck(first, "First System Only");
    MenuCheck(first + 1, "First System on Every Page");
    MenuCheck(first + 2, "Every System");
    // Zero means that the submenu offers no "None" row. Its id is passed separately because it
    // does not follow the other three: 2092 goes with 1030 to 1032.
    if (none)
        MenuCheck(none, "None");
}

// Adds 44 rows, more than its lines suggest, since each MenuRepetition call stands for four or
// five of them.
void ScoreMenu()
{
    MenuOpen("Score");
    MenuItem(1020, "Set Title...");
    MenuItem(1152, "Set Composer...");
    MenuItem(1153, "Set Lyricist...");
    MenuItem(1154, "Set Copyright...");
    MenuSeparator();
    MenuCheck(1124, "Score Settings...");
    MenuCheck(1021, "Parts and Staves...");
    MenuSeparator();
    MenuRepetition("Set Part Label Repetition", 1024, 0);
    // The part label submenu is still open at this point, so the full label submenu becomes its
    // last entry, after the rows 1024 to 1026. The two MenuEnd calls below close first this one
    // and then the part label submenu.
    MenuRepetition("Set Full Label Repetition", 1027, 0);
    MenuEnd();
    MenuEnd();
    // Unlike the label submenus, this one and the two after it are closed at once and stand side
    // by side in the Score menu.
    MenuRepetition("Set Clef Repetition", 1030, 2092);
    MenuEnd();
    MenuRepetition("Set Key Signature Repetition", 1033, 2093);
    MenuEnd();
    MenuRepetition("Set Time Signature Repetition", 1036, 2094);
    MenuEnd();
    MenuSeparator();
    MenuItem(2054, "Onscreen Keyboard...");
    MenuItem(5001, "Transcribe...");
    MenuItem(1051, "Transpose...");
    MenuSeparator();
    MenuItem(1139, "Add/Edit Tempo...");
    MenuEnd();
}

// Adds n rows from two parallel arrays, where an id of 0 gives a separator and its text is not
// read. It can make only plain items and separators; a check item or a row with an image needs its
// own call. An n of 0 adds nothing.
void MenuItems(const int* ids, const char* const* texts, int n)
{
    for (int i = 0; i < n; ++i) {
        if (ids[i] == 0)
            MenuSeparator();
        else
            MenuItem(ids[i], texts[i]);
    }
}

// Takes the length from the arrays themselves, so both arguments must be real arrays and not
// pointers. The assertion stops the build when the lengths differ, but it cannot see texts in the
// wrong order: a separator's 0 needs a nullptr at the same place to keep the later captions beside
// their ids. It expands to two statements and therefore needs a braced block around it.
#define MENU_ITEMS(ids, texts) \
    static_assert(sizeof ids / sizeof ids[0] == sizeof texts / sizeof texts[0]);                                       \
    MenuItems(ids, texts, int(sizeof ids / sizeof ids[0]))

// Adds one submenu of Notation with ten submenus inside it, 105 rows in all. Each pair of arrays
// sits in its own braces, so the names ids and texts can be used again for the next submenu.
void MoreSymbolsMenu()
{
    MenuOpen("More Symbols");
    MenuOpen("Accidental");
    {
        // Place in the array decides place in the menu, not the number: 2097 and 2098 come before
        // 2096 here.
        static const int ids[] = {2099, 0, 2097, 2098, 2096, 2100, 2101};
        static const char* const texts[] = {"None", nullptr, "Natural", "Sharp", "Flat", "Double Sharp", "Double Flat"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Duration");
    {
        static const int ids[] = {2103, 2104, 2105, 2106, 2107, 2108, 2109};
        static const char* const texts[] = {"Whole/Semibreve",      "Half/Minim",
                                            "Quarter/Crotchet",     "Eighth/Quaver",
                                            "Sixteenth/Semiquaver", "Thirty-second/Demisemiquaver",
                                            "Sixty-fourth/hemidemisemiquaver"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Dots");
    {
        static const int ids[] = {2110, 0, 2111, 2112, 2113};
        static const char* const texts[] = {"None", nullptr, "One", "Two", "Three"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Grace Note");
    {
        static const int ids[] = {2114, 2115, 0, 2116, 2117};
        static const char* const texts[] = {"Add Acciaccatura", "Add Appoggiatura", nullptr, "Convert to Acciaccatura",
                                            "Convert to Appoggiatura"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Arpeggio");
    {
        static const int ids[] = {2118, 0, 2119, 2120, 2121};
        static const char* const texts[] = {"None", nullptr, "Wave", "Wave Up", "Wave Down"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Articulations");
    {
        // Two ids are moved out of their numeric order: 2155 and 2159 stand in the first group, so
        // the later groups skip them. Sorting this array would put the captions below beside the
        // wrong commands.
        static const int ids[] = {2149, 0,    2150, 2151, 2155, 2159, 0,    2152, 2153,
                                  2154, 0,    2156, 2157, 2158, 0,    2160, 2161};
        static const char* const texts[] = {"None",          nullptr,          "Staccato",       "Staccatissimo",
                                            "Fermata",       "Natural Open",   nullptr,          "Accent",
                                            "Accent Strong", "Tenuto",         nullptr,          "Pizzicato Left",
                                            "Pizzicato Snap", "Pizzicato Nail", nullptr,         "Up Bow",
                                            "Down Bow"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Slide");
    {
        // Sixteen entries of which three are separators, giving groups of one, four, four and four
        // items.
        static const int ids[] = {2134, 0, 2122, 2123, 2124, 2125, 0, 2126, 2127, 2128, 2129, 0, 2130, 2131, 2132, 2133};
        static const char* const texts[] = {"Shift Slide",   nullptr,         "Slide in above", "Slide in below",
                                            "Slide out up",  "Slide out down", nullptr,         "Plop",
                                            "Scoop",         "Doit",          "Fall",           nullptr,
                                            "Plop (Wavy)",   "Scoop (Wavy)",  "Doit (Wavy)",    "Fall (Wavy)"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Glissando");
    {
        static const int ids[] = {2135, 0, 2136, 2137, 2138};
        static const char* const texts[] = {"None", nullptr, "Glissando - Wavy", "Glissando - Straight", "Portamento"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Tremolo");
    {
        static const int ids[] = {2139, 0, 2140, 2141, 2142, 2143, 2144, 0, 2145, 2146, 2147, 2148};
        static const char* const texts[] = {"None",
                                            nullptr,
                                            "Eighth through stem",
                                            "16th through stem",
                                            "32nd through stem",
                                            "64th through stem",
                                            "Buzz roll",
                                            nullptr,
                                            "Eighth between notes",
                                            "16th between notes",
                                            "32nd between notes",
                                            "64th between notes"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Strings");
    {
        static const int ids[] = {2211, 0, 2212, 2213};
        static const char* const texts[] = {"None", nullptr, "Hammer On", "Pull Off"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    // Closes "More Symbols" itself; the row before it closed "Strings".
    MenuEnd();
}

// Adds 226 rows, more than half of the table, with the 105 of MoreSymbolsMenu included. That
// function may only be called while the Notation menu is open, since it relies on the caller for
// its place.
void NotationMenu()
{
    MenuOpen("Notation");
    MenuOpen("Notes");
    {
        // The notes have the even ids from 4010 to 4022, and the rest of the same length has the
        // next odd one: the quarter note is 4014 and the quarter rest 4015.
        static const int ids[] = {4010, 4012, 4014, 4016, 4018, 4020, 4022};
        static const char* const texts[] = {"Whole/Semibreve Note",
                                            "Half/Minim Note",
                                            "Quarter/Crotchet Note",
                                            "Eighth/Quaver Note",
                                            "Sixteenth/Semiquaver Note",
                                            "Thirty-second/Demisemiquaver Note",
                                            "Sixty-fourth/Hemidemisemiquaver Note"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Rests");
    {
        // The multi-measure rest has no matching note and stands outside the odd series, so this
        // array is one entry longer than that of the notes.
        static const int ids[] = {4000, 4011, 4013, 4015, 4017, 4019, 4021, 4023};
        static const char* const texts[] = {"MultiMeasure rest",
                                            "Whole/Semibreve Rest",
                                            "Half/Minim Rest",
                                            "Quarter/Crotchet Rest",
                                            "Eighth/Quaver Rest",
                                            "Sixteenth/Semiquaver Rest",
                                            "Thirty-second/Demisemiquaver Rest",
                                            "Sixty-fourth/Hemidemisemiquaver Rest"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Beams");
    MenuItem(4108, "Automatic beam");
    MenuItem(4109, "Break (Primary) beam");
    MenuItem(4110, "Break through secondary 16th beam");
    MenuItem(4111, "Break through secondary 32nd beam");
    MenuItem(4112, "Break through secondary 64th beam");
    MenuSeparator();
    // The reason why this submenu is written out call by call: MENU_ITEMS cannot make a check
    // item.
    MenuCheck(1162, "Automatic Beam Mode");
    MenuEnd();
    MenuOpen("Dynamics");
    {
        // The rows go from the softest to the loudest, while the ids run outwards from the middle:
        // even ones fall from 4044 to 4038, then odd ones rise from 4037 to 4043. The last two
        // rows are the hairpins.
        static const int ids[] = {4044, 4042, 4040, 4038, 4037, 4039, 4041, 4043, 4050, 4051};
        static const char* const texts[] = {"Pianississimo", "Pianissimo",    "Piano",      "Mezzo-piano",
                                            "Mezzo-forte",   "Forte",         "Fortissimo", "Fortississimo",
                                            "Crescendo",     "Decrescendo/Diminuendo"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Accent");
    {
        static const int ids[] = {4045, 4046, 4047, 4048, 4049};
        static const char* const texts[] = {"Sforzato", "Sforzando", "Forzando", "Forte piano", "Rinforzando"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Octave Lines");
    {
        static const int ids[] = {4118, 4119, 4120, 4121};
        static const char* const texts[] = {"8va(One octave higher)", "8vb(One octave lower)",
                                            "15ma(Two octaves higher)", "15mb(Two octaves lower)"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Pedal Lines");
    {
        static const int ids[] = {4123, 4124, 4125, 4126, 4127};
        static const char* const texts[] = {"Pedal", "Pedal (No line)", "Pedal lift", "Pedal lift again",
                                            "Pedal lift finally"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MoreSymbolsMenu();
    MenuSeparator();
    MenuOpen("Clefs");
    {
        static const int ids[] = {4058, 4059, 4060, 4061, 4062, 0, 4063, 0, 4064};
        static const char* const texts[] = {"Treble",  "Bass",      "Alto",   "Tenor",     "Treble 8vb",
                                            nullptr,   "Tablature", nullptr,  "Percussion"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Keys");
    {
        // Seven sharp keys and then seven flat keys, each set in order of growing signature and
        // fenced off by separators. The last entry, 1380, is no key and lies outside the range of
        // the others; it is added as a plain item, without the sign of a check item.
        static const int ids[] = {4066, 0,    4067, 4068, 4069, 4070, 4071, 4072, 4073, 0,
                                  4074, 4075, 4076, 4077, 4078, 4079, 4080, 0,    1380};
        static const char* const texts[] = {
            "C Major/A Minor",  nullptr,           "G Major/E Minor",   "D Major/B Minor",  "A Major/F# Minor",
            "E Major/C# Minor", "B Major/G# Minor", "F# Major/D# Minor", "C# Major/A# Minor", nullptr,
            "F Major/D Minor",  "Bb Major/G Minor", "Eb Major/C Minor",  "Ab Major/F Minor", "Db Major/Bb Minor",
            "Gb Major/Eb Minor", "Cb Major/Ab Minor", nullptr,           "Single Staff Only"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Time");
    {
        static const int ids[] = {4082, 4083, 4084, 4085, 4086, 4087, 4088, 4089, 4090};
        static const char* const texts[] = {"4/4",         "3/4",      "2/4",       "2/2",     "6/8",
                                            "Common Time", "Cut Time", "Free Time", "Custom..."};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuOpen("Volta Bracket");
    {
        static const int ids[] = {4052, 4053, 4054, 4055, 4056};
        static const char* const texts[] = {"Volta", "Prima volta", "Open seconda volta", "Closed seconda volta",
                                            "Terza volta"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
    MenuSeparator();
    MenuItem(4025, "Tuplet");
    MenuItem(4024, "Slur");
    MenuItem(4001, "Phrase Mark");
    MenuSeparator();
    MenuItem(4034, "Text Tool");
    MenuItem(4035, "Lyrics Tool");
    MenuItem(1382, "Lyrics Style...");
    MenuEnd();
}

void VoicesMenu()
{
    MenuOpen("Voices");
    {
        // Three groups of four, each in the order of voices 1 to 4. The display and mute rows are
        // plain items here, not check items.
        static const int ids[] = {4029, 4030, 4031, 4032, 0, 1115, 1116, 1117, 1118, 0, 1126, 1127, 1128, 1129};
        static const char* const texts[] = {"Voice 1",         "Voice 2",         "Voice 3",         "Voice 4",
                                            nullptr,           "Display Voice 1", "Display Voice 2", "Display Voice 3",
                                            "Display Voice 4", nullptr,           "Mute Voice 1",    "Mute Voice 2",
                                            "Mute Voice 3",    "Mute Voice 4"};
        MENU_ITEMS(ids, texts);
    }
    MenuEnd();
}

// The last menu of the table, with nine rows. The three check items need calls of their own.
void PlaybackMenu()
{
    MenuOpen("Playback");
    MenuItem(1041, "Play");
    MenuItem(1042, "Stop");
    MenuItem(3001, "Set Playback Instrument...");
    MenuSeparator();
    MenuCheck(1104, "Play Repeats");
    MenuCheck(1108, "Play Note at Placement");
    MenuCheck(2045, "Enable Metronome");
    MenuEnd();
}

#undef MENU_ITEMS

} // namespace mvmainmenu

// Hands out the finished table and builds it on the first call. The array has static storage and
// stays with this file, so the caller must not free it. The pointer is never null, even when the
// table was rejected; count is then 0 and is what a caller has to test.
const LMenuItem* MVMainDialogMenuRows(int& count)
{
    if (!mvmainmenu::gMenuBuilt) {
        // Set before the rows are added, so a table that fails the count check is not tried again:
        // later calls get 0 rows as well.
        mvmainmenu::gMenuBuilt = true;
        mvmainmenu::gMenuRowsUsed = 0;
        // The seven calls give the menus their order from left to right in the bar.
        mvmainmenu::FileMenu();
        mvmainmenu::EditMenu();
        mvmainmenu::ViewMenu();
        mvmainmenu::ScoreMenu();
        mvmainmenu::NotationMenu();
        mvmainmenu::VoicesMenu();
        mvmainmenu::PlaybackMenu();
        // A table that came out another length is not handed on half
        // built: no rows rather than a menu bar with holes.
        if (mvmainmenu::gMenuRowsUsed != mvmainmenu::kMenuRowCount)
            mvmainmenu::gMenuRowsUsed = 0;
    }
    count = mvmainmenu::gMenuRowsUsed;
    return mvmainmenu::gMenuRows;
}

// Tells whether a build was started, as 1 or 0. It stays 1 however often the rows are asked for,
// and it is 1 also when the count check rejected the table.
int MVMainDialogMenuBuildCount()
{
    return mvmainmenu::gMenuBuilt ? 1 : 0;
}
