#ifndef YRB_YTL_ARRAY_H
#define YRB_YTL_ARRAY_H

#include "YRB_YTL/exceptions.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// Places named in messages: part of the message text, not lines of this file.
constexpr const char* YRB_ARRAY_SOURCE = "YRB_YTL/array";
constexpr int YRB_ARRAY_GET_LAST_LINE = 140;
constexpr int YRB_ARRAY_GET_PRE_LAST_LINE = 141;
constexpr int YRB_ARRAY_SET_N_LINE = 273;
constexpr int YRB_ARRAY_DEL_NO_FIX_LINE = 378;
constexpr int YRB_ARRAY_FIX_ALLOCATION_LINE = 249;
constexpr int YRB_ARRAY_ZERO_DATA_LINE = 477;

// "Not found" / "none" for every size_t index of the code base.
constexpr size_t YRB_NPOS = static_cast<size_t>(-1);

// The growable contiguous array. Its storage is one realloc'ed block whose
// capacity is 0 or a power of two and follows the count both up and down.
// Elements are moved bitwise (by realloc and by memmove), so an element type
// must never hold a pointer into itself.
//
// bBasicType: true treats the elements as raw bytes (no constructors,
// destructors or assignments run); false treats them as objects.
template <class T, bool bBasicType = false> class TArray
{
public:
    TArray() = default;
    explicit TArray(size_t szN) { SetN(szN, true); }
    TArray(const TArray& Other) { *this = Other; }
    ~TArray() { SetN(0, true); }

    TArray& operator=(const TArray& Other)
    {
        if (this == &Other)
            return *this;
        SetN(Other.m_szN, true);
        if constexpr (bBasicType)
        {
            if (m_szN)
                memcpy(static_cast<void*>(m_pData), static_cast<const void*>(Other.m_pData),
                       m_szN * sizeof(T));
        }
        else
        {
            for (size_t szI = 0; szI < m_szN; ++szI)
                m_pData[szI] = Other.m_pData[szI];
        }
        return *this;
    }

    size_t GetN() const { return m_szN; }

    // Exchanges the storage of the two arrays; every element keeps its
    // address, so pointers to it stay valid and now belong to the other array.
    void Swap(TArray& Other)
    {
        std::swap(m_pData, Other.m_pData);
        std::swap(m_szNAllocated, Other.m_szNAllocated);
        std::swap(m_szN, Other.m_szN);
    }

    T& operator[](size_t szIndex) { return m_pData[szIndex]; }
    const T& operator[](size_t szIndex) const { return m_pData[szIndex]; }
    T* GetDataPtr() { return m_pData; }
    const T* GetDataPtr() const { return m_pData; }

    size_t GetLast() const
    {
        YRB_VERIFY(m_szN >= 1, YRB_ARRAY_SOURCE, YRB_ARRAY_GET_LAST_LINE);
        return m_szN - 1;
    }

    size_t GetPreLast() const
    {
        YRB_VERIFY(m_szN >= 2, YRB_ARRAY_SOURCE, YRB_ARRAY_GET_PRE_LAST_LINE);
        return m_szN - 2;
    }

    // Returns the start of the storage, null when the array ends without
    // storage. A pointer rather than a reference: clearing with SetN(0, true)
    // is common, and binding a reference to the missing first element would
    // be undefined behaviour.
    T* SetN(size_t szN, bool bFix)
    {
        YRB_VERIFY(m_szN <= m_szNAllocated, YRB_ARRAY_SOURCE, YRB_ARRAY_SET_N_LINE);
        if (szN < m_szN)
        {
            DelNoFix(szN, m_szN);
            // A shrinking array always gives memory back.
            FixAllocation();
        }
        else if (szN > m_szN)
        {
            Reserve(szN);
            AppendNewElements(szN);
        }
        if (bFix)
            FixAllocation();
        return m_pData;
    }

    T* SetNAndZeroNewData(size_t szN, bool bFix)
    {
        const size_t szOldN = m_szN;
        SetN(szN, bFix);
        if (m_szN > szOldN)
            ZeroBytes(szOldN, m_szN);
        return m_pData;
    }

    // Returns the first new element, through which callers assign.
    T& Add(size_t szK)
    {
        // A wrapped count would silently shrink the array instead.
        if (szK > YRB_NPOS - m_szN)
            throw T_YRB_MemoryException();
        const size_t szFirstNew = m_szN;
        SetN(m_szN + szK, false);
        return m_pData[szFirstNew];
    }

    // Keeps the capacity, so that stacks and rings that remove and re-add
    // elements do not reallocate.
    void DelNoFix(size_t szFirst, size_t szLast)
    {
        YRB_VERIFY(szFirst <= szLast && szLast <= m_szN, YRB_ARRAY_SOURCE,
                   YRB_ARRAY_DEL_NO_FIX_LINE);
        if constexpr (!bBasicType)
        {
            for (size_t szI = szLast; szI > szFirst; --szI)
                m_pData[szI - 1].~T();
        }
        if (szLast < m_szN)
            memmove(static_cast<void*>(m_pData + szFirst),
                    static_cast<const void*>(m_pData + szLast), (m_szN - szLast) * sizeof(T));
        m_szN -= szLast - szFirst;
    }

    // Fits the capacity below twice the count; an empty array frees its block.
    void FixAllocation()
    {
        YRB_VERIFY(m_szN <= m_szNAllocated, YRB_ARRAY_SOURCE, YRB_ARRAY_FIX_ALLOCATION_LINE);
        if (!m_szN)
        {
            free(static_cast<void*>(m_pData));
            m_pData = nullptr;
            m_szNAllocated = 0;
            return;
        }
        size_t szNAllocated = m_szNAllocated;
        while (szNAllocated / 2 >= m_szN)
            szNAllocated /= 2;
        if (szNAllocated != m_szNAllocated)
            Reallocate(szNAllocated);
    }

    T* EnsureN(size_t szN)
    {
        if (m_szN < szN)
            SetN(szN, true);
        return m_pData;
    }

    // Zeroing is a byte fill, meant for basic arrays.
    void ZeroData() { ZeroBytes(0, m_szN); }

    void ZeroData(size_t szFirst, size_t szLast)
    {
        YRB_VERIFY(szFirst <= szLast && szLast <= m_szN, YRB_ARRAY_SOURCE,
                   YRB_ARRAY_ZERO_DATA_LINE);
        ZeroBytes(szFirst, szLast);
    }

    // Not stable; qsort exchanges the elements bitwise, objects included.
    void Sort(int (*pCompare)(const void*, const void*))
    {
        if (m_szN > 1)
            qsort(static_cast<void*>(m_pData), m_szN, sizeof(T), pCompare);
    }

protected:
    T* m_pData = nullptr;
    size_t m_szNAllocated = 0;
    size_t m_szN = 0;

private:
    // Doubles the capacity from at least 1 until it holds szN elements.
    void Reserve(size_t szN)
    {
        size_t szNAllocated = m_szNAllocated ? m_szNAllocated : 1;
        while (szNAllocated < szN)
        {
            // The block size in bytes must stay representable.
            if (szNAllocated > YRB_NPOS / 2 / sizeof(T))
                throw T_YRB_MemoryException();
            szNAllocated *= 2;
        }
        if (szNAllocated != m_szNAllocated)
            Reallocate(szNAllocated);
    }

    // On failure realloc leaves the old block in place, so the array stays
    // exactly as it was.
    void Reallocate(size_t szNAllocated)
    {
        void* pData = realloc(static_cast<void*>(m_pData), szNAllocated * sizeof(T));
        if (!pData)
            throw T_YRB_MemoryException();
        m_pData = static_cast<T*>(pData);
        m_szNAllocated = szNAllocated;
    }

    void AppendNewElements(size_t szN)
    {
        if constexpr (bBasicType)
        {
            m_szN = szN;
        }
        else
        {
            // Counted only once constructed: an element whose construction
            // throws must not be destroyed later.
            for (; m_szN < szN; ++m_szN)
                new (static_cast<void*>(m_pData + m_szN)) T();
        }
    }

    void ZeroBytes(size_t szFirst, size_t szLast)
    {
        if (szFirst < szLast)
            memset(static_cast<void*>(m_pData + szFirst), 0, (szLast - szFirst) * sizeof(T));
    }
};

// qsort comparison of two elements of type T through the type's own order.
// Types with an order of their own (resource-ID pairs, file records)
// specialise it.
template <class T> int CompareQSortFunction(const void* p1, const void* p2)
{
    const T& Item1 = *static_cast<const T*>(p1);
    const T& Item2 = *static_cast<const T*>(p2);
    if (Item1 < Item2)
        return -1;
    return Item2 < Item1 ? 1 : 0;
}

#endif
