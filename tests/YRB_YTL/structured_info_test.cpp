/*
 * Checks a tree of named nodes and name=value parameters against its text format, from reading and
 * writing through encoding, lookups and typed value readers. The file tests turn text into a tree
 * with Load, or a tree into bytes with Save, and compare flat strings or token lists made from the
 * root node. Errors are caught and compared as text, usually together with what the tree or the
 * folder holds afterwards. A fresh object has no valid root, so a tree built by hand starts with
 * Clear, and only then is the root fetched and filled.
 */
#include "YRB_YTL/structured_info.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/file.h"
#include "support/temp_folder.h"

#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{

// Passes the length along with the data, so a zero byte inside a test text does not decide where
// it ends.
YString Y(const std::string& Text)
{
    return YString(Text.data(), Text.size());
}

// "name=value;" per parameter, then "name{...}" per child: readable for
// trees whose names hold none of these marks.
std::string Dump(TInfoNodeConstIterator Node)
{
    std::string Result;
    // Parameters are listed before children wherever they stood in the file: "a = 1", a node N,
    // then "d = 4" dumps as "a=1;d=4;N{...}". The order within each kind is kept, but how the two
    // were interleaved is not visible.
    for (TInfoParameterConstIterator P = Node->m_Parameters.GetFirst(); P.IsValid();
         P = P.GetNext())
        Result += Text(P->m_Name) + "=" + Text(P->m_Value) + ";";
    for (TInfoNodeConstIterator Child = Node.GetFirstChild(); Child.IsValid();
         Child = Child.GetNextSibling())
        Result += Text(Child->m_Name) + "{" + Dump(Child) + "}";
    return Result;
}

// The tree as a token list that no name or value can make ambiguous.
void Flatten(TInfoNodeConstIterator Node, std::vector<std::string>& Tokens)
{
    // A tag fixes how many tokens follow it: "parameter" takes a name and a value, "node" takes a
    // name and "(". A name such as ")" or "node" therefore sits at a known position and cannot
    // pass for structure. Node a holding b=c gives: node, a, (, parameter, b, c, ).
    for (TInfoParameterConstIterator P = Node->m_Parameters.GetFirst(); P.IsValid();
         P = P.GetNext())
        Tokens.insert(Tokens.end(), {"parameter", Text(P->m_Name), Text(P->m_Value)});
    for (TInfoNodeConstIterator Child = Node.GetFirstChild(); Child.IsValid();
         Child = Child.GetNextSibling())
    {
        Tokens.insert(Tokens.end(), {"node", Text(Child->m_Name), "("});
        Flatten(Child, Tokens);
        Tokens.push_back(")");
    }
}

// The root's own name is not part of the list; two trees compare equal when everything below their
// roots matches in content and order.
std::vector<std::string> Flattened(const TStructuredInfo& Info)
{
    std::vector<std::string> Tokens;
    Flatten(Info.GetRootNode(), Tokens);
    return Tokens;
}

// Lists one level only, in whatever order the directory iterator yields. The tests compare against
// at most one entry, so no sorting is needed; a test expecting more would have to sort first.
std::vector<std::string> FolderEntries(const YString& Folder)
{
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(static_cast<const char*>(Folder)))
        Names.push_back(Entry.path().filename().string());
    return Names;
}

class StructuredInfo : public TTempFolderTest
{
protected:
    // Works on the shared m_Info, so the loaded tree stays available after the call. When Load
    // throws, the return is never reached and the caller has to dump m_Info itself to see the
    // partial tree.
    std::string LoadDump(const std::string& FileText)
    {
        WriteBytes("in.conf", FileText);
        m_Info.Load(Path("in.conf"));
        return Dump(m_Info.GetRootNode());
    }

    std::string SaveBytes(const TStructuredInfo& Info)
    {
        // A non-fatal check, because googletest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_EQ(Info.Save(Path("out.conf")), 0);
        return ReadBytes("out.conf");
    }

    // Saved and loaded again into a fresh object.
    std::vector<std::string> RoundTrip(const TStructuredInfo& Info)
    {
        // The file stays in the folder after the call, which lets a failing test print the bytes
        // that were really written.
        Info.Save(Path("round.conf"));
        TStructuredInfo Loaded;
        Loaded.Load(Path("round.conf"));
        return Flattened(Loaded);
    }

    // One object serves every load of a test, so each table case also runs against the tree left
    // by the case before it.
    TStructuredInfo m_Info;
};

// ---------------------------------------------------------------------------
// Reading

struct TReadCase
{
    // Printed on failure to tell which table row broke, as the rows share a single expectation.
    const char* pszWhat;
    std::string FileText;
    std::string Dump;
};

TEST_F(StructuredInfo, ReadsTextsIntoTrees)
{
    const std::string Long(5000, 'x');
    // A line without "=" is decided by the line after it: a lone "{" makes it a node name,
    // anything else makes it a parameter with an empty value. That is why "Node {" followed by "{"
    // gives a node named "Node {". Comments are cut before a trailing backslash is looked for, so
    // one inside a comment joins nothing. The zero byte row gives explicit lengths, 13 and 10,
    // since a plain literal would end at the zero.
    const TReadCase Cases[] = {
        {"empty file", "", ""},
        {"comments and blanks only", "// a\n\n   \n\t// b\n", ""},
        {"plain", "Key=Value", "Key=Value;"},
        {"blanks around", "  Key   =   Value  \n", "Key=Value;"},
        {"empty value", "Key =", "Key=;"},
        {"empty name", "= v", "=v;"},
        {"same names kept in order", "a = 1\nb = 2\na = 3", "a=1;b=2;a=3;"},
        {"crlf line ends", "a = 1\r\nb = 2\r\n", "a=1;b=2;"},
        {"indented", "\t\tA = 1", "A=1;"},
        {"empty node", "Node\n{\n}\n", "Node{}"},
        {"nested nodes", "a = 1\n\nN\n{\n\tb = 2\n\tS\n\t{\n\t\tc = 3\n\t}\n}\nd = 4\n",
         "a=1;d=4;N{b=2;S{c=3;}}"},
        {"bare name before a parameter", "Name\nx = 1", "Name=;x=1;"},
        {"bare name before a blank line", "Name\n\nx = 1", "Name=;x=1;"},
        {"bare name before a closing brace", "N\n{\nFlag\n}\n", "N{Flag=;}"},
        {"bare name on the last line", "a = 1\nFlag", "a=1;Flag=;"},
        {"bare name before the final line feed", "a = 1\nFlag\n", "a=1;Flag=;"},
        {"brace on the name line is part of the name", "Node {\nx = 1", "Node {=;x=1;"},
        {"brace on the name line, then a block", "Node {\n{\n}\n", "Node {{}"},
        {"anonymous block skipped with nesting", "a = 1\n{\nb = 2\n{\nX\n}\nc = 3\n}\nd = 4",
         "a=1;d=4;"},
        {"anonymous block first", "{\n}\nx = 1", "x=1;"},
        {"anonymous block inside a node", "N\n{\nx = 1\n{\ny = 2\n}\n}\n", "N{x=1;}"},
        {"comment after a value", "a = x // note", "a=x;"},
        {"quoted comment marks", "a = \"x // note\"", "a=x // note;"},
        {"escaped slash keeps the comment marks", "a = x\\//y", "a=x//y;"},
        {"block comment marks mean nothing", "/* c */ a = 1 */", "/* c */ a=1 */;"},
        {"comment hides a continuation", "a = 1 // c \\\nb = 2", "a=1;b=2;"},
        {"two backslashes do not continue", "a = x\\\\\nb = 2", "a=x\\;b=2;"},
        {"continuation", "a = 1 \\\n2", "a=1 2;"},
        {"chain of continuations", "a = 1\\\n2\\\n3\\\n4", "a=1234;"},
        {"continued lines are not trimmed again", "a = x  \\\n   y", "a=x  y;"},
        {"continuation on the last line", "a = 1\\", "a=1;"},
        {"quotes anywhere", "a = a \"b c\" d", "a=a b c d;"},
        {"quoted blanks at the ends", "a = \" x \"", "a= x ;"},
        {"quoted name with equals", "\"a=b\" = c", "a=b=c;"},
        {"escaped equals in a name", "a\\=b = c", "a=b=c;"},
        {"escapes", "a = 1\\t2\\r3\\n4\\\"5\\q", "a=1\t2\r3\n4\"5q;"},
        {"escaped quote does not open quotes", "a = \\\" // c", "a=\";"},
        {"empty quoted node name", "\"\"\n{\nx = 1\n}", "{x=1;}"},
        {"line longer than the line reader's limit", "a = " + Long + "\nb = 1",
         "a=" + Long + ";b=1;"},
        {"zero byte kept", std::string("a = x\0y\nb = 1", 13), std::string("a=x\0y;b=1;", 10)},
    };
    for (const TReadCase& Case : Cases)
        EXPECT_EQ(LoadDump(Case.FileText), Case.Dump) << Case.pszWhat;
}

struct TErrorCase
{
    const char* pszWhat;
    std::string FileText;
    std::string Error;
    std::string Dump; // what the tree holds afterwards
};

// A load begins by clearing the tree; a parse error leaves what was built
// before it.
TEST_F(StructuredInfo, MalformedTextsFailAndKeepWhatWasReadBeforeTheError)
{
    // These two messages are fixed, while the quoting errors repeat the text being decoded. For a
    // value that is the part after "=", with its leading blank, hence the blank before the quoted
    // x in the expected message.
    const std::string End = "Unexpected end of structured info file.";
    const std::string RootBrace = "Unexpected '}' at root level of structured info file.";
    const TErrorCase Cases[] = {
        {"closing brace at the root", "}", RootBrace, ""},
        {"closing brace after parameters", "a = 1\n}\nb = 2", RootBrace, "a=1;"},
        {"one closing brace too many", "N\n{\n}\n}", RootBrace, "N{}"},
        {"node not closed", "N\n{\na = 1", End, "N{a=1;}"},
        {"nested node not closed", "N\n{\nS\n{\n}\n", End, "N{S{}}"},
        {"anonymous block not closed", "{\na = 1", End, ""},
        {"nested anonymous block not closed", "a = 1\n{\n{\n}\n", End, "a=1;"},
        {"value without closing quote", "a = 1\nb = \"x",
         "Encoded single string has missing closing \":\r\n\" \"x\".", "a=1;"},
        {"name without closing quote", "\"abc",
         "Encoded single string has missing closing \":\r\n\"\"abc\".", ""},
    };
    for (const TErrorCase& Case : Cases)
    {
        // Gives the tree known content first. If a failing load did not clear it, "Old=1;" would
        // turn up in the final dump.
        ASSERT_EQ(LoadDump("Old = 1\n"), "Old=1;");
        EXPECT_EQ(ErrorOf([&] { LoadDump(Case.FileText); }), Case.Error) << Case.pszWhat;
        // Read from m_Info because the failing LoadDump returned nothing. In the row with "b =
        // \"x" the dump is "a=1;": b is not added when its value cannot be decoded.
        EXPECT_EQ(Dump(m_Info.GetRootNode()), Case.Dump) << Case.pszWhat;
    }
}

TEST_F(StructuredInfo, AFileThatCannotBeReadLeavesTheEmptyRoot)
{
    // The loaded parameter makes the empty dump below meaningful: the old tree is dropped even
    // when the new file yields nothing.
    ASSERT_EQ(LoadDump("a = 1"), "a=1;");
    EXPECT_EQ(ErrorOf([&] { m_Info.Load(Path("missing.conf")); }),
              "File not found: \"" + Text(Path("missing.conf")) + "\".");
    EXPECT_EQ(Dump(m_Info.GetRootNode()), "");

    // A folder opens as a file but cannot be read.
    ASSERT_EQ(LoadDump("a = 1"), "a=1;");
    EXPECT_EQ(ErrorOf([&] { m_Info.Load(Folder()); }),
              "Error reading from file \"" + Text(Folder()) + "\".");
    EXPECT_EQ(Dump(m_Info.GetRootNode()), "");
}

TEST_F(StructuredInfo, AFailedFirstLoadStillLeavesARoot)
{
    TStructuredInfo Info;
    // Neither a root nor any node exists before the first Clear or Load, so callers may not walk a
    // freshly made object.
    EXPECT_FALSE(Info.GetRootNode().IsValid());
    // Only the side effect matters here; the message itself is checked in the test for unreadable
    // files.
    ErrorOf([&] { Info.Load(Path("missing.conf")); });
    ASSERT_TRUE(Info.GetRootNode().IsValid());
    EXPECT_EQ(Dump(Info.GetRootNode()), "");
    EXPECT_EQ(Text(TStructuredInfo::GetSubNodeParameterValue(Info.GetRootNode(), "N", "x", "def")),
              "def");
}

TEST_F(StructuredInfo, LoadReplacesTheWholeTree)
{
    ASSERT_EQ(LoadDump("a = 1\nN\n{\n}\n"), "a=1;N{}");
    EXPECT_EQ(LoadDump("b = 2"), "b=2;");
    // Fetched after the second load, so depth and child count describe the new tree; a leftover N
    // would make the count 1.
    const TInfoNodeConstIterator Root = m_Info.GetRootNode();
    EXPECT_EQ(Root.GetDepth(), 0u);
    EXPECT_EQ(Root.GetNChildren(), 0u);
    ASSERT_EQ(LoadDump("S\n{\n\tT\n\t{\n\t}\n}\n"), "S{T{}}");
    // Two steps down from the root: S has depth 1 and T depth 2, the root itself counting as 0.
    const TInfoNodeConstIterator T =
        TInfoNodeConstIterator(m_Info.GetRootNode()).GetFirstChild().GetFirstChild();
    EXPECT_EQ(T.GetDepth(), 2u);
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(StructuredInfo, WritesTheExampleByteForByte)
{
    TStructuredInfo Info;
    // Creates the root; without it GetRootNode would return an invalid iterator and AddParameter
    // would have no node to work on.
    Info.Clear();
    const TInfoNodeIterator Root = Info.GetRootNode();
    Root->AddParameter("Alpha", "1");
    Root->AddParameter("Beta", "two words");
    const TInfoNodeIterator Gamma = TStructuredInfo::AddNode(Root, "Gamma");
    Gamma->AddParameter("X", "0");
    Gamma->AddParameter("Flag", "");
    // Names are padded to the longest one that has a value: "Beta" gets one extra blank to match
    // the five letters of "Alpha". Inside Gamma only X counts, so its width is 1 although "Flag"
    // is longer. Each level adds one tab, and an empty line separates parameters from the first
    // child.
    EXPECT_EQ(SaveBytes(Info), "Alpha = 1\n"
                               "Beta  = two words\n"
                               "\n"
                               "Gamma\n"
                               "{\n"
                               "\tX = 0\n"
                               "\tFlag\n"
                               "}\n");
}

TEST_F(StructuredInfo, WriterSpacing)
{
    TStructuredInfo Parameters;
    Parameters.Clear();
    // Eleven letters but no value, so the width comes from "bb" and is 2; "a" is padded by one
    // blank.
    Parameters.GetRootNode()->AddParameter("LongestName", "");
    Parameters.GetRootNode()->AddParameter("a", "1");
    Parameters.GetRootNode()->AddParameter("bb", "2");
    // Only names with values set the width; no empty line without children.
    EXPECT_EQ(SaveBytes(Parameters), "LongestName\na  = 1\nbb = 2\n");

    // Empty lines stand between siblings and between parameters and children, but not before a
    // first child that has no parameters above it. B therefore goes straight from its brace to C,
    // and one empty line follows before D.
    TStructuredInfo Nodes;
    Nodes.Clear();
    const TInfoNodeIterator A = TStructuredInfo::AddNode(Nodes.GetRootNode(), "A");
    A->AddParameter("x", "1");
    const TInfoNodeIterator B = TStructuredInfo::AddNode(Nodes.GetRootNode(), "B");
    TStructuredInfo::AddNode(B, "C");
    TStructuredInfo::AddSubNodeParameter(B, "D", "y", "2");
    EXPECT_EQ(SaveBytes(Nodes), "A\n{\n\tx = 1\n}\n"
                                "\n"
                                "B\n{\n\tC\n\t{\n\t}\n\n\tD\n\t{\n\t\ty = 2\n\t}\n}\n");

    TStructuredInfo Empty;
    Empty.Clear();
    EXPECT_EQ(SaveBytes(Empty), "");
}

struct TEncodeCase
{
    std::string Text;
    // An extra character that forces quotes, '=' where the text is a name that must end before the
    // equals sign. Zero means there is none.
    char cStop;
    std::string Encoded;
};

TEST(StructuredInfoText, EncodesTexts)
{
    // Two separate mechanisms show here. Quotes protect what would otherwise be trimmed, cut as a
    // comment or taken as the stop character; backslash escapes replace control characters, quotes
    // and backslashes. A trailing tab needs both and becomes "trail\t" in quotes. A slash and a
    // star that are not adjacent, as in a/b*c, need neither.
    const TEncodeCase Cases[] = {
        {"plain", 0, "plain"},
        {"two words", 0, "two words"},
        {"", '=', "\"\""},
        {" lead", 0, "\" lead\""},
        {"trail\t", 0, "\"trail\\t\""},
        {"a=b", '=', "\"a=b\""},
        {"a=b", 0, "a=b"},
        {"a//b", 0, "\"a//b\""},
        {"a/*b", 0, "\"a/*b\""},
        {"a*/b", 0, "\"a*/b\""},
        {"a/b*c", 0, "a/b*c"},
        {"t\tr\rn\nx", 0, "t\\tr\\rn\\nx"},
        {"back\\slash", 0, "back\\\\slash"},
        {"say \"hi\"", 0, "say \\\"hi\\\""},
        {"{", 0, "{"},
    };
    for (const TEncodeCase& Case : Cases)
        EXPECT_EQ(Text(EncodeToSingleString(Y(Case.Text), Case.cStop)), Case.Encoded) << Case.Text;
}

struct TDecodeCase
{
    std::string Text;
    char cStop;
    std::string Decoded;
    // Index in the encoded text where decoding stopped: at the stop character, or at the text's
    // length if none was met.
    size_t szEnd;
};

TEST(StructuredInfoText, DecodesTexts)
{
    const TDecodeCase Cases[] = {
        {"", '=', "", 0},         {"  x  ", 0, "x", 5},           {"a \"b c\" d", 0, "a b c d", 9},
        {"\" a \"", 0, " a ", 5}, {"\"\" a", 0, "a", 4},          {"ab = c", '=', "ab", 3},
        {"ab", '=', "ab", 2},     {"\"a=b\" = c", '=', "a=b", 6}, {"a\\=b=c", '=', "a=b", 4},
        {"a=b", 0, "a=b", 3},     {"\\t\\ x", 0, "\t x", 5},      {"x\\\"", 0, "x\"", 3},
    };
    for (const TDecodeCase& Case : Cases)
    {
        // A value no row expects, so a decoder that failed to set the end would be noticed.
        size_t szEnd = 12345;
        EXPECT_EQ(Text(DecodeFromSingleString(Y(Case.Text), Case.cStop, &szEnd)), Case.Decoded)
            << Case.Text;
        EXPECT_EQ(szEnd, Case.szEnd) << Case.Text;
    }
    // The end position is optional; a null pointer is accepted by callers that do not need it.
    EXPECT_EQ(Text(DecodeFromSingleString("a", 0, nullptr)), "a");
}

TEST(StructuredInfoText, DecodingErrorsQuoteTheText)
{
    TOuterBlockGuard Guard;
    // A backslash at the very end has no character to escape. The message shows the raw text, not
    // the part decoded so far.
    EXPECT_EQ(ErrorOf([] { DecodeFromSingleString("x\\", 0, nullptr); }),
              "Unfinished escape sequence inside encoded single string:\r\n\"x\\\".");
    EXPECT_EQ(ErrorOf([] { DecodeFromSingleString(" \"x", 0, nullptr); }),
              "Encoded single string has missing closing \":\r\n\" \"x\".");
}

TEST(StructuredInfoText, CutsComments)
{
    // Cutting follows quotes and escapes without decoding them: the quoted slashes stay, and so do
    // their quotes. The blank before a comment also stays, as "a // b" gives "a " with its blank,
    // so trimming is left to the decoder. An escaped slash breaks the pair in either position.
    const std::pair<std::string, std::string> Cases[] = {
        {"/", "/"},
        {"//", ""},
        {"a // b", "a "},
        {"a /// b", "a "},
        {"\"//\" x // y", "\"//\" x "},
        {"a\\//b", "a\\//b"},
        {"a/\\/b", "a/\\/b"},
        {"\\\"//", "\\\""},
        {"/* a */", "/* a */"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Text(CutSingleStringComments(Y(Case.first))), Case.second) << Case.first;
}

// ---------------------------------------------------------------------------
// Round trips

TEST_F(StructuredInfo, SavedFilesLoadAgain)
{
    TStructuredInfo Info;
    Info.Clear();
    const TInfoNodeIterator Root = Info.GetRootNode();
    Root->AddParameter(" blank name ", " blank value ");
    Root->AddParameter("a=b", "c=d");
    Root->AddParameter("comment", "x // y /* z */");
    Root->AddParameter("controls", "\t\r\n");
    Root->AddParameter("quotes \"", "\"q\"");
    Root->AddParameter("slash\\", "ends in \\");
    // The fill constructor takes the character first and the count second, the reverse of
    // std::string.
    Root->AddParameter("long", YString('v', 5000));
    Root->AddParameter("{", "");
    Root->AddParameter("}", "");
    Root->AddParameter("", "");
    // Names that look like structure are the hard case, since a bare brace on its own line opens
    // or closes a block. The parameters above and the nodes here must all come back as names, so
    // the writer has to mark them in a way the reader undoes.
    const TInfoNodeIterator Open = TStructuredInfo::AddNode(Root, "{");
    TStructuredInfo::AddNode(Open, "}");
    TStructuredInfo::AddNode(Root, "");
    TStructuredInfo::AddNode(Root, "Last")->AddParameter("empty", "");
    // Compared as tokens, because names holding "=", "{" or "}" would make Dump ambiguous.
    EXPECT_EQ(RoundTrip(Info), Flattened(Info));

    // The last root parameter has no value and no child follows it.
    TStructuredInfo OnlyEmpty;
    OnlyEmpty.Clear();
    // Puts a bare name on the last line, where the reader has no following line to decide between
    // node and parameter.
    OnlyEmpty.GetRootNode()->AddParameter("Flag", "");
    EXPECT_EQ(RoundTrip(OnlyEmpty), Flattened(OnlyEmpty));
}

// Builds random trees from one generator whose state runs on from call to call, so successive
// trees differ while a seed repeats the same run. That holds for one build setup only: the
// standard leaves the distribution's algorithm and the evaluation order of function arguments
// open, so another compiler or library may give other trees.
class TRandomTree
{
public:
    explicit TRandomTree(unsigned uSeed) : m_Random(uSeed) {}

    void Fill(TInfoNodeIterator Node, int iDepth)
    {
        // Zero is included, so nodes without parameters occur. One value in four is forced empty,
        // on top of the words that happen to get length 0, because empty values take their own
        // path in the format.
        const int nParameters = Pick(0, 5);
        for (int i = 0; i < nParameters; ++i)
            Node->AddParameter(Word(), Pick(0, 3) == 0 ? YString() : Word());
        // Bounds the recursion: nodes at depths 0 to 2 may have up to three children, those at
        // depth 3 have none. A tree thus has at most 1 + 3 + 9 + 27 = 40 nodes, the root included.
        const int nChildren = iDepth < 3 ? Pick(0, 3) : 0;
        for (int i = 0; i < nChildren; ++i)
            Fill(TStructuredInfo::AddNode(Node, Word()), iDepth + 1);
    }

private:
    // Both ends are included, unlike the usual half-open range, so an index needs the size minus
    // one as its upper end.
    int Pick(int iMin, int iMax)
    {
        return std::uniform_int_distribution<int>(iMin, iMax)(m_Random);
    }

    YString Word()
    {
        // Mostly characters the format treats specially, so that short words often hit quoting,
        // escaping, trimming or comment marks. The blank is listed twice to double its chance. The
        // final zero is an entry of its own, not a terminator: a brace list adds none, so sizeof
        // gives exactly the number of choices.
        static const char Alphabet[] = {'a',  'b',  'Z',  '0',  ' ',  ' ', '"', '/', '*', '=',
                                        '\t', '\r', '\n', '\v', '\\', '{', '}', '#', ';', '\0'};
        const int iLength = Pick(0, 8);
        YString Result;
        for (int i = 0; i < iLength; ++i)
            Result += Alphabet[Pick(0, static_cast<int>(sizeof(Alphabet)) - 1)];
        return Result;
    }

    std::mt19937 m_Random;
};

TEST_F(StructuredInfo, RandomTreesRoundTrip)
{
    // Made once outside the loop; creating it anew for each tree with the same seed would test one
    // tree 200 times.
    TRandomTree Random(20240611);
    for (int iTree = 0; iTree < 200; ++iTree)
    {
        TStructuredInfo Info;
        Info.Clear();
        Random.Fill(Info.GetRootNode(), 0);
        // Stops at the first difference, so the file printed with the message is the one written
        // for that tree.
        ASSERT_EQ(RoundTrip(Info), Flattened(Info)) << "tree " << iTree << ":\n"
                                                    << ReadBytes("round.conf");
    }
}

// ---------------------------------------------------------------------------
// Replacing the file

TEST_F(StructuredInfo, SaveReplacesTheFileAndLeavesNoTemporaryFile)
{
    // Longer than the new text, so overwriting in place without cutting the file would leave
    // visible remains.
    WriteBytes("out.conf", std::string(1000, 'o'));
    TStructuredInfo Info;
    Info.Clear();
    Info.GetRootNode()->AddParameter("a", "1");
    EXPECT_EQ(SaveBytes(Info), "a = 1\n");
    // Checks the whole folder rather than one guessed name, so a temporary file under any name
    // would be found.
    EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string>{"out.conf"});
}

TEST_F(StructuredInfo, AFailedSaveKeepsWhatWasThere)
{
    TStructuredInfo Info;
    Info.Clear();
    Info.GetRootNode()->AddParameter("a", "1");

    const YString Missing = Path("no folder/out.conf");
    // The text of the message is left open; what counts is that Save reports the failure by an
    // error.
    EXPECT_NE(ErrorOf([&] { Info.Save(Missing); }), "");
    EXPECT_TRUE(FolderEntries(Folder()).empty());

    // A folder in the target's place cannot be replaced by a file.
    std::filesystem::create_directory(static_cast<const char*>(Path("out.conf")));
    // Gives the folder content whose loss could be seen, in case a failing Save removed or emptied
    // what stands in its way.
    WriteBytes("out.conf/inside", "old");
    EXPECT_NE(ErrorOf([&] { Info.Save(Path("out.conf")); }), "");
    EXPECT_EQ(ReadBytes("out.conf/inside"), "old");
    EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string>{"out.conf"});
}

// The callers ignore the answer: a sync that fails must throw.
TEST_F(StructuredInfo, AFailedSyncThrows)
{
    TStructuredInfo Info;
    Info.Clear();
    Info.GetRootNode()->AddParameter("a", "1");
    WriteBytes("out.conf", "old");
    // The table of calls is global, so the copy must be put back before any other test saves a
    // file.
    const TReplaceFileCalls Saved = g_ReplaceFileCalls;
    g_ReplaceFileCalls.m_pSync = [](int)
    {
        // Imitates a failing system call: the reason goes into errno, the result is -1.
        errno = EIO;
        return -1;
    };
    const std::string Error = ErrorOf([&] { Info.Save(Path("out.conf")); });
    // Reached although Save throws, because ErrorOf catches the error. Restoring comes before the
    // checks, so they cannot affect it.
    g_ReplaceFileCalls = Saved;
    // rfind with start 0 can match only at the beginning, which makes this a prefix test; what
    // follows the file name is not fixed here.
    EXPECT_EQ(Error.rfind("Error syncing file \"" + Text(Path("out.conf")) + "\"", 0), 0u) << Error;
    // The old content shows that the sync comes before the replacement: when it fails, the target
    // has not been touched.
    EXPECT_EQ(ReadBytes("out.conf"), "old");
    EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string>{"out.conf"});
}

// ---------------------------------------------------------------------------
// Lookups

class StructuredInfoLookup : public testing::Test
{
protected:
    // Builds three children in the order A, B, A. The first A holds T twice with U between them,
    // so a search for the next T has to skip a parameter, just as a search for the next A has to
    // skip B.
    void SetUp() override
    {
        m_Info.Clear();
        const TInfoNodeIterator Root = m_Info.GetRootNode();
        m_A1 = TStructuredInfo::AddNode(Root, "A");
        m_A1->AddParameter("T", "a");
        m_A1->AddParameter("U", "x");
        m_A1->AddParameter("T", "b");
        m_A1->AddParameter("On", "Yes");
        m_A1->AddParameter("Off", "0");
        m_A1->AddParameter("Odd", "maybe");
        m_B = TStructuredInfo::AddNode(Root, "B");
        // Adds a new node even though an A exists already, instead of extending it. The new one
        // lands after B, which is how the next line gets hold of it.
        TStructuredInfo::AddSubNodeParameter(Root, "A", "T", "second");
        m_A2 = m_B.GetNextSibling();
    }

    // Declared first, so it is constructed before the tree and destroyed after it.
    TOuterBlockGuard m_Guard;
    TStructuredInfo m_Info;
    TInfoNodeIterator m_A1;
    TInfoNodeIterator m_B;
    TInfoNodeIterator m_A2;
};

TEST_F(StructuredInfoLookup, FindsNodesByExactName)
{
    const TInfoNodeIterator Root = m_Info.GetRootNode();
    // Comparing item pointers proves that the very same node was found; a comparison by name could
    // not tell the two A nodes apart.
    EXPECT_EQ(TStructuredInfo::FindNode(Root, "A").m_pItem, m_A1.m_pItem);
    // The start point itself is excluded: searching from the first A gives the second, and from
    // the second gives nothing. Passing each result back in therefore walks all matches and ends.
    EXPECT_EQ(TStructuredInfo::FindNode(Root, "A", m_A1).m_pItem, m_A2.m_pItem);
    EXPECT_FALSE(TStructuredInfo::FindNode(Root, "A", m_A2).IsValid());
    EXPECT_FALSE(TStructuredInfo::FindNode(Root, "a").IsValid());
    EXPECT_FALSE(TStructuredInfo::FindNode(Root, "AA").IsValid());
    // A valid start point needs no parent.
    EXPECT_EQ(TStructuredInfo::FindNode(TInfoNodeIterator(), "A", m_A1).m_pItem, m_A2.m_pItem);
    // The tolerant variant answers an invalid parent with an invalid result, where FindNode treats
    // it as a broken invariant and aborts.
    EXPECT_FALSE(TStructuredInfo::FindNodeSafe(TInfoNodeIterator(), "A").IsValid());
    EXPECT_EQ(TStructuredInfo::FindNodeSafe(Root, "B").m_pItem, m_B.m_pItem);

    EXPECT_EQ(TStructuredInfo::GetNextSame(m_A1).m_pItem, m_A2.m_pItem);
    EXPECT_FALSE(TStructuredInfo::GetNextSame(m_A2).IsValid());
    EXPECT_EQ(TStructuredInfo::GetPrevSame(TInfoNodeConstIterator(m_A2)).m_pItem, m_A1.m_pItem);
    EXPECT_FALSE(TStructuredInfo::GetPrevSame(m_A1).IsValid());

    EXPECT_EQ(TStructuredInfo::GetNode(Root, "B").m_pItem, m_B.m_pItem);
    EXPECT_EQ(ErrorOf([&] { TStructuredInfo::GetNode(Root, "C"); }), "Info node \"C\" not found.");
}

TEST_F(StructuredInfoLookup, FindsParametersByExactName)
{
    const TStructuredInfo::TNode& A = *m_A1;
    const TInfoParameterConstIterator T1 = A.FindParameter("T");
    // Fatal on purpose, since the next line dereferences the iterator.
    ASSERT_TRUE(T1.IsValid());
    EXPECT_EQ(Text(T1->m_Value), "a");
    const TInfoParameterConstIterator T2 = A.FindParameter("T", T1);
    EXPECT_EQ(Text(T2->m_Value), "b");
    EXPECT_EQ(TStructuredInfo::TNode::GetNextSame(T1).m_pItem, T2.m_pItem);
    EXPECT_EQ(TStructuredInfo::TNode::GetPrevSame(T2).m_pItem, T1.m_pItem);
    EXPECT_FALSE(TStructuredInfo::TNode::GetNextSame(T2).IsValid());
    EXPECT_FALSE(A.HasParameter("T", T2));
    EXPECT_FALSE(A.HasParameter("t"));

    // The second argument selects the meaning: an iterator is a start point, so this finds the T
    // after the first one, while a text is a default that replaces the error for a missing name.
    EXPECT_EQ(Text(A.GetParameterValue("T", T1)), "b");
    EXPECT_EQ(Text(A.GetParameterValue("U", "def")), "x");
    EXPECT_EQ(Text(A.GetParameterValue("V", "def")), "def");
    EXPECT_EQ(ErrorOf([&] { A.GetParameterValue("V"); }), "Parameter \"V\" not found.");
    // U exists once, and the search begins after it, so the result is an error even though the
    // node has the parameter.
    EXPECT_EQ(ErrorOf([&] { A.GetParameter("U", A.FindParameter("U")); }),
              "Parameter \"U\" not found.");

    EXPECT_TRUE(A.HasTrueParameter("On"));
    EXPECT_FALSE(A.HasTrueParameter("Off"));
    // An unreadable value counts as false here and raises no error, whereas ReadBool rejects the
    // same "maybe".
    EXPECT_FALSE(A.HasTrueParameter("Odd"));
    EXPECT_FALSE(A.HasTrueParameter("Missing"));
}

TEST_F(StructuredInfoLookup, ReadsSubNodeParameters)
{
    const TInfoNodeConstIterator Root = m_Info.GetRootNode();
    EXPECT_EQ(Text(TStructuredInfo::GetSubNodeParameterValue(Root, "A", "U")), "x");
    // The start node applies to the node search: looking after the first A picks the second one,
    // whose T is "second".
    EXPECT_EQ(Text(TStructuredInfo::GetSubNodeParameterValue(Root, "A", "T", m_A1)), "second");
    EXPECT_EQ(Text(TStructuredInfo::GetSubNodeParameterValue(Root, "A", "U", "def")), "x");
    EXPECT_EQ(Text(TStructuredInfo::GetSubNodeParameterValue(Root, "A", "V", "def")), "def");
    EXPECT_EQ(Text(TStructuredInfo::GetSubNodeParameterValue(Root, "C", "U", "def")), "def");
    // The second A has no U. The search does not fall back to the first A, so the default is
    // returned.
    EXPECT_EQ(Text(TStructuredInfo::GetSubNodeParameterValue(Root, "A", "U", "def", m_A1)), "def");
    EXPECT_EQ(ErrorOf([&] { TStructuredInfo::GetSubNodeParameterValue(Root, "C", "U"); }),
              "Info node \"C\" not found.");
    // Node B exists, so the error names the parameter; with a missing node, as above, it names the
    // node.
    EXPECT_EQ(ErrorOf([&] { TStructuredInfo::GetSubNodeParameterValue(Root, "B", "U"); }),
              "Parameter \"U\" not found.");

    // Values are appended to what the string already holds. The line feed goes only between
    // values, not between "start:" and the first one.
    YString Joined("start:");
    EXPECT_EQ(Text(ReadText(m_A1, "T", Joined)), "start:a\nb");
    YString None;
    EXPECT_EQ(Text(ReadText(m_B, "T", None)), "");
}

TEST_F(StructuredInfoLookup, DeletesAndClears)
{
    // Gives the node a child, so that the deletion has a subtree to take along. The iterator m_A1
    // is not used after DelNode.
    TStructuredInfo::AddNode(m_A1, "Child");
    TStructuredInfo::DelNode(m_A1);
    EXPECT_EQ(Dump(m_Info.GetRootNode()), "B{}A{T=second;}");
    m_Info.Clear();
    EXPECT_EQ(Dump(m_Info.GetRootNode()), "");
    // Clear leaves a new nameless root behind, not an object without one.
    EXPECT_EQ(Text(m_Info.GetRootNode()->m_Name), "");
}

using StructuredInfoLookupDeathTest = StructuredInfoLookup;

TEST_F(StructuredInfoLookupDeathTest, AnInvalidParentIsABrokenInvariant)
{
    // The statement runs in a child process, so the abort does not end the test program. The
    // pattern is a regular expression matched against the error output, hence the escaped
    // parentheses.
    EXPECT_DEATH(TStructuredInfo::FindNode(TInfoNodeConstIterator(), "A"), "IsValid\\(\\)");
    EXPECT_DEATH(TStructuredInfo::AddNode(TInfoNodeIterator(), "A"), "IsValid\\(\\)");
    EXPECT_DEATH(TStructuredInfo::GetNextSame(TInfoNodeIterator()), "IsValid\\(\\)");
}

// ---------------------------------------------------------------------------
// Typed readers

TEST(StructuredInfoReaders, ReadTypedValues)
{
    TOuterBlockGuard Guard;
    unsigned u = 0;
    int i = 0;
    bool b = false;
    float f = 0;
    // Each reader returns the number and also takes a variable to store it in; the last argument
    // is the name used in error messages.
    EXPECT_EQ(ReadUINT("12", u, "width"), 12u);
    EXPECT_EQ(ReadInt("-5", i, "offset"), -5);
    EXPECT_TRUE(ReadBool("Yes", b, "flag"));
    EXPECT_FLOAT_EQ(ReadFloat("1.5", f, "scale"), 1.5f);

    EXPECT_EQ(ErrorOf([&] { ReadUINT("x", u, "width"); }), "Incorrect width format (\"x\").");
    EXPECT_EQ(ErrorOf([&] { ReadInt(" 1z", i, "offset"); }), "Incorrect offset format (\" 1z\").");
    EXPECT_EQ(ErrorOf([&] { ReadBool("maybe", b, "flag"); }), "Incorrect flag format (\"maybe\").");
    // The float reader words its error differently from the other three, so code that matches on
    // messages must not assume one pattern.
    EXPECT_EQ(ErrorOf([&] { ReadFloat("x", f, "scale"); }), "Invalid scale (\"x\").");
}

TEST(StructuredInfoReaders, NormalizedReadersIncludeBothEnds)
{
    TOuterBlockGuard Guard;
    unsigned u = 0;
    EXPECT_EQ(ReadNormalizedUINT("1", u, TSegment<unsigned>(1, 10), "level"), 1u);
    EXPECT_EQ(ReadNormalizedUINT("10", u, TSegment<unsigned>(1, 10), "level"), 10u);
    EXPECT_EQ(ErrorOf([&] { ReadNormalizedUINT("0", u, TSegment<unsigned>(1, 10), "level"); }),
              "Invalid level (\"0\").");
    EXPECT_EQ(ErrorOf([&] { ReadNormalizedUINT("11", u, TSegment<unsigned>(1, 10), "level"); }),
              "Invalid level (\"11\").");
    // The number is stored before the range is checked. After the error the caller's variable
    // holds the rejected 11, not its earlier value, and must not be used as if it were valid.
    EXPECT_EQ(u, 11u);
    // A text that is no number fails with the format message before the range comes into play.
    EXPECT_EQ(ErrorOf([&] { ReadNormalizedUINT("x", u, TSegment<unsigned>(1, 10), "level"); }),
              "Incorrect level format (\"x\").");

    int i = 0;
    EXPECT_EQ(ReadNormalizedInt("-5", i, TSegment<int>(-5, 5), "shift"), -5);
    EXPECT_EQ(ErrorOf([&] { ReadNormalizedInt("-6", i, TSegment<int>(-5, 5), "shift"); }),
              "Invalid shift (\"-6\").");

    float f = 0;
    // Floats get a small tolerance at both ends: 0.00005 beyond the range passes, 0.001 beyond it
    // does not. The accepted value is returned as read and not clamped, so callers can receive
    // slightly more than 1 or less than 0.
    EXPECT_FLOAT_EQ(ReadNormalizedFloat("1.00005", f, TSegment<float>(0, 1), "gain"), 1.00005f);
    EXPECT_FLOAT_EQ(ReadNormalizedFloat("-0.00005", f, TSegment<float>(0, 1), "gain"), -0.00005f);
    EXPECT_EQ(ErrorOf([&] { ReadNormalizedFloat("1.001", f, TSegment<float>(0, 1), "gain"); }),
              "Invalid gain (\"1.001\").");
    EXPECT_EQ(ErrorOf([&] { ReadNormalizedFloat("-0.001", f, TSegment<float>(0, 1), "gain"); }),
              "Invalid gain (\"-0.001\").");
}

} // namespace
