#pragma once

// The per-user preferences store as the platform holds it, by full key,
// for tests that check what the library stored.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/files/PPreferences.h"

namespace testsupport {

inline std::optional<std::string> RawPreference(const std::string& key)
{
    size_t length = 0;
    char* value = PPreferencesCopyValue(nullptr, kPPreferencesCurrentUser, key.c_str(), &length);
    if (!value)
        return std::nullopt;
    std::string text(value, length);
    PPreferencesFreeValue(value);
    return text;
}

inline void SetRawPreference(const std::string& key, const std::string& value)
{
    ASSERT_TRUE(PPreferencesSetValue(nullptr, kPPreferencesCurrentUser, key.c_str(), value.data(), value.size()));
}

} // namespace testsupport
