/*
 * Inside the test bundle the runner's framework folder is the bundle's Contents/Frameworks, no Zel
 * framework path is found, and the name is the bundle's.
 */
#include "platform/app/ZelApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(ZelAppBundleTest, PathsAndNameComeFromTheBundleLayout) {
    EXPECT_EQ(std::string(ZelGetRunnerFrameworkPath()), std::string(ZEL_TEST_BUNDLE) + "/Contents/Frameworks");
    // The bundle holds no Zel.framework.
    EXPECT_STREQ(ZelGetFrameworkPath(), "");
    char *name = ZelApp_getName();
    EXPECT_STREQ(name, "Bundled Test");
    free(name);
}
