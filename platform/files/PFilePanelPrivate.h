#pragma once

// Inside the platform layer (and its tests) only: the file panel in the
// standard library's containers. Nothing outside platform/ includes this
// header.

#include <functional>
#include <string>
#include <vector>

#include "platform/files/PFilePanel.h"

// The null backend's responder as a function object; an empty one answers
// Cancel. Replaces a plain responder, as that one replaces this.
void PFilePanelSetNullResponder(std::function<PFilePanelResponse(PFilePanel&)> responder);

std::vector<std::string> PFilePanelCopyPaths(const PFilePanel& panel);
std::vector<std::string> PFilePanelCopyAllowedFileTypes(const PFilePanel& panel);
std::vector<std::string> PFilePanelCopyTypeGroupNames(const PFilePanel& panel);
// The extensions of one group; empty past the end.
std::vector<std::string> PFilePanelCopyTypeGroupTypes(const PFilePanel& panel, size_t group);
// SetTypeGroups from lists: a name and its extensions per group.
void PFilePanelSetTypeGroups(PFilePanel& panel, const char* label, const std::vector<std::string>& names,
                             const std::vector<std::vector<std::string>>& types);
// UserChosePaths from a list.
void PFilePanelChoosePaths(PFilePanel& panel, const std::vector<std::string>& paths);
