#include "heap_counter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <malloc.h>

// The C library's own allocator, under the names it keeps beside the ones
// replaced here. operator new and the containers' realloc end up here too,
// so this one place sees every block of the program, also the aligned
// blocks the 3D volume keeps its cells in.
extern "C"
{
    void* __libc_malloc(size_t szSize);
    void __libc_free(void* p);
    void* __libc_calloc(size_t szCount, size_t szSize);
    void* __libc_realloc(void* p, size_t szSize);
    void* __libc_memalign(size_t szAlignment, size_t szSize);
    void* __libc_valloc(size_t szSize);
    void* __libc_pvalloc(size_t szSize);
}

namespace
{

std::atomic<size_t> g_szNow{0};
std::atomic<size_t> g_szPeak{0};

void* Counted(void* p) noexcept
{
    if (!p)
        return nullptr;
    const size_t szNow = g_szNow += malloc_usable_size(p);
    size_t szPeak = g_szPeak;
    while (szNow > szPeak && !g_szPeak.compare_exchange_weak(szPeak, szNow))
    {
    }
    return p;
}

void Uncount(void* p) noexcept
{
    if (p)
        g_szNow -= malloc_usable_size(p);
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

extern "C"
{

    void* malloc(size_t szSize)
    {
        return Counted(__libc_malloc(szSize));
    }

    void free(void* p)
    {
        Uncount(p);
        __libc_free(p);
    }

    void* calloc(size_t szCount, size_t szSize)
    {
        return Counted(__libc_calloc(szCount, szSize));
    }

    // A failed realloc leaves the old block as it was, and counted.
    void* realloc(void* p, size_t szSize)
    {
        const size_t szOld = p ? malloc_usable_size(p) : 0;
        void* pNew = __libc_realloc(p, szSize);
        if (!pNew && szSize)
            return nullptr;
        g_szNow -= szOld;
        return Counted(pNew);
    }

    void* memalign(size_t szAlignment, size_t szSize)
    {
        return Counted(__libc_memalign(szAlignment, szSize));
    }

    void* aligned_alloc(size_t szAlignment, size_t szSize)
    {
        return Counted(__libc_memalign(szAlignment, szSize));
    }

    int posix_memalign(void** pp, size_t szAlignment, size_t szSize)
    {
        if (szAlignment < sizeof(void*) || (szAlignment & (szAlignment - 1)))
            return EINVAL;
        void* p = Counted(__libc_memalign(szAlignment, szSize));
        if (!p)
            return ENOMEM;
        *pp = p;
        return 0;
    }

    void* valloc(size_t szSize)
    {
        return Counted(__libc_valloc(szSize));
    }

    void* pvalloc(size_t szSize)
    {
        return Counted(__libc_pvalloc(szSize));
    }

} // extern "C"
