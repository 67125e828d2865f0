#pragma once

// The launcher's own start-up helpers: the argument copy, the preferred
// languages and the choice of the language bundle. Standard library only:
// the launcher links none of the application's library.

#include <string>
#include <vector>

// The product's bundles are "Duveziz-paid-" + a two-character language +
// ".so", beside the launcher.
constexpr const char* kLLauncherBundleBaseName = "Duveziz-paid-";
constexpr const char* kLLauncherBundleSuffix = ".so";
constexpr const char* kLLauncherFallbackLanguage = "en";

// Copies the argument pointers in order into out (room for argc + 1),
// leaving out the one at index 1 when it begins with "-psn", and ends them
// with a null pointer. Returns the count kept (0 for argc <= 0 or no argv).
int LLauncherCopyArguments(int argc, char** argv, char** out);

// The preferred languages: the entries of LANGUAGE, then of LC_ALL,
// LC_MESSAGES and LANG, each split on ':', each cut to its first two
// characters ("fr_CA.UTF-8" gives "fr"). An unset or empty variable gives
// nothing; an entry shorter than two characters stays as it is. Entries
// holding a '/' are dropped: a language never names another folder.
std::vector<std::string> LLauncherPreferredLanguages(const char* language, const char* lcAll,
                                                     const char* lcMessages, const char* lang);
// The same from the process's environment.
std::vector<std::string> LLauncherPreferredLanguagesFromEnvironment();

// The bundle paths to try, in order: one per preferred language, then the
// fallback language once more.
std::vector<std::string> LLauncherBundleCandidates(const std::string& folder,
                                                   const std::vector<std::string>& languages);

// Whether a bundle file is there: a regular file (or a link to one).
bool LLauncherBundleExists(const std::string& path);

// The folder of the running executable; empty when unknown.
std::string LLauncherExecutableFolder();
