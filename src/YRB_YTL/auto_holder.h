#ifndef YRB_YTL_AUTO_HOLDER_H
#define YRB_YTL_AUTO_HOLDER_H

#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/globals.h"
#include "YRB_YTL/persistent_fixed_item_heap.h"

// The template library's item heaps for auto holders. Nothing takes items
// from them yet; the module only checks at shut-down that none is left.
class TAutoHolderGlobals : public TGlobals
{
public:
    struct TPtr
    {
    };
    struct TIter
    {
    };

    TAutoHolderGlobals();

    void OnUninitialize() override;
    void OnInitialize() override;

    // Each heap is guarded by the section that follows it.
    TPersistentFixedItemHeap<TPtr> m_PtrHeap;
    TCriticalSection m_PtrHeapCS;
    TPersistentFixedItemHeap<TIter> m_IterHeap;
    TCriticalSection m_IterHeapCS;
};

extern TAutoHolderGlobals g_AutoHolderGlobals;

#endif
