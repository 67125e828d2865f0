#pragma once

#include <cstdint>

// A time of the sound engine: a signed count of milliseconds.
struct LSoundTime {
    int64_t ms = 0;

    LSoundTime() = default;
    explicit LSoundTime(int64_t milliseconds) : ms(milliseconds) {}
    bool operator==(const LSoundTime&) const = default;
};
