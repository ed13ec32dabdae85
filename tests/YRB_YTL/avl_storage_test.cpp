/*
 * Tests T_AVL_Storage as a balanced search tree that owns its items. Keys are added through
 * AddKeys or directly, and the result is compared either with a text picture from Shape or with a
 * std::map through ExpectMatchesModel, which also walks the tree to check links, heights and
 * balance. Two static vectors record destroyed keys and update callbacks, so the tests can check
 * the order of both.
 */
#include "YRB_YTL/avl_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{

// A keyed element that logs its destruction.
struct TKeyed
{
    using TKey = int;

    static std::vector<int> s_Destroyed;

    TKeyed(int iKey, int iValue = 0) : m_iKey(iKey), m_iValue(iValue) {}
    ~TKeyed() { s_Destroyed.push_back(m_iKey); }

    int GetKey() const { return m_iKey; }
    // Gives the sign of this item's key relative to iKey. Comparing instead of subtracting avoids
    // overflow for keys far apart.
    int CompareKey(int iKey) const { return m_iKey < iKey ? -1 : m_iKey > iKey ? 1 : 0; }

    int m_iKey;
    int m_iValue;
};

std::vector<int> TKeyed::s_Destroyed;

using TStorage = T_AVL_Storage<TKeyed>;
using TItem = TStorage::TItem;

// Keys of every item the callback was called with.
std::vector<int> s_Updated;

void RecordUpdate(TStorage::TIterator Iter)
{
    s_Updated.push_back(Iter->m_iKey);
}

void AddKeys(TStorage& Storage, const std::vector<int>& Keys)
{
    // The storage takes ownership of each new item and deletes it in Clear or in its destructor.
    for (int iKey : Keys)
        Storage.Add(new TItem(iKey));
}

// The tree as text: "key(left,right)", "-" for a missing subtree, leaves bare.
std::string Shape(const TItem* pItem)
{
    // A root 4 whose left link is empty and whose right child 6 has the leaves 5 and 7 gives
    // "4(-,6(5,7))".
    if (!pItem)
        return "-";
    const std::string sKey = std::to_string(pItem->m_Data.m_iKey);
    if (!pItem->m_pLeft && !pItem->m_pRight)
        return sKey;
    return sKey + "(" + Shape(pItem->m_pLeft) + "," + Shape(pItem->m_pRight) + ")";
}

// Checks the links, heights and balance of the subtree and appends its keys
// in order; returns its height.
size_t CheckSubtree(const TItem* pItem, const TItem* pParent, std::vector<int>& Keys)
{
    if (!pItem)
        return 0;
    EXPECT_EQ(pParent, pItem->m_pParent) << "parent link of " << pItem->m_Data.m_iKey;
    const size_t szHL = CheckSubtree(pItem->m_pLeft, pItem, Keys);
    // Appending between the two recursive calls puts the keys in ascending order only if the
    // search order holds, which ExpectMatchesModel then compares with the sorted map.
    Keys.push_back(pItem->m_Data.m_iKey);
    const size_t szHR = CheckSubtree(pItem->m_pRight, pItem, Keys);
    // The heights are unsigned, so the smaller is subtracted from the larger to keep the
    // difference from wrapping.
    EXPECT_LE(std::max(szHL, szHR) - std::min(szHL, szHR), 1u)
        << "balance of " << pItem->m_Data.m_iKey;
    EXPECT_EQ(std::max(szHL, szHR) + 1, pItem->m_szHeight) << "height of " << pItem->m_Data.m_iKey;
    return std::max(szHL, szHR) + 1;
}

// The storage holds exactly the model's keys, as a valid AVL tree, and finds
// each with its value.
void ExpectMatchesModel(const TStorage& Storage, const std::map<int, int>& Model)
{
    std::vector<int> Keys;
    CheckSubtree(Storage.GetRoot().m_pItem, nullptr, Keys);
    std::vector<int> ModelKeys;
    for (const auto& [iKey, iValue] : Model)
    {
        ModelKeys.push_back(iKey);
        TStorage::TIterator Found = Storage.Find(iKey);
        ASSERT_TRUE(Found.IsValid()) << "key " << iKey;
        EXPECT_EQ(iValue, Found->m_iValue) << "key " << iKey;
    }
    EXPECT_EQ(ModelKeys, Keys);
    EXPECT_EQ(Model.size(), Storage.GetN());
}

class AVL_StorageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both logs are static and still hold the entries of the previous test, including items
        // destroyed at its end.
        TKeyed::s_Destroyed.clear();
        s_Updated.clear();
    }
};

TEST_F(AVL_StorageTest, ThreeKeysInAnyOrderGiveTheMiddleAsRoot)
{
    // next_permutation reaches all orders only from a sorted start. The six orders cover both
    // kinds of rebalancing: 1, 2, 3 needs a single rotation, 1, 3, 2 a double one.
    std::vector<int> Keys = {1, 2, 3};
    do
    {
        SCOPED_TRACE(testing::PrintToString(Keys));
        TStorage Storage;
        AddKeys(Storage, Keys);
        EXPECT_EQ("2(1,3)", Shape(Storage.GetRoot().m_pItem));
        EXPECT_EQ(2u, Storage.GetRoot().m_pItem->m_szHeight);
    } while (std::next_permutation(Keys.begin(), Keys.end()));
}

TEST_F(AVL_StorageTest, SevenSortedKeysGiveAFullTree)
{
    const std::vector<int> Ascending = {1, 2, 3, 4, 5, 6, 7};
    for (const std::vector<int>& Keys :
         {Ascending, std::vector<int>(Ascending.rbegin(), Ascending.rend())})
    {
        SCOPED_TRACE(testing::PrintToString(Keys));
        TStorage Storage;
        AddKeys(Storage, Keys);
        EXPECT_EQ("4(2(1,3),6(5,7))", Shape(Storage.GetRoot().m_pItem));
        EXPECT_EQ(3u, Storage.GetRoot().m_pItem->m_szHeight);
    }
}

TEST_F(AVL_StorageTest, EveryOrderOfSevenKeysStaysBalancedAfterEachAdd)
{
    std::vector<int> Keys(7);
    std::iota(Keys.begin(), Keys.end(), 1);
    do
    {
        TStorage Storage;
        std::map<int, int> Model;
        for (int iKey : Keys)
        {
            // The value differs from the key, so a lookup that returns the wrong item's value is
            // noticed.
            Storage.Add(new TItem(iKey, -iKey));
            Model[iKey] = -iKey;
            ExpectMatchesModel(Storage, Model);
        }
        // Stops at the first failing order, as the loop would otherwise go on through all 5040 of
        // them.
        if (HasFailure())
        {
            ADD_FAILURE() << "order " << testing::PrintToString(Keys);
            return;
        }
    } while (std::next_permutation(Keys.begin(), Keys.end()));
}

TEST_F(AVL_StorageTest, RandomInsertionsMatchTheModel)
{
    std::mt19937 Random(20240611);
    for (int iRound = 0; iRound < 50; ++iRound)
    {
        SCOPED_TRACE(testing::Message() << "round " << iRound);
        // Odd rounds draw from 201 possible keys in 300 steps, so repeated keys are certain. Even
        // rounds draw from 20001 and mostly add new ones.
        const int iKeyRange = iRound % 2 ? 100 : 10000;
        std::uniform_int_distribution<int> KeyDistribution(-iKeyRange, iKeyRange);
        TStorage Storage;
        std::map<int, int> Model;
        for (int iStep = 0; iStep < 300; ++iStep)
        {
            const int iKey = KeyDistribution(Random);
            // As the owners do: add only what is not found.
            const bool bFound = Storage.Find(iKey).IsValid();
            ASSERT_EQ(Model.count(iKey) == 1, bFound) << "key " << iKey;
            if (bFound)
                continue;
            Storage.Add(new TItem(iKey, iStep));
            Model[iKey] = iStep;
            ExpectMatchesModel(Storage, Model);
            if (HasFailure())
                return;
        }
    }
}

TEST_F(AVL_StorageTest, FindOfAMissingKeyGivesTheInvalidIterator)
{
    TStorage Storage;
    EXPECT_FALSE(Storage.Find(1).IsValid());
    AddKeys(Storage, {10, 20, 30, 40});
    for (int iKey : {5, 15, 25, 35, 45})
        EXPECT_FALSE(Storage.Find(iKey).IsValid()) << "key " << iKey;
    EXPECT_EQ(30, Storage.Find(30)->m_iKey);
}

TEST_F(AVL_StorageTest, ClearDeletesSubtreesBeforeTheirItemAndCallsNoCallback)
{
    TStorage Storage(RecordUpdate);
    AddKeys(Storage, {1, 2, 3, 4, 5, 6, 7});
    // Drops the entries made by the additions, so anything recorded later comes from Clear.
    s_Updated.clear();

    Storage.Clear();

    // The tree is 4(2(1,3),6(5,7)), and each item goes after its left and then its right subtree.
    EXPECT_EQ((std::vector<int>{1, 3, 2, 5, 7, 6, 4}), TKeyed::s_Destroyed);
    EXPECT_TRUE(s_Updated.empty());
    EXPECT_FALSE(Storage.GetRoot().IsValid());
    EXPECT_EQ(0u, Storage.GetN());
    EXPECT_FALSE(Storage.Find(4).IsValid());

    // Usable again; clearing an empty storage is harmless.
    AddKeys(Storage, {8});
    EXPECT_EQ("8", Shape(Storage.GetRoot().m_pItem));
    Storage.Clear();
    Storage.Clear();
    EXPECT_EQ(0u, Storage.GetN());
}

TEST_F(AVL_StorageTest, CleanOfASubtreeDeletesOnlyThatSubtree)
{
    TStorage Storage;
    AddKeys(Storage, {1, 2, 3, 4, 5, 6, 7});
    TItem* pLeft = Storage.GetRoot().m_pItem->m_pLeft;
    // The link is cut by hand first, because Clean deletes the items without clearing the parent's
    // pointer to them. Left in place, it would dangle and be followed again when the storage is
    // destroyed.
    Storage.GetRoot().m_pItem->m_pLeft = nullptr;

    Storage.Clean(pLeft);
    Storage.Clean(nullptr);

    EXPECT_EQ((std::vector<int>{1, 3, 2}), TKeyed::s_Destroyed);
    // Clean does not rebalance: 4 keeps an empty left side beside a right subtree of height 2.
    EXPECT_EQ("4(-,6(5,7))", Shape(Storage.GetRoot().m_pItem));
}

TEST_F(AVL_StorageTest, DestructionDeletesEveryItem)
{
    {
        TStorage Storage;
        AddKeys(Storage, {2, 1, 3});
    }
    EXPECT_EQ((std::vector<int>{1, 3, 2}), TKeyed::s_Destroyed);
}

TEST_F(AVL_StorageTest, CallbackSeesEveryItemWhoseHeightTheWalkSets)
{
    TStorage Storage(RecordUpdate);
    const TStorage::TIterator First = Storage.Add(new TItem(1));
    EXPECT_EQ(std::vector<int>{1}, s_Updated);
    EXPECT_EQ(1u, First.m_pItem->m_szHeight);

    AddKeys(Storage, {2});
    // The log was not cleared, so the first 1 is from the earlier addition. Adding 2 reports the
    // new item, then its parent 1.
    EXPECT_EQ((std::vector<int>{1, 2, 1}), s_Updated);

    // The rotation at 1 moves no subtree, so the walk goes on at 1, then at
    // the new root 2.
    s_Updated.clear();
    AddKeys(Storage, {3});
    // The walk starts at the new item 3, passes its parent 2 and finds 1 out of balance, with
    // heights 0 and 2. Item 2 therefore appears twice, before and after it becomes the root.
    EXPECT_EQ((std::vector<int>{3, 2, 1, 2}), s_Updated);
}

} // namespace
