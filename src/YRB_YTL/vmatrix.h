#ifndef YRB_YTL_VMATRIX_H
#define YRB_YTL_VMATRIX_H

#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/exceptions.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

// Places named in messages: part of the message text, not lines of this file.
constexpr const char* YRB_VMATRIX_SOURCE = "YRB_YTL/vmatrix";
constexpr int YRB_VMATRIX_FLIP_LINE = 233;

// A width x height block of values, row after row: the value at column x and
// row y is m_pData[y * width + x]. Readers use m_Size and m_pData directly.
// The values are not initialised by Allocate.
template <class T, bool bBasicType> class TValueMatrix
{
public:
    TValueMatrix() : m_bAllocated(false), m_pData(nullptr) {}
    ~TValueMatrix() { Release(false); }

    // The matrix owns its block, so a copy would free it twice.
    TValueMatrix(const TValueMatrix&) = delete;
    TValueMatrix& operator=(const TValueMatrix&) = delete;

    // Frees and reallocates even for an unchanged size. An empty size leaves
    // the matrix allocated without storage. A failed allocation leaves it not
    // allocated and lets the standard exception through unchanged.
    void Allocate(const TSize<size_t>& Size)
    {
        Release(false);
        m_Size = Size;
        try
        {
            m_pData = NewBlock(Size);
        }
        catch (...)
        {
            Release(true);
            throw;
        }
        m_bAllocated = true;
    }

    // bForce also frees a block the flag does not count as owned. The size stays.
    void Release(bool bForce)
    {
        if (!m_bAllocated && !bForce)
            return;
        m_bAllocated = false;
        delete[] m_pData;
        m_pData = nullptr;
    }

    bool IsAllocated() const { return m_bAllocated; }

    // Reverses the order of the rows; with an odd height the middle row stays.
    void FlipHorizontal()
    {
        YRB_VERIFY(IsAllocated(), YRB_VMATRIX_SOURCE, YRB_VMATRIX_FLIP_LINE);
        if (m_pData == nullptr)
            return;
        const size_t szWidth = m_Size.width;
        for (size_t i = 0; i < m_Size.height / 2; ++i)
        {
            T* pTop = m_pData + i * szWidth;
            std::swap_ranges(pTop, pTop + szWidth, m_pData + (m_Size.height - 1 - i) * szWidth);
        }
    }

    bool m_bAllocated;
    T* m_pData;
    TSize<size_t> m_Size;

private:
    // A width x height that does not fit a size_t must fail like any array new
    // that is too large, not allocate the wrapped-around smaller count.
    static T* NewBlock(const TSize<size_t>& Size)
    {
        if (Size.width == 0 || Size.height == 0)
            return nullptr;
        if (Size.width > std::numeric_limits<size_t>::max() / Size.height)
            throw std::bad_array_new_length();
        return new T[Size.width * Size.height];
    }
};

#endif
