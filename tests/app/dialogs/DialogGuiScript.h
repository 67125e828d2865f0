#pragma once

// What the dialogs' gui tests share: steps run from a timer inside a modal
// loop, and pixel brightness on screenshots.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/drawing/PImage.h"
#include "platform/windows/PRunLoop.h"

namespace dialoggui {

// Steps run one by one from a timer of the main loop, so that they run in
// the dialog's modal loop; a step that answers false is tried again later,
// and a script that gets stuck closes the dialog.
class Script {
public:
    Script(std::vector<std::function<bool()>> steps, std::function<void()> giveUp)
        : m_steps(std::move(steps)), m_giveUp(std::move(giveUp))
    {
        m_timer = PRunLoopGetMain().CreateTimer(Fire, this);
        m_timer->SetDelay(20000);
    }
    ~Script()
    {
        m_timer->Invalidate();
        m_timer->Release();
    }
    bool Finished() const { return m_next == m_steps.size() && !m_stuck; }

private:
    static void Fire(PTimer* timer, void* context)
    {
        auto* script = static_cast<Script*>(context);
        if (script->m_next >= script->m_steps.size())
            return;
        if (script->m_steps[script->m_next]()) {
            ++script->m_next;
            script->m_tries = 0;
        } else if (++script->m_tries > 250) {
            script->m_stuck = true;
            script->m_next = script->m_steps.size();
            script->m_giveUp();
        }
        if (script->m_next < script->m_steps.size())
            timer->SetDelay(20000);
    }

    std::vector<std::function<bool()>> m_steps;
    std::function<void()> m_giveUp;
    size_t m_next = 0;
    int m_tries = 0;
    bool m_stuck = false;
    PTimer* m_timer;
};

// Red, green and blue of a pixel added up: 765 is white.
inline int Brightness(uint32_t pixel)
{
    return int((pixel >> 16) & 0xFF) + int((pixel >> 8) & 0xFF) + int(pixel & 0xFF);
}

// The darkest pixel within r of (x, y).
inline int DarkestAround(const PImage* image, int x, int y, int r)
{
    int darkest = 765;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= PImageGetWidth(image) || py >= PImageGetHeight(image))
                continue;
            const int b = Brightness(PImageGetPixel(image, px, py));
            darkest = b < darkest ? b : darkest;
        }
    return darkest;
}

} // namespace dialoggui
