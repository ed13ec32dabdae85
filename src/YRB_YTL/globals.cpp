/*
 * Starts and stops modules by reference count. The first Initialize runs InternalInitialize, which
 * starts the sub-modules, then the module, and enters it in g_GlobalsCollector. The last
 * UnInitialize runs InternalUninitialize, which undoes this and is also the rollback of a failed
 * start. TGlobalsInitializer ties one reference to a scope.
 */
#include "YRB_YTL/globals.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/debug_file.h"
#include "YRB_YTL/globals_collector.h"

TGlobals::TGlobals(const char* pName)
    : m_szRefCount(0), m_bInitializing(false), m_Name(pName), m_szNInitializedSubGlobals(0)
{
}

// Call before Initialize: a sub-module added to a running module is not started, and the unequal
// counts then make InternalUninitialize skip OnUninitialize.
void TGlobals::AddSubGlobals(TGlobals& SubGlobals)
{
    m_SubGlobals.Add(1) = &SubGlobals;
}

bool TGlobals::OnSuspend()
{
    return TSuspendable::OnSuspend() && m_szRefCount;
}

bool TGlobals::OnResume()
{
    return TSuspendable::OnResume() && m_szRefCount;
}

void TGlobals::Initialize()
{
    // With A listing B and B listing A, the nested call on A finds the flag set and throws instead
    // of recursing without end.
    if (m_bInitializing)
        ThrowErrorText(YString("\"") + m_Name + "\" (RefCount = " + m_szRefCount + ") " +
                       "was self-referenced through sub-globals lists.");
    m_bInitializing = true;
    try
    {
        if (m_szRefCount)
            ++m_szRefCount;
        else
            InternalInitialize();
    }
    catch (...)
    {
        m_bInitializing = false;
        throw;
    }
    m_bInitializing = false;
}

void TGlobals::UnInitialize()
{
    if (m_szRefCount == 1)
        InternalUninitialize();
    else if (m_szRefCount)
        --m_szRefCount;
}

void TGlobals::InitializeSubGlobals()
{
    // The member counts finished starts only: if the third of three throws, it stays 2 and the
    // rollback releases indexes 1 and 0.
    for (; m_szNInitializedSubGlobals < m_SubGlobals.GetN(); ++m_szNInitializedSubGlobals)
        m_SubGlobals[m_szNInitializedSubGlobals]->Initialize();
}

// Whatever the step throws becomes the module's own failure message, under the
// failing code's message already in the error text.
void TGlobals::CallOrReplaceFailure(void (TGlobals::*pStep)(), const char* pFailure)
{
    try
    {
        (this->*pStep)();
    }
    catch (...)
    {
        ThrowErrorText(YString("\"") + m_Name + "\" " + pFailure);
    }
}

void TGlobals::InternalInitialize()
{
    g_DebugFile << (m_Name + "{\n");
    ResetSuspendCount(0);
    try
    {
        InitializeSubGlobals();
        CallOrReplaceFailure(&TGlobals::OnInitialize, "failed to initialize.");
        g_GlobalsCollector.RegisterGlobals(this);
        // Set before the mode change, so that a throw there makes the rollback unregister the
        // module.
        m_szRefCount = 1;
        CallOrReplaceFailure(&TGlobals::OnChangeMode,
                             "failed to perform post-initialization mode change.");
    }
    catch (...)
    {
        // This calls OnUninitialize even when OnInitialize threw, so that method must cope with a
        // half-started module.
        InternalUninitialize();
        throw;
    }
    g_DebugFile << (YString("}") + m_Name + "\n");
}

void TGlobals::InternalUninitialize()
{
    if (m_szRefCount)
    {
        g_GlobalsCollector.UnregisterGlobals(this);
        m_szRefCount = 0;
    }
    // After a sub-module failed, the module itself never started.
    if (m_szNInitializedSubGlobals == m_SubGlobals.GetN())
        OnUninitialize();
    while (m_szNInitializedSubGlobals)
        m_SubGlobals[--m_szNInitializedSubGlobals]->UnInitialize();
}

void TGlobalsInitializer::Allocate(TGlobals& Globals)
{
    Release();
    Globals.Initialize();
    m_pGlobals = &Globals;
}

void TGlobalsInitializer::Release()
{
    if (!m_pGlobals)
        return;
    TGlobals* pGlobals = m_pGlobals;
    // Cleared first, so a repeated Release cannot give the same reference back twice.
    m_pGlobals = nullptr;
    pGlobals->UnInitialize();
}
