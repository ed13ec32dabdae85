#ifndef TESTS_SUPPORT_SETTINGS_DISK_H
#define TESTS_SUPPORT_SETTINGS_DISK_H

// The configuration disk as the settings screens save to it, on the bench.

#include "support/bench_test.h"

#include <filesystem>
#include <string>

inline const std::string SAVED_SETTINGS = "/mnt/hda3/settings.conf";

// Whether a screen saved the settings.
inline bool Saved()
{
    return std::filesystem::exists(SAVED_SETTINGS);
}

// The disk on "/mnt/hda3", without a "settings.conf" while it is mounted: a
// test starts with nothing saved and leaves nothing for the next one.
class TSettingsDisk
{
public:
    TSettingsDisk() { std::filesystem::remove_all(SAVED_SETTINGS); }
    ~TSettingsDisk() { std::filesystem::remove_all(SAVED_SETTINGS); }
    TSettingsDisk(const TSettingsDisk&) = delete;
    TSettingsDisk& operator=(const TSettingsDisk&) = delete;

private:
    TMountedDisk m_Disk{"/dev/hdc3", "/mnt/hda3"};
};

#endif
