/*
 * Mounts, fills and unmounts a USB stick by running shell commands. Connect and Disconnect take
 * their answer from IsConnected, which looks at what is mounted, and not from the status of the
 * mount or unmount; Write goes by the status of the copy.
 */
#include "app/usb_device.h"

#include "YRB_YTL/process.h"
#include "app/filesystem_globals.h"

#include <cstdio>

namespace
{

const char USB_FOLDER[] = "/mnt/usb";
const char* const USB_STICK_SLOTS[] = {"sda1", "sdb1", "sdc1", "sdd1", "sde1", "sdf1"};

// A shorter target names no folder of the stick.
const size_t MIN_TARGET_LENGTH = 8;

YString SlotDevice(const char* pszSlot)
{
    return YString("/dev/") + pszSlot;
}

void MountStick()
{
    for (const char* pszSlot : USB_STICK_SLOTS)
        if (RunShellCommand("mount -t vfat %s %s", {SlotDevice(pszSlot), USB_FOLDER}) == 0)
            return;
}

} // namespace

bool USBDevice::Connect()
{
    if (!IsConnected())
        MountStick();
    // MountStick does not report whether a slot worked, so the state is asked again.
    if (!IsConnected())
        return false;
    // The status is ignored, because mkdir also fails when the folder is already there.
    RunShellCommand("mkdir %s", {USB_EXPORT_FOLDER});
    return true;
}

bool USBDevice::Write(const YString& Source, bool bRecursive, YString Target)
{
    if (!IsConnected())
        return false;
    // "/mnt/usb" has exactly 8 characters and is kept, while "/mnt" with 4 is replaced by the
    // export folder.
    if (Target.GetLength() < MIN_TARGET_LENGTH)
        Target = USB_EXPORT_FOLDER;
    // "--": a name from outside that begins with "-" is still a name.
    const YString Command =
        FormatShellCommand(bRecursive ? "cp -r -- %s %s" : "cp --preserve=mode,timestamps -- %s %s",
                           {Source, Target});
    printf("USBDevice::Write(): before: system(%s)\n", static_cast<const char*>(Command));
    const int iStatus = RunShellCommand(Command);
    printf("USBDevice::Write(): after: system(...)=%u.\n", static_cast<unsigned>(iStatus));
    return iStatus == 0;
}

bool USBDevice::Disconnect()
{
    UnmountFolder(USB_FOLDER);
    return !IsConnected();
}

bool USBDevice::IsConnected() const
{
    const YString Device = MountedDevice(USB_FOLDER);
    for (const char* pszSlot : USB_STICK_SLOTS)
        if (Device == SlotDevice(pszSlot))
            return true;
    return false;
}
