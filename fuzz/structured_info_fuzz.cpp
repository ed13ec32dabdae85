// libFuzzer target for the structured-info reader. Every input that loads
// must also save, and the saved file must load back to the same tree.

#include "YRB_YTL/debug.h"
#include "YRB_YTL/structured_info.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

// Load reads a file, so each input goes through files of this process's own.
// They are removed after every input: libFuzzer ends without destructors.
std::string ScratchPath(const char* pszStem)
{
    const char* pszBase = getenv("TMPDIR");
    return std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/" + pszStem + "_" +
           std::to_string(getpid());
}

void WriteFile(const std::string& Path, const uint8_t* pData, size_t szSize)
{
    FILE* pFile = fopen(Path.c_str(), "wb");
    if (!pFile || fwrite(pData, 1, szSize, pFile) != szSize || fclose(pFile) != 0)
        abort();
}

class TRemovedAtEnd
{
public:
    explicit TRemovedAtEnd(const std::string& Path) : m_Path(Path) {}
    ~TRemovedAtEnd() { remove(m_Path.c_str()); }

    TRemovedAtEnd(const TRemovedAtEnd&) = delete;
    TRemovedAtEnd& operator=(const TRemovedAtEnd&) = delete;

private:
    const std::string& m_Path;
};

bool SameTree(TInfoNodeConstIterator a, TInfoNodeConstIterator b)
{
    if (a->m_Name != b->m_Name || a.GetNChildren() != b.GetNChildren() ||
        a->m_Parameters.GetN() != b->m_Parameters.GetN())
        return false;
    for (TInfoParameterConstIterator pa = a->m_Parameters.GetFirst(),
                                     pb = b->m_Parameters.GetFirst();
         pa.IsValid(); pa = pa.GetNext(), pb = pb.GetNext())
    {
        if (pa->m_Name != pb->m_Name || pa->m_Value != pb->m_Value)
            return false;
    }
    for (TInfoNodeConstIterator ca = a.GetFirstChild(), cb = b.GetFirstChild(); ca.IsValid();
         ca = ca.GetNextSibling(), cb = cb.GetNextSibling())
    {
        if (!SameTree(ca, cb))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t szSize)
{
    static const std::string Input = ScratchPath("yrb_si_fuzz_in");
    static const std::string Saved = ScratchPath("yrb_si_fuzz_saved");
    const TRemovedAtEnd InputRemoved(Input);
    const TRemovedAtEnd SavedRemoved(Saved);
    WriteFile(Input, pData, szSize);

    TStructuredInfo Info;
    try
    {
        Info.Load(Input.c_str());
    }
    catch (const T_YRB_Exception&)
    {
        // A rejected input must leave a message and a usable root.
        if (GetErrorText().IsEmpty() || !Info.GetRootNode().IsValid())
            abort();
        GetErrorText() = "";
        return 0;
    }

    // Errors here escape and end the run: a loaded tree must always save and load again.
    if (Info.Save(Saved.c_str()) != 0)
        abort();
    TStructuredInfo Reloaded;
    Reloaded.Load(Saved.c_str());
    if (!SameTree(Info.GetRootNode(), Reloaded.GetRootNode()))
        abort();
    return 0;
}
