/*
 * Checks os_facts against uname on the running system: the fixed Linux values, arch equal to the
 * machine name, and a version that is a dotted prefix of the kernel release.
 */
#include "plugins/os/OsPlugin.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

using quill::plugins::os_facts;

TEST(OsFacts, DescribeThisSystem)
{
    utsname names {};
    ASSERT_EQ(uname(&names), 0);
    auto facts = os_facts();
    EXPECT_EQ(facts["eol"], "\n");
    EXPECT_EQ(facts["os_type"], "linux");
    EXPECT_EQ(facts["platform"], "linux");
    EXPECT_EQ(facts["family"], "unix");
    EXPECT_EQ(facts["arch"], names.machine);
    EXPECT_EQ(facts["exe_extension"], "");
    auto version = facts["version"].get<std::string>();
    EXPECT_TRUE(std::string(names.release).starts_with(version)) << version;
    EXPECT_NE(version.find('.'), std::string::npos);
}
