#include "platform/core/PBundle.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct BundleRegistry {
    std::mutex mutex;
    // The resources folders as URLs, made absolute once at registration.
    std::map<std::string, PRef<PURL>> bundles;
};

BundleRegistry& Registry()
{
    static BundleRegistry registry;
    return registry;
}

} // namespace

bool PBundleRegister(const char* identifier, const char* resourcesFolder)
{
    if (!identifier || !*identifier)
        return false;
    PRef<PURL> url = PURLCreateWithFileSystemPath(resourcesFolder);
    if (!url)
        return false;
    BundleRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.bundles[identifier] = std::move(url);
    return true;
}

bool PBundleUnregister(const char* identifier)
{
    if (!identifier)
        return false;
    BundleRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.bundles.erase(identifier) > 0;
}

PRef<PURL> PBundleCopyResourcesURL(const char* identifier)
{
    if (!identifier)
        return PRef<PURL>();
    BundleRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.bundles.find(identifier);
    return found == registry.bundles.end() ? PRef<PURL>() : found->second;
}
