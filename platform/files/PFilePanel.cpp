/*
 * Keeps a file panel's settings and result, and runs it modally. RunModal first offers the panel
 * to the current backend, and if that declines, to an installed responder, which answers through
 * the same UserChose methods. Both kinds of responder share one process-wide slot: a std::function
 * is stored beside it and reached through a bridging function. The slots have no lock, so
 * installing a responder must not overlap with a run on another thread. The free functions at the
 * end convert between vectors of strings and the panel's pointer-and-count calls.
 */
#include "platform/files/PFilePanel.h"
#include "platform/files/PFilePanelPrivate.h"

#include <cstring>
#include <strings.h>

#include "platform/windows/PBackend.h"

namespace {

struct NullResponderSlot {
    PFilePanelResponder responder = nullptr;
    void* context = nullptr;
};

NullResponderSlot& NullResponder()
{
    static NullResponderSlot slot;
    return slot;
}

std::function<PFilePanelResponse(PFilePanel&)>& StandardResponder()
{
    static std::function<PFilePanelResponse(PFilePanel&)> responder;
    return responder;
}

// Bridges the plain function pointer in the slot to the stored std::function, which is why it
// ignores its context.
PFilePanelResponse CallStandardResponder(PFilePanel& panel, void*)
{
    // A copy: the responder may install another one for the next run.
    const std::function<PFilePanelResponse(PFilePanel&)> responder = StandardResponder();
    return responder ? responder(panel) : PFilePanelCancel;
}

// Null past the end. The pointer belongs to the vector's string and lasts only until that string
// is changed or removed.
const char* TextAt(const std::vector<std::string>& texts, size_t index)
{
    return index < texts.size() ? texts[index].c_str() : nullptr;
}

} // namespace

PFilePanel::PFilePanel(PFilePanelKind kind) : m_kind(kind) {}

const char* PFilePanel::GetAllowedFileTypeAt(size_t index) const
{
    return TextAt(m_allowedTypes, index);
}

const char* PFilePanel::GetTypeGroupName(size_t group) const
{
    return TextAt(m_groupNames, group);
}

size_t PFilePanel::GetTypeGroupTypeCount(size_t group) const
{
    return group < m_groupTypes.size() ? m_groupTypes[group].size() : 0;
}

const char* PFilePanel::GetTypeGroupType(size_t group, size_t index) const
{
    return group < m_groupTypes.size() ? TextAt(m_groupTypes[group], index) : nullptr;
}

// Replaces the earlier choice and copies the texts, skipping null entries. The pointers must not
// come from m_paths, which is cleared before they are read. RunModal clears the list at its start,
// so paths count only when set during the run.
void PFilePanel::UserChosePaths(const char* const* paths, size_t count)
{
    m_paths.clear();
    for (size_t i = 0; paths && i < count; ++i)
        if (paths[i])
            m_paths.emplace_back(paths[i]);
}

// An empty list of types allows everything, even a null name. Otherwise the last extension of the
// last path component decides, ignoring case: "/a/b.tar.GZ" has the leaf "b.tar.GZ" and matches
// the type "gz".
bool PFilePanel::IsNameAllowed(const char* text) const
{
    if (m_allowedTypes.empty())
        return true;
    if (!text)
        return false;
    const std::string name(text);
    const size_t slash = name.find_last_of('/');
    const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = leaf.find_last_of('.');
    // A dot in first place marks a hidden file, not an extension, so ".gz" is refused even when
    // "gz" is allowed.
    if (dot == std::string::npos || dot == 0)
        return false;
    const std::string ext = leaf.substr(dot + 1);
    for (const std::string& type : m_allowedTypes)
        if (strcasecmp(type.c_str(), ext.c_str()) == 0)
            return true;
    return false;
}

void PFilePanel::SetAllowedFileTypes(const char* const* types, size_t count)
{
    m_allowedTypes.clear();
    for (size_t i = 0; types && i < count; ++i)
        if (types[i])
            m_allowedTypes.emplace_back(types[i]);
}

// The types of all groups come in one flat array, cut up by typeCounts: counts {2, 1} over {"a",
// "b", "c"} give {"a", "b"} and {"c"}.
void PFilePanel::SetTypeGroups(const char* label, const char* const* names, size_t groupCount,
                               const char* const* types, const size_t* typeCounts)
{
    // Built aside and moved in at the end, so names and types may point at the panel's present
    // strings while they are copied.
    std::vector<std::string> groupNames;
    std::vector<std::vector<std::string>> groupTypes;
    size_t next = 0;
    for (size_t g = 0; names && g < groupCount; ++g) {
        groupNames.emplace_back(names[g] ? names[g] : "");
        groupTypes.emplace_back();
        const size_t n = typeCounts ? typeCounts[g] : 0;
        // next advances over null entries too; otherwise every later group would start at the
        // wrong type.
        for (size_t i = 0; types && i < n; ++i, ++next)
            if (types[next])
                groupTypes.back().emplace_back(types[next]);
    }
    m_groupLabel = label ? label : "";
    m_groupNames = std::move(groupNames);
    m_groupTypes = std::move(groupTypes);
    // -1 stands for no group; with groups present the first one is selected.
    m_group = m_groupNames.empty() ? -1 : 0;
}

// Changes the selection without telling the delegate. An index out of range leaves it as it was.
void PFilePanel::SelectTypeGroup(int index)
{
    if (index >= 0 && index < static_cast<int>(m_groupNames.size()))
        m_group = index;
}

void PFilePanel::UserChoseTypeGroup(int index)
{
    if (index < 0 || index >= static_cast<int>(m_groupNames.size()))
        return;
    // Set before the delegate is called, so that it already finds the new group selected. Choosing
    // the same group again notifies again.
    m_group = index;
    if (m_delegate)
        m_delegate->FilePanelDidChooseTypeGroup(this, index);
}

// The answer is OK only together with at least one path; a cancelled run leaves no paths behind.
PFilePanelResponse PFilePanel::RunModal(PWindow* parent)
{
    // A nested run of the same panel is turned away before the paths are cleared, so it cannot
    // disturb the outer one.
    if (m_running)
        return PFilePanelCancel;
    m_paths.clear();
    m_running = true;
    PFilePanelResponse response = PFilePanelCancel;
    // False from the backend means that it did not handle the panel. Without a responder the
    // initial Cancel then stands.
    if (!PBackendGetCurrent()->RunFilePanel(*this, parent, response)) {
        // A copy: the responder may install another one for the next run.
        const NullResponderSlot slot = NullResponder();
        if (slot.responder)
            response = slot.responder(*this, slot.context);
    }
    m_running = false;
    if (response != PFilePanelOK || m_paths.empty()) {
        m_paths.clear();
        return PFilePanelCancel;
    }
    return PFilePanelOK;
}

void PFilePanelSetNullResponder(PFilePanelResponder responder, void* context)
{
    // Drops a std::function installed earlier, along with whatever it captured, as the slot no
    // longer leads to it.
    StandardResponder() = nullptr;
    NullResponder() = NullResponderSlot{responder, context};
}

void PFilePanelSetNullResponder(std::function<PFilePanelResponse(PFilePanel&)> responder)
{
    // Asked before the move, since a moved-from std::function may or may not be empty. An empty
    // responder clears the slot instead of installing the bridge.
    const bool any = static_cast<bool>(responder);
    StandardResponder() = std::move(responder);
    NullResponder() = any ? NullResponderSlot{CallStandardResponder, nullptr} : NullResponderSlot{};
}

std::vector<std::string> PFilePanelCopyPaths(const PFilePanel& panel)
{
    std::vector<std::string> paths;
    for (size_t i = 0; i < panel.GetPathCount(); ++i)
        paths.emplace_back(panel.GetPathAt(i));
    return paths;
}

std::vector<std::string> PFilePanelCopyAllowedFileTypes(const PFilePanel& panel)
{
    std::vector<std::string> types;
    for (size_t i = 0; i < panel.GetAllowedFileTypeCount(); ++i)
        types.emplace_back(panel.GetAllowedFileTypeAt(i));
    return types;
}

std::vector<std::string> PFilePanelCopyTypeGroupNames(const PFilePanel& panel)
{
    std::vector<std::string> names;
    for (size_t g = 0; g < panel.GetTypeGroupCount(); ++g)
        names.emplace_back(panel.GetTypeGroupName(g));
    return names;
}

// A group out of range has a count of zero and gives an empty vector. Indices below the count keep
// GetTypeGroupType from returning null, which a string cannot be built from.
std::vector<std::string> PFilePanelCopyTypeGroupTypes(const PFilePanel& panel, size_t group)
{
    std::vector<std::string> types;
    for (size_t i = 0; i < panel.GetTypeGroupTypeCount(group); ++i)
        types.emplace_back(panel.GetTypeGroupType(group, i));
    return types;
}

// Flattens the groups into the layout SetTypeGroups reads. The pointers borrow from names and
// types, which is enough because the panel copies the texts during the call.
void PFilePanelSetTypeGroups(PFilePanel& panel, const char* label, const std::vector<std::string>& names,
                             const std::vector<std::vector<std::string>>& types)
{
    std::vector<const char*> nameTexts, typeTexts;
    std::vector<size_t> counts;
    for (size_t g = 0; g < names.size(); ++g) {
        nameTexts.push_back(names[g].c_str());
        // A name without an entry in types gets an empty group; entries beyond the last name are
        // ignored.
        counts.push_back(g < types.size() ? types[g].size() : 0);
        if (g < types.size())
            for (const std::string& type : types[g])
                typeTexts.push_back(type.c_str());
    }
    panel.SetTypeGroups(label, nameTexts.data(), nameTexts.size(), typeTexts.data(), counts.data());
}

// Replaces the panel's paths; an empty vector leaves it with none, which RunModal treats as a
// cancel.
void PFilePanelChoosePaths(PFilePanel& panel, const std::vector<std::string>& paths)
{
    std::vector<const char*> texts;
    for (const std::string& path : paths)
        texts.push_back(path.c_str());
    panel.UserChosePaths(texts.data(), texts.size());
}
