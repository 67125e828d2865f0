/*
 * Keeps two singly linked lists of string tunings, one built from a constant table and one of the
 * user's own, and finds, matches and edits their entries. The editing methods touch only the user
 * list: they change it in memory, sort it again when a name was added or changed, and end by
 * returning the result of SaveCustomizedPresets. The lists own their nodes and callers receive
 * pointers into them. Such a pointer survives a sort, but not Init or the deletion of its entry.
 */
#include <cstring>
#include <new>

#include "app/model/MVStringTuning.h"
#include "library/core/LCharsets.h"

namespace {

// One row of the table below. The strings field tells how many entries of notes count; those a row
// leaves out are zero, as aggregate initialisation clears them.
struct MVBuiltInTuning {
    const char* name;
    uint8_t program;
    uint8_t variant;
    uint8_t strings;
    uint8_t frets;
    uint8_t notes[MVStringTuningProps::kMaxStrings];
};

// From the window's first string (the bottom line) to string 1.
const MVBuiltInTuning kMVBuiltInTunings[] = {
    {"Dulcimer - DAA", 15, 0, 3, 14, {50, 57, 69}},
    {"Dulcimer - DAD", 15, 0, 3, 14, {62, 57, 50}},
    {"Guitar - Standard", 24, 0, 6, 21, {40, 45, 50, 55, 59, 64}},
    {"Guitar - D Tuning", 24, 0, 6, 21, {38, 45, 50, 54, 57, 62}},
    {"Guitar - Double D", 24, 0, 6, 21, {38, 45, 50, 55, 59, 62}},
    {"Guitar - Drop D", 24, 0, 6, 21, {38, 45, 50, 55, 59, 64}},
    {"Guitar - G Tuning", 24, 0, 6, 21, {38, 43, 50, 55, 59, 62}},
    {"Guitar - 7 String", 24, 0, 7, 21, {35, 40, 45, 50, 55, 59, 64}},
    {"Guitar - 8 String", 24, 0, 8, 21, {30, 35, 40, 45, 50, 55, 59, 64}},
    {"Ukulele", 24, 1, 4, 19, {67, 60, 64, 69}},
    {"Ukulele - D Tuning", 24, 1, 4, 19, {69, 62, 66, 71}},
    {"Ukulele - Low G", 24, 1, 4, 19, {55, 60, 64, 69}},
    {"Guitar - 12 String", 25, 1, 6, 21, {40, 45, 50, 55, 59, 64}},
    {"Mandolin", 25, 2, 4, 20, {55, 62, 69, 76}},
    {"Guitar - 8-string Hawaiian Steel", 26, 1, 8, 21, {36, 40, 48, 52, 55, 57, 60, 64}},
    {"Guitar - 10-string Hawaiian Steel", 26, 1, 10, 21, {35, 38, 40, 42, 44, 47, 51, 52, 54, 56}},
    {"Bass - 4 String", 33, 0, 4, 19, {28, 33, 38, 43}},
    {"Bass - 5 String", 33, 0, 5, 19, {23, 28, 33, 38, 43}},
    {"Bass - 6 String", 33, 0, 6, 19, {23, 28, 33, 38, 43, 48}},
    {"Bass - 7 String", 33, 0, 7, 19, {18, 23, 28, 33, 38, 43, 48}},
    {"Sitar - Talvoren", 104, 0, 7, 22, {53, 48, 43, 36, 55, 60, 72}},
    {"Sitar - Mirsadel", 104, 1, 6, 22, {53, 43, 36, 55, 60, 72}},
    {"Banjo - 4 String", 105, 0, 4, 19, {50, 55, 59, 62}},
    {"Banjo - C Tuning", 105, 0, 5, 19, {67, 48, 55, 59, 62}},
    {"Banjo - D Tuning", 105, 0, 5, 19, {67, 50, 54, 57, 62}},
    {"Banjo - Double C", 105, 0, 5, 19, {67, 48, 55, 60, 62}},
    {"Banjo - G Modal", 105, 0, 5, 19, {67, 50, 55, 60, 62}},
    {"Banjo - G Tuning", 105, 0, 5, 19, {67, 50, 55, 59, 62}},
    {"Banjo - Plectrum", 105, 0, 4, 19, {50, 55, 59, 62}},
    {"Banjo - Tenor", 105, 0, 4, 19, {60, 67, 74, 81}},
    {"Lute", 24, 255, 6, 12, {43, 48, 53, 57, 62, 67}},
    {"Vihuela", 25, 255, 6, 5, {45, 50, 55, 59, 64, 69}},
    {"Gamba", 42, 255, 6, 20, {38, 43, 48, 52, 57, 62}},
};

// Returns the first entry whose name is equal byte for byte, so case matters. A null or empty name
// finds nothing, and a null head is an empty list.
MVStringTuningPreset* MVPresetsFind(MVStringTuningPreset* head, const char* name)
{
    if (!name || !*name)
        return nullptr;
    for (MVStringTuningPreset* p = head; p; p = p->next)
        if (std::strcmp(p->name, name) == 0)
            return p;
    return nullptr;
}

} // namespace

// The name is copied into the preset's fixed buffer and cut if it does not fit, so presetName need
// not outlive the call.
MVStringTuningPreset::MVStringTuningPreset(const char* presetName, uint8_t program, uint8_t variant, uint8_t count,
                                           uint8_t frets, uint8_t extra, const uint8_t* notes)
    : tuning(program, variant, count, frets, extra, notes)
{
    if (presetName)
        utf8strlcpy(name, presetName, sizeof(name));
}

MVStringTuningPreset::MVStringTuningPreset(const char* presetName, const MVStringTuningProps& props) : tuning(props)
{
    if (presetName)
        utf8strlcpy(name, presetName, sizeof(name));
}

MVStringTuningPresets& MVStringTuningPresets::GetInstance()
{
    static MVStringTuningPresets instance;
    static bool loaded = false;
    if (!loaded) {
        // Set before the load, so a call to GetInstance from within it returns the instance and
        // does not load again. A failed load is not repeated here either.
        loaded = true;
        instance.LoadCustomizedPresets();
    }
    return instance;
}

MVStringTuningPresets::MVStringTuningPresets() { BuildBuiltIn(); }

void MVStringTuningPresets::FreeList(MVStringTuningPreset*& head)
{
    // The next pointer must be read before its node is deleted. As head is a reference, the
    // caller's list ends up null and can be filled or freed again.
    while (head) {
        MVStringTuningPreset* next = head->next;
        delete head;
        head = next;
    }
}

void MVStringTuningPresets::BuildBuiltIn()
{
    FreeList(m_builtIn);
    // Appending through the address of the last link keeps the table's order, on which MatchTuning
    // and GetDefaultTuning rely when several entries fit.
    MVStringTuningPreset** tail = &m_builtIn;
    for (const MVBuiltInTuning& t : kMVBuiltInTunings) {
        MVStringTuningPreset* preset =
            new (std::nothrow) MVStringTuningPreset(t.name, t.program, t.variant, t.strings, t.frets, 0, t.notes);
        // Out of memory, the list ends at the last row that was built and stays usable.
        if (!preset)
            break;
        *tail = preset;
        tail = &preset->next;
    }
}

// Starts over with both lists. Preset pointers obtained earlier are dangling afterwards.
bool MVStringTuningPresets::Init()
{
    BuildBuiltIn();
    FreeList(m_user);
    return LoadCustomizedPresets();
}

MVStringTuningPresets::~MVStringTuningPresets()
{
    FreeList(m_builtIn);
    FreeList(m_user);
}

MVStringTuningPreset* MVStringTuningPresets::FindUser(const char* name) const { return MVPresetsFind(m_user, name); }

// The built-in list is asked first, so its entry hides a user preset of the same name. The flag is
// false both for a user preset and when nothing was found.
const MVStringTuningPreset* MVStringTuningPresets::FindPreset(const char* name, bool& builtIn) const
{
    builtIn = false;
    if (const MVStringTuningPreset* p = MVPresetsFind(m_builtIn, name)) {
        builtIn = true;
        return p;
    }
    return FindUser(name);
}

void MVStringTuningPresets::SortUser()
{
    // Insertion sort by bytes: the list is short and mostly sorted.
    MVStringTuningPreset* sorted = nullptr;
    // Nodes are relinked, not copied, so pointers to them stay valid. Bytes decide the order: "Z"
    // comes before "a". Equal names keep their order, because the walk passes entries that compare
    // equal.
    while (m_user) {
        MVStringTuningPreset* p = m_user;
        m_user = p->next;
        MVStringTuningPreset** link = &sorted;
        while (*link && std::strcmp((*link)->name, p->name) <= 0)
            link = &(*link)->next;
        p->next = *link;
        *link = p;
    }
    m_user = sorted;
}

// Sets exists only when the name is taken by either list; a false result without it means a bad
// argument, no memory or a failed save.
bool MVStringTuningPresets::AddPreset(const char* name, const MVStringTuningProps& tuning, bool& exists)
{
    exists = false;
    if (!name || !*name || tuning.stringCount == 0 || tuning.stringCount > MVStringTuningProps::kMaxStrings)
        return false;
    bool builtIn = false;
    char cut[260];
    // The name is cut before the lookup, so that the comparison uses what would be stored. Two
    // long names that differ only beyond the cut count as the same.
    utf8strlcpy(cut, name, sizeof(cut));
    if (FindPreset(cut, builtIn)) {
        exists = true;
        return false;
    }
    MVStringTuningPreset* preset = new (std::nothrow) MVStringTuningPreset;
    if (!preset)
        return false;
    std::memcpy(preset->name, cut, sizeof(cut));
    preset->tuning = tuning;
    preset->next = m_user;
    m_user = preset;
    SortUser();
    return SaveCustomizedPresets();
}

bool MVStringTuningPresets::RenamePreset(const MVStringTuningPreset* preset, const char* name)
{
    // The lookup by name yields a node that can be changed, and refuses a preset whose name is not
    // in the user list.
    MVStringTuningPreset* own = preset ? FindUser(preset->name) : nullptr;
    if (!own || !name || !*name)
        return false;
    // A name another preset has would make this one vanish from the file
    // at the next start: the reader keeps only the first of a name.
    char cut[sizeof own->name];
    utf8strlcpy(cut, name, sizeof(cut));
    bool builtIn = false;
    const MVStringTuningPreset* other = FindPreset(cut, builtIn);
    // Finding the preset itself is no conflict, so renaming it to its present name goes through.
    if (other && other != own)
        return false;
    std::memcpy(own->name, cut, sizeof(cut));
    SortUser();
    return SaveCustomizedPresets();
}

bool MVStringTuningPresets::DeletePreset(const char* name)
{
    if (!name || !*name)
        return false;
    // Walking the links instead of the nodes lets the first entry be removed like any other,
    // without a special case for m_user.
    for (MVStringTuningPreset** link = &m_user; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->name, name) != 0)
            continue;
        MVStringTuningPreset* gone = *link;
        *link = gone->next;
        // The name passed in may be this node's own buffer, so it must not be read from here on.
        delete gone;
        return SaveCustomizedPresets();
    }
    return false;
}

// The preset is identified by its address in the user list, not by its name, so a built-in preset
// or a copy is refused.
bool MVStringTuningPresets::UpdatePreset(const MVStringTuningPreset* preset, const MVStringTuningProps& tuning)
{
    if (!preset || tuning.stringCount == 0 || tuning.stringCount > MVStringTuningProps::kMaxStrings)
        return false;
    for (MVStringTuningPreset* p = m_user; p; p = p->next) {
        if (p != preset)
            continue;
        // An unchanged tuning also returns false, and nothing is written.
        if (p->tuning == tuning)
            return false;
        p->tuning = tuning;
        return SaveCustomizedPresets();
    }
    return false;
}

// Prefers, in this order, a built-in entry with both tuning and name, a user entry with both, the
// first built-in with the tuning, and the first user entry with it. "Banjo - 4 String" and "Banjo
// - Plectrum" have the same values, so only the name can select the second.
const MVStringTuningPreset* MVStringTuningPresets::MatchTuning(const char* name, const MVStringTuningProps& tuning,
                                                               bool& builtIn) const
{
    const bool named = name && *name;
    const MVStringTuningPreset* firstBuiltIn = nullptr;
    const MVStringTuningPreset* firstUser = nullptr;
    for (const MVStringTuningPreset* p = m_builtIn; p; p = p->next) {
        if (p->tuning != tuning)
            continue;
        if (!firstBuiltIn)
            firstBuiltIn = p;
        // Without a name the first entry with the tuning is good enough and ends the search.
        if (!named || std::strcmp(p->name, name) == 0) {
            builtIn = true;
            return p;
        }
    }
    for (const MVStringTuningPreset* p = m_user; p; p = p->next) {
        if (p->tuning != tuning)
            continue;
        if (!firstUser)
            firstUser = p;
        if (!named || std::strcmp(p->name, name) == 0) {
            builtIn = false;
            return p;
        }
    }
    // No entry had both. The flag follows the fallback and is false when the result is null.
    builtIn = firstBuiltIn != nullptr;
    return firstBuiltIn ? firstBuiltIn : firstUser;
}

// The earliest entry wins, so the order of the table's rows picks the default: program 24 with 6
// strings gives "Guitar - Standard", not "Lute", which has the same two values further down. User
// presets count only when no built-in one fits.
const MVStringTuningPreset* MVStringTuningPresets::GetDefaultTuning(uint8_t program, uint8_t count) const
{
    for (const MVStringTuningPreset* p = m_builtIn; p; p = p->next)
        if (p->tuning.instrument == program && p->tuning.stringCount == count)
            return p;
    for (const MVStringTuningPreset* p = m_user; p; p = p->next)
        if (p->tuning.instrument == program && p->tuning.stringCount == count)
            return p;
    return nullptr;
}
