#ifndef YRB_YTL_STARTUP_GLOBALS_H
#define YRB_YTL_STARTUP_GLOBALS_H

#include "YRB_YTL/globals.h"
#include "YRB_YTL/ystring.h"

// Knows the folder the program was started from (token "[StartFolder]").
class TStartupGlobals : public TGlobals
{
public:
    TStartupGlobals();

    void OnInitialize() override;
    void OnUninitialize() override { m_StartFolder = ""; }

    const YString& GetStartFolder() const { return m_StartFolder; }

private:
    YString m_StartFolder;
};

extern TStartupGlobals g_StartupGlobals;

#endif
