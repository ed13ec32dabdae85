#include "YRB_YTL/auto_holder.h"

#include "YRB_YTL/ytl_device_globals.h"

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const SOURCE_NAME = "auto_holder";
const int PTR_HEAP_LINE = 18;
const int ITER_HEAP_LINE = 19;
constexpr size_t HEAP_FIRST_BLOCK_SIZE = 1024;

} // namespace

TAutoHolderGlobals g_AutoHolderGlobals;

TAutoHolderGlobals::TAutoHolderGlobals()
    : TGlobals("Auto holder globals"), m_PtrHeapCS(true), m_IterHeapCS(true)
{
    AddSubGlobals(g_YTL_DeviceGlobals);
}

void TAutoHolderGlobals::OnUninitialize()
{
    // An item still held at shut-down would be freed under its holder. The
    // checks print their source text, the space after the first dots included.
    // clang-format off
    YRB_VERIFY(!(m_PtrHeap. IsAllocated() && !m_PtrHeap. IsEmpty()), SOURCE_NAME, PTR_HEAP_LINE);
    YRB_VERIFY(!(m_IterHeap.IsAllocated() && !m_IterHeap.IsEmpty()), SOURCE_NAME, ITER_HEAP_LINE);
    // clang-format on
    m_IterHeap.Release();
    m_PtrHeap.Release();
}

void TAutoHolderGlobals::OnInitialize()
{
    m_PtrHeap.Allocate(HEAP_FIRST_BLOCK_SIZE);
    m_IterHeap.Allocate(HEAP_FIRST_BLOCK_SIZE);
}
