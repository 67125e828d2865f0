#pragma once

// The empty base of library objects: no fields, no behaviour.
class LDebugObject {
public:
    LDebugObject() = default;
    LDebugObject(const LDebugObject&) = default;
    LDebugObject& operator=(const LDebugObject&) { return *this; }
    ~LDebugObject() = default;
};
