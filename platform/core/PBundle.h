#pragma once

#include "platform/core/PURL.h"

// The process's registry of loaded bundles: bundle identifier -> the
// absolute path of the bundle's resources folder. Safe to use from any
// thread.

// Registers (or re-registers) a bundle; a relative folder is taken against
// the current folder. False for a null or empty identifier or folder.
bool PBundleRegister(const char* identifier, const char* resourcesFolder);
// Forgets a bundle; false when none had that identifier.
bool PBundleUnregister(const char* identifier);
// The URL of the resources folder of the bundle with that identifier;
// null when no loaded bundle has it.
PRef<PURL> PBundleCopyResourcesURL(const char* identifier);
