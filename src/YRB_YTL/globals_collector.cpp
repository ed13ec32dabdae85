/*
 * Passes update, render, mode, suspend and terminate events to the running modules through one
 * shared list. Sub-modules register before the modules that list them, so forward passes reach
 * them first and backward passes last. Update and Render first ask the modules in turn, and a
 * refusal cancels the pass.
 */
#include "YRB_YTL/globals_collector.h"

TGlobalsCollector g_GlobalsCollector;

void TGlobalsCollector::RegisterGlobals(TGlobals* pGlobals)
{
    m_Globals.Add(1) = pGlobals;
}

void TGlobalsCollector::UnregisterGlobals(TGlobals* pGlobals)
{
    // The count is tested first, so an empty list is not indexed.
    if (m_Globals.GetN() && m_Globals[m_Globals.GetLast()] == pGlobals)
        m_Globals.DelNoFix(m_Globals.GetLast(), m_Globals.GetN());
}

// szLast is YRB_NPOS when there is nothing to post-process.
void TGlobalsCollector::PostUpdate(size_t szLast, bool bFlag)
{
    // Adding 1 turns YRB_NPOS into 0, so the body never runs; a szLast of 2 visits 2, 1, 0.
    for (size_t szI = szLast + 1; szI-- > 0;)
        m_Globals[szI]->OnPostUpdate(bFlag);
}

bool TGlobalsCollector::PreUpdate()
{
    for (size_t szI = 0; szI < m_Globals.GetN(); ++szI)
    {
        if (!m_Globals[szI]->OnPreUpdate())
        {
            // If module 2 refuses, 1 and 0 get the post call but 2 does not; if module 0 refuses,
            // szI - 1 wraps round and no module gets it.
            PostUpdate(szI - 1, true);
            return false;
        }
    }
    return true;
}

bool TGlobalsCollector::Update()
{
    if (!PreUpdate())
        return false;
    for (size_t szI = 0; szI < m_Globals.GetN(); ++szI)
        m_Globals[szI]->OnUpdate();
    PostUpdate(m_Globals.GetN() - 1, true);
    return true;
}

void TGlobalsCollector::PostRender(size_t szLast, bool bFlag) const
{
    for (size_t szI = szLast + 1; szI-- > 0;)
        m_Globals[szI]->OnPostRender(bFlag);
}

bool TGlobalsCollector::PreRender() const
{
    for (size_t szI = 0; szI < m_Globals.GetN(); ++szI)
    {
        if (!m_Globals[szI]->OnPreRender())
        {
            PostRender(szI - 1, true);
            return false;
        }
    }
    return true;
}

bool TGlobalsCollector::Render() const
{
    if (!PreRender())
        return false;
    for (size_t szI = 0; szI < m_Globals.GetN(); ++szI)
        m_Globals[szI]->OnRender();
    PostRender(m_Globals.GetN() - 1, false);
    return true;
}

void TGlobalsCollector::ChangeMode()
{
    // Modules that start later get their first call from InternalInitialize instead.
    for (size_t szI = 0; szI < m_Globals.GetN(); ++szI)
        m_Globals[szI]->OnChangeMode();
}

void TGlobalsCollector::Terminate()
{
    for (size_t szI = m_Globals.GetN(); szI-- > 0;)
        m_Globals[szI]->OnTerminate();
}

bool TGlobalsCollector::OnSuspend()
{
    TSuspendable::OnSuspend();
    for (size_t szI = 0; szI < m_Globals.GetN(); ++szI)
        m_Globals[szI]->Suspend();
    return true;
}

bool TGlobalsCollector::OnResume()
{
    TSuspendable::OnResume();
    // Backward, so a module resumes before the sub-modules that were suspended ahead of it.
    for (size_t szI = m_Globals.GetN(); szI-- > 0;)
        m_Globals[szI]->Resume();
    return true;
}
