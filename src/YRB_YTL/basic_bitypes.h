#ifndef YRB_YTL_BASIC_BITYPES_H
#define YRB_YTL_BASIC_BITYPES_H

#include "YRB_YTL/exceptions.h"

#include <cmath>
#include <cstddef>

// Places named in messages: part of the message text, not lines of this file.
constexpr const char* YRB_BASIC_BITYPES_SOURCE = "YRB_YTL/basic_bitypes";
constexpr int YRB_BASIC_BITYPES_INTERSECT_LINE = 1665;
constexpr int YRB_BASIC_BITYPES_SUBTRACT_LINE = 1608;
constexpr int YRB_BASIC_BITYPES_SUBTRACT_ONE_LINE = 1585;

// ---------------------------------------------------------------------------
// Tolerant three-way comparison. Every test of the types below goes through
// it, so two doubles closer than 1e-8 are neither less nor greater.

namespace bitypes_detail
{

template <class T> int CompareWithin(T a, T b, T Tolerance)
{
    if (std::fabs(a - b) < Tolerance)
        return 0;
    return a < b ? -1 : 1;
}

} // namespace bitypes_detail

inline int Compare(double a, double b)
{
    return bitypes_detail::CompareWithin(a, b, 1e-8);
}

inline int Compare(float a, float b)
{
    return bitypes_detail::CompareWithin(a, b, 1e-4f);
}

// Integers and every other type compare exactly.
template <class T> int Compare(const T& a, const T& b)
{
    if (a < b)
        return -1;
    return b < a ? 1 : 0;
}

template <class T> int Sign(const T& a)
{
    return Compare(a, T(0));
}

namespace bitypes_detail
{

// Keeps a parameter out of template argument deduction, so that a value of a
// neighbouring type (an int literal against a size_t range) converts instead
// of clashing with the range's type.
template <class T> struct TNonDeduced
{
    using type = T;
};

template <class T> const T& Larger(const T& a, const T& b)
{
    return Compare(a, b) < 0 ? b : a;
}

template <class T> const T& Smaller(const T& a, const T& b)
{
    return Compare(b, a) < 0 ? b : a;
}

} // namespace bitypes_detail

// ---------------------------------------------------------------------------
// Applying an in-place operation to a copy within one expression:
// ClampToSegmentBounds(make_temp(v), s) or make_temp(rect)->Shrink(d) leave
// v and rect as they were. The copy lives to the end of the full expression.

template <class T> class temp
{
public:
    explicit temp(const T& Value) : m_Value(Value) {}

    operator T&() { return m_Value; }
    T* operator->() { return &m_Value; }

private:
    T m_Value;
};

template <class T> temp<T> make_temp(const T& Value)
{
    return temp<T>(Value);
}

// ---------------------------------------------------------------------------

template <class T> struct TPoint
{
    TPoint() : x(), y() {}
    TPoint(const T& X, const T& Y) : x(X), y(Y) {}

    T x;
    T y;
};

template <class T> struct TSize
{
    TSize() : width(), height() {}
    TSize(const T& Width, const T& Height) : width(Width), height(Height) {}

    bool IsPositive() const { return Sign(width) > 0 && Sign(height) > 0; }

    // True only when both extents are within the bounds: its use is the check
    // that a data rectangle fits a screen buffer, which one fitting extent
    // does not make true.
    bool operator<=(const TSize& Bounds) const
    {
        return Compare(width, Bounds.width) <= 0 && Compare(height, Bounds.height) <= 0;
    }

    T width;
    T height;
};

// left and top are inside; right and bottom are the first column and row outside.
template <class T> struct TRect
{
    TRect() : left(), top(), right(), bottom() {}
    TRect(const T& Left, const T& Top, const T& Right, const T& Bottom)
        : left(Left), top(Top), right(Right), bottom(Bottom)
    {
    }

    bool IsValid() const { return Compare(left, right) < 0 && Compare(top, bottom) < 0; }
    bool IsFlatValid() const { return Compare(left, right) <= 0 && Compare(top, bottom) <= 0; }

    T GetWidth() const { return right - left; }
    T GetHeight() const { return bottom - top; }

    explicit operator TSize<T>() const { return TSize<T>(GetWidth(), GetHeight()); }

    bool operator==(const TRect& Other) const
    {
        return Compare(left, Other.left) == 0 && Compare(top, Other.top) == 0 &&
               Compare(right, Other.right) == 0 && Compare(bottom, Other.bottom) == 0;
    }

    TPoint<T> GetTopLeft() const { return TPoint<T>(left, top); }

    // Keeps the width and height.
    TRect& MoveTo(const TPoint<T>& TopLeft)
    {
        right = TopLeft.x + GetWidth();
        bottom = TopLeft.y + GetHeight();
        left = TopLeft.x;
        top = TopLeft.y;
        return *this;
    }

    // An invalid rectangle stays as it is; an invalid Other empties this one.
    // The result is invalid when the two do not overlap, so callers test
    // IsValid() before drawing into it.
    TRect& operator&=(const TRect& Other)
    {
        if (!IsValid())
            return *this;
        if (!Other.IsValid())
            return *this = TRect();
        left = bitypes_detail::Larger(left, Other.left);
        top = bitypes_detail::Larger(top, Other.top);
        right = bitypes_detail::Smaller(right, Other.right);
        bottom = bitypes_detail::Smaller(bottom, Other.bottom);
        return *this;
    }

    TRect& Grow(const TSize<T>& By)
    {
        left -= By.width;
        top -= By.height;
        right += By.width;
        bottom += By.height;
        return *this;
    }

    TRect& Shrink(const T& d)
    {
        left += d;
        top += d;
        right -= d;
        bottom -= d;
        return *this;
    }

    T left;
    T top;
    T right;
    T bottom;
};

// ---------------------------------------------------------------------------
// The empty range is {1, 0}. A type that cannot be made from the numbers 1 and
// 0 (a text range holds the texts "1" and "0") specialises these two.

template <class T> T SegmentDefaultFirst()
{
    return T(1);
}

template <class T> T SegmentDefaultLast()
{
    return T(0);
}

// The half-open range [m_First, m_Last).
template <class T> struct TSegment
{
    TSegment() : m_First(SegmentDefaultFirst<T>()), m_Last(SegmentDefaultLast<T>()) {}
    TSegment(const T& First, const T& Last) : m_First(First), m_Last(Last) {}

    bool IsValid() const { return Compare(m_First, m_Last) < 0; }
    bool IsFlatValid() const { return Compare(m_First, m_Last) <= 0; }

    T m_First;
    T m_Last;
};

using IPOINT = TPoint<int>;
using ISIZE = TSize<int>;
using SZSEGMENT = TSegment<size_t>;

template <class T>
bool HitsSegment(const typename bitypes_detail::TNonDeduced<T>::type& Value,
                 const TSegment<T>& Segment)
{
    return Compare(Segment.m_First, Value) <= 0 && Compare(Value, Segment.m_Last) < 0;
}

template <class T>
bool HitsSegmentBounds(const typename bitypes_detail::TNonDeduced<T>::type& Value,
                       const TSegment<T>& Segment)
{
    return Compare(Segment.m_First, Value) <= 0 && Compare(Value, Segment.m_Last) <= 0;
}

// Clamps Value in place into [m_First, m_Last], both ends included; a value
// within the tolerance of a bound stays as it is. Pass make_temp(v) to keep v.
template <class T>
T& ClampToSegmentBounds(typename bitypes_detail::TNonDeduced<T>::type& Value,
                        const TSegment<T>& Segment)
{
    if (Compare(Value, Segment.m_First) < 0)
        Value = Segment.m_First;
    else if (Compare(Value, Segment.m_Last) > 0)
        Value = Segment.m_Last;
    return Value;
}

namespace bitypes_detail
{

// Both are valid. Ranges that only touch do not overlap.
template <class T> bool Overlap(const TSegment<T>& a, const TSegment<T>& b)
{
    return Compare(a.m_First, b.m_Last) < 0 && Compare(b.m_First, a.m_Last) < 0;
}

} // namespace bitypes_detail

// Segment becomes Segment ∩ Other; returns the number of pieces, 0 or 1.
// An empty Segment is left as it is.
template <class T> size_t IntersectSegment(TSegment<T>& Segment, const TSegment<T>& Other)
{
    if (!Segment.IsValid())
        return 0;
    if (!Other.IsValid() || !bitypes_detail::Overlap(Segment, Other))
    {
        Segment = TSegment<T>();
        return 0;
    }
    Segment.m_First = bitypes_detail::Larger(Segment.m_First, Other.m_First);
    Segment.m_Last = bitypes_detail::Smaller(Segment.m_Last, Other.m_Last);
    YRB_VERIFY(Segment.IsValid(), YRB_BASIC_BITYPES_SOURCE, YRB_BASIC_BITYPES_INTERSECT_LINE);
    return 1;
}

// Writes the pieces of Segment minus Subtrahend, in ascending order, to
// pRSegments[0] and pRSegments[1]; returns their number, 0, 1 or 2.
template <class T>
size_t SubtractSegment(const TSegment<T>& Segment, const TSegment<T>& Subtrahend,
                       TSegment<T>* pRSegments)
{
    YRB_VERIFY(pRSegments, YRB_BASIC_BITYPES_SOURCE, YRB_BASIC_BITYPES_SUBTRACT_LINE);
    if (!Segment.IsValid())
        return 0;
    if (!Subtrahend.IsValid() || !bitypes_detail::Overlap(Segment, Subtrahend))
    {
        pRSegments[0] = Segment;
        return 1;
    }
    size_t szN = 0;
    if (Compare(Segment.m_First, Subtrahend.m_First) < 0)
        pRSegments[szN++] = TSegment<T>(Segment.m_First, Subtrahend.m_First);
    if (Compare(Subtrahend.m_Last, Segment.m_Last) < 0)
        pRSegments[szN++] = TSegment<T>(Subtrahend.m_Last, Segment.m_Last);
    return szN;
}

// In place: Segment becomes Segment minus Subtrahend, which must be one range
// or none; returns 0 or 1. An empty Segment is left as it is. A Subtrahend
// strictly inside would leave two pieces: callers that can meet that use the
// three-argument form.
template <class T> size_t SubtractSegment(TSegment<T>& Segment, const TSegment<T>& Subtrahend)
{
    if (!Segment.IsValid())
        return 0;
    TSegment<T> Pieces[2];
    const size_t szN = SubtractSegment(Segment, Subtrahend, Pieces);
    if (szN == 2)
        YRB_VERIFY(false, YRB_BASIC_BITYPES_SOURCE, YRB_BASIC_BITYPES_SUBTRACT_ONE_LINE);
    Segment = szN == 1 ? Pieces[0] : TSegment<T>();
    return szN;
}

// Writes the pieces of Rect that Subtrahend leaves uncovered to Pieces, in the
// order top, left, right, bottom, the empty ones left out; returns their
// number. A Subtrahend that misses Rect leaves Rect whole, an invalid Rect
// nothing.
template <class T>
size_t SubtractRect(const TRect<T>& Rect, TRect<T> Subtrahend, TRect<T> (&Pieces)[4])
{
    if (!Rect.IsValid())
        return 0;
    Subtrahend &= Rect;
    if (!Subtrahend.IsValid())
    {
        Pieces[0] = Rect;
        return 1;
    }
    const TRect<T> Candidates[4] = {
        TRect<T>(Rect.left, Rect.top, Rect.right, Subtrahend.top),
        TRect<T>(Rect.left, Subtrahend.top, Subtrahend.left, Subtrahend.bottom),
        TRect<T>(Subtrahend.right, Subtrahend.top, Rect.right, Subtrahend.bottom),
        TRect<T>(Rect.left, Subtrahend.bottom, Rect.right, Rect.bottom),
    };
    size_t szN = 0;
    for (const TRect<T>& Piece : Candidates)
        if (Piece.IsValid())
            Pieces[szN++] = Piece;
    return szN;
}

#endif
