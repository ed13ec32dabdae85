/*
 * Checks that the auto holder module owns its two heaps only while it is initialised. A
 * TGlobalsInitializer starts the module, and with it the YTL device globals, and its destructor
 * stops both. Stopping while a heap still holds an item must end the process.
 */
#include "YRB_YTL/auto_holder.h"
#include "YRB_YTL/globals.h"
#include "YRB_YTL/ytl_device_globals.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace
{

TEST(AutoHolderGlobalsTest, HeapsLiveFromInitialisationToUninitialisation)
{
    EXPECT_STREQ("Auto holder globals", g_AutoHolderGlobals.GetName());
    EXPECT_STREQ("YTL device globals", g_YTL_DeviceGlobals.GetName());

    // Twice, to see that the module can start again after it stopped.
    for (int iCycle = 0; iCycle < 2; ++iCycle)
    {
        {
            // The inner block ends this object's life before the checks below, which expect both
            // reference counts back at 0.
            TGlobalsInitializer Initializer(g_AutoHolderGlobals);
            EXPECT_EQ(1u, g_AutoHolderGlobals.GetRefCount());
            EXPECT_EQ(1u, g_YTL_DeviceGlobals.GetRefCount());
            for (bool bAllocated : {g_AutoHolderGlobals.m_PtrHeap.IsAllocated(),
                                    g_AutoHolderGlobals.m_IterHeap.IsAllocated()})
                EXPECT_TRUE(bAllocated);
        }
        EXPECT_EQ(0u, g_AutoHolderGlobals.GetRefCount());
        EXPECT_EQ(0u, g_YTL_DeviceGlobals.GetRefCount());
        EXPECT_FALSE(g_AutoHolderGlobals.m_PtrHeap.IsAllocated());
        EXPECT_FALSE(g_AutoHolderGlobals.m_IterHeap.IsAllocated());
    }
}

// The expression texts are matched literally, so regular-expression
// characters are escaped.
std::string Literal(const char* pText)
{
    std::string Pattern;
    for (; *pText; ++pText)
    {
        if (std::string("\\^$.|?*+()[]{}").find(*pText) != std::string::npos)
            Pattern += '\\';
        Pattern += *pText;
    }
    return Pattern;
}

TEST(AutoHolderGlobalsDeathTest, ItemLeftInAHeapEndsTheProcessAtUninitialisation)
{
    // Each text must equal the failed expression as it is printed, including the odd space after
    // "m_PtrHeap.".
    const std::pair<const char*, std::function<void()>> Cases[] = {
        {"!(m_PtrHeap. IsAllocated() && !m_PtrHeap. IsEmpty())",
         [] { g_AutoHolderGlobals.m_PtrHeap.AllocateItem(); }},
        {"!(m_IterHeap.IsAllocated() && !m_IterHeap.IsEmpty())",
         [] { g_AutoHolderGlobals.m_IterHeap.AllocateItem(); }},
    };
    for (const auto& Case : Cases)
    {
        // The item is allocated in the child process, and the failure comes when Initializer is
        // destroyed at the end of the block. The parent's globals stay stopped for the next case.
        EXPECT_DEATH(
            {
                TGlobalsInitializer Initializer(g_AutoHolderGlobals);
                Case.second();
            },
            Literal(Case.first))
            << Case.first;
    }
}

} // namespace
