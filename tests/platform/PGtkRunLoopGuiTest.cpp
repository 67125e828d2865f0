#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/gtk/PGtkBackend.h"
#include "platform/gtk/PGtkRunLoop.h"
#include "tests/support/PRunLoopTests.h"

// The run loop's tests on GLib's main context with the display open, so
// that GDK's own event source shares the iterations.

namespace {

class DisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_backend = PGtkBackend::Create();
        // Not a skip: without the display these tests would prove nothing.
        if (!m_backend) {
            std::fprintf(stderr, "PGtkRunLoopGuiTest: no display\n");
            std::exit(1);
        }
    }
    void TearDown() override
    {
        if (m_backend)
            m_backend->Release();
        m_backend = nullptr;
    }

private:
    PGtkBackend* m_backend = nullptr;
};

::testing::Environment* const gDisplay = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

INSTANTIATE_TEST_SUITE_P(WithDisplay, PRunLoopTest,
                         ::testing::Values(PRunLoopFactory{"Gtk",
                                                           [](const PClock* clock) -> PRunLoop* {
                                                               return new PGtkRunLoop(clock);
                                                           }}),
                         PRunLoopFactoryName);

} // namespace
