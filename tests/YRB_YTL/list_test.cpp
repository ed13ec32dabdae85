/*
 * Checks a doubly linked list whose items keep their addresses while others are added, removed or
 * swapped. The element type logs the value of each element destroyed and can fail while being
 * built, which makes ownership, order of deletion and behaviour under exceptions visible. The
 * fixture resets that log, fills lists and compares the count with a walk in each direction, so a
 * broken link shows up even if the other direction is intact. The death tests at the end pin the
 * assertions that stop the process when an iterator, an index or a new item does not fit the list.
 */
#include "YRB_YTL/list.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Element that logs its destruction by value and can be told to fail while
// being constructed, so ownership and ordering are visible to the tests.
struct TLogged
{
    // Static, because the log has to outlive the elements that write to it. It is shared by all
    // tests, so SetUp has to empty it.
    static std::vector<int> s_Destroyed;
    static bool s_bFailDefault;

    // Zero marks a default element, so the zeros in expected lists stand for items the list built
    // without a value.
    TLogged() : m_iValue(0)
    {
        if (s_bFailDefault)
            throw std::runtime_error("default construction failed");
    }

    TLogged(int iValue, bool bFailCopy = false) : m_iValue(iValue), m_bFailCopy(bFailCopy) {}

    // The failure flag is not copied, and a copy that throws is not logged, since the destructor
    // does not run for an object that was never completed.
    TLogged(const TLogged& Other) : m_iValue(Other.m_iValue)
    {
        if (Other.m_bFailCopy)
            throw std::runtime_error("copy failed");
    }

    // Without assignment the list cannot reuse an old element by overwriting it. It has to destroy
    // the old one and construct the new one, and the log shows both orders.
    TLogged& operator=(const TLogged&) = delete;

    ~TLogged() { s_Destroyed.push_back(m_iValue); }

    int m_iValue;
    bool m_bFailCopy = false;
};

std::vector<int> TLogged::s_Destroyed;
bool TLogged::s_bFailDefault = false;

class ListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TLogged::s_Destroyed.clear();
        TLogged::s_bFailDefault = false;
    }

    // A list holding the given values, with the log cleared of the temporaries.
    static void Fill(TList<TLogged>& List, const std::vector<int>& Values)
    {
        for (int iValue : Values)
            List.AddLast(TLogged(iValue));
        TLogged::s_Destroyed.clear();
    }

    static std::vector<int> Forwards(const TList<TLogged>& List)
    {
        std::vector<int> Values;
        for (TListConstIterator<TLogged> Iter = List.GetFirst(); Iter.IsValid();
             Iter = Iter.GetNext())
            Values.push_back(Iter->m_iValue);
        return Values;
    }

    static std::vector<int> Backwards(const TList<TLogged>& List)
    {
        std::vector<int> Values;
        for (TListConstIterator<TLogged> Iter = List.GetLast(); Iter.IsValid();
             Iter = Iter.GetPrev())
            Values.push_back(Iter->m_iValue);
        return Values;
    }

    // Every element address, to show which items kept their places.
    static std::vector<const TLogged*> Addresses(const TList<TLogged>& List)
    {
        std::vector<const TLogged*> Result;
        for (TListConstIterator<TLogged> Iter = List.GetFirst(); Iter.IsValid();
             Iter = Iter.GetNext())
            Result.push_back(&*Iter);
        return Result;
    }

    // The count and both walks must agree on the same chain.
    static void ExpectHolds(const TList<TLogged>& List, const std::vector<int>& Values)
    {
        EXPECT_EQ(Values.size(), List.GetN());
        EXPECT_EQ(Values.empty(), List.IsEmpty());
        EXPECT_EQ(Values, Forwards(List));
        // The backward walk uses the m_pPrev links, so reversing the expected values checks them
        // independently of the forward links.
        EXPECT_EQ(std::vector<int>(Values.rbegin(), Values.rend()), Backwards(List));
    }
};

TEST_F(ListTest, NewListIsEmptyAndIndexZeroIsInvalid)
{
    TList<TLogged> List;
    const TList<TLogged>& ConstList = List;

    ExpectHolds(List, {});
    EXPECT_FALSE(List.GetFirst().IsValid());
    EXPECT_FALSE(List.GetLast().IsValid());
    EXPECT_FALSE(List.GetIndexed(0).IsValid());
    EXPECT_FALSE(ConstList.GetIndexed(0).IsValid());
}

TEST_F(ListTest, FirstAddToEmptyListIsBothFirstAndLast)
{
    // Each way of adding gets a list of its own, because an item added to an empty list has to
    // become first and last at the same time, from either end.
    const std::vector<
        std::pair<const char*, std::function<TListIterator<TLogged>(TList<TLogged>&)>>>
        Adders = {
            {"AddLast value", [](TList<TLogged>& L) { return L.AddLast(TLogged(7)); }},
            {"AddLast default", [](TList<TLogged>& L) { return L.AddLast(); }},
            {"AddFirst value", [](TList<TLogged>& L) { return L.AddFirst(TLogged(7)); }},
            {"AddFirst default", [](TList<TLogged>& L) { return L.AddFirst(); }},
        };
    for (const auto& [pName, Adder] : Adders)
    {
        SCOPED_TRACE(pName);
        TList<TLogged> List;
        TListIterator<TLogged> Added = Adder(List);

        EXPECT_EQ(1u, List.GetN());
        EXPECT_EQ(Added.m_pItem, List.GetFirst().m_pItem);
        EXPECT_EQ(Added.m_pItem, List.GetLast().m_pItem);
        EXPECT_TRUE(Added.IsLast());
        EXPECT_FALSE(Added.GetPrev().IsValid());
        EXPECT_FALSE(Added.GetNext().IsValid());
    }
}

TEST_F(ListTest, AddFirstPrependsAndAddLastAppends)
{
    TList<TLogged> List;
    List.AddLast(TLogged(2));
    List.AddFirst(TLogged(1));
    List.AddLast(TLogged(3));
    List.AddLast();

    ExpectHolds(List, {1, 2, 3, 0});
    EXPECT_FALSE(List.GetFirst().IsLast());
    EXPECT_TRUE(List.GetLast().IsLast());
}

TEST_F(ListTest, AddLinksPreparedItemBetweenItsNeighbours)
{
    TList<TLogged> List;
    Fill(List, {1, 3});
    TListItem<TLogged>* pFirst = List.GetFirst().m_pItem;

    // The item already names both neighbours, but they do not yet know of it. Add turns their
    // links towards it, raises the count and takes over the item made with new.
    TListIterator<TLogged> Added = List.Add(new TListItem<TLogged>(pFirst, pFirst->m_pNext, 2));

    ExpectHolds(List, {1, 2, 3});
    EXPECT_EQ(Added.m_pItem, List.GetIndexed(1).m_pItem);
}

TEST_F(ListTest, GetIndexedCountsFromFirstAndGivesInvalidAtCount)
{
    TList<TLogged> List;
    Fill(List, {10, 11, 12, 13, 14});
    const TList<TLogged>& ConstList = List;

    for (size_t szIndex = 0; szIndex < 5; ++szIndex)
    {
        SCOPED_TRACE(szIndex);
        EXPECT_EQ(static_cast<int>(10 + szIndex), List.GetIndexed(szIndex)->m_iValue);
        EXPECT_EQ(static_cast<int>(10 + szIndex), ConstList.GetIndexed(szIndex)->m_iValue);
    }
    // The count itself is still an allowed index and gives an invalid iterator, here 5 for five
    // items. One further ends the process, as a death test below shows.
    EXPECT_FALSE(List.GetIndexed(5).IsValid());
    EXPECT_FALSE(ConstList.GetIndexed(5).IsValid());
}

TEST_F(ListTest, SetNShrinksFromTheEndLastFirstAndKeepsSurvivors)
{
    TList<TLogged> List;
    Fill(List, {1, 2, 3, 4, 5});
    const std::vector<const TLogged*> Before = Addresses(List);

    List.SetN(3);

    // Going from five to three deletes 5 and then 4, the same last-first order as in the
    // destructor. The survivors stay at their addresses.
    EXPECT_EQ((std::vector<int>{5, 4}), TLogged::s_Destroyed);
    ExpectHolds(List, {1, 2, 3});
    EXPECT_EQ(std::vector<const TLogged*>(Before.begin(), Before.begin() + 3), Addresses(List));
}

TEST_F(ListTest, SetNGrowsWithDefaultElementsAfterTheExistingOnes)
{
    TList<TLogged> List;
    Fill(List, {1, 2});
    const std::vector<const TLogged*> Before = Addresses(List);

    List.SetN(4);

    ExpectHolds(List, {1, 2, 0, 0});
    const std::vector<const TLogged*> After = Addresses(List);
    EXPECT_EQ(Before, std::vector<const TLogged*>(After.begin(), After.begin() + 2));
    // An empty log means the new elements were built in place: a default temporary copied into the
    // list would have been logged when it was destroyed.
    EXPECT_TRUE(TLogged::s_Destroyed.empty());
}

TEST_F(ListTest, DelUnlinksOneItemAndKeepsIteratorsToTheOthers)
{
    struct TCase
    {
        size_t szIndex;
        std::vector<int> Remaining;
    };
    // The three indexes stand for the first, a middle and the last item, which differ in whether
    // the list's own end pointers have to change.
    const TCase Cases[] = {{0, {2, 3}}, {1, {1, 3}}, {2, {1, 2}}};
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.szIndex);
        TList<TLogged> List;
        Fill(List, {1, 2, 3});
        std::vector<const TLogged*> Kept = Addresses(List);
        Kept.erase(Kept.begin() + Case.szIndex);

        List.Del(List.GetIndexed(Case.szIndex));

        // The values are 1, 2, 3, so the item at index 0 holds 1 and the value destroyed is the
        // index plus one.
        EXPECT_EQ((std::vector<int>{static_cast<int>(Case.szIndex) + 1}), TLogged::s_Destroyed);
        ExpectHolds(List, Case.Remaining);
        EXPECT_EQ(Kept, Addresses(List));
        TLogged::s_Destroyed.clear();
    }
}

TEST_F(ListTest, DeletingTheOnlyItemEmptiesTheList)
{
    TList<TLogged> List;
    Fill(List, {1});

    List.Del(List.GetFirst());

    ExpectHolds(List, {});
    EXPECT_FALSE(List.GetFirst().IsValid());
    EXPECT_FALSE(List.GetLast().IsValid());
    EXPECT_EQ((std::vector<int>{1}), TLogged::s_Destroyed);
}

TEST_F(ListTest, DestructorDeletesEveryItemLastFirst)
{
    {
        TList<TLogged> List;
        Fill(List, {1, 2, 3});
    }
    EXPECT_EQ((std::vector<int>{3, 2, 1}), TLogged::s_Destroyed);
}

TEST_F(ListTest, AssigningThreeToTenLeavesCopiesInSourceOrder)
{
    TList<TLogged> Source;
    Fill(Source, {1, 2, 3});
    TList<TLogged> Target;
    Fill(Target, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19});

    Target = Source;

    // Just the ten old elements are logged, last first. The three copies were built directly in
    // their items, without temporaries.
    EXPECT_EQ((std::vector<int>{19, 18, 17, 16, 15, 14, 13, 12, 11, 10}), TLogged::s_Destroyed);
    ExpectHolds(Target, {1, 2, 3});
    ExpectHolds(Source, {1, 2, 3});
    // Different addresses show that the target holds elements of its own and does not share those
    // of the source.
    EXPECT_NE(&*Source.GetFirst(), &*Target.GetFirst());
}

TEST_F(ListTest, CopyConstructorCopiesInOrder)
{
    TList<TLogged> Source;
    Fill(Source, {1, 2, 3});

    TList<TLogged> Copy(Source);

    ExpectHolds(Copy, {1, 2, 3});
    EXPECT_NE(&*Source.GetLast(), &*Copy.GetLast());
}

TEST_F(ListTest, SelfAssignmentChangesNothing)
{
    TList<TLogged> List;
    Fill(List, {1, 2, 3});
    const std::vector<const TLogged*> Before = Addresses(List);

    // The assignment goes through a reference because compilers may warn about a plain List =
    // List. Clearing the target first, as for another list, would destroy the source as well.
    TList<TLogged>& Alias = List;
    List = Alias;

    ExpectHolds(List, {1, 2, 3});
    EXPECT_EQ(Before, Addresses(List));
    EXPECT_TRUE(TLogged::s_Destroyed.empty());
}

// A configuration swapped in keeps the records the settings point at.
TEST_F(ListTest, SwapExchangesTheItemsWithoutMovingThem)
{
    TList<TLogged> First, Second;
    Fill(First, {1, 2, 3});
    Fill(Second, {4});
    const std::vector<const TLogged*> FirstItems = Addresses(First);
    const std::vector<const TLogged*> SecondItems = Addresses(Second);

    // The chains change owners as a whole, so pointers to elements stay valid and now belong to
    // the other list. Nothing is copied or destroyed.
    First.Swap(Second);

    ExpectHolds(First, {4});
    ExpectHolds(Second, {1, 2, 3});
    EXPECT_EQ(Addresses(First), SecondItems);
    EXPECT_EQ(Addresses(Second), FirstItems);
    EXPECT_TRUE(TLogged::s_Destroyed.empty());
}

// The sanitizer's leak check shows whether the failed item's memory was freed.
TEST_F(ListTest, ThrowingElementConstructorLeavesListUnchanged)
{
    TList<TLogged> List;
    Fill(List, {1, 2});
    TLogged::s_bFailDefault = true;

    EXPECT_THROW(List.AddLast(), std::runtime_error);
    EXPECT_THROW(List.AddFirst(), std::runtime_error);
    // The temporary itself is built without trouble. The exception comes from copying it into the
    // new item.
    EXPECT_THROW(List.AddLast(TLogged(3, true)), std::runtime_error);
    // Growing from two to four fails on the first new element, so none is added and the count
    // stays at two.
    EXPECT_THROW(List.SetN(4), std::runtime_error);

    ExpectHolds(List, {1, 2});
}

TEST_F(ListTest, AssignmentThatThrowsKeepsTheItemsAlreadyCopied)
{
    TList<TLogged> Source;
    Source.AddLast(TLogged(1));
    // The flag is set on the element already in the list. Passing in a value marked to fail would
    // throw here, before the assignment under test.
    Source.AddLast(TLogged(2))->m_bFailCopy = true;
    Source.AddLast(TLogged(3));
    TList<TLogged> Target;
    Fill(Target, {10, 11});

    EXPECT_THROW(Target = Source, std::runtime_error);

    // The assignment is not rolled back: 10 and 11 are gone, 1 has been copied, 2 threw and 3 was
    // not reached. The list must still be consistent with that single item.
    ExpectHolds(Target, {1});
}

TEST(ListConstIterator, ConvertsFromIteratorAndReadsTheSameElement)
{
    TList<int> List;
    TListIterator<int> Iter = List.AddLast(5);
    *Iter = 6;

    // The conversion takes over the item pointer, so both iterators see the 6 written through the
    // first one.
    TListConstIterator<int> ConstIter = Iter;

    EXPECT_EQ(Iter.m_pItem, ConstIter.m_pItem);
    EXPECT_EQ(6, *ConstIter);
}

// Death tests match the failed expression as the message prints it.
std::string FatalCheck(const std::string& sExpressionPattern)
{
    // The line number is left open, but the expression must match the assertion's text. Rewording
    // an assertion in the list therefore means changing the pattern here, with brackets and other
    // special characters escaped.
    return "YRB_YTL/list:[0-9]+: .*Assertion `" + sExpressionPattern + "' failed";
}

TEST(ListDeathTest, AddOfItemsThatAreNotNeighboursEndsTheProcess)
{
    // EXPECT_DEATH runs its statement in a child process, so this list still holds 1 and 2 for the
    // second check.
    TList<int> List;
    List.AddLast(1);
    List.AddLast(2);
    // The item after which the second check appends. Its missing successor satisfies the first
    // assertion, so just the comparison with this list's own last item can catch the mismatch.
    TList<int> Other;
    Other.AddLast(3);

    // No predecessor named, but the successor is not the first item.
    EXPECT_DEATH(List.Add(new TListItem<int>(nullptr, List.GetLast().m_pItem, 0)),
                 FatalCheck("\\(pItem->m_pPrev \\? pItem->m_pPrev->m_pNext : m_pFirst\\) == "
                            "pItem->m_pNext"));
    // Appending after another list's last item: its successor matches, our last does not.
    EXPECT_DEATH(List.Add(new TListItem<int>(Other.GetLast().m_pItem, nullptr, 0)),
                 FatalCheck("\\(pItem->m_pNext \\? pItem->m_pNext->m_pPrev : m_pLast\\) == "
                            "pItem->m_pPrev"));
}

TEST(ListDeathTest, DelOfInvalidIteratorEndsTheProcess)
{
    TList<int> List;
    List.AddLast(1);

    EXPECT_DEATH(List.Del(TListIterator<int>()), FatalCheck("Iter\\.IsValid\\(\\)"));
}

TEST(ListDeathTest, GetIndexedBeyondTheCountEndsTheProcess)
{
    // For an empty list the first index out of range is 1, and for five items it is 6. Both the
    // const and the plain overload must check it.
    for (size_t szCount : {0u, 5u})
    {
        SCOPED_TRACE(szCount);
        TList<int> List;
        List.SetN(szCount);
        const TList<int>& ConstList = List;

        EXPECT_DEATH(List.GetIndexed(szCount + 1), FatalCheck("szIndex <= m_szN"));
        EXPECT_DEATH(ConstList.GetIndexed(szCount + 1), FatalCheck("szIndex <= m_szN"));
    }
}

TEST(ListDeathTest, InvalidIteratorOperationsEndTheProcess)
{
    // Default-made iterators point at no item. They are const, so the table also requires that
    // these operations can be called on a const iterator.
    const TListIterator<int> Invalid;
    const TListConstIterator<int> ConstInvalid;
    const std::vector<std::pair<const char*, std::function<void()>>> Operations = {
        {"IsLast", [&] { Invalid.IsLast(); }},
        {"GetPrev", [&] { Invalid.GetPrev(); }},
        {"GetNext", [&] { Invalid.GetNext(); }},
        {"operator->", [&] { Invalid.operator->(); }},
        {"operator*", [&] { *Invalid; }},
        {"const GetPrev", [&] { ConstInvalid.GetPrev(); }},
        {"const GetNext", [&] { ConstInvalid.GetNext(); }},
        {"const operator->", [&] { ConstInvalid.operator->(); }},
        {"const operator*", [&] { *ConstInvalid; }},
    };
    for (const auto& [pName, Operation] : Operations)
    {
        SCOPED_TRACE(pName);
        EXPECT_DEATH(Operation(), FatalCheck("IsValid\\(\\)"));
    }
}

TEST(ListDeathTest, GetNextPastTheLastItemEndsTheProcess)
{
    TList<int> List;
    List.AddLast(1);
    // One step past the end is allowed and gives an invalid iterator, which is how the loops over
    // a list come to their end. The next step is the one that stops the process.
    TListIterator<int> Past = List.GetLast().GetNext();

    EXPECT_FALSE(Past.IsValid());
    EXPECT_DEATH(Past.GetNext(), FatalCheck("IsValid\\(\\)"));
}

} // namespace
