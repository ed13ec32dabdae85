/*
 * Ties the per-thread item to one slot of g_TLS_Storage: ReserveItemType stores the slot's index,
 * which Get needs to find the calling thread's item.
 */
#include "YRB_SDL/sdl_tls_item.h"

size_t T_SDL_TLS_Item::ms_szIndex = YRB_NPOS;

void T_SDL_TLS_Item::ReserveItemType()
{
    if (ms_szIndex == YRB_NPOS)
        ms_szIndex = g_TLS_Storage.ReserveItemType(Creator);
}

void T_SDL_TLS_Item::FreeItemType()
{
    if (ms_szIndex != YRB_NPOS)
        g_TLS_Storage.FreeItemType(ms_szIndex);
}

T_TLS_Storage::TItem* T_SDL_TLS_Item::Creator()
{
    return new T_SDL_TLS_Item;
}

T_SDL_TLS_Item& T_SDL_TLS_Item::Get()
{
    return static_cast<T_SDL_TLS_Item&>(g_TLS_Storage.GetItem(ms_szIndex));
}
