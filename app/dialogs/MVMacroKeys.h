#pragma once

// The user's keyboard macros: one key that sends a list of commands, read
// from "keys.dat" in the user data folder. The file is outside data: its
// reader trusts no count beyond the bytes that are there.

#include <cstdint>

#include "mac/windows/LKey.h"

// A macro holds at most this many commands (the count is one byte).
constexpr int kMVMacroKeysMaxCommands = 255;
// Whole-file reads of "keys.dat" stop here; a real file of a few hundred
// macros stays far below it.
constexpr uint64_t kMVMacroKeysMaxFileBytes = 1u << 20;

struct MVMacroKeys {
    MVMacroKeys() = default;
    // Copies the key and the commands, not the link.
    MVMacroKeys(const MVMacroKeys& other) { CopyFrom(other); }
    MVMacroKeys& operator=(const MVMacroKeys& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    void CopyFrom(const MVMacroKeys& other);
    // False when the macro is full: the count is one byte in the file.
    bool AddCommand(int id);
    // Removes the first command with the id; false when there is none.
    bool RemoveCmdFromList(int id);

    LKey key;
    int nCommands = 0;
    int commands[kMVMacroKeysMaxCommands] = {};
    MVMacroKeys* pNext = nullptr; // owned by the list
};

// A copy of the list in its order; null for an empty one (or when memory
// ran out, in which case nothing is left allocated).
MVMacroKeys* MVCopyMacroKeysList(const MVMacroKeys* head);
void MVDeleteMacroKeysList(MVMacroKeys*& head);

// The list of macros and whether one is running: 0 idle, 1 running, 2 a
// stop was asked for (the macro ends after its current command).
class MVMacroKeysManager {
public:
    MVMacroKeysManager() = default;
    MVMacroKeysManager(const MVMacroKeysManager&) = delete;
    MVMacroKeysManager& operator=(const MVMacroKeysManager&) = delete;
    ~MVMacroKeysManager() { Clear(); }

    void Clear();
    // Takes ownership; the macro goes to the end of the list.
    void Append(MVMacroKeys* macro);
    // The first macro of the key's 32-bit value; null for none.
    const MVMacroKeys* Find(LKey key) const;
    int GetCount() const;
    // Hands the list over for another; a running macro stops after its
    // current command (the options page replaces the list this way).
    void Exchange(MVMacroKeys*& list);

    int nState = 0;
    MVMacroKeys* pHead = nullptr; // owned
};

enum MVMacroKeysReadResult {
    kMVMacroKeysAbsent,     // not there, locked, or not a regular file
    kMVMacroKeysRead,       // version 0: the records were appended
    kMVMacroKeysBadVersion, // empty, or another version: nothing read
};

// The bytes of a "keys.dat" into the list (appended, not cleared). A
// record cut short keeps its key and the commands read so far; a key cut
// short ends the records.
MVMacroKeysReadResult MVReadMacroKeys(const uint8_t* data, uint64_t size, MVMacroKeysManager& into);
// The file's bytes of the list: the size, and the bytes into out when it
// holds them all (false otherwise). Every record counts its commands.
uint64_t MVMacroKeysFileSize(const MVMacroKeys* head);
bool MVWriteMacroKeys(const MVMacroKeys* head, uint8_t* out, uint64_t capacity);
// Writes the list to a temporary file beside path, reads it back to check
// it, then renames it over path: a failure anywhere keeps the old file and
// leaves no temporary behind. False on failure.
bool MVWriteMacroKeysFile(const char* path, const MVMacroKeys* head);

// The file at path: a regular file opened without blocking, read under a
// shared lock taken without waiting, at most kMVMacroKeysMaxFileBytes.
MVMacroKeysReadResult MVReadMacroKeysFile(const char* path, MVMacroKeysManager& into);
