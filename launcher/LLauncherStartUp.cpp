#include "launcher/LLauncherStartUp.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

int LLauncherCopyArguments(int argc, char** argv, char** out)
{
    int n = 0;
    for (int i = 0; argv && i < argc && argv[i]; ++i) {
        if (i == 1 && std::strncmp(argv[i], "-psn", 4) == 0)
            continue;
        out[n++] = argv[i];
    }
    out[n] = nullptr;
    return n;
}

namespace {

void AppendEntries(std::vector<std::string>& languages, const char* value)
{
    if (!value || !*value)
        return;
    const char* start = value;
    for (;;) {
        const char* end = std::strchr(start, ':');
        const size_t length = end ? size_t(end - start) : std::strlen(start);
        const std::string tag(start, length < 2 ? length : 2);
        if (tag.find('/') == std::string::npos)
            languages.push_back(tag);
        if (!end)
            break;
        start = end + 1;
    }
}

} // namespace

std::vector<std::string> LLauncherPreferredLanguages(const char* language, const char* lcAll,
                                                     const char* lcMessages, const char* lang)
{
    std::vector<std::string> languages;
    for (const char* value : {language, lcAll, lcMessages, lang})
        AppendEntries(languages, value);
    return languages;
}

std::vector<std::string> LLauncherPreferredLanguagesFromEnvironment()
{
    return LLauncherPreferredLanguages(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                       std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::vector<std::string> LLauncherBundleCandidates(const std::string& folder,
                                                   const std::vector<std::string>& languages)
{
    std::vector<std::string> paths;
    for (const std::string& language : languages)
        paths.push_back(folder + "/" + kLLauncherBundleBaseName + language + kLLauncherBundleSuffix);
    paths.push_back(folder + "/" + kLLauncherBundleBaseName + kLLauncherFallbackLanguage + kLLauncherBundleSuffix);
    return paths;
}

bool LLauncherBundleExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string LLauncherExecutableFolder()
{
    char exe[PATH_MAX + 1];
    const ssize_t n = readlink("/proc/self/exe", exe, PATH_MAX);
    if (n <= 0)
        return std::string();
    exe[n] = 0;
    std::string path(exe);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
