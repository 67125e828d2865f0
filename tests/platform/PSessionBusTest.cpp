#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/windows/PSessionBus.h"

namespace {

int CountHandOvers(void* context, const char* const*, int, const char*)
{
    ++*static_cast<int*>(context);
    return 0;
}

} // namespace

// Without a usable session bus, or with an id the bus would refuse, a
// launch runs on its own and hands nothing over.
TEST(PSessionBus, WithoutABusEveryLaunchStandsAlone)
{
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string kept = saved ? saved : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    char name[] = "Duveziz";
    char file[] = "a.mvd";
    char* argv[] = {name, file, nullptr};
    for (const char* id : {"org.duveziz.SessionBusTest", "not an id", ""}) {
        int handOvers = 0, status = -1;
        PSessionBus bus(id);
        EXPECT_EQ(bus.Register(2, argv, &status, CountHandOvers, &handOvers), PSessionBusAlone) << id;
        EXPECT_EQ(bus.GetRole(), PSessionBusAlone);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(handOvers, 0);
    }
    if (saved)
        setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
