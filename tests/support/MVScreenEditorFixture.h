#pragma once

// An editor fixture with a null windowing backend of one 1440x900 screen
// installed around it, for tests that open windows.

#include <memory>

#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "tests/support/MVEditorFixture.h"

namespace mvtest {

template <class View>
class ScreenEditorFixture : public EditorFixture<View> {
protected:
    explicit ScreenEditorFixture(const char* scratchPrefix) : EditorFixture<View>(scratchPrefix) {}

    void SetUp() override
    {
        PApplication::Get().Reset();
        const PScreenDescription screens[] = {{PRectMake(0, 0, 1440, 900), PRectMake(0, 0, 1440, 875), 1}};
        m_backend = PRef<PBackend>::Adopt(new PNullBackend(screens, 1, &this->m_clock));
        m_backendInstall = std::make_unique<PBackendInstallation>(m_backend.Get());
        EditorFixture<View>::SetUp();
    }
    void TearDown() override
    {
        EditorFixture<View>::TearDown();
        m_backendInstall.reset();
        m_backend.Reset();
        PApplication::Get().Reset();
    }

    PRef<PBackend> m_backend;
    std::unique_ptr<PBackendInstallation> m_backendInstall;
};

} // namespace mvtest
