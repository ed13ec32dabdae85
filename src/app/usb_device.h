#ifndef YRB_APP_USB_DEVICE_H
#define YRB_APP_USB_DEVICE_H

// The USB stick of the file screen's export and import, on "/mnt/usb".

#include "YRB_YTL/ystring.h"

// The stick's folder for exported files.
const char USB_EXPORT_FOLDER[] = "/mnt/usb/VORDAX";

class USBDevice
{
public:
    // Mounts the stick (the first of the slots sda1 ... sdf1 that takes)
    // unless one is mounted already, and makes the export folder; true when
    // it is connected.
    bool Connect();
    // Copies the source into the target (a target of fewer than 8
    // characters: the export folder), the source's folder tree with
    // bRecursive, else the file with its mode and time stamps. Any name,
    // whatever characters it holds, reaches cp as that one name. False when
    // not connected or the copy failed.
    bool Write(const YString& Source, bool bRecursive, YString Target);
    // Unmounts the stick; true when it is no longer connected. A stick that
    // did not unmount (a file on it still open) stays connected: what was
    // written to it may not have reached it yet, so it must not be pulled.
    bool Disconnect();

    // Whether a stick is mounted on "/mnt/usb", whoever mounted it: the
    // mount table is asked each time, since a stick left mounted by an
    // earlier command stays there, and the system upgrade mounts and
    // unmounts it on its own.
    bool IsConnected() const;
};

#endif
