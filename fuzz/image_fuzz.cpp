// libFuzzer target for the image readers. The first input byte picks the
// reader, the rest is the file. Every input must load or fail with the
// library's exception; whatever loads must save and load back in that format.

#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "image/image.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

const char* const EXTENSIONS[] = {"bmp", "tga", "jpg", "png", "tif"};

// Load reads a file, so each input goes through a file of this process's own,
// removed after every input.
std::string ScratchPath(const char* pszExtension)
{
    const char* pszBase = getenv("TMPDIR");
    return std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/image_fuzz_" +
           std::to_string(getpid()) + "." + pszExtension;
}

void WriteFile(const std::string& Path, const uint8_t* pData, size_t szSize)
{
    FILE* pFile = fopen(Path.c_str(), "wb");
    if (!pFile || fwrite(pData, 1, szSize, pFile) != szSize || fclose(pFile) != 0)
        abort();
}

void LoadAndSaveBack(const std::string& Path)
{
    TImage Image;
    try
    {
        Image.Load(Path.c_str());
    }
    catch (const T_YRB_Exception&)
    {
        GetErrorText() = "";
        return;
    }
    if (!Image.HasPixels())
        return;
    Image.Save(Path.c_str(), 90);
    TImage Back(YString(Path.c_str()));
    if (Back.GetPixelCount() != Image.GetPixelCount())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t szSize)
{
    if (szSize == 0)
        return 0;
    const std::string Path = ScratchPath(EXTENSIONS[pData[0] % 5]);
    WriteFile(Path, pData + 1, szSize - 1);
    LoadAndSaveBack(Path);
    remove(Path.c_str());
    return 0;
}
