#pragma once

#include "library/core/LDebugObject.h"

// The cloud-storage client: here only what its owners rely on, that
// deleting it frees its text buffer and then its base.
class LDropBox : public LDebugObject {
public:
    LDropBox() = default;
    LDropBox(const LDropBox&) = delete;
    LDropBox& operator=(const LDropBox&) = delete;
    virtual ~LDropBox() { delete[] m_text; }

private:
    char* m_text = nullptr; // new[], owned
};
