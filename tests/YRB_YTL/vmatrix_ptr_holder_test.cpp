/*
 * Tests a matrix that owns one block of values and a holder that owns one object. The matrix tests
 * follow the allocated flag, the data pointer and the size through Allocate, FlipHorizontal and
 * Release, including empty and overflowing sizes. The holder tests use classes that count their
 * living objects, so that a leak, a double deletion or a clone of the wrong class changes a
 * counter. The death tests cover use of an empty holder and of a matrix not allocated.
 */
#include "YRB_YTL/ptr_holder.h"
#include "YRB_YTL/vmatrix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <typeinfo>

namespace
{

using TMatrix = TValueMatrix<uint32_t, true>;

// Row y, column x holds y * 100 + x, so a value tells where it came from.
void FillWithPositions(TMatrix& Matrix)
{
    // Rows lie one after another without gaps: with a width of 3, row 1 column 2 is element 5 and
    // holds 102.
    for (size_t y = 0; y < Matrix.m_Size.height; ++y)
        for (size_t x = 0; x < Matrix.m_Size.width; ++x)
            Matrix.m_pData[y * Matrix.m_Size.width + x] = static_cast<uint32_t>(y * 100 + x);
}

TEST(ValueMatrix, NewMatrixIsNotAllocated)
{
    const TMatrix Matrix;
    EXPECT_FALSE(Matrix.IsAllocated());
    EXPECT_EQ(nullptr, Matrix.m_pData);
}

TEST(ValueMatrix, EmptySizeIsAllocatedWithoutStorageAndFlipsToNothing)
{
    const TSize<size_t> Sizes[] = {{0, 3}, {4, 0}, {0, 0}};
    for (const TSize<size_t>& Size : Sizes)
    {
        SCOPED_TRACE(testing::Message() << Size.width << " x " << Size.height);
        TMatrix Matrix;
        Matrix.Allocate(Size);
        // Being allocated is a state of its own and not the same as having a block: an empty
        // matrix has a null pointer and still counts as allocated.
        EXPECT_TRUE(Matrix.IsAllocated());
        EXPECT_EQ(nullptr, Matrix.m_pData);
        EXPECT_EQ(Size.width, Matrix.m_Size.width);
        EXPECT_EQ(Size.height, Matrix.m_Size.height);
        Matrix.FlipHorizontal();
        EXPECT_EQ(nullptr, Matrix.m_pData);
    }
}

TEST(ValueMatrix, FlipReversesTheRowsAndKeepsAnOddMiddleRow)
{
    const size_t szWidth = 3;
    // Height 1 has nothing to swap, 2 and 4 swap all their rows in pairs, and 3 has a middle row
    // that must stay in place.
    for (size_t szHeight : {1, 2, 3, 4})
    {
        SCOPED_TRACE(szHeight);
        TMatrix Matrix;
        Matrix.Allocate(TSize<size_t>(szWidth, szHeight));
        FillWithPositions(Matrix);
        Matrix.FlipHorizontal();
        // Height 3 gives the rows 200, 100, 0 from top to bottom, while x shows that the order
        // within a row is kept.
        for (size_t y = 0; y < szHeight; ++y)
            for (size_t x = 0; x < szWidth; ++x)
                EXPECT_EQ((szHeight - 1 - y) * 100 + x, Matrix.m_pData[y * szWidth + x]);
    }
}

TEST(ValueMatrix, ReleaseFreesOnlyWhenAllocatedOrForcedAndKeepsTheSize)
{
    TMatrix Matrix;
    Matrix.Allocate(TSize<size_t>(2, 2));
    // The flag is set, so the unforced call frees the block; the size remains as it was.
    Matrix.Release(false);
    EXPECT_FALSE(Matrix.IsAllocated());
    EXPECT_EQ(nullptr, Matrix.m_pData);
    EXPECT_EQ(2u, Matrix.m_Size.width);

    // A block the flag does not count as owned: only the forced release frees it.
    uint32_t* pStray = new uint32_t[4];
    // Set behind the matrix's back, with the flag still off. The forced release below frees the
    // block, so the test has no delete of its own.
    Matrix.m_pData = pStray;
    Matrix.Release(false);
    EXPECT_EQ(pStray, Matrix.m_pData);
    Matrix.Release(true);
    EXPECT_FALSE(Matrix.IsAllocated());
    EXPECT_EQ(nullptr, Matrix.m_pData);
}

// Counts elements made and destroyed, to see blocks being allocated and freed.
struct TCountedValue
{
    TCountedValue() { ++s_iMade; }
    ~TCountedValue() { ++s_iDestroyed; }
    static int s_iMade;
    static int s_iDestroyed;
};
int TCountedValue::s_iMade = 0;
int TCountedValue::s_iDestroyed = 0;

TEST(ValueMatrix, AllocateOnAnAllocatedMatrixFreesAndReallocatesEvenForTheSameSize)
{
    TValueMatrix<TCountedValue, false> Matrix;
    Matrix.Allocate(TSize<size_t>(2, 3));
    // Reset after the first allocation, so the counts of 6 (2 x 3) belong to the second call
    // alone: the old block is destroyed and a new one made.
    TCountedValue::s_iMade = TCountedValue::s_iDestroyed = 0;
    Matrix.Allocate(TSize<size_t>(2, 3));
    EXPECT_EQ(6, TCountedValue::s_iDestroyed);
    EXPECT_EQ(6, TCountedValue::s_iMade);
}

TEST(ValueMatrix, FailedAllocationLeavesTheMatrixNotAllocatedAndRethrows)
{
    const size_t szMax = std::numeric_limits<size_t>::max();
    // With a 64-bit size_t, 2^63 x 2 wraps to 0 and would pass for an empty matrix. In the second
    // size, 2^62 elements of 4 bytes wrap to 0 bytes.
    const TSize<size_t> Sizes[] = {{szMax / 2 + 1, 2},  // width x height does not fit a size_t
                                   {szMax / 4 + 1, 1}}; // the count does, its bytes do not
    for (const TSize<size_t>& Size : Sizes)
    {
        SCOPED_TRACE(Size.width);
        TMatrix Matrix;
        // Starts from an allocated matrix to show that a failed Allocate does not keep the former
        // block.
        Matrix.Allocate(TSize<size_t>(2, 2));
        EXPECT_THROW(Matrix.Allocate(Size), std::bad_array_new_length);
        EXPECT_FALSE(Matrix.IsAllocated());
        EXPECT_EQ(nullptr, Matrix.m_pData);
    }
}

// A polymorphic object that clones itself, as control definitions do.
class TShape
{
public:
    explicit TShape(int iValue) : m_iValue(iValue) { ++s_iAlive; }
    // Copies must be counted too, as the destructor counts down for every object; otherwise a
    // clone would push the counter below its true value.
    TShape(const TShape& Other) : m_iValue(Other.m_iValue) { ++s_iAlive; }
    virtual ~TShape() { --s_iAlive; }
    // Returns a new object that the caller owns. Being virtual, it lets a holder of TShape clone
    // an object without knowing its class.
    virtual TShape* CreateCopy() const { return new TShape(*this); }

    int m_iValue;
    static int s_iAlive;
};
int TShape::s_iAlive = 0;

class TCircle : public TShape
{
public:
    explicit TCircle(int iValue) : TShape(iValue) { ++s_iCircles; }
    TCircle(const TCircle& Other) : TShape(Other) { ++s_iCircles; }
    // Counts down only when deletion through a TShape pointer reaches the derived destructor.
    ~TCircle() override { --s_iCircles; }
    TShape* CreateCopy() const override { return new TCircle(*this); }

    static int s_iCircles;
};
int TCircle::s_iCircles = 0;

using THolder = TPtrHolder<TShape>;

class PtrHolder : public testing::Test
{
protected:
    // Runs after the test body's locals are gone, so both counters must be back at 0 whatever the
    // holders owned.
    void TearDown() override
    {
        EXPECT_EQ(0, TShape::s_iAlive);
        EXPECT_EQ(0, TCircle::s_iCircles);
    }
};

TEST_F(PtrHolder, CopyOwnsASeparateCloneOfTheSameClass)
{
    THolder First(new TCircle(7));
    {
        const THolder Copy(First);
        EXPECT_NE(First.Get(), Copy.Get());
        EXPECT_EQ(7, Copy->m_iValue);
        // Applied to the object itself, typeid gives its actual class, so a clone cut down to a
        // TShape would fail here.
        EXPECT_EQ(typeid(TCircle), typeid(*Copy.Get()));
        EXPECT_EQ(2, TCircle::s_iCircles);
    }
    // The copy's end deleted the clone only, and the original is still alive and unchanged.
    EXPECT_EQ(1, TShape::s_iAlive);
    EXPECT_EQ(7, First->m_iValue);

    const THolder Empty;
    // Copying an empty holder gives another empty one, with no object to clone.
    const THolder EmptyCopy(Empty);
    EXPECT_EQ(nullptr, EmptyCopy.Get());
}

TEST_F(PtrHolder, CopyAssignmentClonesReplacesAndSurvivesSelfAssignment)
{
    const THolder Source(new TShape(1));
    THolder Target(new TShape(2));
    Target = Source;
    // Two remain: Source's object and its clone. The object Target held before has been deleted.
    EXPECT_EQ(2, TShape::s_iAlive);
    EXPECT_NE(Source.Get(), Target.Get());
    EXPECT_EQ(1, Target->m_iValue);

    TShape* pOwned = Target.Get();
    THolder& Same = Target;
    Target = Same;
    // The unchanged address shows that assigning the holder to itself neither cloned nor deleted
    // the object.
    EXPECT_EQ(pOwned, Target.Get());

    // Assigning an empty holder deletes the owned object, which leaves only Source's.
    Target = THolder();
    EXPECT_EQ(nullptr, Target.Get());
    EXPECT_EQ(1, TShape::s_iAlive);
}

TEST_F(PtrHolder, SettingDestroysTheOldObjectUnlessItIsTheSamePointer)
{
    THolder Holder(new TCircle(1));
    TShape* pOwned = Holder.Get();
    // Deleting the old object first would leave the holder with a pointer to freed memory, so the
    // same pointer has to be left alone.
    Holder.Set(pOwned);
    EXPECT_EQ(1, TShape::s_iAlive);
    EXPECT_EQ(1, Holder->m_iValue);

    Holder.Set(new TShape(2));
    EXPECT_EQ(1, TShape::s_iAlive);
    EXPECT_EQ(0, TCircle::s_iCircles); // through the virtual destructor
    EXPECT_EQ(2, Holder->m_iValue);
}

TEST_F(PtrHolder, HandOutGivesTheObjectAwayAndLeavesTheHolderEmpty)
{
    // Declared outside the block to outlive the holder, whose destructor must no longer delete the
    // object.
    TShape* pTaken = nullptr;
    {
        THolder Holder(new TShape(3));
        pTaken = Holder.HandOut();
        EXPECT_EQ(nullptr, Holder.Get());
    }
    // Stops the test if the object is gone, before the lines below read and delete it.
    ASSERT_EQ(1, TShape::s_iAlive);
    EXPECT_EQ(3, pTaken->m_iValue);
    delete pTaken;
}

TEST(PtrHolderArray, ArrayDeleterFreesBlocksMadeWithArrayNew)
{
    // The sanitizer reports a block from new[] freed with a single delete.
    TPtrHolder<int, cpp_array_deleter> Holder(new int[16]);
    // Frees the first block through the deleter; the second is freed when the holder ends.
    Holder.Set(new int[4]);
    Holder.Get()[3] = 5;
    EXPECT_EQ(5, Holder.Get()[3]);
}

TEST(PtrHolderDeathTest, EmptyHolderDereferencedIsFatal)
{
    const THolder Holder;
    EXPECT_DEATH(static_cast<void>(Holder->m_iValue),
                 "TPtrHolder<.*operator->.*Assertion `m_pData' failed");
}

TEST(ValueMatrixDeathTest, FlippingAMatrixNotAllocatedIsFatal)
{
    // Never given a size, unlike the matrix allocated with an empty size, for which flipping is
    // allowed and does nothing.
    TMatrix Matrix;
    EXPECT_DEATH(Matrix.FlipHorizontal(), "Assertion `IsAllocated\\(\\)' failed");
}

} // namespace
