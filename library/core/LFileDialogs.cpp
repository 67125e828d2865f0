/*
 * Runs the modal open, folder and save panels behind LFile's Browse functions, and empties the
 * trash. A dialog function sets up a PFilePanel, may attach a type pop-up built from the filter,
 * runs it over the view's window, then copies the accepted path to the caller and registers it
 * with the bookmark manager. LParseFileTypes turns the filter into one flat extension list plus a
 * start index per group, and LFileTypesOfGroup cuts one group out of it again.
 * LSavePanelFileTypesControl acts as the panel's delegate and applies the selected group's
 * extensions, so it must go before its panel does.
 */
#include "library/core/LFileDialogs.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "library/core/LFile.h"
#include "library/core/LSandboxBookmarks.h"
#include "library/core/LStringList.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PTextLayout.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

// Asks the save dialog's extension questions. While it is null no question is put, and a name with
// a missing or different extension is accepted as typed.
LFileDialogAlertFunction gLFileDialogAlert = nullptr;

// The width of text as one line in the system font; LParseFileTypes uses it to find the widest
// group name.
double LFileDialogMeasure(const char* text)
{
    PFont* font = PFontCreateSystemFont(PFontGetSystemFontSize());
    const double width = PTextMeasureLine(font, text, std::strlen(text)).width;
    if (font)
        font->Release();
    return width;
}

// Uses stat, so a link to a folder counts as a folder; a null, empty or unreachable path does not.
bool LFileDialogIsFolder(const char* path)
{
    struct stat st;
    return path && path[0] && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A chosen path into a caller buffer; false (buffer untouched) when it
// does not fit: a cut path names another file.
bool LFileDialogStore(char* out, const char* path)
{
    const size_t length = path ? std::strlen(path) : 0;
    // 259 bytes and the closing zero just fill a 260-byte buffer. An empty text is refused as
    // well, so storing a folder that could not be determined leaves the caller's old folder in
    // place.
    if (!out || length == 0 || length > 259)
        return false;
    std::memcpy(out, path, length + 1);
    return true;
}

// The folder of the path into folder[260]; empty when it has none or the
// path is too long.
void LFileDialogFolderOf(const char* path, char* folder)
{
    folder[0] = 0;
    if (!path || std::strlen(path) > 259 || !LFile::_GetFolderFromPath(folder, path))
        folder[0] = 0;
}

// The first chosen path; null when the panel holds none or it is too long
// for the callers' 260-byte buffers.
const char* LFileDialogFirstPath(const PFilePanel& panel)
{
    const char* path = panel.GetPathAt(0);
    return path && std::strlen(path) <= 259 ? path : nullptr;
}

// Without a manager this does nothing, and the dialog still succeeds.
void LFileDialogRegister(const char* path)
{
    if (LSandboxBookmarkManager* manager = LSandboxBookmarkManager::Create())
        manager->InstanceAddFilePath(path, nullptr, false, false, nullptr);
}

// The texts' pointers, for the panel's plain-type setters; valid while the
// texts are.
LVector<const char*> LFileDialogPointers(const LFileTypeTexts& texts)
{
    LVector<const char*> out;
    for (uint64_t i = 0; i < texts.GetCount(); ++i)
        out.Add(texts[i].GetString());
    return out;
}

// The run of a panel over the view's window: the window is brought out
// first when hidden.
PFilePanelResponse LFileDialogRun(PFilePanel& panel, PView* view)
{
    // A null view gives a null parent, and the panel runs without a parent window.
    PWindow* parent = view ? view->GetWindow() : nullptr;
    if (parent && !parent->IsVisible())
        parent->OrderFront();
    return panel.RunModal(parent);
}

// The panel's type pop-up from a filter; null when the filter has no
// group or no extension.
struct LFileDialogTypes {
    // extensions is one flat list across the groups; names and indices hold one entry per group,
    // in the same order.
    LFileTypeTexts extensions, names;
    LVector<int64_t> indices;
    // 1-based; 0 means that neither the caller nor the default extension has picked a group.
    int64_t group = 0;
    double width = 0;
    // Owned here. Its destructor still calls the panel, so declare this struct after the PRef that
    // holds the panel: locals are destroyed in reverse order, and the control then goes first.
    LSavePanelFileTypesControl* control = nullptr;

    LFileDialogTypes(PFilePanel& panel, const char* filter, const char* defaultExtension, int64_t startGroup,
                     bool save)
    {
        // A start group of 1 or more is kept by the parser; 0 lets it put in the group that
        // contains the default extension. If none does, 0 remains and the control raises it to 1.
        group = startGroup;
        LParseFileTypes(extensions, indices, names, defaultExtension, &group, &width, filter);
        // A filter with nothing but "*.*" yields a name but no extension, so it gets no pop-up.
        if (names.GetCount() > 0 && extensions.GetCount() > 0)
            control = LSavePanelFileTypesControl::InitWithSavePanel(&panel, &names, &extensions, &indices, group,
                                                                    width, save);
    }
    ~LFileDialogTypes() { delete control; }
    // 0 stands for "no pop-up", as real groups start at 1.
    int64_t Chosen() const { return control ? control->GetSelectedGroup() : 0; }
};

} // namespace

void LFileSetDialogAlertFunction(LFileDialogAlertFunction function)
{
    gLFileDialogAlert = function;
}

// Ignores case and one leading dot on either side, so ".PNG" equals "png". A null on either side
// is never equal, not even to another null.
bool LFileExtensionsEqual(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    if (*a == '.')
        ++a;
    if (*b == '.')
        ++b;
    return strcasecmp(a, b) == 0;
}

// The filter is a run of zero-terminated pairs, name then patterns, closed by an empty name.
// "Images\0*.png;*.jpg\0Text\0*.txt\0\0" gives the names Images and Text, the extensions png, jpg
// and txt, and the first indices 0 and 2. With the default extension ".txt" and a group of 0 on
// entry, the group becomes 2.
void LParseFileTypes(LFileTypeTexts& extensions, LVector<int64_t>& firstIndices, LFileTypeTexts& groupNames,
                     const char* defaultExtension, int64_t* defaultGroup, double* widestName, const char* filter)
{
    // Returns before the lists are reset, so an empty filter leaves the caller's lists, group and
    // width as they were.
    if (!filter || !filter[0])
        return;
    extensions = LFileTypeTexts();
    firstIndices = LVector<int64_t>();
    groupNames = LFileTypeTexts();
    double widest = 0;
    int64_t found = 0;
    const char* p = filter;
    while (p[0]) {
        const char* name = p;
        // Steps over the name's own zero to the pattern text. The caller's filter must therefore
        // end in two zeros, or the scan runs past its end.
        const char* patterns = name + std::strlen(name) + 1;
        // A name without patterns ends the parse and is not added, which keeps names and indices
        // equal in number.
        if (!patterns[0])
            break;
        groupNames.Add(LStringLongTemplate<char>(name));
        widest = std::max(widest, widestName ? LFileDialogMeasure(name) : 0.0);
        const int64_t group = static_cast<int64_t>(groupNames.GetCount());
        bool first = true;
        // Where this group's extensions will begin in the flat list. If the group adds none, the
        // index equals the start of the next group and its range is empty.
        int64_t firstIndex = static_cast<int64_t>(extensions.GetCount());
        const char* q = patterns;
        while (true) {
            const char* end = std::strchr(q, ';');
            // The last pattern has no ';' after it and runs to the terminating zero.
            const uint64_t n = end ? static_cast<uint64_t>(end - q) : std::strlen(q);
            // Spaces around a pattern are not part of it.
            const char* from = q;
            const char* to = q + n;
            while (from < to && *from == ' ')
                ++from;
            while (to > from && to[-1] == ' ')
                --to;
            const uint64_t length = static_cast<uint64_t>(to - from);
            if (length == 3 && std::memcmp(from, "*.*", 3) == 0) {
                // -1 marks a group that accepts any file. Only a leading "*.*" sets it; after
                // another pattern, as in "*.txt;*.*", it is passed over and the group stays
                // limited to txt.
                if (first)
                    firstIndex = -1;
            } else if (length > 2 && from[0] == '*' && from[1] == '.') {
                // Stored without "*.", so "*.tar.gz" becomes "tar.gz". Patterns of another form,
                // such as "a*.txt" or a bare "*.", add no extension.
                LStringLongTemplate<char> ext;
                ext.Append(from + 2, length - 2);
                extensions.Add(ext);
                // The first group holding the default extension wins, since found is no longer 0
                // when a later group lists it too.
                if (found == 0 && defaultExtension && LFileExtensionsEqual(ext.GetString(), defaultExtension))
                    found = group;
            }
            // Blank pieces do not count as the first pattern: in "; *.*" the "*.*" still marks the
            // group as open to any file.
            if (length > 0)
                first = false;
            if (!end)
                break;
            q = end + 1;
        }
        firstIndices.Add(firstIndex);
        // Skips the patterns and their zero to the next name; the closing empty name ends the
        // loop.
        p = patterns + std::strlen(patterns) + 1;
    }
    if (widestName)
        *widestName = widest;
    // A group the caller already chose (1 or more) is not overridden by the default extension.
    if (defaultGroup && *defaultGroup < 1 && found > 0)
        *defaultGroup = found;
}

// Fills out with the extensions of a 1-based group. False, with out empty, for a group out of
// range or one marked -1; a group without usable patterns gives true with an empty list.
bool LFileTypesOfGroup(const LFileTypeTexts& extensions, const LVector<int64_t>& firstIndices, int64_t group,
                       LFileTypeTexts& out)
{
    out = LFileTypeTexts();
    const int64_t count = static_cast<int64_t>(firstIndices.GetCount());
    if (group < 1 || group > count)
        return false;
    const int64_t from = firstIndices[group - 1];
    if (from < 0)
        return false;
    int64_t to = static_cast<int64_t>(extensions.GetCount());
    // group is 1-based and the array 0-based, so firstIndices[group] is already the following
    // group's start. With indices 0 and 2, group 1 covers entries 0 and 1.
    if (group < count && firstIndices[group] >= 0)
        to = std::min(to, firstIndices[group]);
    for (int64_t i = from; i < to; ++i)
        out.Add(extensions[i]);
    return true;
}

// Returns null instead of a control when an argument is missing, a list is empty, or names and
// indices differ in number, because the constructor pairs them by position. The caller owns the
// result and deletes it before the panel goes.
LSavePanelFileTypesControl* LSavePanelFileTypesControl::InitWithSavePanel(
    PFilePanel* panel, const LFileTypeTexts* groups, const LFileTypeTexts* types, const LVector<int64_t>* indices,
    int64_t defaultGroup, double maxGroupNameWidth, bool isSavePanel)
{
    if (!panel || !groups || !types || !indices || groups->IsEmpty() || types->IsEmpty() || indices->IsEmpty() ||
        indices->GetCount() != groups->GetCount())
        return nullptr;
    return new LSavePanelFileTypesControl(panel, *groups, *types, *indices, defaultGroup, maxGroupNameWidth,
                                          isSavePanel);
}

LSavePanelFileTypesControl::LSavePanelFileTypesControl(PFilePanel* panel, const LFileTypeTexts& groups,
                                                       const LFileTypeTexts& types, const LVector<int64_t>& indices,
                                                       int64_t defaultGroup, double width, bool save)
    : m_panel(panel), m_types(types), m_indices(indices), m_width(width), m_save(save)
{
    const int64_t count = static_cast<int64_t>(groups.GetCount());
    // Brings the group into 1..count: 0 selects the first group, and a number beyond the end the
    // last.
    m_selected = std::min(std::max<int64_t>(defaultGroup, 1), count);
    LFileTypeTexts allTypes;
    LVector<size_t> perGroup;
    // The panel takes the types as one flat array plus a count per group: png, jpg and txt with
    // the counts 2 and 1. A "*.*" group contributes the count 0, so the counts still line up with
    // the names.
    for (int64_t g = 1; g <= count; ++g) {
        LFileTypeTexts allowed;
        LFileTypesOfGroup(m_types, m_indices, g, allowed);
        perGroup.Add(static_cast<size_t>(allowed.GetCount()));
        for (const LStringLongTemplate<char>& type : allowed)
            allTypes.Add(type);
    }
    const LVector<const char*> names = LFileDialogPointers(groups);
    const LVector<const char*> typeTexts = LFileDialogPointers(allTypes);
    m_panel->SetTypeGroups(GetLabel(), names.GetItems(), static_cast<size_t>(names.GetCount()), typeTexts.GetItems(),
                           perGroup.GetItems());
    // The panel numbers its groups from 0, this class from 1.
    m_panel->SelectTypeGroup(static_cast<int>(m_selected - 1));
    m_panel->SetDelegate(this);
    // The delegate is set after the selection, so the first group's types are applied by this
    // direct call and not left to a callback.
    HandleSelection();
}

// Takes this object out of the panel as delegate before it dies, so the panel is not left with a
// dangling pointer, and removes the groups. The panel must still exist here.
LSavePanelFileTypesControl::~LSavePanelFileTypesControl()
{
    m_panel->SetDelegate(nullptr);
    m_panel->SetTypeGroups(nullptr, nullptr, 0, nullptr, nullptr);
}

// Reads the selection back from the panel and hands it that group's extensions. For a "*.*" group
// the list is empty, with a count of 0.
void LSavePanelFileTypesControl::HandleSelection()
{
    m_selected = m_panel->GetSelectedTypeGroup() + 1;
    LFileTypeTexts allowed;
    LFileTypesOfGroup(m_types, m_indices, m_selected, allowed);
    const LVector<const char*> types = LFileDialogPointers(allowed);
    m_panel->SetAllowedFileTypes(types.GetItems(), static_cast<size_t>(types.GetCount()));
}

// The index passed in is ignored, as HandleSelection asks the panel itself.
void LSavePanelFileTypesControl::FilePanelDidChooseTypeGroup(PFilePanel*, int)
{
    HandleSelection();
}

// --- The LFile functions ---

bool LFile::BrowseReadFilePath(PView* view, char* path, const char* title, char* folder, const char* filter,
                               const char* defaultExtension, const char* prompt, int64_t* group, const char*)
{
    PRef<PFilePanel> panel = PRef<PFilePanel>::Adopt(new PFilePanel(PFilePanelOpen));
    panel->SetTitle(title ? title : "");
    if (folder && LFileDialogIsFolder(folder))
        panel->SetDirectory(folder);
    if (prompt && prompt[0])
        panel->SetPrompt(prompt);
    panel->SetCanChooseFiles(true);
    panel->SetCanChooseDirectories(false);
    panel->SetAllowsMultipleSelection(false);
    // Must stay below the panel's declaration, so that the control lets go of the panel before the
    // PRef releases it.
    LFileDialogTypes types(*panel.Get(), filter, defaultExtension, group && *group >= 1 ? *group : 0, false);
    if (LFileDialogRun(*panel.Get(), view) != PFilePanelOK)
        return false;
    const char* chosen = LFileDialogFirstPath(*panel.Get());
    if (!chosen)
        return false;
    char chosenFolder[260];
    LFileDialogFolderOf(chosen, chosenFolder);
    LFileDialogStore(path, chosen);
    // When both arguments are one buffer, the file path stored just before has to survive, so the
    // folder is not written.
    if (folder && folder != path)
        LFileDialogStore(folder, chosenFolder);
    LFileDialogRegister(chosen);
    // Without a pop-up there is nothing to report, and the caller's group keeps its value.
    if (group && types.control)
        *group = types.Chosen();
    return true;
}

bool LFile::BrowseMultipleReadFiles(PView* view, LStringListTemplate<char>& paths, const char* title, char* folder,
                                    const char* filter, const char* defaultExtension, const char* prompt,
                                    int64_t* group)
{
    return BrowseMultipleRead(view, paths, title, folder, filter, defaultExtension, prompt, group, false);
}

bool LFile::BrowseMultipleRead(PView* view, LStringListTemplate<char>& paths, const char* title, char* folder,
                               const char* filter, const char* defaultExtension, const char* prompt, int64_t* group,
                               bool allowFolders)
{
    PRef<PFilePanel> panel = PRef<PFilePanel>::Adopt(new PFilePanel(PFilePanelOpen));
    panel->SetTitle(title ? title : "");
    if (folder && LFileDialogIsFolder(folder))
        panel->SetDirectory(folder);
    if (prompt && prompt[0])
        panel->SetPrompt(prompt);
    panel->SetCanChooseFiles(true);
    panel->SetCanChooseDirectories(allowFolders);
    panel->SetAllowsMultipleSelection(true);
    PWindow* parent = view ? view->GetWindow() : nullptr;
    PScreen* screen = parent ? parent->GetScreen() : nullptr;
    // Without a view, window or screen of its own, the size limit comes from the backend's screen
    // 0.
    if (!screen)
        screen = PBackendGetScreen(PBackendGetCurrent(), 0);
    if (screen)
        panel->SetMaxSize(screen->GetFrame().size.width, screen->GetFrame().size.height);
    LFileDialogTypes types(*panel.Get(), filter, defaultExtension, group && *group >= 1 ? *group : 0, false);
    if (LFileDialogRun(*panel.Get(), view) != PFilePanelOK)
        return false;
    const size_t count = panel->GetPathCount();
    if (count == 0)
        return false;
    // Lengths are checked before anything is written: one path too long rejects the whole
    // selection and leaves folder, paths and group as they were.
    for (size_t i = 0; i < count; ++i)
        if (std::strlen(panel->GetPathAt(i)) > 259)
            return false;
    if (folder) {
        char chosenFolder[260];
        LFileDialogFolderOf(panel->GetPathAt(0), chosenFolder);
        LFileDialogStore(folder, chosenFolder);
    }
    // The list is replaced, not extended, and only once the selection is known to be good.
    paths.Clear();
    for (size_t i = 0; i < count; ++i) {
        paths.Add(panel->GetPathAt(i));
        LFileDialogRegister(panel->GetPathAt(i));
    }
    if (group && types.control)
        *group = types.Chosen();
    return true;
}

bool LFile::BrowseFolder(PView* view, char* path, const char* title, const LBrowseFolderFlags* flags,
                         const char* prompt, const char* startFolder)
{
    PRef<PFilePanel> panel = PRef<PFilePanel>::Adopt(new PFilePanel(PFilePanelOpen));
    panel->SetTitle(title ? title : "");
    panel->SetPrompt(prompt && prompt[0] ? prompt : "Choose");
    panel->SetCanChooseFiles(false);
    panel->SetCanChooseDirectories(true);
    panel->SetAllowsMultipleSelection(false);
    // Null flags mean no new folders, although newFolder defaults to true in the struct itself.
    panel->SetCanCreateDirectories(flags ? flags->newFolder : false);
    if (startFolder && LFileDialogIsFolder(startFolder)) {
        panel->SetDirectory(startFolder);
    } else if (path && path[0] && LFileDialogIsFolder(path)) {
        panel->SetDirectory(path);
    } else {
        char documents[260];
        if (LFile::GetUserDocumentsFolder(documents))
            panel->SetDirectory(documents);
    }
    // The folder panel comes up in front of everything.
    PApplication::Get().SetActive(true);
    if (LFileDialogRun(*panel.Get(), view) != PFilePanelOK)
        return false;
    const char* chosen = LFileDialogFirstPath(*panel.Get());
    // Covers two failures at once: chosen is null when the panel's path is missing or too long,
    // and path may be null. In both cases nothing is registered.
    if (!LFileDialogStore(path, chosen))
        return false;
    LFileDialogRegister(chosen);
    return true;
}

bool LFile::BrowseSaveFilePathOverwrite(PView* view, char* path, const char* title, char* folder,
                                        const char* filter, const char* defaultExtension, int64_t* group)
{
    PRef<PFilePanel> panel = PRef<PFilePanel>::Adopt(new PFilePanel(PFilePanelSave));
    panel->SetTitle(title ? title : "");
    // The folder of the current name wins over the one handed in; the
    // caller's buffers change only when a name was accepted.
    char start[260] = "";
    if (path && path[0])
        LFileDialogFolderOf(path, start);
    else if (folder)
        LFileDialogStore(start, folder);
    if (LFileDialogIsFolder(start))
        panel->SetDirectory(start);
    panel->SetCanCreateDirectories(true);
    // Starts with group 0, so the default extension decides the preselection; the group argument
    // is output only here.
    LFileDialogTypes types(*panel.Get(), filter, defaultExtension, 0, true);

    // Swaps the old extension for the default one: "/a/photo.jpg" with "png" or ".png" proposes
    // "photo.png". With no default extension the proposal is the bare name.
    char name[260] = "";
    if (path && path[0])
        LFile::_GetFileNameFromPath(name, path);
    LStringLongTemplate<char> proposed(name[0] ? name : "Untitled");
    if (defaultExtension && defaultExtension[0]) {
        if (defaultExtension[0] != '.')
            proposed.Append('.');
        proposed.Append(defaultExtension);
    }
    panel->SetNameFieldValue(proposed.GetString());

    if (LFileDialogRun(*panel.Get(), view) != PFilePanelOK)
        return false;
    const char* chosen = LFileDialogFirstPath(*panel.Get());
    if (!chosen)
        return false;

    if (defaultExtension && defaultExtension[0]) {
        char extension[260] = "";
        LFile::_GetFileExtensionFromPath(extension, chosen);
        // The answer that holds when no question is asked or no alert function is set: go on with
        // the name as typed. No extension is added to it.
        LFileDialogAlertAnswer answer = kLFileDialogAlertSecond;
        // With two or more extensions in the filter, a differing extension raises no question,
        // since the user may have meant another listed type. A missing extension is questioned
        // regardless of the filter.
        if (!extension[0]) {
            if (gLFileDialogAlert)
                answer = gLFileDialogAlert(view, "Selection Has No File Extension",
                                           "You provided a file without an extension. Would you like to repeat "
                                           "the selection so you could add one?",
                                           "Repeat Selection", "Proceed Without An Extension");
        } else if (!LFileExtensionsEqual(extension, defaultExtension) && types.extensions.GetCount() < 2) {
            LStringLongTemplate<char> message, use;
            message.sprintf("You provided a file with \"%s\" extension while the default is \"%s\". Would you "
                            "like to repeat the selection?",
                            extension, defaultExtension);
            use.sprintf("Use %s", extension);
            if (gLFileDialogAlert)
                answer = gLFileDialogAlert(view, "Selection Has Different File Extension", message, "Repeat Selection",
                                           use);
        }
        // Starts over with a new panel. The caller's buffers have not been written yet, so the
        // repeated dialog opens with the same folder and proposed name as this one.
        if (answer == kLFileDialogAlertFirst)
            return BrowseSaveFilePathOverwrite(view, path, title, folder, filter, defaultExtension, group);
        if (answer == kLFileDialogAlertCancel)
            return false;
    }

    char chosenFolder[260];
    LFileDialogFolderOf(chosen, chosenFolder);
    LFileDialogStore(path, chosen);
    if (folder && folder != path)
        LFileDialogStore(folder, chosenFolder);
    // Unlike the open dialogs, this writes 0 when there was no pop-up.
    if (group)
        *group = types.Chosen();
    // The name may lie in a folder that does not exist. This test follows the stores, so path,
    // folder and group already hold the new choice when it returns false.
    if (!LFileDialogIsFolder(chosenFolder))
        return false;
    LFileDialogRegister(chosen);
    return true;
}

bool LFile::BrowseSaveFilePathOverwrite(PView* view, char* path, const char* title, char* folder,
                                        const char* filter, const char* defaultExtension)
{
    return BrowseSaveFilePathOverwrite(view, path, title, folder, filter, defaultExtension, nullptr);
}

bool LFile::BrowseSaveFilePath(PView* view, char* path, const char* title, char* folder, const char* filter,
                               const char* defaultExtension)
{
    return BrowseSaveFilePathOverwrite(view, path, title, folder, filter, defaultExtension, nullptr);
}

bool LFile::RecycleBinEmpty(PView*)
{
    char data[260], trash[260], part[260];
    if (!LFile::GetUserDataFolder(data) || !LFile::_MakeFilePath(trash, data, "Trash", ""))
        return false;
    // No trash folder means there is nothing to empty, which counts as success.
    if (!LFileDialogIsFolder(trash))
        return true;
    bool ok = true;
    for (const char* name : {"files", "info", "expunged"}) {
        if (!LFile::_MakeFilePath(part, trash, name, ""))
            return false;
        struct stat st;
        // lstat looks at the entry itself, so a dangling link is found and removed too. A part
        // that is missing is skipped and not created.
        if (lstat(part, &st) != 0)
            continue;
        // The folders themselves stay, as the desktop expects them.
        ok = LFile::DeleteFolderTreeAlways(part) && ok;
        // "files" and "info" are made again, empty and open to the owner alone; "expunged" is left
        // deleted.
        if (std::strcmp(name, "expunged") != 0)
            ok = LFile::CreateFolderTree(part, 0700) && ok;
    }
    return ok;
}
