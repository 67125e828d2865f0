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
    m_groupTypes.resize(names.size());
    m_group = names.empty() ? -1 : 0;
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
    m_group = index;
    if (m_delegate)
        m_delegate->FilePanelDidChooseTypeGroup(this, index);
}

PFilePanelResponse PFilePanel::RunModal(PWindow* parent)
{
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
