#pragma once

// A main window of the given class on the null backend for headless tests:
// a scratch home, the glyphs, the window initialised; destroyed after the
// test.

#include <gtest/gtest.h>

#include "app/mainwindow/MainDialog.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace mvtest {

template <class Main = MainDialog>
class HeadlessMainDialog : public LMacWindowFixture {
protected:
    explicit HeadlessMainDialog(const char* scratchPrefix) : m_scratch(scratchPrefix) {}

    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        main = new Main;
        ASSERT_TRUE(main->MainWindowInit());
        Drain();
    }
    void TearDown() override
    {
        if (!main->IsMainWindowDestroyed())
            main->MainWindowDestroy();
        delete main;
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }

    testsupport::ScratchHome m_scratch;
    Main* main = nullptr;
};

} // namespace mvtest
