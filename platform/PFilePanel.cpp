/*
 * Holds a file panel's type filters and runs it modally. RunModal hands the panel to GTK when the
 * current backend is the GTK one, otherwise to an installable responder function, and reports OK
 * only if paths were collected on the way. The setters copy their arguments, so callers keep their
 * arrays.
 */
#include "platform/PFilePanel.h"

#include <strings.h>

#include "platform/PBackend.h"
#include "platform/PGtkBackend.h"

namespace {

PFilePanelResponder& NullResponder()
{
    static PFilePanelResponder responder;
    return responder;
}

} // namespace

PFilePanel::PFilePanel(PFilePanelKind kind) : m_kind(kind) {}

bool PFilePanel::IsNameAllowed(const std::string& name) const
{
    if (m_allowedTypes.empty())
        return true;
    // Only the last path component counts: "a.b/file" has no extension, "x/photo.tar.gz" has "gz",
    // and ".png" is a name without one.
    const size_t slash = name.find_last_of('/');
    const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = leaf.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    const std::string ext = leaf.substr(dot + 1);
    for (const std::string& type : m_allowedTypes)
        if (strcasecmp(type.c_str(), ext.c_str()) == 0)
            return true;
    return false;
}

void PFilePanel::SetTypeGroups(const std::string& label, const std::vector<std::string>& names,
                               const std::vector<std::vector<std::string>>& types)
{
    m_groupLabel = label;
    m_groupNames = names;
    m_groupTypes = types;
    // One type list per name: missing ones become empty, surplus ones are dropped.
    m_groupTypes.resize(names.size());
    m_group = names.empty() ? -1 : 0;
}

void PFilePanel::SetAllowedFileTypes(const char* const* types, size_t count)
{
    m_allowedTypes.clear();
    for (size_t i = 0; types && i < count; ++i)
        if (types[i])
            m_allowedTypes.emplace_back(types[i]);
}

void PFilePanel::SetTypeGroups(const char* label, const char* const* names, size_t groupCount,
                               const char* const* types, const size_t* typeCounts)
{
    std::vector<std::string> groupNames;
    std::vector<std::vector<std::string>> groupTypes;
    // types is one flat array cut up by typeCounts: counts {2, 1} give entries 0 and 1 to the
    // first group and entry 2 to the second. A null entry is skipped but still uses up its place.
    size_t next = 0;
    for (size_t g = 0; names && g < groupCount; ++g) {
        groupNames.emplace_back(names[g] ? names[g] : "");
        groupTypes.emplace_back();
        const size_t n = typeCounts ? typeCounts[g] : 0;
        for (size_t i = 0; types && i < n; ++i, ++next)
            if (types[next])
                groupTypes.back().emplace_back(types[next]);
    }
    SetTypeGroups(label ? label : "", groupNames, groupTypes);
}

void PFilePanel::SelectTypeGroup(int index)
{
    if (index >= 0 && index < static_cast<int>(m_groupNames.size()))
        m_group = index;
}

void PFilePanel::UserChoseTypeGroup(int index)
{
    if (index < 0 || index >= static_cast<int>(m_groupNames.size()))
        return;
    // Set before the delegate is told, so that it finds the new group in place. SelectTypeGroup
    // tells no one.
    m_group = index;
    if (m_delegate)
        m_delegate->FilePanelDidChooseTypeGroup(this, index);
}

PFilePanelResponse PFilePanel::RunModal(PWindow* parent)
{
    // A run started during a run is cancelled at once, before it can clear the outer one's paths.
    if (m_running)
        return PFilePanelCancel;
    m_paths.clear();
    m_running = true;
    PFilePanelResponse response = PFilePanelCancel;
    if (dynamic_cast<PGtkBackend*>(PBackendGetCurrent())) {
        response = PGtkRunFilePanel(*this, parent);
    } else {
        // A copy: the responder may install another one for the next run.
        PFilePanelResponder responder = NullResponder();
        if (responder)
            response = responder(*this);
    }
    m_running = false;
    if (response != PFilePanelOK || m_paths.empty()) {
        m_paths.clear();
        return PFilePanelCancel;
    }
    return PFilePanelOK;
}

void PFilePanelSetNullResponder(PFilePanelResponder responder)
{
    NullResponder() = std::move(responder);
}
