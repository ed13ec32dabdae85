#include "heap_counter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace
{

std::atomic<size_t> g_szNow{0};
std::atomic<size_t> g_szPeak{0};

void* Allocate(size_t szSize) noexcept
{
    void* p = std::malloc(szSize ? szSize : 1);
    if (!p)
        return nullptr;
    const size_t szNow = g_szNow += malloc_usable_size(p);
    size_t szPeak = g_szPeak;
    while (szNow > szPeak && !g_szPeak.compare_exchange_weak(szPeak, szNow))
    {
    }
    return p;
}

void Free(void* p) noexcept
{
    if (!p)
        return;
    g_szNow -= malloc_usable_size(p);
    std::free(p);
}

void* AllocateOrThrow(size_t szSize)
{
    void* p = Allocate(szSize);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

namespace bench
{

size_t HeapBytesNow()
{
    return g_szNow;
}

size_t HeapBytesPeak()
{
    return g_szPeak;
}

void ResetHeapPeak()
{
    g_szPeak = g_szNow.load();
}

} // namespace bench

void* operator new(size_t szSize)
{
    return AllocateOrThrow(szSize);
}

void* operator new[](size_t szSize)
{
    return AllocateOrThrow(szSize);
}

void* operator new(size_t szSize, const std::nothrow_t&) noexcept
{
    return Allocate(szSize);
}

void* operator new[](size_t szSize, const std::nothrow_t&) noexcept
{
    return Allocate(szSize);
}

void operator delete(void* p) noexcept
{
    Free(p);
}

void operator delete[](void* p) noexcept
{
    Free(p);
}

void operator delete(void* p, size_t) noexcept
{
    Free(p);
}

void operator delete[](void* p, size_t) noexcept
{
    Free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Free(p);
}
