/*
 * Lets a test send keys to a window and read back, in order of arrival, one text entry for each
 * character, key-down and key-up. The flags a test sets beforehand decide what the character and
 * key-down handlers return and whether an input-method control counts as focused; key-up returns
 * true regardless.
 */
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "mac/windows/LKeyHandler.h"
#include "tests/support/LMacWindowFixture.h"

// A window that takes keys and writes down what reaches it: "char TEXT",
// "down HEX", "up HEX" (key values in upper-case hexadecimal).
class LKeyRecordingWindow : public LRecordingWindow, public LKeyHandler {
public:
    static std::string Hex(unsigned value)
    {
        // A 32-bit value needs at most 8 digits and the terminator; 27 gives "1B".
        char text[16];
        std::snprintf(text, sizeof text, "%X", value);
        return text;
    }
    bool EvChar(const char* text) override
    {
        keys.push_back(std::string("char ") + text);
        return charResult;
    }
    bool EvKeyDown(LKey key) override
    {
        keys.push_back("down " + Hex(key.GetValue()));
        return downResult;
    }
    using LKeyHandler::EvKeyDown;
    bool EvKeyUp(LKey key) override
    {
        keys.push_back("up " + Hex(key.GetValue()));
        return true;
    }
    bool IMEControlHasFocus() override { return imeFocus; }
    size_t Count(const std::string& entry) const { return size_t(std::count(keys.begin(), keys.end(), entry)); }

    std::vector<std::string> keys;
    bool downResult = false;
    bool charResult = true;
    bool imeFocus = false;
};
