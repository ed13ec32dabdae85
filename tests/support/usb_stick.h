#ifndef TESTS_SUPPORT_USB_STICK_H
#define TESTS_SUPPORT_USB_STICK_H

// The USB stick of the bench (yrb_test_folder ... ON_BENCH): a folder's
// files as the stick in the first slot holds them.

#include "YRB_YTL/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A stick in the first slot holding what the folder holds, together with
// the files named (below the folder, each holding as many bytes as its
// name has characters), and what it holds once unmounted.
class TStick
{
public:
    explicit TStick(const std::string& Folder, const std::vector<std::string>& Files = {})
    {
        std::filesystem::create_directories(Folder);
        for (const std::string& Name : Files)
        {
            const std::filesystem::path Path = Folder + "/" + Name;
            std::filesystem::create_directories(Path.parent_path());
            std::ofstream(Path, std::ios::binary) << std::string(Name.size(), 'x');
        }
        EXPECT_EQ(0, RunShellCommand("tar -cf /dev/sda1 -C %s .", {Folder.c_str()}));
    }

    static std::string Path(const std::string& Name)
    {
        return std::string(getenv("BENCH_STATE")) + "/disks/sda1/" + Name;
    }
};

#endif
