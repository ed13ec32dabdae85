#include "YRB_YTL/structured_info.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/file.h"
#include "YRB_YTL/string_conv.h"
#include "YRB_YTL/ystrings.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace
{

const char* const UNEXPECTED_END = "Unexpected end of structured info file.";
const char* const UNEXPECTED_ROOT_BRACE = "Unexpected '}' at root level of structured info file.";

const size_t READ_CHUNK_SIZE = 65536;

using TNodeItem = TTreeItem<TStructuredInfoNode>;
using TLineIterator = TListConstIterator<YString>;

// The same set the string's own trimming uses, so that what the writer
// protects by quotes is exactly what the reader would trim away.
bool IsWhiteSpace(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}

// Compared by length and bytes: a line may hold zero bytes.
bool IsBrace(const YString& Line, char cBrace)
{
    return Line.GetLength() == 1 && Line[0] == cBrace;
}

[[noreturn]] void ThrowQuoting(const char* pszMessage, const YString& Text)
{
    ThrowErrorText(YString(pszMessage) + "\r\n\"" + Text + "\".");
}

// "Incorrect <what> format ("<text>")." and "Invalid <what> ("<text>")."
[[noreturn]] void ThrowBadValue(const char* pszPrefix, const char* pszWhat, const char* pszMiddle,
                                const YString& Text)
{
    ThrowErrorText(YString(pszPrefix) + pszWhat + pszMiddle + Text + "\").");
}

[[noreturn]] void ThrowInvalidValue(const YString& Text, const char* pszWhat)
{
    ThrowBadValue("Invalid ", pszWhat, " (\"", Text);
}

// ---------------------------------------------------------------------------
// Lookups

// The first item from Iter on, stepping with Step, that has the name.
template <class TIterator>
TIterator FirstNamed(TIterator Iter, TIterator (TIterator::*Step)() const, const YString& Name)
{
    while (Iter.IsValid() && Iter->m_Name != Name)
        Iter = (Iter.*Step)();
    return Iter;
}

template <class TIterator>
TIterator NextNamedAlike(TIterator Iter, TIterator (TIterator::*Step)() const)
{
    return FirstNamed((Iter.*Step)(), Step, Iter->m_Name);
}

// The writable handle of a node reached through a read-only search.
TInfoNodeIterator Writable(TInfoNodeConstIterator Node)
{
    return TInfoNodeIterator(const_cast<TNodeItem*>(Node.m_pItem));
}

// ---------------------------------------------------------------------------
// Reading: the file's bytes, then its logical lines, then the tree

// Read in pieces up to the end rather than by the length the file claims: a
// folder opened as a file claims an enormous one and then fails to read.
YString ReadWholeFile(const char* pszFileName)
{
    TFile File(pszFileName, TFile::OPEN_READ_TEXT);
    YString Text;
    std::vector<char> Chunk(READ_CHUNK_SIZE);
    size_t szRead;
    while ((szRead = File.ReadAvailable(Chunk.data(), Chunk.size())) > 0)
        Text.Extend(Chunk.data(), szRead);
    if (!File.IsEndOfFile())
        ThrowErrorText(YString("Error reading from file \"") + pszFileName + "\".");
    File.Close();
    return Text;
}

// Whether the line ends in a backslash that no backslash before it escapes.
bool EndsInContinuation(const YString& Line)
{
    for (size_t szPos = 0; szPos < Line.GetLength(); ++szPos)
    {
        if (Line[szPos] != '\\')
            continue;
        if (szPos + 1 == Line.GetLength())
            return true;
        ++szPos;
    }
    return false;
}

// Splits the text at line feeds, whatever the length of a line, and drops a
// carriage return before each; then cuts comments, trims and joins continued
// lines. Whether a line continues depends on that line alone, so joining
// forwards gives what joining from the last line backwards does, in linear
// time. Empty lines stay.
YStrings ReadLogicalLines(const YString& Text)
{
    YStrings Lines;
    bool bJoining = false;
    size_t szStart = 0;
    for (;;)
    {
        const size_t szFeed = Text.Find('\n', szStart);
        size_t szLineEnd = szFeed == YRB_NPOS ? Text.GetLength() : szFeed;
        if (szLineEnd > szStart && Text[szLineEnd - 1] == '\r')
            --szLineEnd;
        YString Line = CutSingleStringComments(Text.Mid(szStart, szLineEnd - szStart)).Trim();
        const bool bContinues = EndsInContinuation(Line);
        if (bContinues)
            Line.SetLeft(Line.GetLength() - 1);
        if (bJoining)
            *Lines.GetLast() += Line;
        else
            Lines.AddLast(Line);
        bJoining = bContinues;
        if (szFeed == YRB_NPOS)
            return Lines;
        szStart = szFeed + 1;
    }
}

// Passes over an anonymous block up to its matching "}"; returns that line.
TLineIterator SkipBlock(TLineIterator Open)
{
    size_t szDepth = 1;
    for (TLineIterator Line = Open.GetNext(); Line.IsValid(); Line = Line.GetNext())
    {
        if (IsBrace(*Line, '{'))
            ++szDepth;
        else if (IsBrace(*Line, '}') && --szDepth == 0)
            return Line;
    }
    ThrowErrorText(UNEXPECTED_END);
}

// A parameter, or a node when a bare name stands before a "{" line; a bare
// name before anything else, the end included, is a parameter without value.
// Returns the last line it used.
TLineIterator ParseEntry(TLineIterator Line, std::vector<TInfoNodeIterator>& OpenNodes)
{
    size_t szEnd;
    const YString Name = DecodeFromSingleString(*Line, '=', &szEnd);
    if (szEnd < Line->GetLength())
    {
        const YString Value = DecodeFromSingleString(Line->Mid(szEnd + 1, YRB_NPOS), 0, nullptr);
        OpenNodes.back()->AddParameter(Name, Value);
        return Line;
    }
    const TLineIterator Next = Line.GetNext();
    if (Next.IsValid() && IsBrace(*Next, '{'))
    {
        OpenNodes.push_back(TStructuredInfo::AddNode(OpenNodes.back(), Name));
        return Next;
    }
    OpenNodes.back()->AddParameter(Name, g_EmptyString);
    return Line;
}

// Without recursion, so that deep nesting in a file costs no stack.
void ParseLines(const YStrings& Lines, TInfoNodeIterator Root)
{
    std::vector<TInfoNodeIterator> OpenNodes(1, Root);
    for (TLineIterator Line = Lines.GetFirst(); Line.IsValid(); Line = Line.GetNext())
    {
        if (IsBrace(*Line, '}'))
        {
            if (OpenNodes.size() == 1)
                ThrowErrorText(UNEXPECTED_ROOT_BRACE);
            OpenNodes.pop_back();
        }
        else if (IsBrace(*Line, '{'))
            Line = SkipBlock(Line);
        else if (!Line->IsEmpty())
            Line = ParseEntry(Line, OpenNodes);
    }
    if (OpenNodes.size() > 1)
        ThrowErrorText(UNEXPECTED_END);
}

// ---------------------------------------------------------------------------
// Writing

bool HasCommentMark(const YString& Text)
{
    for (size_t szPos = 0; szPos + 1 < Text.GetLength(); ++szPos)
    {
        const char c = Text[szPos];
        const char cNext = Text[szPos + 1];
        if ((c == '/' && (cNext == '/' || cNext == '*')) || (c == '*' && cNext == '/'))
            return true;
    }
    return false;
}

bool NeedsQuotes(const YString& Text, char cStop)
{
    return Text.IsEmpty() || IsWhiteSpace(Text[0]) || IsWhiteSpace(Text[Text.GetLength() - 1]) ||
           (cStop != 0 && Text.Find(cStop) != YRB_NPOS) || HasCommentMark(Text);
}

// A name that is a lone brace would be written as a line that opens or closes
// a block; quoted, it reads back as the name.
YString EncodeName(const YString& Name)
{
    if (IsBrace(Name, '{') || IsBrace(Name, '}'))
        return YString("\"") + Name + "\"";
    return EncodeToSingleString(Name, '=');
}

void WriteLine(YString& Out, const YString& Indent, const YString& Text)
{
    Out += Indent;
    Out += Text;
    Out += '\n';
}

// The "=" signs of a node line up one blank after the longest name that has a value.
void WriteParameters(YString& Out, TInfoNodeConstIterator Node, const YString& Indent)
{
    const TList<TStructuredInfoNode::TParameter>& Parameters = Node->m_Parameters;
    size_t szWidth = 0;
    for (TInfoParameterConstIterator P = Parameters.GetFirst(); P.IsValid(); P = P.GetNext())
    {
        if (!P->m_Value.IsEmpty())
            szWidth = std::max(szWidth, EncodeName(P->m_Name).GetLength());
    }
    for (TInfoParameterConstIterator P = Parameters.GetFirst(); P.IsValid(); P = P.GetNext())
    {
        YString Line = EncodeName(P->m_Name);
        if (!P->m_Value.IsEmpty())
        {
            Line += YString(' ', szWidth - Line.GetLength());
            Line += " = ";
            Line += EncodeToSingleString(P->m_Value, 0);
        }
        WriteLine(Out, Indent, Line);
    }
}

// Recursion is safe here: the indentation makes a file grow with the square
// of its depth, so a tree deep enough to exhaust the stack would need a file
// of gigabytes.
void WriteContents(YString& Out, TInfoNodeConstIterator Node, size_t szDepth)
{
    const YString Indent('\t', szDepth);
    WriteParameters(Out, Node, Indent);
    if (!Node->m_Parameters.IsEmpty() && Node.GetFirstChild().IsValid())
        Out += '\n';
    for (TInfoNodeConstIterator Child = Node.GetFirstChild(); Child.IsValid();
         Child = Child.GetNextSibling())
    {
        WriteLine(Out, Indent, EncodeName(Child->m_Name));
        WriteLine(Out, Indent, "{");
        WriteContents(Out, Child, szDepth + 1);
        WriteLine(Out, Indent, "}");
        if (Child.GetNextSibling().IsValid())
            Out += '\n';
    }
}

// ---------------------------------------------------------------------------
// Decoding

// The character a backslash and this one stand for.
char Unescaped(char c)
{
    switch (c)
    {
    case 't':
        return '\t';
    case 'r':
        return '\r';
    case 'n':
        return '\n';
    default:
        return c;
    }
}

// ---------------------------------------------------------------------------
// Typed readers

template <class T> T& ReadConverted(const YString& Text, T& Value, const char* pszWhat)
{
    if (!FromString(Text, Value))
        ThrowBadValue("Incorrect ", pszWhat, " format (\"", Text);
    return Value;
}

template <class T>
T& CheckInRange(const YString& Text, T& Value, const TSegment<T>& Range, const char* pszWhat)
{
    if (!HitsSegmentBounds(Value, Range))
        ThrowInvalidValue(Text, pszWhat);
    return Value;
}

} // namespace

// ---------------------------------------------------------------------------
// TStructuredInfoNode

TInfoParameterIterator TStructuredInfoNode::AddParameter(const YString& Name, const YString& Value)
{
    return m_Parameters.AddLast(TParameter(Name, Value));
}

TInfoParameterConstIterator TStructuredInfoNode::FindParameter(const YString& Name,
                                                               TParameterConstIterator After) const
{
    const TParameterConstIterator First =
        After.IsValid() ? After.GetNext() : m_Parameters.GetFirst();
    return FirstNamed(First, &TParameterConstIterator::GetNext, Name);
}

bool TStructuredInfoNode::HasParameter(const YString& Name, TParameterConstIterator After) const
{
    return FindParameter(Name, After).IsValid();
}

bool TStructuredInfoNode::HasTrueParameter(const YString& Name, TParameterConstIterator After) const
{
    const TParameterConstIterator Parameter = FindParameter(Name, After);
    bool bValue = false;
    return Parameter.IsValid() && FromString(Parameter->m_Value, bValue) && bValue;
}

TInfoParameterConstIterator TStructuredInfoNode::GetParameter(const YString& Name,
                                                              TParameterConstIterator After) const
{
    const TParameterConstIterator Parameter = FindParameter(Name, After);
    if (!Parameter.IsValid())
        ThrowErrorText(YString("Parameter \"") + Name + "\" not found.");
    return Parameter;
}

const YString& TStructuredInfoNode::GetParameterValue(const YString& Name,
                                                      TParameterConstIterator After) const
{
    return GetParameter(Name, After)->m_Value;
}

YString TStructuredInfoNode::GetParameterValue(const YString& Name, const YString& Default,
                                               TParameterConstIterator After) const
{
    const TParameterConstIterator Parameter = FindParameter(Name, After);
    return Parameter.IsValid() ? Parameter->m_Value : Default;
}

TInfoParameterIterator TStructuredInfoNode::GetNextSame(TParameterIterator Parameter)
{
    return NextNamedAlike(Parameter, &TParameterIterator::GetNext);
}

TInfoParameterConstIterator TStructuredInfoNode::GetNextSame(TParameterConstIterator Parameter)
{
    return NextNamedAlike(Parameter, &TParameterConstIterator::GetNext);
}

TInfoParameterIterator TStructuredInfoNode::GetPrevSame(TParameterIterator Parameter)
{
    return NextNamedAlike(Parameter, &TParameterIterator::GetPrev);
}

TInfoParameterConstIterator TStructuredInfoNode::GetPrevSame(TParameterConstIterator Parameter)
{
    return NextNamedAlike(Parameter, &TParameterConstIterator::GetPrev);
}

// ---------------------------------------------------------------------------
// TStructuredInfo

void TStructuredInfo::Clear()
{
    if (!IsEmpty())
        DelRoot();
    AddRoot();
}

// The old tree goes first, whatever the file holds: the whole file is read
// before parsing, so a file that cannot be read leaves the empty root, and a
// parse error leaves what was built up to it.
void TStructuredInfo::Load(const char* pszFileName)
{
    Clear();
    ParseLines(ReadLogicalLines(ReadWholeFile(pszFileName)), GetRootNode());
}

int TStructuredInfo::Save(const char* pszFileName) const
{
    YString Text;
    WriteContents(Text, GetRootNode(), 0);
    ReplaceFile(pszFileName, Text, Text.GetLength());
    return 0;
}

TInfoNodeIterator TStructuredInfo::AddNode(TInfoNodeIterator Parent, const YString& Name)
{
    const TInfoNodeIterator Node = AddLastChild(Parent);
    Node->m_Name = Name;
    return Node;
}

TInfoParameterIterator TStructuredInfo::AddSubNodeParameter(TInfoNodeIterator Parent,
                                                            const YString& NodeName,
                                                            const YString& ParameterName,
                                                            const YString& Value)
{
    return AddNode(Parent, NodeName)->AddParameter(ParameterName, Value);
}

void TStructuredInfo::DelNode(TInfoNodeIterator Node)
{
    Del(Node);
}

TInfoNodeIterator TStructuredInfo::FindNode(TInfoNodeIterator Parent, const YString& Name,
                                            TInfoNodeIterator After)
{
    return Writable(FindNode(TInfoNodeConstIterator(Parent), Name, TInfoNodeConstIterator(After)));
}

TInfoNodeConstIterator TStructuredInfo::FindNode(TInfoNodeConstIterator Parent, const YString& Name,
                                                 TInfoNodeConstIterator After)
{
    const TInfoNodeConstIterator First =
        After.IsValid() ? After.GetNextSibling() : Parent.GetFirstChild();
    return FirstNamed(First, &TInfoNodeConstIterator::GetNextSibling, Name);
}

TInfoNodeIterator TStructuredInfo::FindNodeSafe(TInfoNodeIterator Parent, const YString& Name,
                                                TInfoNodeIterator After)
{
    return Writable(
        FindNodeSafe(TInfoNodeConstIterator(Parent), Name, TInfoNodeConstIterator(After)));
}

TInfoNodeConstIterator TStructuredInfo::FindNodeSafe(TInfoNodeConstIterator Parent,
                                                     const YString& Name,
                                                     TInfoNodeConstIterator After)
{
    if (!Parent.IsValid() && !After.IsValid())
        return TInfoNodeConstIterator();
    return FindNode(Parent, Name, After);
}

TInfoNodeIterator TStructuredInfo::GetNode(TInfoNodeIterator Parent, const YString& Name,
                                           TInfoNodeIterator After)
{
    return Writable(GetNode(TInfoNodeConstIterator(Parent), Name, TInfoNodeConstIterator(After)));
}

TInfoNodeConstIterator TStructuredInfo::GetNode(TInfoNodeConstIterator Parent, const YString& Name,
                                                TInfoNodeConstIterator After)
{
    const TInfoNodeConstIterator Node = FindNode(Parent, Name, After);
    if (!Node.IsValid())
        ThrowErrorText(YString("Info node \"") + Name + "\" not found.");
    return Node;
}

TInfoNodeIterator TStructuredInfo::GetNextSame(TInfoNodeIterator Node)
{
    return NextNamedAlike(Node, &TInfoNodeIterator::GetNextSibling);
}

TInfoNodeConstIterator TStructuredInfo::GetNextSame(TInfoNodeConstIterator Node)
{
    return NextNamedAlike(Node, &TInfoNodeConstIterator::GetNextSibling);
}

TInfoNodeIterator TStructuredInfo::GetPrevSame(TInfoNodeIterator Node)
{
    return NextNamedAlike(Node, &TInfoNodeIterator::GetPrevSibling);
}

TInfoNodeConstIterator TStructuredInfo::GetPrevSame(TInfoNodeConstIterator Node)
{
    return NextNamedAlike(Node, &TInfoNodeConstIterator::GetPrevSibling);
}

YString TStructuredInfo::GetSubNodeParameterValue(TInfoNodeConstIterator Parent,
                                                  const YString& NodeName,
                                                  const YString& ParameterName,
                                                  const YString& Default,
                                                  TInfoNodeConstIterator After)
{
    const TInfoNodeConstIterator Node = FindNode(Parent, NodeName, After);
    return Node.IsValid() ? Node->GetParameterValue(ParameterName, Default) : Default;
}

const YString& TStructuredInfo::GetSubNodeParameterValue(TInfoNodeConstIterator Parent,
                                                         const YString& NodeName,
                                                         const YString& ParameterName,
                                                         TInfoNodeConstIterator After)
{
    return GetNode(Parent, NodeName, After)->GetParameterValue(ParameterName);
}

// ---------------------------------------------------------------------------
// Free functions

YString CutSingleStringComments(const YString& Line)
{
    bool bQuoted = false;
    for (size_t szPos = 0; szPos < Line.GetLength(); ++szPos)
    {
        const char c = Line[szPos];
        if (c == '\\')
            ++szPos;
        else if (c == '"')
            bQuoted = !bQuoted;
        else if (!bQuoted && c == '/' && szPos + 1 < Line.GetLength() && Line[szPos + 1] == '/')
            return Line.Left(szPos);
    }
    return Line;
}

YString EncodeToSingleString(const YString& Text, char cStop)
{
    const bool bQuoted = NeedsQuotes(Text, cStop);
    YString Result;
    if (bQuoted)
        Result += '"';
    for (size_t szPos = 0; szPos < Text.GetLength(); ++szPos)
    {
        const char c = Text[szPos];
        switch (c)
        {
        case '\t':
            Result += "\\t";
            break;
        case '\r':
            Result += "\\r";
            break;
        case '\n':
            Result += "\\n";
            break;
        case '\\':
        case '"':
            Result += '\\';
            Result += c;
            break;
        default:
            Result += c;
        }
    }
    if (bQuoted)
        Result += '"';
    return Result;
}

// The kept length marks the end of the last character that counts: anything
// quoted or escaped, or any character but unquoted white space. Cutting to it
// at the end drops unquoted trailing white space.
YString DecodeFromSingleString(const YString& Text, char cStop, size_t* pszEnd)
{
    YString Result;
    size_t szKept = 0;
    bool bQuoted = false;
    size_t szPos = 0;
    for (; szPos < Text.GetLength(); ++szPos)
    {
        char c = Text[szPos];
        if (!bQuoted && cStop != 0 && c == cStop)
            break;
        if (c == '"')
        {
            bQuoted = !bQuoted;
            continue;
        }
        const bool bEscaped = c == '\\';
        if (bEscaped)
        {
            if (++szPos == Text.GetLength())
                ThrowQuoting("Unfinished escape sequence inside encoded single string:", Text);
            c = Unescaped(Text[szPos]);
        }
        if (bEscaped || bQuoted || !IsWhiteSpace(c))
        {
            Result += c;
            szKept = Result.GetLength();
        }
        else if (szKept > 0)
            Result += c;
    }
    if (bQuoted)
        ThrowQuoting("Encoded single string has missing closing \":", Text);
    if (pszEnd)
        *pszEnd = szPos;
    return Result.SetLeft(szKept);
}

YString& ReadText(TInfoNodeConstIterator Node, const char* pszName, YString& Text)
{
    const YString Name(pszName);
    bool bFirst = true;
    for (TInfoParameterConstIterator Parameter = Node->FindParameter(Name); Parameter.IsValid();
         Parameter = TStructuredInfoNode::GetNextSame(Parameter))
    {
        if (!bFirst)
            Text += '\n';
        Text += Parameter->m_Value;
        bFirst = false;
    }
    return Text;
}

unsigned& ReadUINT(const YString& Text, unsigned& uValue, const char* pszWhat)
{
    return ReadConverted(Text, uValue, pszWhat);
}

int& ReadInt(const YString& Text, int& iValue, const char* pszWhat)
{
    return ReadConverted(Text, iValue, pszWhat);
}

bool& ReadBool(const YString& Text, bool& bValue, const char* pszWhat)
{
    return ReadConverted(Text, bValue, pszWhat);
}

float& ReadFloat(const YString& Text, float& fValue, const char* pszWhat)
{
    if (!FromString(static_cast<const char*>(Text), fValue))
        ThrowInvalidValue(Text, pszWhat);
    return fValue;
}

unsigned& ReadNormalizedUINT(const YString& Text, unsigned& uValue, const TSegment<unsigned>& Range,
                             const char* pszWhat)
{
    return CheckInRange(Text, ReadUINT(Text, uValue, pszWhat), Range, pszWhat);
}

int& ReadNormalizedInt(const YString& Text, int& iValue, const TSegment<int>& Range,
                       const char* pszWhat)
{
    return CheckInRange(Text, ReadInt(Text, iValue, pszWhat), Range, pszWhat);
}

// Within the float tolerance of an end counts as inside.
float& ReadNormalizedFloat(const YString& Text, float& fValue, const TSegment<float>& Range,
                           const char* pszWhat)
{
    return CheckInRange(Text, ReadFloat(Text, fValue, pszWhat), Range, pszWhat);
}
