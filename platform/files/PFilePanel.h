#pragma once

// The open and save panels: the user chooses existing files or folders, or
// a name to save under. The panel keeps its own state; it runs modally on
// the current backend: the GTK backend shows a file chooser dialog, the
// null backend (no display) asks the responder a test installed, and
// without one answers Cancel.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/PObject.h"

class PWindow;
class PFilePanel;

enum PFilePanelKind : int {
    PFilePanelOpen = 0,
    PFilePanelSave = 1,
};

enum PFilePanelResponse : int {
    PFilePanelCancel = 0,
    PFilePanelOK = 1,
};

// Told when the user picks another entry of the type pop-up.
class PFilePanelDelegate {
public:
    virtual ~PFilePanelDelegate() = default;
    virtual void FilePanelDidChooseTypeGroup(PFilePanel* panel, int index) = 0;
};

class PFilePanel : public PObject {
public:
    explicit PFilePanel(PFilePanelKind kind);

    PFilePanelKind GetKind() const { return m_kind; }

    // Null texts read as empty.
    void SetTitle(const char* title) { m_title = title ? title : ""; }
    const char* GetTitle() const { return m_title.c_str(); }
    // The text of the accept button; empty for the toolkit's own.
    void SetPrompt(const char* prompt) { m_prompt = prompt ? prompt : ""; }
    const char* GetPrompt() const { return m_prompt.c_str(); }
    // The folder the panel starts in; empty for the toolkit's choice.
    void SetDirectory(const char* folder) { m_directory = folder ? folder : ""; }
    const char* GetDirectory() const { return m_directory.c_str(); }
    // Save panels: the proposed name.
    void SetNameFieldValue(const char* name) { m_name = name ? name : ""; }
    const char* GetNameFieldValue() const { return m_name.c_str(); }

    // Extensions without the dot, compared without regard to case; none
    // allows every file. From count texts (null texts are skipped).
    void SetAllowedFileTypes(const char* const* types, size_t count);
    size_t GetAllowedFileTypeCount() const { return m_allowedTypes.size(); }
    // Null past the end.
    const char* GetAllowedFileTypeAt(size_t index) const;
    // True when a name's extension is allowed (every name when nothing is
    // restricted); false for a null name then.
    bool IsNameAllowed(const char* name) const;

    void SetCanChooseFiles(bool on) { m_chooseFiles = on; }
    bool GetCanChooseFiles() const { return m_chooseFiles; }
    void SetCanChooseDirectories(bool on) { m_chooseDirectories = on; }
    bool GetCanChooseDirectories() const { return m_chooseDirectories; }
    void SetAllowsMultipleSelection(bool on) { m_multiple = on; }
    bool GetAllowsMultipleSelection() const { return m_multiple; }
    void SetCanCreateDirectories(bool on) { m_createDirectories = on; }
    bool GetCanCreateDirectories() const { return m_createDirectories; }
    // The panel may grow to this size in points (0 x 0: the toolkit's).
    void SetMaxSize(double width, double height)
    {
        m_maxWidth = width;
        m_maxHeight = height;
    }
    double GetMaxWidth() const { return m_maxWidth; }
    double GetMaxHeight() const { return m_maxHeight; }

    // The type pop-up: its label, groupCount names, and for each group in
    // turn typeCounts[i] extensions taken one after the other from types
    // (no extensions: every file). No groups: no pop-up.
    void SetTypeGroups(const char* label, const char* const* names, size_t groupCount, const char* const* types,
                       const size_t* typeCounts);
    const char* GetTypeGroupLabel() const { return m_groupLabel.c_str(); }
    size_t GetTypeGroupCount() const { return m_groupNames.size(); }
    // Null past the end.
    const char* GetTypeGroupName(size_t group) const;
    size_t GetTypeGroupTypeCount(size_t group) const;
    const char* GetTypeGroupType(size_t group, size_t index) const;
    // The pop-up's chosen entry (0-based); -1 without groups.
    void SelectTypeGroup(int index);
    int GetSelectedTypeGroup() const { return m_group; }

    // Not retained.
    void SetDelegate(PFilePanelDelegate* delegate) { m_delegate = delegate; }

    // Runs the panel modally over the window (null: over none) and
    // returns OK or Cancel. The chosen paths are cleared first and hold
    // the choice after OK.
    PFilePanelResponse RunModal(PWindow* parent);
    bool IsRunning() const { return m_running; }
    size_t GetPathCount() const { return m_paths.size(); }
    // Null past the end.
    const char* GetPathAt(size_t index) const { return index < m_paths.size() ? m_paths[index].c_str() : nullptr; }

    // The toolkit's entries: the user picked a pop-up entry, chose paths.
    void UserChoseTypeGroup(int index);
    // Count paths (null ones are skipped).
    void UserChosePaths(const char* const* paths, size_t count);

private:
    PFilePanelKind m_kind;
    std::string m_title, m_prompt, m_directory, m_name;
    std::vector<std::string> m_allowedTypes;
    bool m_chooseFiles = true;
    bool m_chooseDirectories = false;
    bool m_multiple = false;
    bool m_createDirectories = true;
    double m_maxWidth = 0, m_maxHeight = 0;
    std::string m_groupLabel;
    std::vector<std::string> m_groupNames;
    std::vector<std::vector<std::string>> m_groupTypes;
    int m_group = -1;
    PFilePanelDelegate* m_delegate = nullptr;
    bool m_running = false;
    std::vector<std::string> m_paths;
};

// The null backend's answer to a running panel: it may pick a group and
// choose paths through the user entries, and returns the response. A null
// responder (the default) answers Cancel.
using PFilePanelResponder = PFilePanelResponse (*)(PFilePanel& panel, void* context);
void PFilePanelSetNullResponder(PFilePanelResponder responder, void* context);

// The GTK backend's run (PGtkFilePanel.cpp).
PFilePanelResponse PGtkRunFilePanel(PFilePanel& panel, PWindow* parent);
