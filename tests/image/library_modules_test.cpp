/*
 * Starts the library's global modules through scoped TGlobalsInitializer objects and checks their
 * order, reference counts, full stop and the start folder taken from the program path. A test puts
 * that path on the shared command line first, then creates the initializers. The modules stop when
 * these go out of scope.
 */
#include "YRB_YTL/common_consts.h"
#include "YRB_YTL/common_globals.h"
#include "YRB_YTL/folders.h"
#include "YRB_YTL/globals_collector.h"
#include "YRB_YTL/startup_globals.h"
#include "YRB_YTL/ytl_globals.h"
#include "image/image_globals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// main's start-up of the library: the three top modules, each holding the
// ones before it again as sub-modules.
class LibraryModulesTest : public testing::Test
{
protected:
    // The command line is global and SetProgramPath appends, so a path left here would stand ahead
    // of the next test's.
    void TearDown() override { g_CommonConsts.m_CommandLine.SetN(0); }

    void SetProgramPath(const char* pPath) { g_CommonConsts.m_CommandLine.AddLast(YString(pPath)); }

    static std::vector<std::string> StartedModules()
    {
        std::vector<std::string> Names;
        for (size_t szI = 0; szI < g_GlobalsCollector.GetN(); ++szI)
            Names.push_back(g_GlobalsCollector[szI]->GetName().operator const char*());
        return Names;
    }

    static YString StartFolderAfterStart()
    {
        // The returned string is built before Common is destroyed, so the folder is read while the
        // modules still run.
        TGlobalsInitializer Common(g_CommonGlobals);
        return g_StartupGlobals.GetStartFolder();
    }
};

TEST_F(LibraryModulesTest, StartInTheFixedOrderAndStopCompletely)
{
    SetProgramPath("/opt/unit/bin/prog");
    {
        // Constructed left to right and destroyed in reverse, so Image goes first.
        TGlobalsInitializer Ytl(g_YTL_Globals), Common(g_CommonGlobals), Image(g_ImageGlobals);

        EXPECT_EQ((std::vector<std::string>{"YTL device globals", "Auto holder globals",
                                            "YTL globals", "Common device globals",
                                            "Startup globals", "Common tokens", "Time globals",
                                            "Random globals", "Common globals", "Image globals"}),
                  StartedModules());
        // Reached again through the later modules' lists, only counted.
        EXPECT_EQ(3u, g_YTL_Globals.GetRefCount());
        // One count from its own initializer, one through Image.
        EXPECT_EQ(2u, g_CommonGlobals.GetRefCount());
        EXPECT_STREQ("/opt/unit/bin/", g_StartupGlobals.GetStartFolder());
    }
    EXPECT_TRUE(StartedModules().empty());
    EXPECT_EQ(0u, g_YTL_Globals.GetRefCount());
    EXPECT_TRUE(g_StartupGlobals.GetStartFolder().IsEmpty());
}

TEST_F(LibraryModulesTest, RelativeProgramPathResolvesAgainstTheWorkingFolder)
{
    SetProgramPath("bin/prog");
    // The working folder must end with a slash: "/work/" gives "/work/bin/".
    EXPECT_EQ(GetWorkingDirectory() + "bin/", StartFolderAfterStart());
}

TEST_F(LibraryModulesTest, ProgramStartedWithoutArgumentsStartsInTheWorkingFolder)
{
    EXPECT_EQ(GetWorkingDirectory(), StartFolderAfterStart());
}

} // namespace
