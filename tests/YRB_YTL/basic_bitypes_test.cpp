/*
 * Checks the range, rectangle and size types and the tolerant comparison beneath them, largely by
 * running tables of cases through one loop. Functions that change their argument get a copy of the
 * table's value, and then both the returned count and the resulting ends are compared. Validity
 * matters throughout: a range or rectangle whose end does not lie past its start counts as empty,
 * and the tables pin which of those inputs are left as they are. The death tests cover calls that
 * must abort.
 */
#include "YRB_YTL/basic_bitypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using ISEGMENT = TSegment<int>;
using IRECT = TRect<int>;

const ISEGMENT Empty; // {1, 0}

// Compares the ends, not just emptiness: {8, 2} and {1, 0} are both empty but count as different
// here, which tells a range that was emptied from one that was left alone.
void ExpectSegment(const ISEGMENT& Expected, const ISEGMENT& Actual)
{
    EXPECT_EQ(Expected.m_First, Actual.m_First);
    EXPECT_EQ(Expected.m_Last, Actual.m_Last);
}

TEST(Segment, DefaultIsTheEmptyRangeOneZero)
{
    const TSegment<double> Segment;
    EXPECT_EQ(1.0, Segment.m_First);
    EXPECT_EQ(0.0, Segment.m_Last);
    EXPECT_FALSE(Segment.IsValid());
    EXPECT_FALSE(Segment.IsFlatValid());

    const SZSEGMENT Range(1, 0xFFFF);
    EXPECT_EQ(1u, Range.m_First);
    EXPECT_EQ(0xFFFFu, Range.m_Last);
}

struct THitsCase
{
    size_t szValue;
    bool bHits;
    bool bHitsBounds;
};

TEST(Segment, HitsIsHalfOpenAndHitsBoundsIsClosed)
{
    const THitsCase Cases[] = {
        {0, true, true}, {2, true, true}, {4, false, true}, {5, false, false}};
    for (const THitsCase& Case : Cases)
    {
        SCOPED_TRACE(Case.szValue);
        EXPECT_EQ(Case.bHits, HitsSegment(Case.szValue, SZSEGMENT(0, 4)));
        EXPECT_EQ(Case.bHitsBounds, HitsSegmentBounds(Case.szValue, SZSEGMENT(0, 4)));
    }
    // An int literal against a size_t range, as callers write it.
    EXPECT_FALSE(HitsSegment(4, SZSEGMENT(0, 4)));
    EXPECT_TRUE(HitsSegmentBounds(4, SZSEGMENT(0, 4)));
}

// Row shared by the intersection and in-place subtraction tables. szN is the expected return
// value, the number of ranges left: 1 when something remains, otherwise 0.
struct TInPlaceCase
{
    const char* pName;
    ISEGMENT Segment;
    ISEGMENT Other;
    ISEGMENT Expected;
    size_t szN;
};

TEST(Segment, IntersectSegmentCases)
{
    // The result runs from the larger start to the smaller end: {2, 5} with {4, 9} gives {4, 5}.
    // Ranges that merely touch share nothing, because the end is exclusive, and the result is then
    // {1, 0}. A Segment that is reversed or flat on entry gives 0 and keeps its ends.
    const TInPlaceCase Cases[] = {
        {"touching above", {2, 5}, {5, 9}, Empty, 0},
        {"touching below", {5, 9}, {2, 5}, Empty, 0},
        {"apart", {2, 5}, {7, 9}, Empty, 0},
        {"overlapping the end", {2, 5}, {4, 9}, {4, 5}, 1},
        {"overlapping the start", {4, 9}, {2, 5}, {4, 5}, 1},
        {"other inside", {2, 8}, {4, 6}, {4, 6}, 1},
        {"other covers", {4, 6}, {2, 8}, {4, 6}, 1},
        {"empty other", {2, 5}, Empty, Empty, 0},
        {"reversed s kept as it is", {5, 2}, {0, 9}, {5, 2}, 0},
        {"flat s kept as it is", {3, 3}, {0, 9}, {3, 3}, 0},
    };
    for (const TInPlaceCase& Case : Cases)
    {
        SCOPED_TRACE(Case.pName);
        ISEGMENT Segment = Case.Segment;
        EXPECT_EQ(Case.szN, IntersectSegment(Segment, Case.Other));
        ExpectSegment(Case.Expected, Segment);
    }
}

TEST(Segment, SubtractSegmentInPlaceCases)
{
    // One range can hold the result as long as the cut reaches an end of Segment: {2, 8} minus {0,
    // 3} leaves {3, 8}. A cut strictly inside would leave two, so it has its own death test below.
    const TInPlaceCase Cases[] = {
        {"covers the start", {2, 8}, {0, 3}, {3, 8}, 1},
        {"covers the end", {2, 8}, {6, 10}, {2, 6}, 1},
        {"same start", {2, 8}, {2, 5}, {5, 8}, 1},
        {"same end", {2, 8}, {5, 8}, {2, 5}, 1},
        {"covers all", {2, 8}, {0, 10}, Empty, 0},
        {"equal", {2, 8}, {2, 8}, Empty, 0},
        {"touching above", {2, 8}, {8, 9}, {2, 8}, 1},
        {"touching below", {2, 8}, {0, 2}, {2, 8}, 1},
        {"empty r", {2, 8}, Empty, {2, 8}, 1},
        {"empty s kept as it is", {8, 2}, {0, 10}, {8, 2}, 0},
    };
    for (const TInPlaceCase& Case : Cases)
    {
        SCOPED_TRACE(Case.pName);
        ISEGMENT Segment = Case.Segment;
        EXPECT_EQ(Case.szN, SubtractSegment(Segment, Case.Other));
        ExpectSegment(Case.Expected, Segment);
    }
}

struct TPiecesCase
{
    const char* pName;
    ISEGMENT Segment;
    ISEGMENT Subtrahend;
    size_t szN;
    ISEGMENT Pieces[2];
};

TEST(Segment, SubtractSegmentIntoPiecesCases)
{
    // A marker that no subtraction here produces: a slot still reading {-7, -7} after the call was
    // not written.
    const ISEGMENT Untouched(-7, -7);
    const TPiecesCase Cases[] = {
        {"strictly inside", {2, 8}, {4, 6}, 2, {{2, 4}, {6, 8}}},
        {"empty r", {2, 8}, Empty, 1, {{2, 8}, Untouched}},
        {"touching", {2, 8}, {8, 9}, 1, {{2, 8}, Untouched}},
        {"covers the start", {2, 8}, {0, 3}, 1, {{3, 8}, Untouched}},
        {"covers the end", {2, 8}, {6, 10}, 1, {{2, 6}, Untouched}},
        {"same start", {2, 8}, {2, 5}, 1, {{5, 8}, Untouched}},
        {"covers all", {2, 8}, {0, 10}, 0, {Untouched, Untouched}},
        {"empty s", {8, 2}, {0, 10}, 0, {Untouched, Untouched}},
    };
    for (const TPiecesCase& Case : Cases)
    {
        SCOPED_TRACE(Case.pName);
        ISEGMENT Pieces[2] = {Untouched, Untouched};
        EXPECT_EQ(Case.szN, SubtractSegment(Case.Segment, Case.Subtrahend, Pieces));
        ExpectSegment(Case.Pieces[0], Pieces[0]);
        ExpectSegment(Case.Pieces[1], Pieces[1]);
    }
}

TEST(Compare, DoublesAndFloatsHaveATolerance)
{
    // These cases put the double tolerance between 5e-9 and 2e-8 and the float one between about
    // 5e-5 and 2e-4. EXPECT_GT(0, x) asks for a negative x, meaning the first argument is smaller.
    EXPECT_EQ(0, Compare(1.0, 1.0 + 5e-9));
    EXPECT_GT(0, Compare(1.0, 1.0 + 2e-8));
    EXPECT_LT(0, Compare(1.0 + 2e-8, 1.0));
    EXPECT_EQ(0, Compare(1.0f, 1.00005f));
    EXPECT_GT(0, Compare(1.0f, 1.0002f));
    EXPECT_GT(0, Compare(1, 2));
    EXPECT_EQ(0, Compare(2u, 2u));

    EXPECT_EQ(0, Sign(-5e-9));
    EXPECT_GT(0, Sign(-1));
    EXPECT_LT(0, Sign(3u));
}

TEST(Compare, RangeTestsUseTheTolerance)
{
    const TSegment<double> Flat(1.0, 1.0 + 5e-9);
    EXPECT_FALSE(Flat.IsValid());
    EXPECT_TRUE(Flat.IsFlatValid());
    EXPECT_FALSE(TSegment<float>(1.0f, 1.00005f).IsValid());
    EXPECT_TRUE(TSegment<float>(1.0f, 1.0002f).IsValid());

    // 5e-9 below a bound counts as being on it: a hit at the start, 1.0, but a miss at the
    // exclusive end, 2.0, although the number itself is smaller.
    EXPECT_TRUE(HitsSegment(1.0 - 5e-9, TSegment<double>(1.0, 2.0)));
    EXPECT_FALSE(HitsSegment(2.0 - 5e-9, TSegment<double>(1.0, 2.0)));

    // Ends within the tolerance only touch.
    TSegment<double> Segment(0.0, 1.0);
    EXPECT_EQ(0u, IntersectSegment(Segment, TSegment<double>(1.0 - 5e-9, 2.0)));
    EXPECT_EQ(1.0, Segment.m_First);
    EXPECT_EQ(0.0, Segment.m_Last);
}

TEST(Clamp, MakeTempClampsACopyIntoTheClosedBounds)
{
    const TSegment<double> Bounds(0.0, 10.0);
    // The last two rows lie 5e-9 outside a bound and come back unchanged, since a value within the
    // tolerance of a bound is not replaced by it.
    const struct
    {
        double dValue;
        double dExpected;
    } Cases[] = {{-1.0, 0.0},   {11.0, 10.0}, {5.0, 5.0}, {10.0, 10.0}, {10.0 + 5e-9, 10.0 + 5e-9},
                 {-5e-9, -5e-9}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.dValue);
        const double dValue = Case.dValue;
        EXPECT_EQ(Case.dExpected, ClampToSegmentBounds(make_temp(dValue), Bounds));
        EXPECT_EQ(Case.dValue, dValue);
    }

    int iValue = 12;
    ClampToSegmentBounds(iValue, ISEGMENT(0, 5));
    EXPECT_EQ(5, iValue);
}

struct TRectCase
{
    const char* pName;
    IRECT a;
    IRECT b;
    IRECT Expected;
    bool bValid;
};

TEST(Rect, IntersectionCases)
{
    // The result takes the larger left and top and the smaller right and bottom, and is not tidied
    // up when nothing is shared: {0, 0, 10, 10} with {20, 20, 30, 30} gives {20, 20, 10, 10}.
    // Callers must therefore ask IsValid. An invalid b zeroes a, while an a that is already
    // invalid keeps its fields.
    const TRectCase Cases[] = {
        {"overlapping", {0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, true},
        {"containing", {0, 0, 10, 10}, {-5, -5, 20, 20}, {0, 0, 10, 10}, true},
        {"contained", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, true},
        {"touching", {0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, false},
        {"apart", {0, 0, 10, 10}, {20, 20, 30, 30}, {20, 20, 10, 10}, false},
        {"invalid b empties a", {0, 0, 10, 10}, {5, 5, 5, 9}, {0, 0, 0, 0}, false},
        {"flat a stays", {3, 3, 3, 8}, {0, 0, 10, 10}, {3, 3, 3, 8}, false},
        {"reversed a stays", {8, 0, 2, 5}, {0, 0, 10, 10}, {8, 0, 2, 5}, false},
    };
    for (const TRectCase& Case : Cases)
    {
        SCOPED_TRACE(Case.pName);
        IRECT Rect = Case.a;
        Rect &= Case.b;
        EXPECT_TRUE(Case.Expected == Rect);
        EXPECT_EQ(Case.bValid, Rect.IsValid());
    }
}

TEST(Rect, SizeCornerMoveGrowAndShrink)
{
    const IRECT Rect(10, 20, 50, 80);
    EXPECT_EQ(40, Rect.GetWidth());
    EXPECT_EQ(60, Rect.GetHeight());
    const ISIZE Size = (ISIZE)Rect;
    EXPECT_EQ(40, Size.width);
    EXPECT_EQ(60, Size.height);
    EXPECT_EQ(10, Rect.GetTopLeft().x);
    EXPECT_EQ(20, Rect.GetTopLeft().y);

    // These methods change the object they are called on, so each gets a temporary copy. Grow
    // moves both edges of an axis: 10 - 2 = 8 and 50 + 2 = 52, so the width goes from 40 to 44.
    EXPECT_TRUE(IRECT(-5, 7, 35, 67) == make_temp(Rect)->MoveTo(IPOINT(-5, 7)));
    EXPECT_TRUE(IRECT(8, 17, 52, 83) == make_temp(Rect)->Grow(ISIZE(2, 3)));
    EXPECT_TRUE(IRECT(12, 22, 48, 78) == make_temp(Rect)->Shrink(2));
    EXPECT_TRUE(IRECT(10, 20, 50, 80) == Rect);

    EXPECT_TRUE(IRECT(3, 3, 3, 8).IsFlatValid());
    EXPECT_FALSE(IRECT(3, 3, 3, 8).IsValid());
    EXPECT_FALSE(IRECT(3, 9, 4, 8).IsFlatValid());
}

TEST(Rect, SubtractRectCases)
{
    // The pieces do not overlap: top and bottom span the full width, left and right fill the
    // height between them. In the first row the areas are 30 + 8 + 8 + 30 = 76, which is 100 less
    // the 24 cut out. {5, -5, 20, 20} acts as {5, 0, 10, 10}, its part inside the rectangle.
    const struct
    {
        const char* pName;
        IRECT Rect;
        IRECT Subtrahend;
        std::vector<IRECT> Pieces;
    } Cases[] = {
        {"a frame: top, left, right, bottom",
         {0, 0, 10, 10},
         {2, 3, 8, 7},
         {{0, 0, 10, 3}, {0, 3, 2, 7}, {8, 3, 10, 7}, {0, 7, 10, 10}}},
        {"flush with the left and top", {0, 0, 10, 10}, {0, 0, 4, 10}, {{4, 0, 10, 10}}},
        {"sticking out is cut first", {0, 0, 10, 10}, {5, -5, 20, 20}, {{0, 0, 5, 10}}},
        {"covered whole", {0, 0, 10, 10}, {-1, -1, 11, 11}, {}},
        {"missing leaves it whole", {0, 0, 10, 10}, {20, 20, 30, 30}, {{0, 0, 10, 10}}},
        {"an invalid subtrahend leaves it whole", {0, 0, 10, 10}, {5, 5, 5, 9}, {{0, 0, 10, 10}}},
        {"an invalid rectangle has no pieces", {5, 0, 5, 9}, {0, 0, 1, 1}, {}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pName);
        IRECT Pieces[4];
        const size_t szN = SubtractRect(Case.Rect, Case.Subtrahend, Pieces);
        // Has to be an ASSERT: with too large a count the loop below would index past the expected
        // pieces.
        ASSERT_EQ(Case.Pieces.size(), szN);
        for (size_t szI = 0; szI < szN; ++szI)
            EXPECT_TRUE(Case.Pieces[szI] == Pieces[szI]) << szI;
    }
}

TEST(Size, FitsOnlyWhenBothExtentsAreWithinTheBounds)
{
    // This <= is no total order: 2000 x 100 does not fit in 1024 x 512, nor the other way round.
    const ISIZE Buffer(1024, 512);
    const struct
    {
        ISIZE Size;
        bool bFits;
    } Cases[] = {{{1024, 512}, true},
                 {{100, 100}, true},
                 {{2000, 100}, false},
                 {{100, 600}, false},
                 {{2000, 600}, false}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << Case.Size.width << " x " << Case.Size.height);
        EXPECT_EQ(Case.bFits, Case.Size <= Buffer);
    }
}

TEST(Size, IsPositive)
{
    EXPECT_TRUE(ISIZE(1, 1).IsPositive());
    EXPECT_FALSE(ISIZE(0, 5).IsPositive());
    EXPECT_FALSE(ISIZE(5, -1).IsPositive());
    EXPECT_FALSE(TSize<double>(5e-9, 1.0).IsPositive());
}

TEST(SegmentDeathTest, SubtractingARangeStrictlyInsideInPlaceIsFatal)
{
    ISEGMENT Segment(2, 8);
    // {2, 8} without {4, 6} is {2, 4} and {6, 8}, which one range cannot hold. The pattern
    // contains the asserted expression, so changing that expression means changing the pattern
    // too.
    EXPECT_DEATH(SubtractSegment(Segment, ISEGMENT(4, 6)), "Assertion `false' failed");
}

TEST(SegmentDeathTest, SubtractingIntoNoPiecesIsFatal)
{
    // Two pieces would result here, so there must be somewhere to put them.
    EXPECT_DEATH(
        SubtractSegment(SZSEGMENT(2, 8), SZSEGMENT(4, 6), static_cast<SZSEGMENT*>(nullptr)),
        "Assertion `pRSegments' failed");
}

} // namespace
