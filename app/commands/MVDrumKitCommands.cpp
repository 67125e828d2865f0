/*
 * Moves user drum kit maps in and out of a score and sets the map a stave plays from. A non-null
 * m_map in the attach, update and detach commands means that the map is the command's, so each
 * handover clears or exchanges that pointer. The rename and stave commands instead exchange a
 * value with the score, which makes undo the same step as execute.
 */
#include "app/commands/MVDrumKitCommands.h"

#include <new>

#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "library/core/LCharsets.h"

namespace {

constexpr uint32_t kMVDrumKitCmdFirstUserId = 256;

MVDrumKitMap* MVDrumKitCmdFind(const MVScore& score, uint32_t id)
{
    for (MVDrumKitMap* map : score.drumKitMaps)
        if (map && static_cast<uint32_t>(map->id) == id)
            return map;
    return nullptr;
}

bool MVDrumKitCmdStaveInScore(const MVScore& score, const MVStave* stave)
{
    // The index alone proves nothing, since another stave may stand there now; the pointer has to
    // match too.
    return stave && stave->index < score.staveCount && score.staves[stave->index] == stave;
}

} // namespace

void MVAttachDrumKitMapCommand::Execute()
{
    // A refusal leaves m_map set, so the command still owns the map and Undo returns at once.
    if (!m_map || !m_score.AttachCustomizedDrumKitMap(m_map, false))
        return;
    m_id = static_cast<uint32_t>(m_map->id);
    m_map = nullptr;
}

void MVAttachDrumKitMapCommand::Undo()
{
    if (m_map || m_id == kMVIndexNone)
        return;
    m_map = m_score.DetachCustomizedDrumKitMap(m_id);
}

void MVUpdateDrumKitMapCommand::Flip()
{
    // Refused (no map of that id): the command keeps its version.
    if (MVDrumKitMap* replaced = m_map ? m_score.UpdateCustomizedDrumKitMap(m_map) : nullptr)
        m_map = replaced;
}

void MVDetachDrumKitMapCommand::Execute()
{
    if (!m_map)
        m_map = m_score.DetachCustomizedDrumKitMap(m_id);
}

void MVDetachDrumKitMapCommand::Undo()
{
    if (m_map && m_score.AttachCustomizedDrumKitMap(m_map, false))
        m_map = nullptr;
}

MVRenameDrumKitMapCommand::MVRenameDrumKitMapCommand(MVScore& score, uint32_t id, const char* name)
    : m_score(score), m_id(id), m_map(MVDrumKitCmdFind(score, id))
{
    utf8strlcpy(m_name, name ? name : "", sizeof m_name);
}

void MVRenameDrumKitMapCommand::Flip()
{
    if (!m_map)
        return;
    // The score's map of the id now: an update may have put another
    // version in its place.
    const MVDrumKitMap* map = MVDrumKitCmdFind(m_score, m_id);
    if (!map)
        return;
    // The old name is copied before the score overwrites it, and reaches m_name only when the
    // renaming succeeded.
    char current[MVDrumKitMap::kNameSize];
    utf8strlcpy(current, map->name, sizeof current);
    if (m_score.RenameCustomizedDrumKitMap(m_id, m_name))
        utf8strlcpy(m_name, current, sizeof m_name);
}

void MVSetDrumKitMapCommand::Flip()
{
    if (!MVDrumKitCmdStaveInScore(m_score, m_stave))
        return;
    const uint32_t id = m_stave->drumKitMapId;
    m_stave->drumKitMapId = m_id;
    m_id = id;
    const unsigned index = m_stave->index;
    m_score.MarkStaveVoiceChanged(&index, 1);
}

MVCommand* MVSetDrumKitMapExecution(MVScore& score, MVStave* stave, uint32_t id)
{
    if (!MVDrumKitCmdStaveInScore(score, stave) || stave->drumKitMapId == id)
        return nullptr;
    // Ids below 256 pass without a lookup; 300 passes only while the score holds a map of id 300.
    if (id >= kMVDrumKitCmdFirstUserId && id != kMVIndexNone && !MVDrumKitCmdFind(score, id))
        return nullptr;
    return new (std::nothrow) MVSetDrumKitMapCommand(score, *stave, id);
}
