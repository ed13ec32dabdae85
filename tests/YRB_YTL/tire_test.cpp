/*
 * Drives a trie that counts how often a text is registered and keeps one value for it, and checks
 * contents, structure and memory together. Texts go in mostly through Register; Entries then reads
 * them back with the recursive Collect, which tests the child order on the way, and compares the
 * nodes it reached with the number the heap has handed out. TCounted adds a similar check for
 * values: the TireTest fixture resets its static counters before a test and requires that no value
 * is alive after it. The death tests show preconditions whose violation ends the process.
 */
#include "YRB_YTL/tire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

// A value that counts the live instances, so that tests see when the trie
// constructs and destroys values, and that can be told to fail being copied.
struct TCounted
{
    // Successful constructions minus destructions, so a leaked value leaves it above 0.
    static int s_iLive;
    // The copies that still succeed before one throws: with 3, the fourth fails. It stays at 0
    // afterwards, so later copies fail too until a test sets it again.
    static int s_iCopiesBeforeFailure;

    TCounted() { ++s_iLive; }
    TCounted(const TCounted& Other) : m_iValue(Other.m_iValue)
    {
        // Thrown before the count goes up, because no destructor runs for an object whose
        // constructor failed.
        if (s_iCopiesBeforeFailure == 0)
            throw T_YRB_MemoryException();
        if (s_iCopiesBeforeFailure > 0)
            --s_iCopiesBeforeFailure;
        ++s_iLive;
    }
    TCounted& operator=(const TCounted&) = default;
    ~TCounted() { --s_iLive; }

    int m_iValue = 0;
};

int TCounted::s_iLive = 0;
// Negative: copies never fail.
int TCounted::s_iCopiesBeforeFailure = -1;

// Exposes the number of nodes the heap has handed out.
template <class T> class TInspectedTire : public TTire<T>
{
public:
    TInspectedTire() = default;
    TInspectedTire(const TInspectedTire& Tire) = default;
    TInspectedTire& operator=(const TInspectedTire& Tire) = default;

    size_t GetNNodes() const { return this->m_Heap.GetN(); }
};

using TCountedTire = TInspectedTire<TCounted>;
using TIter = TCountedTire::TIterator;
using TConstIter = TCountedTire::TConstIterator;

// One registered text as a test sees it.
struct TEntry
{
    std::string sText;
    size_t szCount;
    int iValue;

    bool operator==(const TEntry& Other) const
    {
        return sText == Other.sText && szCount == Other.szCount && iValue == Other.iValue;
    }
};

void PrintTo(const TEntry& Entry, std::ostream* pStream)
{
    *pStream << "{\"" << Entry.sText << "\", " << Entry.szCount << ", " << Entry.iValue << "}";
}

// Walks the subtree in pre-order, which lists the texts in ascending order,
// and checks the structure on the way: children in strictly ascending order
// of code, and no node other than the root that is neither terminal nor has
// children. Returns the number of nodes.
size_t Collect(TConstIter Node, const std::string& sText, std::vector<TEntry>& Entries)
{
    // The value is read only for a terminal node; dereferencing another ends the process. An empty
    // path means the root, which may be neither terminal nor a parent.
    if (Node.IsTerminal())
        Entries.push_back({sText, Node.m_pNode->m_szNTerm, (*Node).m_iValue});
    else if (!sText.empty() && Node.IsLeaf())
        ADD_FAILURE() << "useless node \"" << sText << "\"";
    size_t szNodes = 1;
    // Lies below the code of every character in a text, as a NUL would end the text.
    size_t szPrevChar = 0;
    for (TConstIter Child = Node.GetFirstChild(); Child.IsValid(); Child = Child.GetNextSibling())
    {
        if (Child.GetChar() <= szPrevChar)
            ADD_FAILURE() << "children of \"" << sText << "\" out of order";
        szPrevChar = Child.GetChar();
        szNodes += Collect(Child, sText + static_cast<char>(Child.GetChar()), Entries);
    }
    return szNodes;
}

// A heap count above the nodes reached means that a node was unlinked without being given back.
std::vector<TEntry> Entries(const TCountedTire& Tire)
{
    std::vector<TEntry> Result;
    const size_t szNodes = Collect(Tire.GetRoot(), "", Result);
    EXPECT_EQ(Tire.GetNNodes(), szNodes) << "nodes in the tree and in the heap";
    return Result;
}

std::string Children(TConstIter Node)
{
    std::string sCodes;
    for (TConstIter Child = Node.GetFirstChild(); Child.IsValid(); Child = Child.GetNextSibling())
        sCodes += static_cast<char>(Child.GetChar());
    return sCodes;
}

// The value is overwritten even when the text was there already, so the last call wins while the
// count grows.
TIter Register(TCountedTire& Tire, const std::string& sText, int iValue)
{
    bool bAdded;
    TIter Node = Tire.Add(sText.c_str(), bAdded);
    (*Node).m_iValue = iValue;
    return Node;
}

class TireTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TCounted::s_iLive = 0;
        TCounted::s_iCopiesBeforeFailure = -1;
    }

    // Runs after the test body has ended, so its local tries are already destroyed.
    void TearDown() override { EXPECT_EQ(0, TCounted::s_iLive) << "values left alive"; }
};

TEST_F(TireTest, NewTrieHasOnlyANonTerminalRoot)
{
    TCountedTire Tire;
    TIter Root = Tire.Find("");
    // The root is found for the empty text although that is not registered: Find reports a node,
    // Has a registration.
    ASSERT_TRUE(Root.IsValid());
    EXPECT_EQ(Tire.GetRoot().m_pNode, Root.m_pNode);
    EXPECT_FALSE(Root.IsTerminal());
    EXPECT_TRUE(Root.IsLeaf());
    EXPECT_EQ(0u, Root.GetChar());
    EXPECT_FALSE(Tire.Has(""));
    EXPECT_FALSE(Tire.Has("a"));
    EXPECT_FALSE(Tire.Find("a").IsValid());
    EXPECT_EQ(1u, Tire.GetNNodes());
    EXPECT_EQ(0, TCounted::s_iLive);
}

TEST_F(TireTest, EmptyTextRegistersTheRoot)
{
    TCountedTire Tire;
    bool bAdded = false;
    TIter Node = Tire.Add("", bAdded);
    EXPECT_TRUE(bAdded);
    EXPECT_EQ(Tire.GetRoot().m_pNode, Node.m_pNode);
    EXPECT_EQ(1u, Node.m_pNode->m_szNTerm);
    EXPECT_TRUE(Tire.Has(""));

    // Deleting the empty text ends its registration only; the root node must stay.
    Tire.Del("");
    EXPECT_FALSE(Tire.Has(""));
    EXPECT_EQ(Node.m_pNode, Tire.GetRoot().m_pNode);
    EXPECT_EQ(1u, Tire.GetNNodes());
}

TEST_F(TireTest, ChildrenStaySortedWhateverTheInsertionOrder)
{
    // Codes are unsigned bytes: \xE9 sorts after every ASCII character.
    std::string sTexts = "abz\xE9";
    // next_permutation visits all 24 orders only when it starts from the smallest. Where char is
    // signed that one begins with \xE9, which does no harm, as both functions use the same order.
    std::sort(sTexts.begin(), sTexts.end());
    do
    {
        SCOPED_TRACE(testing::PrintToString(sTexts));
        TCountedTire Tire;
        for (char c : sTexts)
            Register(Tire, std::string(1, c), c);
        EXPECT_EQ("abz\xE9", Children(Tire.GetRoot()));
        for (char c : sTexts)
            EXPECT_EQ(c, (*Tire.Find(std::string(1, c).c_str())).m_iValue);
    } while (std::next_permutation(sTexts.begin(), sTexts.end()));
}

TEST_F(TireTest, IteratorsWalkAndSearchTheSortedChildren)
{
    TCountedTire Tire;
    Register(Tire, "b", 1);
    Register(Tire, "d", 2);
    Register(Tire, "dx", 3);
    const TCountedTire& ConstTire = Tire;
    TConstIter Root = ConstTire.GetRoot();

    EXPECT_FALSE(Root.FindChild('a').IsValid());
    EXPECT_FALSE(Root.FindChild('c').IsValid());
    EXPECT_FALSE(Root.FindChild('e').IsValid());
    TConstIter D = Root.FindChild('d');
    ASSERT_TRUE(D.IsValid());
    EXPECT_EQ(size_t('d'), D.GetChar());
    EXPECT_TRUE(D.IsLastChild());
    EXPECT_FALSE(D.IsLeaf());
    EXPECT_FALSE(Root.GetFirstChild().IsLastChild());
    EXPECT_EQ(D.m_pNode, Root.GetFirstChild().GetNextSibling().m_pNode);
    EXPECT_FALSE(D.GetNextSibling().IsValid());
    EXPECT_EQ(2, (*D).m_iValue);

    // A mutable iterator converts to a read-only one.
    TConstIter Converted = Tire.Find("dx");
    EXPECT_EQ(3, (*Converted).m_iValue);
}

// This form of Add makes a node without registering a text. Such leaves would count as useless in
// Entries, so the test looks at the children and the node count instead.
TEST_F(TireTest, AddOfAChildFindsOrCreatesItInItsSortedPlace)
{
    TCountedTire Tire;
    bool bAdded = false;
    TIter C = Tire.Add(Tire.GetRoot(), 'c', bAdded);
    EXPECT_TRUE(bAdded);
    Tire.Add(Tire.GetRoot(), 'a', bAdded);
    Tire.Add(Tire.GetRoot(), 'b', bAdded);
    EXPECT_EQ("abc", Children(Tire.GetRoot()));

    EXPECT_EQ(C.m_pNode, Tire.Add(Tire.GetRoot(), 'c', bAdded).m_pNode);
    EXPECT_FALSE(bAdded);
    EXPECT_FALSE(C.IsTerminal());
    EXPECT_EQ(4u, Tire.GetNNodes());
}

TEST_F(TireTest, ValueExistsOnlyWhileTheTextIsRegistered)
{
    TCountedTire Tire;
    Register(Tire, "abc", 5);
    EXPECT_EQ(1, TCounted::s_iLive);
    EXPECT_TRUE(Tire.Find("ab").IsValid());
    EXPECT_FALSE(Tire.Has("ab"));
    Tire.Del("abc");
    EXPECT_EQ(0, TCounted::s_iLive);
}

TEST_F(TireTest, RepeatedRegistrationCountsAndDeletionFreesTheNodesDeepestFirst)
{
    TCountedTire Tire;
    bool bAdded = false;
    TIter Node = Tire.Add("abc", bAdded);
    EXPECT_TRUE(bAdded);
    (*Node).m_iValue = 7;
    // The second Add returns the same node and raises its count to 2 without touching the value;
    // the first Del then only lowers the count to 1.
    EXPECT_EQ(Node.m_pNode, Tire.Add("abc", bAdded).m_pNode);
    EXPECT_FALSE(bAdded);
    EXPECT_EQ(2u, Node.m_pNode->m_szNTerm);
    EXPECT_EQ(7, (*Node).m_iValue);

    Tire.Del("abc");
    EXPECT_EQ((std::vector<TEntry>{{"abc", 1, 7}}), Entries(Tire));

    // Taken before the deletion and later only compared, never dereferenced, since the nodes are
    // freed in between.
    const TCountedTire::TNode* pA = Tire.Find("a").m_pNode;
    const TCountedTire::TNode* pB = Tire.Find("ab").m_pNode;
    const TCountedTire::TNode* pC = Tire.Find("abc").m_pNode;
    Tire.Del("abc");
    EXPECT_EQ(1u, Tire.GetNNodes());
    EXPECT_TRUE(Tire.GetRoot().IsLeaf());
    // Freed c, b, a in this order: the free list gives them back as a, b, c.
    Register(Tire, "xyz", 0);
    EXPECT_EQ(pA, Tire.Find("x").m_pNode);
    EXPECT_EQ(pB, Tire.Find("xy").m_pNode);
    EXPECT_EQ(pC, Tire.Find("xyz").m_pNode);
}

TEST_F(TireTest, DelPrunesOnlyUselessNodes)
{
    struct TCase
    {
        const char* pName;
        std::vector<std::string> Added;
        const char* pDeleted;
        std::vector<TEntry> ExpectedEntries;
        size_t szExpectedNodes;
    };
    // Values are the places in Added, counted from 1. Deleting ab in the first case leaves the
    // root and a, 2 nodes, and a has value 2. In the second case a loses its registration but must
    // stay as the way to ab: root, a and b make 3.
    const TCase Cases[] = {
        {"ab then a, delete ab: only b goes", {"ab", "a"}, "ab", {{"a", 1, 2}}, 2},
        {"a then ab, delete a: no node goes", {"a", "ab"}, "a", {{"ab", 1, 2}}, 3},
        {"shared prefix stays", {"abc", "abd"}, "abd", {{"abc", 1, 1}}, 4},
        {"sibling of the path stays", {"ab", "ac", "b"}, "ac", {{"ab", 1, 1}, {"b", 1, 3}}, 4},
        {"sole text: all but the root go", {"abcd"}, "abcd", {}, 1},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.pName);
        TCountedTire Tire;
        for (size_t szI = 0; szI < Case.Added.size(); ++szI)
            Register(Tire, Case.Added[szI], static_cast<int>(szI + 1));

        Tire.Del(Case.pDeleted);

        EXPECT_FALSE(Tire.Has(Case.pDeleted));
        EXPECT_EQ(Case.ExpectedEntries, Entries(Tire));
        EXPECT_EQ(Case.szExpectedNodes, Tire.GetNNodes());
        EXPECT_EQ(static_cast<int>(Case.ExpectedEntries.size()), TCounted::s_iLive);
    }
}

// A text of the length whose characters vary, so that siblings appear.
std::string LongText(size_t szLength, char cFirst)
{
    std::string sText;
    // Repeats after 23 characters: from 'a' it runs to 'w' and begins again.
    for (size_t szI = 0; szI < szLength; ++szI)
        sText += static_cast<char>(cFirst + szI % 23);
    return sText;
}

TEST_F(TireTest, LongTextsAreDeletedBeyondTheFixedPathBuffers)
{
    for (size_t szLength : {64u, 65u, 100u})
    {
        SCOPED_TRACE(testing::Message() << szLength << " characters");
        TCountedTire Tire;
        const std::string sLong = LongText(szLength, 'a');
        // Shares the first 60 characters and more than 64 in all, so pruning
        // stops half-way along the path, before the buffers' end.
        const std::string sBranch = sLong.substr(0, 60) + LongText(10, 'A');
        Register(Tire, sLong, 1);
        Register(Tire, sBranch, 2);
        // The root, the long text and the 10 characters that the branch does not share: 75 nodes
        // for length 64. The tail of the branch is in capitals, so it parts from the lower-case
        // text right after character 60.
        EXPECT_EQ(1 + szLength + 10, Tire.GetNNodes());

        Tire.Del(sLong.c_str());
        EXPECT_EQ((std::vector<TEntry>{{sBranch, 1, 2}}), Entries(Tire));
        EXPECT_EQ(71u, Tire.GetNNodes());

        Register(Tire, sLong, 3);
        Tire.Del(sBranch.c_str());
        EXPECT_EQ((std::vector<TEntry>{{sLong, 1, 3}}), Entries(Tire));
        Tire.Del(sLong.c_str());
        EXPECT_EQ(1u, Tire.GetNNodes());
    }
}

// Texts with counts and values, a terminal root and unsorted insertion.
void FillSample(TCountedTire& Tire)
{
    // Eight calls register seven texts: bca comes twice and ends with count 2 and value 5.
    Register(Tire, "", 1);
    Register(Tire, "m", 2);
    Register(Tire, "b", 3);
    Register(Tire, "bca", 4);
    Register(Tire, "bca", 5);
    Register(Tire, "ba", 6);
    Register(Tire, "\xE9t\xE9", 7);
    Register(Tire, "zz", 8);
}

TEST_F(TireTest, CopyReproducesEveryTextWithItsCountAndValueInOrder)
{
    TCountedTire Source;
    FillSample(Source);
    const std::vector<TEntry> Expected = Entries(Source);

    TCountedTire Copied(Source);
    TCountedTire Assigned;
    Register(Assigned, "old", 9);
    Register(Assigned, "older", 10);
    Assigned = Source;

    for (const TCountedTire* pCopy : {&Copied, &Assigned})
    {
        EXPECT_EQ(Expected, Entries(*pCopy));
        EXPECT_EQ(Children(Source.GetRoot()), Children(pCopy->GetRoot()));
        EXPECT_NE(Source.GetRoot().m_pNode, pCopy->GetRoot().m_pNode);
    }
    // The copies are deep: changing the source leaves them alone.
    (*Source.Find("m")).m_iValue = 20;
    // Lowers a count from 2 to 1, while the next call removes a text with its nodes. Together with
    // the value changed above, this would reveal a node shared with a copy in three ways.
    Source.Del("bca");
    Source.Del("zz");
    EXPECT_EQ(Expected, Entries(Copied));
    EXPECT_EQ(Expected, Entries(Assigned));
}

TEST_F(TireTest, CopyTakesTheRootFirstThenOneSiblingGroupAtATime)
{
    TCountedTire Source;
    for (const char* pText : {"ab", "ac", "b", "ba"})
        Register(Source, pText, 0);
    TCountedTire Copy(Source);

    // Pre-order by sibling groups: root, {a, b}, {ab, ac}, {ba}.
    const std::vector<const char*> Order = {"", "a", "b", "ab", "ac", "ba"};
    // Node szI of the copy must lie szI node sizes after the root: ab has index 3 in Order, so it
    // is three sizes on. This shows that a and b are both placed before the children of either.
    for (size_t szI = 1; szI < Order.size(); ++szI)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(Copy.Find(Order[0]).m_pNode) +
                      szI * sizeof(TCountedTire::TNode),
                  reinterpret_cast<uintptr_t>(Copy.Find(Order[szI]).m_pNode))
            << Order[szI];
}

TEST_F(TireTest, SelfAssignmentChangesNothing)
{
    TCountedTire Tire;
    FillSample(Tire);
    const std::vector<TEntry> Expected = Entries(Tire);
    const TCountedTire::TNode* pRoot = Tire.GetRoot().m_pNode;

    // Through the reference, both sides of the assignment are one object; clearing the target
    // first would destroy the source.
    TCountedTire& Same = Tire;
    Tire = Same;

    EXPECT_EQ(Expected, Entries(Tire));
    EXPECT_EQ(pRoot, Tire.GetRoot().m_pNode);
}

TEST_F(TireTest, CopyThatRunsOutOfMemoryLeavesNoHalfCopy)
{
    TCountedTire Source;
    FillSample(Source);
    // The sample holds 7 values: with 0 the first copy fails, with 3 the fourth does, when part of
    // the new trie already exists.
    for (int iCopies : {0, 3})
    {
        SCOPED_TRACE(testing::Message() << "failing after " << iCopies << " values");
        const int iLiveBefore = TCounted::s_iLive;

        TCounted::s_iCopiesBeforeFailure = iCopies;
        EXPECT_THROW(TCountedTire Copy(Source), T_YRB_MemoryException);

        TCountedTire Assigned;
        Register(Assigned, "old", 9);
        // Set again, because the failed construction ran it down to 0.
        TCounted::s_iCopiesBeforeFailure = iCopies;
        EXPECT_THROW(Assigned = Source, T_YRB_MemoryException);
        TCounted::s_iCopiesBeforeFailure = -1;

        // Emptied and usable.
        EXPECT_TRUE(Entries(Assigned).empty());
        EXPECT_EQ(1u, Assigned.GetNNodes());
        Register(Assigned, "new", 1);
        EXPECT_EQ((std::vector<TEntry>{{"new", 1, 1}}), Entries(Assigned));
        // Only "new" has joined the values of the source, so those of the failed copies and of
        // "old" were all destroyed.
        EXPECT_EQ(iLiveBefore + 1, TCounted::s_iLive);
    }
}

TEST_F(TireTest, ClearEmptiesTheTrieAndStartsANewBlock)
{
    TCountedTire Tire;
    FillSample(Tire);
    Tire.Clear();

    EXPECT_TRUE(Entries(Tire).empty());
    EXPECT_TRUE(Tire.GetRoot().IsLeaf());
    EXPECT_EQ(1u, Tire.GetNNodes());
    EXPECT_EQ(0, TCounted::s_iLive);

    // The root and the next 31 nodes fill one fresh block in address order.
    const std::string sText = LongText(31, 'a');
    Register(Tire, sText, 1);
    const uintptr_t uiRoot = reinterpret_cast<uintptr_t>(Tire.GetRoot().m_pNode);
    // The prefix of length n ends at the nth node after the root, so the new nodes must follow one
    // another without a gap.
    for (size_t szLength = 1; szLength <= sText.size(); ++szLength)
        EXPECT_EQ(
            uiRoot + szLength * sizeof(TCountedTire::TNode),
            reinterpret_cast<uintptr_t>(Tire.Find(sText.substr(0, szLength).c_str()).m_pNode));
}

// Random registrations and deletions over a small alphabet (with a byte
// above 127), checked against a model after every step.
TEST_F(TireTest, RandomAddsAndDeletionsMatchTheModel)
{
    struct TModelEntry
    {
        size_t szCount;
        int iValue;
    };
    const std::string sAlphabet = "ab\xE9";
    // A fixed seed makes each run draw the same steps, so a failure can be repeated.
    std::mt19937 Random(20240611);
    TCountedTire Tire;
    std::map<std::string, TModelEntry> Model;
    for (int iStep = 0; iStep < 4000; ++iStep)
    {
        std::string sText;
        // Lengths 0 to 4 over 3 characters give 1 + 3 + 9 + 27 + 81 = 121 texts, few enough for
        // 4000 steps to hit the same ones, and the empty text, often.
        for (size_t szLength = Random() % 5; szLength > 0; --szLength)
            sText += sAlphabet[Random() % sAlphabet.size()];
        SCOPED_TRACE(testing::Message() << "step " << iStep << ", text \"" << sText << "\"");

        const auto Found = Model.find(sText);
        ASSERT_EQ(Found != Model.end(), Tire.Has(sText.c_str()));
        // Del requires a registered text, so only known ones are deleted; for an unknown one the
        // second draw is skipped and Add follows.
        if (Found != Model.end() && Random() % 2)
        {
            Tire.Del(sText.c_str());
            // The entry goes with its last registration, and Found must not be used after that.
            if (!--Found->second.szCount)
                Model.erase(Found);
        }
        else
        {
            bool bAdded = false;
            TIter Node = Tire.Add(sText.c_str(), bAdded);
            EXPECT_EQ(Found == Model.end(), bAdded);
            // A new entry starts with count 0 and value 0, as operator[] value-initializes it.
            TModelEntry& Entry = Model[sText];
            ++Entry.szCount;
            // Now and then a repeated registration keeps the stored value.
            if (bAdded || Random() % 2)
            {
                Entry.iValue = iStep;
                (*Node).m_iValue = iStep;
            }
        }

        std::vector<TEntry> Expected;
        // std::string compares characters as unsigned bytes, so the map puts \xE9 last, just as
        // the trie does, and the two lists can be compared directly.
        for (const auto& [sModelText, Entry] : Model)
            Expected.push_back({sModelText, Entry.szCount, Entry.iValue});
        ASSERT_EQ(Expected, Entries(Tire));
        ASSERT_EQ(static_cast<int>(Model.size()), TCounted::s_iLive);
    }
}

// Death tests match the failed expression as the message prints it.
std::string FatalCheck(const std::string& sExpressionPattern)
{
    // The argument is part of a regular expression, so callers escape parentheses and dots; the
    // position after the header's name may be any number.
    return "YRB_YTL/tire:[0-9]+: .*Assertion `" + sExpressionPattern + "' failed";
}

TEST(TireDeathTest, InvalidIteratorOperationsEndTheProcess)
{
    const TIter Invalid;
    const TConstIter ConstInvalid;
    // The calls are wrapped in functions so that they run only inside EXPECT_DEATH, which executes
    // them in a child process; the loop goes on in the parent.
    const std::vector<std::pair<const char*, std::function<void()>>> Operations = {
        {"GetFirstChild", [&] { Invalid.GetFirstChild(); }},
        {"GetNextSibling", [&] { Invalid.GetNextSibling(); }},
        {"FindChild", [&] { Invalid.FindChild('a'); }},
        {"IsLeaf", [&] { Invalid.IsLeaf(); }},
        {"IsLastChild", [&] { Invalid.IsLastChild(); }},
        {"GetChar", [&] { Invalid.GetChar(); }},
        {"IsTerminal", [&] { Invalid.IsTerminal(); }},
        {"operator*", [&] { *Invalid; }},
        {"const GetFirstChild", [&] { ConstInvalid.GetFirstChild(); }},
        {"const GetNextSibling", [&] { ConstInvalid.GetNextSibling(); }},
        {"const FindChild", [&] { ConstInvalid.FindChild('a'); }},
        {"const IsLeaf", [&] { ConstInvalid.IsLeaf(); }},
        {"const IsLastChild", [&] { ConstInvalid.IsLastChild(); }},
        {"const GetChar", [&] { ConstInvalid.GetChar(); }},
        {"const IsTerminal", [&] { ConstInvalid.IsTerminal(); }},
        {"const operator*", [&] { *ConstInvalid; }},
    };
    for (const auto& [pName, Operation] : Operations)
    {
        SCOPED_TRACE(pName);
        EXPECT_DEATH(Operation(), FatalCheck("IsValid\\(\\)"));
    }
}

TEST(TireDeathTest, ValueOfANonTerminalNodeEndsTheProcess)
{
    TTire<int> Tire;
    bool bAdded;
    Tire.Add("ab", bAdded);
    const TTire<int>& ConstTire = Tire;

    // The root and a are real nodes but stand for no registered text, so there is no value to
    // return.
    EXPECT_DEATH(*Tire.GetRoot(), FatalCheck("IsTerminal\\(\\)"));
    EXPECT_DEATH(*Tire.Find("a"), FatalCheck("IsTerminal\\(\\)"));
    EXPECT_DEATH(*ConstTire.Find("a"), FatalCheck("IsTerminal\\(\\)"));
}

TEST(TireDeathTest, BrokenPreconditionsEndTheProcess)
{
    TTire<int> Tire;
    bool bAdded;
    Tire.Add("ab", bAdded);

    // Each fatal call runs in its own process, so Tire still holds just ab for the next one.
    EXPECT_DEATH(Tire.Add(nullptr, bAdded), FatalCheck("pText"));
    EXPECT_DEATH(Tire.Add(TTire<int>::TIterator(), 'a', bAdded),
                 FatalCheck("Parent\\.IsValid\\(\\)"));
    // A mere prefix and a missing text are not registered.
    EXPECT_DEATH(Tire.Del("a"), FatalCheck("Has\\(pText\\)"));
    EXPECT_DEATH(Tire.Del("abc"), FatalCheck("Has\\(pText\\)"));
    EXPECT_DEATH(Tire.Del(""), FatalCheck("Has\\(pText\\)"));
}

TEST(TireDeathTest, NodeOperationsOnANonTerminalNodeEndTheProcess)
{
    TTireNode<int> Node;
    // A new node has count 0: lowering it would wrap around, and copying it would need a value
    // that does not exist.
    EXPECT_DEATH(Node.DecNTerm(), FatalCheck("m_szNTerm"));
    EXPECT_DEATH(TTireNode<int> Copy(Node), FatalCheck("m_szNTerm"));
}

} // namespace
