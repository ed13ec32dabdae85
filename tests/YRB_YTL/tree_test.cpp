/*
 * Tests a tree of linked items in which iterators wrap an item pointer and child lists can be
 * walked in both directions. Most tests start from a small sample tree, change it through the
 * static functions of TTree, and compare child names, counts and depths. TNamed elements log their
 * destruction, which exposes the order of deletion. The death tests cover the preconditions, whose
 * violation ends the process with a failed assertion.
 */
#include "YRB_YTL/tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Element that logs its destruction by name and can be told to fail while
// being constructed. The tree only default-constructs, so names are set after.
struct TNamed
{
    // Shared by all elements, including those of the fixture's own tree, so a test clears it right
    // before the deletion it wants to observe.
    static std::vector<std::string> s_Destroyed;
    static bool s_bFailConstruction;

    TNamed()
    {
        // An object whose constructor throws is never destroyed, so a failed construction leaves
        // no entry in the log.
        if (s_bFailConstruction)
            throw std::runtime_error("construction failed");
    }

    // Logs the name held at this moment; an element that was never named adds an empty string.
    ~TNamed() { s_Destroyed.push_back(m_sName); }

    std::string m_sName;
};

std::vector<std::string> TNamed::s_Destroyed;
bool TNamed::s_bFailConstruction = false;

using TNamedIterator = TTreeIterator<TNamed>;
using TNamedConstIterator = TTreeConstIterator<TNamed>;

// Root with children A and B; A with children A1 and A2.
class TreeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The previous test's tree logged its elements when it was destroyed after that test, so
        // the log has to be emptied here.
        TNamed::s_Destroyed.clear();
        TNamed::s_bFailConstruction = false;
        BuildSample(m_Tree);
        // The iterators are found by walking the tree, so they also depend on the first, last and
        // next links being right.
        m_A = m_Tree.GetRoot().GetFirstChild();
        m_B = m_A.GetNextSibling();
        m_A1 = m_A.GetFirstChild();
        m_A2 = m_A.GetLastChild();
    }

    // Takes the tree as a parameter so that a test can build a second sample next to m_Tree.
    static void BuildSample(TTree<TNamed>& Tree)
    {
        Tree.AddRoot()->m_sName = "root";
        TNamedIterator A = AddChild(Tree.GetRoot(), "A");
        AddChild(Tree.GetRoot(), "B");
        AddChild(A, "A1");
        AddChild(A, "A2");
    }

    static TNamedIterator AddChild(TNamedIterator Parent, const char* pName)
    {
        // Needs only the parent's iterator, not the tree object, because AddLastChild is static.
        TNamedIterator Child = TTree<TNamed>::AddLastChild(Parent);
        Child->m_sName = pName;
        return Child;
    }

    static std::vector<std::string> Children(TNamedConstIterator Parent)
    {
        std::vector<std::string> Names;
        // The walk ends on the invalid iterator that follows the last sibling. A parent without
        // children gives it at once, and the list stays empty.
        for (TNamedConstIterator Child = Parent.GetFirstChild(); Child.IsValid();
             Child = Child.GetNextSibling())
            Names.push_back(Child->m_sName);
        return Names;
    }

    static std::vector<std::string> ChildrenBackwards(TNamedConstIterator Parent)
    {
        std::vector<std::string> Names;
        // Uses the last-child and previous links, which the forward walk never touches; a wrong
        // one would show only here.
        for (TNamedConstIterator Child = Parent.GetLastChild(); Child.IsValid();
             Child = Child.GetPrevSibling())
            Names.push_back(Child->m_sName);
        return Names;
    }

    // Count and both walks of the child chain must agree.
    static void ExpectChildren(TNamedConstIterator Parent, const std::vector<std::string>& Names)
    {
        EXPECT_EQ(Names.size(), Parent.GetNChildren());
        EXPECT_EQ(Names, Children(Parent));
        // For {"A1", "A2"} the backward walk has to give {"A2", "A1"}.
        EXPECT_EQ(std::vector<std::string>(Names.rbegin(), Names.rend()),
                  ChildrenBackwards(Parent));
    }

    TTree<TNamed> m_Tree;
    TNamedIterator m_A, m_B, m_A1, m_A2;
};

TEST(Tree, NewTreeIsEmptyAndAddRootGivesABareRoot)
{
    TTree<TNamed> Tree;
    EXPECT_TRUE(Tree.IsEmpty());
    EXPECT_FALSE(Tree.GetRoot().IsValid());

    TNamedIterator Root = Tree.AddRoot();

    EXPECT_FALSE(Tree.IsEmpty());
    // Iterators are compared by the item they point to.
    EXPECT_EQ(Root.m_pItem, Tree.GetRoot().m_pItem);
    EXPECT_EQ(nullptr, Root.m_pItem->m_pParent);
    TNamedConstIterator ConstRoot = Root;
    EXPECT_EQ(0u, ConstRoot.GetDepth());
    EXPECT_EQ(0u, ConstRoot.GetNChildren());
    EXPECT_FALSE(Root.GetFirstChild().IsValid());
    EXPECT_FALSE(Root.GetLastChild().IsValid());
    EXPECT_FALSE(Root.GetNextSibling().IsValid());
}

TEST_F(TreeTest, AppendedChildrenComeInAppendOrderOneLevelDeeper)
{
    TNamedIterator C = AddChild(m_Tree.GetRoot(), "C");

    ExpectChildren(m_Tree.GetRoot(), {"A", "B", "C"});
    ExpectChildren(m_A, {"A1", "A2"});
    for (TNamedConstIterator Child :
         {TNamedConstIterator(m_A), TNamedConstIterator(m_B), TNamedConstIterator(C)})
    {
        SCOPED_TRACE(Child->m_sName);
        // Depth counts the steps up to the root, which itself has 0: A, B and C have 1, and A2
        // below A has 2.
        EXPECT_EQ(1u, Child.GetDepth());
        EXPECT_EQ(m_Tree.GetRoot().m_pItem, Child.m_pItem->m_pParent);
    }
    EXPECT_EQ(2u, TNamedConstIterator(m_A2).GetDepth());
}

TEST_F(TreeTest, EndsOfSiblingsAndChildrenGiveTheInvalidIterator)
{
    const TTree<TNamed>& ConstTree = m_Tree;

    EXPECT_FALSE(m_B.GetNextSibling().IsValid());
    EXPECT_FALSE(m_A.GetPrevSibling().IsValid());
    EXPECT_FALSE(m_A1.GetFirstChild().IsValid());
    EXPECT_FALSE(TNamedConstIterator(m_A1).GetFirstChild().IsValid());
    // Follows root, A, A2 through the const tree and must arrive at the item that the writable
    // iterators found.
    EXPECT_EQ(m_A2.m_pItem, ConstTree.GetRoot().GetFirstChild().GetLastChild().m_pItem);
}

TEST_F(TreeTest, IteratorsReachTheElementForWriting)
{
    (*m_B).m_sName = "renamed";

    EXPECT_EQ("renamed", (*TNamedConstIterator(m_B)).m_sName);
    EXPECT_EQ("renamed", m_A.GetNextSibling()->m_sName);
}

TEST_F(TreeTest, DeletingTheWholeTreeDestroysPostOrderRightToLeft)
{
    // The functions take the owning pointer by reference, so that one entry can destroy the tree
    // object itself while the other only empties it.
    const std::vector<std::pair<const char*, std::function<void(std::unique_ptr<TTree<TNamed>>&)>>>
        Deleters = {
            {"DelRoot", [](std::unique_ptr<TTree<TNamed>>& pTree) { pTree->DelRoot(); }},
            {"destructor", [](std::unique_ptr<TTree<TNamed>>& pTree) { pTree.reset(); }},
        };
    for (const auto& [pName, Deleter] : Deleters)
    {
        SCOPED_TRACE(pName);
        auto pTree = std::make_unique<TTree<TNamed>>();
        BuildSample(*pTree);
        // The fixture's tree is not touched in this loop, so from here on the log holds only
        // elements of the local tree.
        TNamed::s_Destroyed.clear();

        Deleter(pTree);

        // Children go before their parent and the last child first: B, then A2 and A1, then A, and
        // the root at the end.
        EXPECT_EQ((std::vector<std::string>{"B", "A2", "A1", "A", "root"}), TNamed::s_Destroyed);
        // After the destructor case the pointer is null and must not be followed, hence the test
        // of pTree first.
        EXPECT_TRUE(!pTree || pTree->IsEmpty());
    }
}

TEST_F(TreeTest, DelOfAChildRelinksItsSiblingsAndCounts)
{
    struct TCase
    {
        const char* pDeleted;
        std::vector<std::string> Remaining;
    };
    const TCase Cases[] = {{"first", {"2", "3"}}, {"middle", {"1", "3"}}, {"last", {"1", "2"}}};
    for (size_t szCase = 0; szCase < std::size(Cases); ++szCase)
    {
        SCOPED_TRACE(Cases[szCase].pDeleted);
        // B has no children at the start of a round, so these three are its whole list.
        TNamedIterator Children[] = {AddChild(m_B, "1"), AddChild(m_B, "2"), AddChild(m_B, "3")};
        TNamed::s_Destroyed.clear();

        TTree<TNamed>::Del(Children[szCase]);

        // Names count from 1 and cases from 0: case 1 deletes "2", logs just that name and leaves
        // {"1", "3"}.
        EXPECT_EQ(std::vector<std::string>{std::to_string(szCase + 1)}, TNamed::s_Destroyed);
        ExpectChildren(m_B, Cases[szCase].Remaining);
        // Empties B for the next round. The first child is asked for anew each time, because Del
        // destroys the item an iterator points to.
        while (m_B.GetFirstChild().IsValid())
            TTree<TNamed>::Del(m_B.GetFirstChild());
    }
}

TEST_F(TreeTest, DeletingTheOnlyChildLeavesTheParentWithoutChildren)
{
    TNamedIterator Only = AddChild(m_B, "only");

    TTree<TNamed>::Del(Only);

    // The deleted item was both first and last child, so both ends must be null; a pointer left
    // behind would lead the next append to a freed item.
    EXPECT_EQ(nullptr, m_B.m_pItem->m_pFirstChild);
    EXPECT_EQ(nullptr, m_B.m_pItem->m_pLastChild);
    ExpectChildren(m_B, {});
}

TEST_F(TreeTest, DelTakesTheWholeSubtreeWithIt)
{
    // A's children are deleted along with it, and the root's list closes up so that B becomes its
    // only child.
    TTree<TNamed>::Del(m_A);

    EXPECT_EQ((std::vector<std::string>{"A2", "A1", "A"}), TNamed::s_Destroyed);
    ExpectChildren(m_Tree.GetRoot(), {"B"});
}

TEST_F(TreeTest, AddLinksPreparedItemBetweenItsSiblings)
{
    // The arguments are parent, previous sibling and next sibling. They set only the new item's
    // own links; Add then makes A1, A2 and the parent's count agree with them.
    TTreeItem<TNamed>* pItem = new TTreeItem<TNamed>(m_A.m_pItem, m_A1.m_pItem, m_A2.m_pItem);
    pItem->m_Data.m_sName = "between";

    TNamedIterator Added = TTree<TNamed>::Add(pItem);

    EXPECT_EQ(pItem, Added.m_pItem);
    ExpectChildren(m_A, {"A1", "between", "A2"});
    EXPECT_EQ(2u, TNamedConstIterator(Added).GetDepth());
}

TEST_F(TreeTest, ItemWithoutParentIsReturnedUnlinkedAndDeletedAsABranch)
{
    // Without a parent there is no list to join, so Add just wraps the item in an iterator.
    TNamedIterator Loose = TTree<TNamed>::Add(new TTreeItem<TNamed>(nullptr, nullptr, nullptr));
    Loose->m_sName = "loose";
    AddChild(Loose, "leaf");

    // Del would fail here, as it demands an item with a parent. DelBranch takes the item together
    // with everything below it.
    TTree<TNamed>::DelBranch(Loose);

    EXPECT_EQ((std::vector<std::string>{"leaf", "loose"}), TNamed::s_Destroyed);
    // The sample tree must not notice the separate branch.
    EXPECT_EQ(m_Tree.GetRoot().m_pItem, m_A.m_pItem->m_pParent);
    ExpectChildren(m_Tree.GetRoot(), {"A", "B"});
}

// Deleting must not recurse per level: a file can nest nodes far deeper than
// the stack allows.
TEST(TreeDepth, DeeplyNestedTreeIsDeletedWithoutExhaustingTheStack)
{
    TTree<int> Tree;
    TTreeIterator<int> Item = Tree.AddRoot();
    // Each pass hangs one child below the last, giving a single chain 300000 levels below the
    // root. Deletion with one call per level would need as many stack frames.
    for (int i = 0; i < 300000; ++i)
        Item = TTree<int>::AddLastChild(Item);
    Tree.DelRoot();
    EXPECT_TRUE(Tree.IsEmpty());
}

// The sanitizer's leak check shows whether the failed item's memory was freed.
TEST_F(TreeTest, ThrowingElementConstructorLeavesTreeUnchanged)
{
    // Set only now, after SetUp has built the sample with construction allowed.
    TNamed::s_bFailConstruction = true;

    EXPECT_THROW(TTree<TNamed>::AddLastChild(m_B), std::runtime_error);

    TNamed::s_bFailConstruction = false;
    // B's count and end links must be as before the attempt, with no half-linked item in the list.
    ExpectChildren(m_B, {});
    ExpectChildren(m_Tree.GetRoot(), {"A", "B"});
}

// Death tests match the failed expression as the message prints it.
std::string FatalCheck(const std::string& sExpressionPattern)
{
    // Leaves the line number open, so that edits to the header do not break the tests. The
    // expression is part of a regular expression, so callers must escape its brackets, dots and
    // question marks.
    return "YRB_YTL/tree:[0-9]+: .*Assertion `" + sExpressionPattern + "' failed";
}

TEST(TreeDeathTest, DelRootOfAnEmptyTreeEndsTheProcess)
{
    TTree<int> Tree;

    EXPECT_DEATH(Tree.DelRoot(), FatalCheck("!IsEmpty\\(\\)"));
}

TEST(TreeDeathTest, DelOfTheRootOrOfNothingEndsTheProcess)
{
    TTree<int> Tree;
    TTreeIterator<int> Root = Tree.AddRoot();
    // One check covers both calls: the root is valid but has no parent, while the default iterator
    // fails the first half and its null item is never followed.
    const std::string sPattern = FatalCheck("Iter\\.IsValid\\(\\) && Iter\\.m_pItem->m_pParent");

    EXPECT_DEATH(TTree<int>::Del(Root), sPattern);
    EXPECT_DEATH(TTree<int>::Del(TTreeIterator<int>()), sPattern);
}

TEST(TreeDeathTest, AddOfItemsThatAreNotSiblingNeighboursEndsTheProcess)
{
    // The root gets two children: P with two children, the second being PSecond, and another one
    // whose only child is QOnly. Each Add below names a parent and neighbours that do not fit
    // together.
    TTree<int> Tree;
    TTreeIterator<int> Root = Tree.AddRoot();
    TTreeIterator<int> P = TTree<int>::AddLastChild(Root);
    TTree<int>::AddLastChild(P);
    TTreeIterator<int> PSecond = TTree<int>::AddLastChild(P);
    // The inner call appends the root's second child, the outer one gives that child its only
    // child.
    TTreeIterator<int> QOnly = TTree<int>::AddLastChild(TTree<int>::AddLastChild(Root));

    // No previous sibling named, but the next one is not the first child.
    EXPECT_DEATH(TTree<int>::Add(new TTreeItem<int>(P.m_pItem, nullptr, PSecond.m_pItem)),
                 FatalCheck("\\(pItem->m_pPrevSibling \\? pItem->m_pPrevSibling->m_pNextSibling "
                            ": pItem->m_pParent->m_pFirstChild\\) == pItem->m_pNextSibling"));
    // Appending after another parent's last child: its successor matches, P's last does not.
    EXPECT_DEATH(TTree<int>::Add(new TTreeItem<int>(P.m_pItem, QOnly.m_pItem, nullptr)),
                 FatalCheck("\\(pItem->m_pNextSibling \\? pItem->m_pNextSibling->m_pPrevSibling "
                            ": pItem->m_pParent->m_pLastChild\\) == pItem->m_pPrevSibling"));
}

TEST(TreeDeathTest, InvalidIteratorOperationsEndTheProcess)
{
    // Default-constructed iterators point to no item.
    const TTreeIterator<int> Invalid;
    const TTreeConstIterator<int> ConstInvalid;
    // Wrapped in functions so that nothing runs while the list is built; each operation is
    // executed only inside EXPECT_DEATH, in a child process.
    const std::vector<std::pair<const char*, std::function<void()>>> Operations = {
        {"GetPrevSibling", [&] { Invalid.GetPrevSibling(); }},
        {"GetNextSibling", [&] { Invalid.GetNextSibling(); }},
        {"GetLastChild", [&] { Invalid.GetLastChild(); }},
        {"operator->", [&] { Invalid.operator->(); }},
        {"operator*", [&] { *Invalid; }},
        {"const GetPrevSibling", [&] { ConstInvalid.GetPrevSibling(); }},
        {"const GetNextSibling", [&] { ConstInvalid.GetNextSibling(); }},
        {"const GetFirstChild", [&] { ConstInvalid.GetFirstChild(); }},
        {"const GetLastChild", [&] { ConstInvalid.GetLastChild(); }},
        {"const GetNChildren", [&] { ConstInvalid.GetNChildren(); }},
        {"const GetDepth", [&] { ConstInvalid.GetDepth(); }},
        {"const operator->", [&] { ConstInvalid.operator->(); }},
        {"const operator*", [&] { *ConstInvalid; }},
        {"DelBranch", [&] { TTree<int>::DelBranch(Invalid); }},
        {"AddLastChild", [&] { TTree<int>::AddLastChild(Invalid); }},
    };
    for (const auto& [pName, Operation] : Operations)
    {
        SCOPED_TRACE(pName);
        // The pattern encloses the whole expression, so a check written as "Iter.IsValid()" would
        // not match it.
        EXPECT_DEATH(Operation(), FatalCheck("IsValid\\(\\)"));
    }
}

} // namespace
