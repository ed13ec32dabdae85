#ifndef YRB_YTL_STRUCTURED_INFO_H
#define YRB_YTL_STRUCTURED_INFO_H

#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/list.h"
#include "YRB_YTL/tree.h"
#include "YRB_YTL/ystring.h"

#include <cstddef>

// One node of a structured-info tree: a name and its parameters in the order
// they were added (file order for a loaded file). Names are not unique; every
// lookup answers the first match after its start point, and names compare
// exactly, case included.
class TStructuredInfoNode
{
public:
    struct TParameter
    {
        TParameter() = default;
        TParameter(const YString& Name, const YString& Value) : m_Name(Name), m_Value(Value) {}

        YString m_Name;
        YString m_Value;
    };

    using TParameterIterator = TListIterator<TParameter>;
    using TParameterConstIterator = TListConstIterator<TParameter>;

    TParameterIterator AddParameter(const YString& Name, const YString& Value);

    // An invalid start point searches from the first parameter.
    TParameterConstIterator
    FindParameter(const YString& Name,
                  TParameterConstIterator After = TParameterConstIterator()) const;
    bool HasParameter(const YString& Name,
                      TParameterConstIterator After = TParameterConstIterator()) const;
    // A value that does not read as a boolean counts as false.
    bool HasTrueParameter(const YString& Name,
                          TParameterConstIterator After = TParameterConstIterator()) const;
    // A miss fails with "Parameter \"<name>\" not found.".
    TParameterConstIterator
    GetParameter(const YString& Name,
                 TParameterConstIterator After = TParameterConstIterator()) const;
    const YString&
    GetParameterValue(const YString& Name,
                      TParameterConstIterator After = TParameterConstIterator()) const;
    YString GetParameterValue(const YString& Name, const YString& Default,
                              TParameterConstIterator After = TParameterConstIterator()) const;

    // The next or previous parameter of the same node with the same name, or invalid.
    static TParameterIterator GetNextSame(TParameterIterator Parameter);
    static TParameterConstIterator GetNextSame(TParameterConstIterator Parameter);
    static TParameterIterator GetPrevSame(TParameterIterator Parameter);
    static TParameterConstIterator GetPrevSame(TParameterConstIterator Parameter);

    YString m_Name;
    TList<TParameter> m_Parameters;
};

using TInfoNodeIterator = TTreeIterator<TStructuredInfoNode>;
using TInfoNodeConstIterator = TTreeConstIterator<TStructuredInfoNode>;
using TInfoParameterIterator = TStructuredInfoNode::TParameterIterator;
using TInfoParameterConstIterator = TStructuredInfoNode::TParameterConstIterator;

// The tree of every configuration and resource file. A new object has no
// root; Clear or Load creates it. Node operations are static: they work on
// iterators alone. An invalid iterator where a node is required is a broken
// invariant and ends in the tree's fatal assertion.
class TStructuredInfo : public TTree<TStructuredInfoNode>
{
public:
    using TNode = TStructuredInfoNode;

    // Invalid before the first Clear or Load.
    TInfoNodeIterator GetRootNode() { return GetRoot(); }
    TInfoNodeConstIterator GetRootNode() const { return GetRoot(); }

    // Leaves a fresh root: empty name, no parameters, no children.
    void Clear();
    // Begins with Clear. On success the tree holds the file's contents; a file
    // that cannot be read leaves the empty root, and a parse error leaves
    // what was built before it. Callers that must keep their state when a
    // load fails load into a tree of their own first.
    void Load(const char* pszFileName);
    // The file is replaced as a whole (ReplaceFile), so that a power cut
    // leaves the old or the new file, never a part. Every failure throws, a
    // failed sync included; answers 0.
    int Save(const char* pszFileName) const;

    static TInfoNodeIterator AddNode(TInfoNodeIterator Parent, const YString& Name);
    static TInfoParameterIterator AddSubNodeParameter(TInfoNodeIterator Parent,
                                                      const YString& NodeName,
                                                      const YString& ParameterName,
                                                      const YString& Value);
    static void DelNode(TInfoNodeIterator Node);

    // Searches the siblings after a valid start point, otherwise the parent's
    // children from the first.
    static TInfoNodeIterator FindNode(TInfoNodeIterator Parent, const YString& Name,
                                      TInfoNodeIterator After = TInfoNodeIterator());
    static TInfoNodeConstIterator FindNode(TInfoNodeConstIterator Parent, const YString& Name,
                                           TInfoNodeConstIterator After = TInfoNodeConstIterator());
    // An invalid parent gives an invalid result instead of the assertion.
    static TInfoNodeIterator FindNodeSafe(TInfoNodeIterator Parent, const YString& Name,
                                          TInfoNodeIterator After = TInfoNodeIterator());
    static TInfoNodeConstIterator
    FindNodeSafe(TInfoNodeConstIterator Parent, const YString& Name,
                 TInfoNodeConstIterator After = TInfoNodeConstIterator());
    // A miss fails with "Info node \"<name>\" not found.".
    static TInfoNodeIterator GetNode(TInfoNodeIterator Parent, const YString& Name,
                                     TInfoNodeIterator After = TInfoNodeIterator());
    static TInfoNodeConstIterator GetNode(TInfoNodeConstIterator Parent, const YString& Name,
                                          TInfoNodeConstIterator After = TInfoNodeConstIterator());

    // The next or previous sibling with the same name, or invalid.
    static TInfoNodeIterator GetNextSame(TInfoNodeIterator Node);
    static TInfoNodeConstIterator GetNextSame(TInfoNodeConstIterator Node);
    static TInfoNodeIterator GetPrevSame(TInfoNodeIterator Node);
    static TInfoNodeConstIterator GetPrevSame(TInfoNodeConstIterator Node);

    // The default when the node or its parameter is missing.
    static YString
    GetSubNodeParameterValue(TInfoNodeConstIterator Parent, const YString& NodeName,
                             const YString& ParameterName, const YString& Default,
                             TInfoNodeConstIterator After = TInfoNodeConstIterator());
    // Either miss is an error.
    static const YString&
    GetSubNodeParameterValue(TInfoNodeConstIterator Parent, const YString& NodeName,
                             const YString& ParameterName,
                             TInfoNodeConstIterator After = TInfoNodeConstIterator());
};

// The line without its "//" comment; quotes and backslashes protect slashes.
YString CutSingleStringComments(const YString& Line);
// The text in file form: control characters, backslashes and quotes
// escaped, and the whole quoted where blanks at an end, the stop character
// (0 for none) or comment marks would change its reading.
YString EncodeToSingleString(const YString& Text, char cStop);
// The text read back from file form up to the first unquoted stop character
// (0 for none); the end index, when asked for, receives where reading stopped.
YString DecodeFromSingleString(const YString& Text, char cStop, size_t* pszEnd);

// Appends the values of all parameters of the name, joined by line feeds.
YString& ReadText(TInfoNodeConstIterator Node, const char* pszName, YString& Text);

// Typed reading of a parameter text; a bad text fails with a message that
// names the quantity (what) and quotes the text.
unsigned& ReadUINT(const YString& Text, unsigned& uValue, const char* pszWhat);
int& ReadInt(const YString& Text, int& iValue, const char* pszWhat);
bool& ReadBool(const YString& Text, bool& bValue, const char* pszWhat);
float& ReadFloat(const YString& Text, float& fValue, const char* pszWhat);
// Both ends of the range are included; the value is set even when it is out
// of range.
unsigned& ReadNormalizedUINT(const YString& Text, unsigned& uValue, const TSegment<unsigned>& Range,
                             const char* pszWhat);
int& ReadNormalizedInt(const YString& Text, int& iValue, const TSegment<int>& Range,
                       const char* pszWhat);
float& ReadNormalizedFloat(const YString& Text, float& fValue, const TSegment<float>& Range,
                           const char* pszWhat);

#endif
