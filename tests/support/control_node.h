#ifndef YRB_TESTS_SUPPORT_CONTROL_NODE_H
#define YRB_TESTS_SUPPORT_CONTROL_NODE_H

// A control's node of an interface file, written with the given keys and
// read by the loader registered under the node's name, as the resource
// storage does with the application's resources and a fresh token table.

#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_YTL/structured_info.h"
#include "YRB_YTL/tokens.h"
#include "app/project_device_globals.h"

#include "support/ytl_text.h"

#include <fstream>
#include <memory>
#include <string>

// The node "pszName { Keys }" written to the file and loaded; answers the
// error text, empty when it loads. The definition is null when it fails.
inline std::string LoadControlNode(const std::string& File, const char* pszName,
                                   const std::string& Keys, T_SDL_ResourceID_Map& Map,
                                   std::unique_ptr<T_SDL_Control::TDefinition>& pDefinition)
{
    std::ofstream(File, std::ios::binary) << pszName << "\n{\n" << Keys << "}\n";
    TStructuredInfo Info;
    Info.Load(File.c_str());
    TTokens Tokens;
    pDefinition.reset();
    return ErrorTextOf(
        [&]
        {
            pDefinition.reset(g_SDL_DeviceGlobals.GetControlLoader(pszName)(
                Info.GetRootNode().GetFirstChild(), g_ProjectDeviceGlobals.m_Resources, Map, Tokens,
                Tokens, Tokens));
        });
}

#endif
