#include "app/usb_device.h"

#include "YRB_YTL/process.h"

#include <cstdio>

namespace
{

const char USB_FOLDER[] = "/mnt/usb";
const char* const USB_STICK_SLOTS[] = {"sda1", "sdb1", "sdc1", "sdd1", "sde1", "sdf1"};

// A shorter target names no folder of the stick.
const size_t MIN_TARGET_LENGTH = 8;

} // namespace

bool USBDevice::Connect()
{
    for (const char* pszSlot : USB_STICK_SLOTS)
    {
        const YString Device = YString("/dev/") + pszSlot;
        if (RunShellCommand("mount -t vfat %s %s", {Device, USB_FOLDER}) == 0)
        {
            m_bConnected = true;
            break;
        }
    }
    if (m_bConnected)
        RunShellCommand("mkdir %s", {USB_EXPORT_FOLDER});
    return m_bConnected;
}

bool USBDevice::Write(const YString& Source, bool bRecursive, YString Target)
{
    if (!m_bConnected)
        return false;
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
    if (RunShellCommand("umount %s", {USB_FOLDER}) == 0)
        m_bConnected = false;
    return !m_bConnected;
}
