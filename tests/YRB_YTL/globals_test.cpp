/*
 * Checks how modules are started and stopped by reference count together with the sub-modules they
 * list, and how nested suspensions are counted. Fake modules write each start and stop to a log
 * owned by the fixture, so a test can compare the whole order of calls at once, and flags make a
 * chosen hook fail to bring on a rollback. The error text and the collector of started modules are
 * shared by the process. The fixture therefore clears the text around each test and counts
 * collector entries from where the test began.
 */
#include "YRB_YTL/debug.h"
#include "YRB_YTL/globals.h"
#include "YRB_YTL/globals_collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

typedef std::vector<std::string> TLog;

// A module that logs its start and stop and fails on demand.
class TFakeGlobals : public TGlobals
{
public:
    // The log is kept by reference, so it must outlive the module. It is a member of the fixture,
    // while the modules are local to the test body.
    TFakeGlobals(const char* pName, TLog& Log) : TGlobals(pName), m_Log(Log) {}

    void OnInitialize() override
    {
        // The entry is written before the failure below, so a start that fails still shows up in
        // the log.
        m_Log.push_back(std::string("init ") + GetName().operator const char*());
        if (m_bFailInitialize)
            ThrowErrorText("own failure");
    }
    void OnUninitialize() override
    {
        m_Log.push_back(std::string("uninit ") + GetName().operator const char*());
    }
    void OnChangeMode() override
    {
        // An int is thrown on purpose: Initialize is expected to turn even a foreign exception
        // into T_YRB_Exception with a text of its own.
        if (m_bFailChangeMode)
            throw 1;
    }

    bool m_bFailInitialize = false;
    bool m_bFailChangeMode = false;

private:
    TLog& m_Log;
};

class GlobalsTest : public testing::Test
{
protected:
    // Other tests of the same process may hold modules of their own.
    void SetUp() override
    {
        GetErrorText() = "";
        m_szStartedBefore = g_GlobalsCollector.GetN();
    }
    void TearDown() override { GetErrorText() = ""; }

    std::string ErrorText() { return GetErrorText().operator const char*(); }

    // Entries leave the collector from the end, so those present at SetUp keep their places, and
    // the difference counts the modules started by this test.
    size_t StartedHere() const { return g_GlobalsCollector.GetN() - m_szStartedBefore; }

    TLog m_Log;
    size_t m_szStartedBefore = 0;
};

TEST_F(GlobalsTest, SubModulesStartFirstAndStopInReverse)
{
    TFakeGlobals A("A", m_Log), B("B", m_Log), Top("Top", m_Log);
    Top.AddSubGlobals(A);
    Top.AddSubGlobals(B);

    {
        // The block ends the initializer's life before the log is compared, so the stops are
        // already in it.
        TGlobalsInitializer Initializer(Top);
        EXPECT_EQ(1u, Top.GetRefCount());
    }

    EXPECT_EQ((TLog{"init A", "init B", "init Top", "uninit Top", "uninit B", "uninit A"}), m_Log);
    EXPECT_EQ(0u, Top.GetRefCount());
    EXPECT_EQ(0u, A.GetRefCount());
}

TEST_F(GlobalsTest, SharedSubModuleStopsWithItsLastUser)
{
    TFakeGlobals Shared("Shared", m_Log), U1("U1", m_Log), U2("U2", m_Log), U3("U3", m_Log);
    for (TFakeGlobals* pUser : {&U1, &U2, &U3})
        pUser->AddSubGlobals(Shared);

    U1.Initialize();
    U2.Initialize();
    U3.Initialize();
    // Each user holds one reference: three after the starts, one after two stops, none after the
    // last. The log must still show a single "init Shared".
    EXPECT_EQ(3u, Shared.GetRefCount());

    U1.UnInitialize();
    U2.UnInitialize();
    EXPECT_EQ(1u, Shared.GetRefCount());
    U3.UnInitialize();

    EXPECT_EQ(0u, Shared.GetRefCount());
    EXPECT_EQ(1, std::count(m_Log.begin(), m_Log.end(), "init Shared"));
    EXPECT_EQ("uninit Shared", m_Log.back());
}

TEST_F(GlobalsTest, FailingStartRollsBackAndNamesTheModule)
{
    TFakeGlobals A("A", m_Log), B("B", m_Log), Top("Top", m_Log);
    Top.AddSubGlobals(A);
    Top.AddSubGlobals(B);
    Top.m_bFailInitialize = true;

    // Created empty, so that Allocate is the call that throws. The destructor then runs on an
    // initializer whose start failed and must not release anything.
    TGlobalsInitializer Initializer;
    EXPECT_THROW(Initializer.Allocate(Top), T_YRB_Exception);

    EXPECT_EQ(0u, Top.GetRefCount());
    // Top is stopped although its own start failed, so OnUninitialize has to cope with a start
    // that got only part of the way.
    EXPECT_EQ((TLog{"init A", "init B", "init Top", "uninit Top", "uninit B", "uninit A"}), m_Log);
    // The module's own text comes first, and the line naming the module is added below it.
    EXPECT_EQ("own failure\n\"Top\" failed to initialize.", ErrorText());
    EXPECT_EQ(0u, StartedHere());
}

TEST_F(GlobalsTest, FailingSubModuleKeepsTheModuleItselfUntouched)
{
    TFakeGlobals A("A", m_Log), B("B", m_Log), Top("Top", m_Log);
    Top.AddSubGlobals(A);
    Top.AddSubGlobals(B);
    B.m_bFailInitialize = true;

    EXPECT_THROW(Top.Initialize(), T_YRB_Exception);

    // B is stopped after its failed start and then A, while Top has no entry at all: its own hook
    // is not reached when a sub-module fails.
    EXPECT_EQ((TLog{"init A", "init B", "uninit B", "uninit A"}), m_Log);
    EXPECT_EQ("own failure\n\"B\" failed to initialize.", ErrorText());
    EXPECT_EQ(0u, A.GetRefCount());

    // The module can start again once the cause is gone.
    B.m_bFailInitialize = false;
    Top.Initialize();
    EXPECT_EQ(1u, Top.GetRefCount());
    Top.UnInitialize();
}

TEST_F(GlobalsTest, FailingModeChangeRollsBack)
{
    TFakeGlobals Top("Top", m_Log);
    Top.m_bFailChangeMode = true;

    EXPECT_THROW(Top.Initialize(), T_YRB_Exception);

    EXPECT_EQ(0u, Top.GetRefCount());
    EXPECT_EQ((TLog{"init Top", "uninit Top"}), m_Log);
    // The text is a single line this time, because the int thrown by the hook brought no message
    // of its own.
    EXPECT_EQ("\"Top\" failed to perform post-initialization mode change.", ErrorText());
    EXPECT_EQ(0u, StartedHere());
}

TEST_F(GlobalsTest, ModulesListingEachOtherFailWithTheSelfReferenceMessage)
{
    TFakeGlobals A("A", m_Log), B("B", m_Log);
    // Starting A leads to B and from there back to A before A has counted a reference. That is why
    // the message gives a count of 0, and why no hook has run.
    A.AddSubGlobals(B);
    B.AddSubGlobals(A);

    EXPECT_THROW(A.Initialize(), T_YRB_Exception);

    EXPECT_EQ("\"A\" (RefCount = 0) was self-referenced through sub-globals lists.", ErrorText());
    EXPECT_EQ(0u, A.GetRefCount());
    EXPECT_EQ(0u, B.GetRefCount());
    EXPECT_TRUE(m_Log.empty());
}

TEST_F(GlobalsTest, CollectorHoldsStartedModulesInStartOrder)
{
    TFakeGlobals A("A", m_Log), Top("Top", m_Log);
    Top.AddSubGlobals(A);

    Top.Initialize();
    ASSERT_EQ(2u, StartedHere());
    EXPECT_EQ(&A, g_GlobalsCollector[m_szStartedBefore]);
    EXPECT_EQ(&Top, g_GlobalsCollector[m_szStartedBefore + 1]);

    // Only the last entry can leave.
    g_GlobalsCollector.UnregisterGlobals(&A);
    EXPECT_EQ(2u, StartedHere());

    Top.UnInitialize();
    EXPECT_EQ(0u, StartedHere());
}

TEST_F(GlobalsTest, InitializerReleaseTwiceReleasesOnce)
{
    TFakeGlobals Top("Top", m_Log);
    Top.Initialize();
    // The initializer adds a second reference to the direct start. The first Release takes it
    // back, and the second must not touch the remaining one, which belongs to the direct start.
    TGlobalsInitializer Initializer(Top);
    EXPECT_EQ(2u, Top.GetRefCount());

    Initializer.Release();
    Initializer.Release();
    EXPECT_EQ(1u, Top.GetRefCount());
    Top.UnInitialize();
}

TEST_F(GlobalsTest, OnlyAnInitialisedModuleCanBeSuspended)
{
    TFakeGlobals Top("Top", m_Log);
    // A suspension refused for a module that is not started must not be counted, or a later Resume
    // would find something to undo.
    EXPECT_FALSE(Top.Suspend());
    EXPECT_EQ(0u, Top.GetSuspendCount());
    EXPECT_FALSE(Top.Resume());

    TGlobalsInitializer Initializer(Top);
    EXPECT_TRUE(Top.Suspend());
    EXPECT_TRUE(Top.Suspend());
    EXPECT_EQ(2u, Top.GetSuspendCount());
    EXPECT_TRUE(Top.Resume());
    EXPECT_TRUE(Top.Resume());
    // Two suspensions allow two resumes. The third finds the count at zero and is refused.
    EXPECT_FALSE(Top.Resume());
}

// Hooks run only on the steps between 0 and suspended.
class TCountingSuspendable : public TSuspendable
{
public:
    bool OnSuspend() override
    {
        ++m_iSuspends;
        return m_bAllow;
    }
    bool OnResume() override
    {
        ++m_iResumes;
        return m_bAllow;
    }

    int m_iSuspends = 0;
    int m_iResumes = 0;
    bool m_bAllow = true;
};

TEST(Suspendable, HooksRunOnlyAtTheEdges)
{
    TCountingSuspendable Object;
    {
        // The count goes 0, 1, 2 and back, but OnSuspend runs on the first step and OnResume on
        // the last one only.
        TSuspender Outer(Object);
        TSuspender Inner(Object);
        EXPECT_EQ(2u, Object.GetSuspendCount());
    }
    EXPECT_EQ(0u, Object.GetSuspendCount());
    EXPECT_EQ(1, Object.m_iSuspends);
    EXPECT_EQ(1, Object.m_iResumes);

    Object.m_bAllow = false;
    {
        // The hook refuses, so the count stays at 0. The destructor of this suspender must notice
        // that and not resume.
        TSuspender Refused(Object);
        EXPECT_EQ(0u, Object.GetSuspendCount());
    }
    EXPECT_EQ(1, Object.m_iResumes) << "a refused suspension is not resumed";
}

} // namespace
