#pragma once

#include "library/net/LCloud.h"

// The Dropbox client, an LCloud of service 1. Its operations come with the
// client itself; here only what its owners rely on, that deleting it frees
// its text buffer and then its base.
class LDropBox : public LCloud {
public:
    LDropBox() : LCloud(LCloudServiceDropbox) {}
    ~LDropBox() override { delete[] m_text; }

private:
    char* m_text = nullptr; // new[], owned
};
