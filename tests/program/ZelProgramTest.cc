// The bundle's executable answers --help and --zel-licenses, the latter from the licence folder that the build fills.
#include "tests/runtime/ZelTestProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string program = ZEL_PROGRAM;

TEST(ZelProgramTest, HelpPrintsTheUsageText) {
    ZelTestProcess::Result r = ZelTestProcess::run(program, {"--help"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "Usage: " + program +
                         " [options]\nOptions:\n"
                         "  --help                                   Display this information.\n"
                         "  --zel-licenses                           Display license information.\n");
}

TEST(ZelProgramTest, LicencesListTheTextsOfTheIncludedLibraries) {
    int listed = 0;
    std::string expected = ZelTestProcess::licenseListingOf(ZEL_LICENSES_DIR, &listed);
    // json-c is linked by every build of the program.
    EXPECT_GT(listed, 0);
    EXPECT_NE(expected.find("=== json-c ====="), std::string::npos);
    ZelTestProcess::Result r = ZelTestProcess::run(program, {"--zel-licenses"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, expected);
}

} // namespace
