#pragma once

#include <cstdint>

// A time of the sound engine: a signed count of milliseconds.
struct LSoundTime {
    int64_t ms = 0;

    LSoundTime() = default;
    explicit LSoundTime(int64_t milliseconds) : ms(milliseconds) {}
    bool operator==(const LSoundTime&) const = default;

    // "-h:mm:ss.mmm" (hours not wrapped at 24); text holds at least 32
    // bytes. Returns the characters after the sign.
    int _GetText(char* text) const;
    // Hundredths, rounded: "-h:mm:ss.hh".
    int _GetText2(char* text) const;
};
