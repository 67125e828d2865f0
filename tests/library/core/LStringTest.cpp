#include <gtest/gtest.h>

#include "library/core/LString.h"

TEST(LStringLong, FormatsMixedArguments)
{
    LStringLongTemplate<char> s;
    EXPECT_EQ(s.sprintf("%d %s %.2f", 42, "ab", 2.5), 10u);
    EXPECT_STREQ(s.GetString(), "42 ab 2.50");
}
