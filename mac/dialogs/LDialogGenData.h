#pragma once

#include <cstring>

class LDialog;

// Generated dialog data: the size in points, the caption, the close
// button and the callback that creates the controls.
class LDialogGenData {
public:
    using Creator = void (*)(LDialog& dialog, int x, int y, bool isDialog);

    LDialogGenData(const char* caption, int width, int height, Creator creator, bool closeButton)
        : m_width(width), m_height(height), m_creator(creator), m_closeButton(closeButton)
    {
        m_caption[0] = 0;
        if (!caption)
            return;
        size_t length = std::strlen(caption);
        if (length > sizeof(m_caption) - 1) {
            length = sizeof(m_caption) - 1;
            // Never cut inside a UTF-8 sequence.
            while (length > 0 && (static_cast<unsigned char>(caption[length]) & 0xC0) == 0x80)
                --length;
        }
        std::memcpy(m_caption, caption, length);
        m_caption[length] = 0;
    }
    LDialogGenData(const LDialogGenData&) = default;
    LDialogGenData& operator=(const LDialogGenData&) = default;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const char* GetCaption() const { return m_caption; }
    bool IsWindowCloseButton() const { return m_closeButton; }
    void CreateControlsDialog(LDialog& dialog) const
    {
        if (m_creator)
            m_creator(dialog, 0, 0, true);
    }
    void CreateControlsEmbeddedWindow(LDialog& dialog) const
    {
        if (m_creator)
            m_creator(dialog, 0, 0, false);
    }

private:
    char m_caption[260];
    int m_width;
    int m_height;
    Creator m_creator;
    bool m_closeButton;
};
