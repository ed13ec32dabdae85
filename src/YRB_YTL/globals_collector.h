#ifndef YRB_YTL_GLOBALS_COLLECTOR_H
#define YRB_YTL_GLOBALS_COLLECTOR_H

#include "YRB_YTL/array.h"
#include "YRB_YTL/globals.h"
#include "YRB_YTL/suspendable.h"

// The initialised modules, in the order their start completed.
class TGlobalsCollector : public TSuspendable
{
public:
    void RegisterGlobals(TGlobals* pGlobals);
    // Removes the module only when it is the last entry.
    void UnregisterGlobals(TGlobals* pGlobals);

    size_t GetN() const { return m_Globals.GetN(); }
    TGlobals* operator[](size_t szIndex) const { return m_Globals[szIndex]; }

    bool PreUpdate();
    bool Update();
    void PostUpdate(size_t szLast, bool bFlag);
    bool PreRender() const;
    bool Render() const;
    void PostRender(size_t szLast, bool bFlag) const;
    void ChangeMode();
    void Terminate();

    bool OnSuspend() override;
    bool OnResume() override;

private:
    TArray<TGlobals*, true> m_Globals;
};

extern TGlobalsCollector g_GlobalsCollector;

#endif
