#pragma once

// The fretboard editor on GTK at a GDK scale: opened on a C major chord,
// three clicks on the chart and a barre ticked with the real pointer; the
// window's picture shows what GetChordInfo then gives. The screenshots
// stay in the build tree under tests/MVChordEditorGui/ to be looked at.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/MVChordEditor.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"
#include "tests/app/dialogs/DialogGuiScript.h"
#include "tests/support/LGtkWindowFixture.h"

namespace chordgui {

using dialoggui::Script;
using dialoggui::DarkestAround;

template <int Scale>
class MVChordEditorGui : public LGtkPrivateServerFixture {
protected:
    void SetUp() override
    {
        setenv("GDK_SCALE", std::to_string(Scale).c_str(), 1);
        LGtkPrivateServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (PBackendGetMainScreenScale(m_backend.Get()) != Scale)
            GTEST_SKIP() << "GDK started at another scale in this process";
        ::mkdir("MVChordEditorGui", 0755);
    }
    static std::string ShotPath(const char* name)
    {
        return "MVChordEditorGui/chord-s" + std::to_string(Scale) + "-" + name + ".png";
    }
    static bool Click(int x, int y)
    {
        return Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)) == 0 &&
               Xdotool("click 1") == 0;
    }

    // Three clicks and a barre on C major, then OK; the picture before OK
    // and the result compared.
    void ClicksAndABarreShowInTheDiagramAndTheResult()
    {
        constexpr uint8_t M = MVChordInfo::kFretMuted;
        MVChordInfo given;
        std::strcpy(given.name, "C");
        const uint8_t frets[6] = {M, 3, 2, 0, 1, 0};
        std::memcpy(given.frets, frets, sizeof frets);
        given.display = MVChordInfo::kDisplayName | MVChordInfo::kDisplayChart;

        MVChordEditor editor(&given);
        PWindow* window = nullptr;
        MVChartFrame frame;
        int panelX = 0, panelY = 0;
        // A panel pixel (string column, fret row centre) on the screen.
        auto at = [&](int column, int row, int& x, int& y) {
            const int d = (frame.right - frame.left) / 5, f = (frame.bottom - frame.top) / 5;
            x = panelX + frame.left + column * d;
            y = panelY + frame.top + (row - 1) * f + f / 2;
        };
        auto clickString = [&](int column, int row) {
            int x = 0, y = 0;
            at(column, row, x, y);
            return Click(x, y);
        };
        size_t clicks = 0;
        auto waitFrets = [&](std::vector<int> expected) {
            return [&editor, expected] {
                const MVChordInfo& info = editor.GetWorkingInfo();
                return std::vector<int>(info.frets, info.frets + 6) == expected;
            };
        };
        PImage* shot = nullptr;
        int contentX = 0, contentY = 0;
        Script script(
            {
                [&] {
                    window = editor.GetCocoaWindow();
                    return window && Mapped(window) && PGtkTestGetDrawCount(window) > 0;
                },
                [&] { return Xdotool("windowfocus --sync " + XId(window)) == 0; },
                [&] {
                    frame = editor.GetPanel().GetChartFrameRectPixel();
                    editor._GetControlAbsoluteScreenPositionPixels(editor.GetControlHandle(MVChordEditor::kPanelId),
                                                                   panelX, panelY);
                    return frame.right > frame.left;
                },
                // High E at fret 1: a second string on the first row.
                [&] { return clickString(5, 1) && ++clicks; },
                waitFrets({M, 3, 2, 0, 1, 1}),
                // Low E at fret 3.
                [&] { return clickString(0, 3) && ++clicks; },
                waitFrets({3, 3, 2, 0, 1, 1}),
                // The open G clicked open again: not played.
                [&] { return clickString(3, 0) && ++clicks; },
                waitFrets({3, 3, 2, M, 1, 1}),
                [&] { return editor.IsControlEnabled(MVChordEditor::kBarreFirstId); },
                [&] {
                    int x = 0, y = 0, w = 0, h = 0;
                    editor._GetControlAbsoluteScreenPositionPixels(
                        editor.GetControlHandle(MVChordEditor::kBarreFirstId), x, y);
                    editor.GetControlPixels(MVChordEditor::kBarreFirstId, w, w, w, h);
                    return Click(x + 8 * Scale, y + h / 2);
                },
                [&] { return editor.GetWorkingInfo().barres == 1; },
                [&] {
                    // Let the panel draw what changed.
                    static int turns = 0;
                    return ++turns > 10;
                },
                [&] {
                    shot = PGtkTestCaptureWindow(window);
                    return shot != nullptr && PGtkTestGetContentOrigin(window, &contentX, &contentY);
                },
                [&] {
                    PImageWritePNGFile(shot, ShotPath("c-major-edited").c_str());
                    std::system(("import -window root '" + ShotPath("screen") + "'").c_str());
                    editor.GetButton(kCmOk)->PerformClick();
                    return true;
                },
            },
            [&] { editor.Close(kCmCancel); });
        EXPECT_TRUE(editor.Open(nullptr));
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(clicks, 3u);
        MVChordInfo out;
        EXPECT_FALSE(editor.GetChordInfo(out));
        EXPECT_EQ(std::vector<int>(out.frets, out.frets + 6), (std::vector<int>{3, 3, 2, M, 1, 1}));
        EXPECT_EQ(out.barres, 1);
        EXPECT_EQ(out.display, given.display);
        ASSERT_NE(shot, nullptr);

        // The picture: the panel's place in the client area, in device
        // pixels.
        const int ox = panelX - contentX * Scale, oy = panelY - contentY * Scale;
        const int d = (frame.right - frame.left) / 5, f = (frame.bottom - frame.top) / 5;
        auto px = [&](int column) { return ox + frame.left + column * d; };
        auto rowY = [&](int row) { return oy + frame.top + (row - 1) * f + f / 2; };
        // A dot on each stopped string at its fret.
        const int stopped[][2] = {{0, 3}, {1, 3}, {2, 2}, {4, 1}, {5, 1}};
        for (const auto& s : stopped) {
            SCOPED_TRACE(s[0]);
            EXPECT_LT(DarkestAround(shot, px(s[0]), rowY(s[1]), 1), 200);
            // Halfway to the next string on that row: white, unless the
            // barre joins them.
        }
        // The barre fills the first row between B and high E.
        EXPECT_LT(DarkestAround(shot, (px(4) + px(5)) / 2, rowY(1), 1), 200);
        // No barre between A and D, which are on different frets.
        EXPECT_GT(DarkestAround(shot, (px(1) + px(2)) / 2, rowY(1), 1), 600);
        // The muted G: a cross above the chart, no ring; its first row empty.
        EXPECT_LT(DarkestAround(shot, px(3), rowY(0), 2 * Scale), 300);
        EXPECT_GT(DarkestAround(shot, px(3) + d / 3, rowY(1), 1), 600);
        PImageRelease(shot);
    }
};

} // namespace chordgui
