// libFuzzer target for the readers of project headers. The first input byte
// picks the header and the project it is read into: the common header of a
// 2D or 3D project, the additional header, the grid of a 3D project or the
// profile list of a cross-section project; the rest is the file's text. Every
// text must be taken or refused with an error text, and a header that is
// taken must leave what the program goes on to use: the project's own
// records, an antenna the CU takes, a grid the 3D views hold, a profile list
// of whole blocks.

#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "app/project.h"
#include "app/project_device_globals.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// The factory configuration and settings, live for the whole run.
struct TFactoryState
{
    TFactoryState()
    {
        const std::string Folder = YRB_DATA_FOLDER;
        g_ProjectDeviceGlobals.m_Cfg.Load((Folder + "main.conf").c_str());
        if (!g_ProjectDeviceGlobals.m_Settings.Load((Folder + "settings.conf").c_str()))
            abort();
    }
};

void Require(bool bHolds)
{
    if (!bHolds)
        abort();
}

void CheckItems(const TProject::THeaders& Headers)
{
    for (TListConstIterator<TProject::THeaders::TItem> Item = Headers.m_Items.GetFirst();
         Item.IsValid(); Item = Item.GetNext())
        for (const YString* pText : {&Item->m_Key, &Item->m_Value})
            Require(!memchr(static_cast<const char*>(*pText), '\n', pText->GetLength()) &&
                    pText->IsTrimmed());
}

void CheckCommon(const TProject& Project)
{
    const TProject::TSettings& S = Project.m_Settings;
    Require(S.m_pAntenna == &Project.m_Antenna && S.m_pWheel == &Project.m_Wheel &&
            S.m_pMaterial == &Project.m_Material);
    Require(HitsSegmentBounds(Project.GetSamplesPerTrace(), NSAMPLES_LIMITS));
    Require(S.m_dSysCal > 0 && S.m_szStacksPow <= STACKS_POW_LIMITS.m_Last);
}

void CheckGrid(const TProject& Project)
{
    const TProject::TGridGeometry Grid = Project.GetGridGeometry();
    Require(Grid.m_szNP <= TProject::MAX_3D_POINTS_ALONG_Y &&
            Grid.m_szNQ <= TProject::MAX_3D_POINTS_ALONG_X && Grid.m_szNV <= Grid.m_szNQ &&
            Grid.m_szNH <= Grid.m_szNP);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t szSize)
{
    static const TFactoryState s_FactoryState;
    if (szSize == 0)
        return 0;
    TProject::THeaders Headers;
    Headers.Parse(reinterpret_cast<const char*>(pData + 1), szSize - 1);
    CheckItems(Headers);
    const unsigned uReader = pData[0] % 5;
    const TProjectType Type = uReader == 1 || uReader == 3 ? PT_3D : uReader == 4 ? PT_ZEP : PT_2D;
    TProject Project;
    Project.m_Settings =
        TProject::TSettings(g_ProjectDeviceGlobals.m_Settings, "P", Type, 0, false, 0, 0);
    try
    {
        switch (uReader)
        {
        case 0:
        case 1:
            Project.ReadCommonHeaders(Headers);
            CheckCommon(Project);
            break;
        case 2:
            Project.ReadAdditionalHeaders(Headers);
            Require(Project.m_Settings.m_szThickness % 2 == 1);
            break;
        case 3:
            Project.ReadProjectHeaders(Headers);
            CheckGrid(Project);
            break;
        default:
            Project.ReadZEHeaders(Headers);
            Require(Project.m_Settings.m_CS_Profiles.GetN() * 4 <= Headers.m_Items.GetN());
            break;
        }
    }
    catch (const T_YRB_Exception&)
    {
        Require(!GetErrorText().IsEmpty());
    }
    GetErrorText() = "";
    return 0;
}
