#pragma once

// The user drum kit maps of a score (add, replace, remove, rename) and the
// map a percussion stave plays from. Each brings the parts dialog up to
// date, undone or redone too.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVScoreTypes.h"

class MVScore;
class MVStave;

// A new user map; the map stays the command's while the score does not
// hold it (also when the score refuses it).
class MVAttachDrumKitMapCommand : public MVCommand {
public:
    MVAttachDrumKitMapCommand(MVScore& score, MVDrumKitMap* map) : m_score(score), m_map(map) {}
    ~MVAttachDrumKitMapCommand() override { delete m_map; }
    const char* GetName() const override { return "Attach Drum Kit Map"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandRefreshPartsDialog(view); }
    void Execute() override;
    void Undo() override;

private:
    MVScore& m_score;
    MVDrumKitMap* m_map;
    // The id the score gave; none until it took the map.
    uint32_t m_id = kMVIndexNone;
};

// A new version of a user map, of its id, in place of the score's.
class MVUpdateDrumKitMapCommand : public MVFlipCommand {
public:
    MVUpdateDrumKitMapCommand(MVScore& score, MVDrumKitMap* map) : m_score(score), m_map(map) {}
    ~MVUpdateDrumKitMapCommand() override { delete m_map; }
    const char* GetName() const override { return "Update Drum Kit Map"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandStaveChanged(view); }
    void Flip() override;

private:
    MVScore& m_score;
    // The version that is not in the score.
    MVDrumKitMap* m_map;
};

class MVDetachDrumKitMapCommand : public MVCommand {
public:
    MVDetachDrumKitMapCommand(MVScore& score, uint32_t id) : m_score(score), m_id(id) {}
    ~MVDetachDrumKitMapCommand() override { delete m_map; }
    const char* GetName() const override { return "Detach Drum Kit Map"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandRefreshPartsDialog(view); }
    void Execute() override;
    void Undo() override;

private:
    MVScore& m_score;
    uint32_t m_id;
    MVDrumKitMap* m_map = nullptr;
};

class MVRenameDrumKitMapCommand : public MVFlipCommand {
public:
    // The name is cut to 259 bytes at a character boundary.
    MVRenameDrumKitMapCommand(MVScore& score, uint32_t id, const char* name);
    const char* GetName() const override { return "Rename Drum Kit Map"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandRefreshPartsDialog(view); }
    void Flip() override;

private:
    MVScore& m_score;
    char m_name[MVDrumKitMap::kNameSize] = {};
    uint32_t m_id;
    // Found at construction; without it the command changes nothing.
    MVDrumKitMap* m_map = nullptr;
};

class MVSetDrumKitMapCommand : public MVFlipCommand {
public:
    MVSetDrumKitMapCommand(MVScore& score, MVStave& stave, uint32_t id) : m_score(score), m_stave(&stave), m_id(id) {}
    const char* GetName() const override { return "Set Drum Kit Map"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandStaveChanged(view); }
    void Flip() override;

private:
    MVScore& m_score;
    MVStave* m_stave;
    uint32_t m_id;
};

// Null for a stave that is not the score's, the id it already has, or a
// user map id (256 up) the score does not hold; ids below 256 name the
// built-in maps and none (-1) the default.
MVCommand* MVSetDrumKitMapExecution(MVScore& score, MVStave* stave, uint32_t id);
