#pragma once

// File-type lists of the file dialogs and the type pop-up of their panels.
//
// A filter text is pairs of zero-terminated texts, a group name and its
// patterns, ended by an empty text: "Scores\0*.mvd;*.xml\0All Files\0*.*\0".
// The list ends at the first empty name or empty pattern list. Patterns
// are "*." and an extension, separated by ';'; "*.*" stands for every
// file. Group numbers handed in and out are 1-based.

#include <cstdint>

#include "library/core/LDebugObject.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "platform/files/PFilePanel.h"
#include "platform/drawing/PGeometry.h"

using LFileTypeTexts = LVector<LStringLongTemplate<char>>;

// Fills the group names in order, every extension in order (without "*.";
// "*.*" adds none) and for each group the position of its first extension
// in the extension array, -1 when its first pattern is "*.*". The widest
// name (when asked) is measured in the system font at the system font
// size. A default group below 1 on entry becomes the number of the first
// group holding the default extension (letter case ignored, a leading '.'
// of the extension too). Nothing changes for an empty or null filter.
void LParseFileTypes(LFileTypeTexts& extensions, LVector<int64_t>& firstIndices, LFileTypeTexts& groupNames,
                     const char* defaultExtension, int64_t* defaultGroup, double* widestName, const char* filter);

// The extensions a group allows: from its first index to the next group's
// first index, or to the end when it is the last group or the next index
// is -1. False (every type allowed) for a group whose index is -1 or a
// group number out of range.
bool LFileTypesOfGroup(const LFileTypeTexts& extensions, const LVector<int64_t>& firstIndices, int64_t group,
                       LFileTypeTexts& out);

// Two texts equal without regard to letter case, a leading '.' of either
// ignored.
bool LFileExtensionsEqual(const char* a, const char* b);

// The type pop-up of an open or save panel. It puts its groups on the
// panel, follows the user's choice and keeps the panel's allowed types to
// the chosen group's.
class LSavePanelFileTypesControl : public LDebugObject, public PFilePanelDelegate {
public:
    // Null when the panel or any array is missing or empty. The selected
    // group is the default one, at least 1 and at most the number of
    // groups.
    static LSavePanelFileTypesControl* InitWithSavePanel(PFilePanel* panel, const LFileTypeTexts* groups,
                                                         const LFileTypeTexts* types,
                                                         const LVector<int64_t>* indices, int64_t defaultGroup,
                                                         double maxGroupNameWidth, bool isSavePanel);
    LSavePanelFileTypesControl(const LSavePanelFileTypesControl&) = delete;
    LSavePanelFileTypesControl& operator=(const LSavePanelFileTypesControl&) = delete;
    // Takes the pop-up off the panel.
    ~LSavePanelFileTypesControl() override;

    // The pop-up's choice becomes the selected group and its extensions
    // the panel's allowed types.
    void HandleSelection();
    int64_t GetSelectedGroup() const { return m_selected; }

    // The accessory: "Format:" (save) or "Enable:" (open), and the frames
    // of the label, the pop-up and the view that holds both.
    const char* GetLabel() const { return m_save ? "Format:" : "Enable:"; }
    PRect GetLabelFrame() const { return PRectMake(8, 10.5, 60, 21); }
    PRect GetPopUpFrame() const { return PRectMake(60, 9.5, m_width + 60, 22); }
    PRect GetAccessoryFrame() const { return PRectMake(0, 0, m_width + 136, 42); }

    void FilePanelDidChooseTypeGroup(PFilePanel* panel, int index) override;

private:
    LSavePanelFileTypesControl(PFilePanel* panel, const LFileTypeTexts& groups, const LFileTypeTexts& types,
                               const LVector<int64_t>& indices, int64_t defaultGroup, double width, bool save);

    PFilePanel* m_panel; // the caller's; outlives the control
    LFileTypeTexts m_types;
    LVector<int64_t> m_indices;
    int64_t m_selected = 1;
    double m_width;
    bool m_save;
};

// The answer of an alert with three buttons: the first, the second, or
// Cancel.
enum LFileDialogAlertAnswer : int {
    kLFileDialogAlertCancel = 0,
    kLFileDialogAlertFirst = 1,
    kLFileDialogAlertSecond = 2,
};
class PView;
// Shows the save panel's extension questions. Without one installed the
// user's name is kept as chosen (the second button).
using LFileDialogAlertFunction = LFileDialogAlertAnswer (*)(PView* view, const char* title, const char* message,
                                                            const char* first, const char* second);
void LFileSetDialogAlertFunction(LFileDialogAlertFunction function);
