#include "app/project_device_globals.h"

#include "app/common.h"

TProjectDeviceGlobals g_ProjectDeviceGlobals;

namespace
{

const YString& GetResourceString(unsigned uID)
{
    return g_ProjectDeviceGlobals.m_Resources.GetString(uID);
}

} // namespace

const TCfg& GetLiveCfg()
{
    return g_ProjectDeviceGlobals.m_Cfg;
}

TProjectDeviceGlobals::TProjectDeviceGlobals() : TGlobals("Project device globals")
{
    SetStringLookup(GetResourceString);
}

void TProjectDeviceGlobals::OnInitialize() {}

void TProjectDeviceGlobals::OnUninitialize()
{
    m_Resources.Clear();
}
