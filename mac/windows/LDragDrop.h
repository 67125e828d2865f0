#pragma once

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LStringList.h"

#include "platform/drawing/PGeometry.h"

class LMacWindow;
class PDraggingInfo;
class PPasteboard;
class PView;

using LWindow = LMacWindow;

// --- Format ids -------------------------------------------------------------------------------

// The id of files ('hfs '); every other id is given out in the order the
// type names are first seen, from 1 on. 0 is no format.
constexpr unsigned kLDragFormatFiles = 0x68667320u;

unsigned GetDragFormatIdFromString(const char* type);
// The empty text for 0 and for an id nobody registered; the file URL type
// for files (registered under that id then).
const char* GetStringFromDragFormatId(unsigned id);
// Forgets every registered name (a new process's state; for tests).
void LDragFormatRegistryReset();

// --- Dropped files ---------------------------------------------------------------------------

struct LDroppedFileData {
    PDraggingInfo* info = nullptr;
    PView* view = nullptr;
};

class LDragDropHandler {
public:
    virtual ~LDragDropHandler() = default;
    virtual void EvDropFiles(LDroppedFileData& data) = 0;
    // Installs the handler on the window's root view, or removes it.
    void DragDropInit(LWindow& window);
    void DragDropDestroy(LWindow& window);
};

// The paths of a drop in item order: the current one while paths remain.
class LDroppedFilesIterator {
public:
    LDroppedFilesIterator(const LDroppedFileData& data, bool unused);
    LDroppedFilesIterator(const LDroppedFilesIterator&) = delete;
    LDroppedFilesIterator& operator=(const LDroppedFilesIterator&) = delete;

    bool HasPath() const { return m_position >= 1 && m_position <= m_paths.GetCount(); }
    const char* GetPath() const { return m_path; }
    void Next();
    uint64_t GetCount() const { return m_paths.GetCount(); }

private:
    const LDroppedFileData* m_data;
    char m_path[260] = {};
    unsigned m_position = 0;
    LStringListTemplate<char> m_paths;
};

// --- Drop targets ------------------------------------------------------------------------------

class LDropData {
public:
    virtual ~LDropData() = default;
};

class LDropDataFilePathList : public LDropData {
public:
    LDropDataFilePathList() = default;
    LDropDataFilePathList(const LDropDataFilePathList&) = delete;
    LDropDataFilePathList& operator=(const LDropDataFilePathList&) = delete;
    ~LDropDataFilePathList() override;
    void Add(const char* path);
    LStringListableTemplate<char>* GetFirst() const { return m_first; }
    uint64_t GetCount() const { return m_count; }

private:
    LStringListableTemplate<char>* m_first = nullptr;
    LStringListableTemplate<char>* m_last = nullptr;
    uint64_t m_count = 0;
};

class LDropDataByteArray : public LDropData {
public:
    LDropDataByteArray(unsigned char* data, unsigned long length) : m_data(data), m_length(length) {}
    LDropDataByteArray(const LDropDataByteArray&) = delete;
    LDropDataByteArray& operator=(const LDropDataByteArray&) = delete;
    ~LDropDataByteArray() override { delete[] m_data; }
    const unsigned char* GetData() const { return m_data; }
    unsigned long GetLength() const { return m_length; }

private:
    unsigned char* m_data; // owned
    unsigned long m_length;
};

// A view's partner in a drag: it names the formats it takes, follows the
// drag and receives the data. A target whose own format is files also
// takes drags from other applications.
class LDropTarget {
public:
    LDropTarget(unsigned ownFormat, LWindow* window) : m_ownFormat(ownFormat), m_window(window) {}
    LDropTarget(const LDropTarget&) = delete;
    LDropTarget& operator=(const LDropTarget&) = delete;
    virtual ~LDropTarget();

    virtual bool IsDropFormatAccepted(unsigned format) = 0;
    virtual void EvDragEnter(PPoint position) {}
    virtual void EvDragMove(PPoint position) {}
    virtual void EvDragLeave() {}
    // The receiver may take the data over (setting the reference to null).
    virtual void EvDrop(unsigned format, LDropData*& data, PPoint position) = 0;

    bool EvDraggingEntered(PDraggingInfo* info, PView* view);
    bool EvPerformDragOperation(PDraggingInfo* info, PView* view);
    void EvDraggingEnded();
    bool GetItemFromPasteboard();
    // The drag's location in window pixels; (0, 0) without a window.
    PPoint GetWindowMousePosition(PDraggingInfo* info) const;

    unsigned GetOwnFormat() const { return m_ownFormat; }
    LWindow* GetWindow() const { return m_window; }
    unsigned GetAcceptedFormat() const { return m_acceptedFormat; }
    unsigned long GetAcceptedItem() const { return m_acceptedItem; }
    const LStringListTemplate<char>& GetPromisedPaths() const { return m_promised; }

private:
    unsigned m_ownFormat;
    LWindow* m_window;
    void* m_unused = nullptr;
    PPasteboard* m_dragPasteboard = nullptr; // one reference per drag
    unsigned m_acceptedFormat = 0;
    unsigned long m_acceptedItem = 0;
    LStringListTemplate<char> m_promised;
};

// What starts a drag of its own; the program starts none.
class LDragSource {
public:
    virtual ~LDragSource() = default;
};

// The data behind a drag that this program starts: a copy of the bytes,
// written on the pasteboard when a type is asked for.
class LDragSourceDataProvider {
public:
    LDragSourceDataProvider(const void* data, unsigned long length);
    LDragSourceDataProvider(const LDragSourceDataProvider&) = delete;
    LDragSourceDataProvider& operator=(const LDragSourceDataProvider&) = delete;
    ~LDragSourceDataProvider();
    bool ProvideDataForType(PPasteboard* pasteboard, uintptr_t item, const char* type);

private:
    unsigned char* m_dragData = nullptr;
    unsigned long m_length = 0;
};

// --- Promised files ------------------------------------------------------------------------------

// The type of the items a photo library promises.
extern const char* const kLDragTypePromiseItem; // "com.apple.UXCollectionView.draggingitem"

struct LPromisedFileNode {
    char path[260] = {};
    uint64_t size = 0;
    LPromisedFileNode* next = nullptr;
};

class LMacPasteBoardGetPromisedFilePathsData {
public:
    LMacPasteBoardGetPromisedFilePathsData(LStringListTemplate<char>& unused, const char* folder, unsigned long count,
                                           const char* destination);
    LMacPasteBoardGetPromisedFilePathsData(const LMacPasteBoardGetPromisedFilePathsData&) = delete;
    LMacPasteBoardGetPromisedFilePathsData& operator=(const LMacPasteBoardGetPromisedFilePathsData&) = delete;
    ~LMacPasteBoardGetPromisedFilePathsData() { ClearFiles(); }

    void ClearFiles();
    LPromisedFileNode* GetFiles() const { return m_files; }
    uint64_t GetFileCount() const;
    const char* GetFolder() const { return m_folder; }
    const char* GetDestination() const { return m_destination; }
    unsigned long GetExpectedCount() const { return m_count; }

private:
    friend LProcessResult Process(LProcessInterface& process, LMacPasteBoardGetPromisedFilePathsData& job);
    LPromisedFileNode* m_files = nullptr; // newest first
    char m_folder[260] = {};
    char m_destination[260] = {};
    unsigned long m_count = 0;
};

// Waits until the receiving folder holds the promised files and no file
// grew in one pass, then moves them into the destination (never over a
// file there). 0 done, 1 stopped.
LProcessResult Process(LProcessInterface& process, LMacPasteBoardGetPromisedFilePathsData& job);

// Moves one file into a folder under its name, never replacing an entry
// there: a taken name becomes a unique one (reported through the
// process). A name that is empty, "." or "..", or holds a separator is
// refused. The new path into newPath (260 bytes); false when not moved.
bool LPromisedFileMoveInto(LProcessInterface& process, const char* source, const char* folder, const char* name,
                           char* newPath);

// The progress dialog that the promised-file job runs in: it calls
// run(interface, context) inside its modal loop and returns its result.
using LProcessDialogRunner = LProcessResult (*)(PView* view, const char* title,
                                                LProcessResult (*run)(LProcessInterface&, void*), void* context);
LProcessDialogRunner LProcessDialogSetRunner(LProcessDialogRunner runner);

// Runs the function in the installed dialog; 2 when none is installed or
// the function did not run.
LProcessResult LProcessDialogRun(PView* view, const char* title, LProcessResult (*run)(LProcessInterface&, void*),
                                 void* context);

template <class T>
LProcessResult ProcessRunAsDialog(PView* view, const char* title, T& job)
{
    return LProcessDialogRun(
        view, title, [](LProcessInterface& process, void* context) { return Process(process, *static_cast<T*>(context)); },
        &job);
}

// 0: paths delivered, 1: cancelled by the user, 2: no promised files or a
// failure.
int LMacPasteBoardGetPromisedFilePaths(PDraggingInfo* info, PView* view, bool copyFiles,
                                       LStringListTemplate<char>& paths);
// The folder that receives the current promise; empty when there is none.
const char* LMacPasteBoardGetPromisedFilesFolder();
// Forgets the remembered promise and deletes its folder.
void LMacPasteBoardResetPromise();

// The folder chooser of "Move to folder...": the chosen folder into out
// (260 bytes); false when the user cancelled. Installed by the
// application; without one the choice is always cancelled.
using LFolderChooser = bool (*)(PView* view, const char* title, const char* start, char* out, void* context);
LFolderChooser LDragDropSetFolderChooser(LFolderChooser chooser, void* context);
