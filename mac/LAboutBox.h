#pragma once

class PView;

// The About box: the program's name and version, shown modally over a
// window as an information alert.
class LAboutBox {
public:
    LAboutBox();
    ~LAboutBox();
    LAboutBox(const LAboutBox&) = delete;
    LAboutBox& operator=(const LAboutBox&) = delete;

    static void Open(PView* view);

    const char* GetTitle() const { return m_title; }
    const char* GetText() const { return m_text; }

private:
    char* m_title;
    char* m_text;
};
