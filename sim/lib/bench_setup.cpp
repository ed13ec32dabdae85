// The bench's set-up: makes the bench's namespaces, lays the simulated unit
// out in them with direct system calls and hands over to bench_inside.sh,
// which runs the command as the first process of the bench. Every test on
// the bench starts one, so the set-up is one process instead of a few dozen
// mount, mkdir, ln, cp and ip processes. sim/bench builds it on first use.
//
//   bench_setup --sim FOLDER [--data FOLDER] [--program FILE]
//               [--save-journal FILE] [--keep PATH]... [--device NAME]...
//               -- COMMAND [ARGUMENT]...
//   bench_setup --make-disk NAME TYPE
//   bench_setup --clean-shut-down
//   bench_setup --reset-disks
//
// The first form is what sim/bench runs once it has checked its options;
// the second, run by the stand-in tools on the bench, gives a disk a fresh,
// empty file system of the type; the third, run on the bench before the
// program starts, leaves the disks as a clean shut-down does (sim/bench's
// option of the same name); the fourth, run by tests that share one bench,
// puts the disks back as the bench starts with them.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <linux/veth.h>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// The bench's own state, as $BENCH_STATE; disks/NAME holds a disk's files,
// types/NAME its file-system type.
const char STATE_FOLDER[] = "/run/bench";
const char DISK_OPTIONS[] = "mode=0755,size=256m";
// The project disk is larger where BENCH_PROJECT_DISK_MB says so, for a run
// that records more than the unit's disk holds (make soak).
const char PROJECT_DISK[] = "hdc1";
const char PROJECT_DISK_SIZE_VARIABLE[] = "BENCH_PROJECT_DISK_MB";

// The unit's disk comes formatted; no stick is plugged in.
const char* const FORMATTED_DISKS[] = {"hdc1", "hdc2", "hdc3", "hdc4"};
const char FORMATTED_TYPE[] = "ext2";
// The system partition holds root's home folder, where the unit keeps its
// predefined configuration.
const char SYSTEM_HOME_FOLDER[] = "hdc2/root";
// What a unit that has run before keeps: its configuration and settings on
// the configuration partition and as the predefined copies, and, once shut
// down cleanly, the marker beside them.
const char CONFIG_DISK_FOLDER[] = "hdc3";
const char* const CONFIG_FILES[] = {"main.conf", "settings.conf"};
const char CLEAN_SHUT_DOWN_MARKER[] = "hda1_ok";
const char PROGRAM_FOLDER[] = "/root/mon1";

const char* const MOUNT_POINTS[] = {"hda1", "hda2", "hda3", "hda4", "usb"};
const char* const HOST_DEVICES[] = {"null", "zero", "full", "random", "urandom", "tty"};

// Folders laid over by the bench: none of them can be kept.
const char* const LAID_OVER[] = {"/", "/dev", "/mnt", "/root", "/run"};

// How long the bench waits for its link to come up: only a hang ends it.
const unsigned LINK_UP_WAIT_US = 1000;
const unsigned LINK_UP_WAITS = 120000;
const int FAILED_STATUS = 125;
const int REFUSED_STATUS = 77;

// What a failed step spoils, for its message.
std::string g_Task = "setting up the unit";

[[noreturn]] void Fail(const std::string& What, int iStatus = FAILED_STATUS)
{
    fprintf(stderr, "bench: %s\n", What.c_str());
    exit(iStatus);
}

// BENCH_TRACE=1 in the environment lists the steps on standard error.
const bool TRACE = getenv("BENCH_TRACE") && *getenv("BENCH_TRACE");

// Ends the set-up with the system's reason when a step did not succeed.
void Check(bool bDone, const std::string& What)
{
    if (!bDone)
        Fail(g_Task + " failed: " + What + ": " + strerror(errno));
    if (TRACE)
        fprintf(stderr, "+ %s\n", What.c_str());
}

void Mount(const std::string& Source, const std::string& Target, const char* pszType,
           unsigned long ulFlags, const char* pszOptions)
{
    Check(mount(Source.c_str(), Target.c_str(), pszType, ulFlags, pszOptions) == 0,
          "mount " + Source + " on " + Target);
}

void MakeFolder(const std::string& Path, mode_t Mode = 0777)
{
    Check(mkdir(Path.c_str(), Mode) == 0, "mkdir " + Path);
}

// mkdir -p
void MakeFolders(const std::string& Path)
{
    for (size_t szSlash = Path.find('/', 1);; szSlash = Path.find('/', szSlash + 1))
    {
        const std::string Folder = Path.substr(0, szSlash);
        if (mkdir(Folder.c_str(), 0777) != 0)
            Check(errno == EEXIST, "mkdir -p " + Path);
        if (szSlash == std::string::npos)
            return;
    }
}

void WriteFile(const std::string& Path, const std::string& Text)
{
    const int iFd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    Check(iFd >= 0, "create " + Path);
    const bool bWritten = write(iFd, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
    Check(close(iFd) == 0 && bWritten, "write " + Path);
}

void Link(const char* pszTarget, const std::string& Path)
{
    Check(symlink(pszTarget, Path.c_str()) == 0, "ln -s " + std::string(pszTarget) + " " + Path);
}

bool IsBelow(const std::string& Path, const std::string& Folder)
{
    return Path.compare(0, Folder.size() + 1, Folder + "/") == 0;
}

std::string Canonical(const std::string& Path)
{
    char* pszCanonical = realpath(Path.c_str(), nullptr);
    if (!pszCanonical)
        Fail(Path + ": " + strerror(errno));
    const std::string Result = pszCanonical;
    free(pszCanonical);
    return Result;
}

bool IsFolder(const std::string& Path)
{
    struct stat Status;
    return stat(Path.c_str(), &Status) == 0 && S_ISDIR(Status.st_mode);
}

std::string DiskOptions(const std::string& Name)
{
    const char* pszSize = getenv(PROJECT_DISK_SIZE_VARIABLE);
    if (Name != PROJECT_DISK || !pszSize || !*pszSize)
        return DISK_OPTIONS;
    const std::string Size = pszSize;
    if (Size.size() > 9 || Size.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(Size) == 0)
        Fail(std::string(PROJECT_DISK_SIZE_VARIABLE) + " must be a number of MB, not \"" + Size +
             "\"");
    return "mode=0755,size=" + Size + "m";
}

// A disk's files live in a tmpfs of their own in the bench's state, so a
// partition keeps its files while unmounted and reports its own free space.
// Its source is the device path, which is how mount points are recognised.
void MakeDisk(const std::string& State, const std::string& Name, const std::string& Type)
{
    const std::string Folder = State + "/disks/" + Name;
    if (umount(Folder.c_str()) != 0 && errno != EINVAL && errno != ENOENT)
        fprintf(stderr, "bench: umount %s: %s\n", Folder.c_str(), strerror(errno));
    MakeFolders(Folder);
    Mount("/dev/" + Name, Folder, "tmpfs", 0, DiskOptions(Name).c_str());
    WriteFile(State + "/types/" + Name, Type + "\n");
}

struct TOptions
{
    std::string Sim, Data, Program, SaveJournal, WorkingFolder;
    std::vector<std::string> Keep, Devices;
    std::vector<char*> Command;
    bool bCleanShutDown = false;
};

TOptions ReadOptions(int iCount, char** ppszArguments)
{
    TOptions Options;
    int i = 1;
    for (; i + 1 < iCount && strcmp(ppszArguments[i], "--") != 0; i += 2)
    {
        if (strcmp(ppszArguments[i], "--clean-shut-down") == 0)
        {
            Options.bCleanShutDown = true;
            --i;
            continue;
        }
        const std::string Name = ppszArguments[i], Value = ppszArguments[i + 1];
        if (Name == "--sim")
            Options.Sim = Value;
        else if (Name == "--data")
            Options.Data = Value;
        else if (Name == "--program")
            Options.Program = Value;
        else if (Name == "--save-journal")
            Options.SaveJournal = Value;
        else if (Name == "--keep")
            Options.Keep.push_back(Value);
        else if (Name == "--device")
            Options.Devices.push_back(Value);
        else
            Fail("bench_setup: unknown option " + Name);
    }
    if (Options.Sim.empty() || i + 1 >= iCount)
        Fail("bench_setup: needs --sim FOLDER and a command (sim/bench runs it)");
    Options.Command.assign(ppszArguments + i + 1, ppszArguments + iCount);
    Options.Command.push_back(nullptr);
    return Options;
}

// Every host path the bench is given, in canonical form, so that one lying
// below a folder the bench lays over is bound back there. A path inside
// another kept path comes back with it.
std::vector<std::string> KeptPaths(TOptions& Options)
{
    Options.Sim = Canonical(Options.Sim);
    char* pszWorkingFolder = getcwd(nullptr, 0);
    Check(pszWorkingFolder != nullptr, "getcwd");
    Options.WorkingFolder = pszWorkingFolder;
    free(pszWorkingFolder);

    std::vector<std::string> Paths = {Options.Sim.substr(0, Options.Sim.rfind('/')),
                                      Options.WorkingFolder};
    Options.Data = IsFolder(Options.Data) ? Canonical(Options.Data) : std::string();
    if (!Options.Program.empty())
        Options.Program = Canonical(Options.Program);
    const char* pszTemporary = getenv("TMPDIR");
    if (pszTemporary && IsFolder(pszTemporary))
        Paths.push_back(Canonical(pszTemporary));
    if (!Options.SaveJournal.empty())
    {
        const size_t szSlash = Options.SaveJournal.rfind('/');
        const std::string Folder = szSlash == std::string::npos ? std::string(".")
                                   : szSlash == 0               ? std::string("/")
                                                  : Options.SaveJournal.substr(0, szSlash);
        Paths.push_back(Canonical(Folder));
        Options.SaveJournal = Paths.back() + "/" + Options.SaveJournal.substr(szSlash + 1);
    }
    const std::string Command = Options.Command.front();
    if (Command.find('/') != std::string::npos && access(Command.c_str(), F_OK) == 0)
        Paths.push_back(Canonical(Command));
    for (const std::string* pPath : {&Options.Data, &Options.Program})
        if (!pPath->empty())
            Paths.push_back(*pPath);
    for (const std::string& Path : Options.Keep)
        Paths.push_back(Canonical(Path));

    std::sort(Paths.begin(), Paths.end());
    std::vector<std::string> Kept;
    for (const std::string& Path : Paths)
    {
        const bool bLaidOver =
            std::find(std::begin(LAID_OVER), std::end(LAID_OVER), Path) != std::end(LAID_OVER);
        const bool bInside = std::any_of(Kept.begin(), Kept.end(),
                                         [&](const std::string& Outer)
                                         { return Path == Outer || IsBelow(Path, Outer); });
        if (!bLaidOver && !bInside)
            Kept.push_back(Path);
    }
    return Kept;
}

// The namespaces: a user namespace with root mapped to the caller, and in
// it the bench's own mounts, network and processes.
void EnterNamespaces()
{
    const uid_t Uid = getuid();
    const gid_t Gid = getgid();
    if (unshare(CLONE_NEWUSER) != 0)
        Fail(std::string("this machine refuses user namespaces: ") + strerror(errno),
             REFUSED_STATUS);
    const std::pair<const char*, std::string> Maps[] = {
        {"/proc/self/setgroups", "deny"},
        {"/proc/self/uid_map", "0 " + std::to_string(Uid) + " 1"},
        {"/proc/self/gid_map", "0 " + std::to_string(Gid) + " 1"},
    };
    for (const auto& Map : Maps)
    {
        const int iFd = open(Map.first, O_WRONLY | O_CLOEXEC);
        const bool bWritten = iFd >= 0 && write(iFd, Map.second.data(), Map.second.size()) ==
                                              static_cast<ssize_t>(Map.second.size());
        if (!bWritten)
            Fail(std::string("this machine refuses user namespaces: ") + Map.first + ": " +
                     strerror(errno),
                 REFUSED_STATUS);
        close(iFd);
    }
    Check(unshare(CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWPID) == 0, "unshare");
}

// This process stays outside the bench's process namespace and ends with the
// status of the bench's first process, or by the signal that ended it.
[[noreturn]] void WaitForTheBench(pid_t Bench)
{
    int iStatus = 0;
    while (waitpid(Bench, &iStatus, 0) < 0)
        Check(errno == EINTR, "waitpid");
    if (WIFEXITED(iStatus))
        exit(WEXITSTATUS(iStatus));
    const int iSignal = WTERMSIG(iStatus);
    signal(iSignal, SIG_DFL);
    sigset_t Signals;
    sigemptyset(&Signals);
    sigaddset(&Signals, iSignal);
    sigprocmask(SIG_UNBLOCK, &Signals, nullptr);
    kill(getpid(), iSignal);
    Fail("the bench ended by signal " + std::to_string(iSignal));
}

// A message to the kernel's routing interface, built up attribute by
// attribute.
class TNetlinkMessage
{
public:
    TNetlinkMessage(unsigned short uType, unsigned short uFlags)
    {
        Header()->nlmsg_len = NLMSG_LENGTH(0);
        Header()->nlmsg_type = uType;
        Header()->nlmsg_flags = static_cast<unsigned short>(NLM_F_REQUEST | NLM_F_ACK | uFlags);
    }

    nlmsghdr* Header() { return reinterpret_cast<nlmsghdr*>(m_Buffer); }

    void* Append(const void* pData, size_t szLength)
    {
        char* pAt = m_Buffer + NLMSG_ALIGN(Header()->nlmsg_len);
        if (pAt + NLMSG_ALIGN(szLength) > m_Buffer + sizeof m_Buffer)
            Fail(g_Task + " failed: a network request grew too long");
        memcpy(pAt, pData, szLength);
        Header()->nlmsg_len = static_cast<unsigned>(pAt - m_Buffer + szLength);
        return pAt;
    }

    void AppendLinkHeader(unsigned uFlags = 0, unsigned uChange = 0)
    {
        ifinfomsg Link = {};
        Link.ifi_family = AF_UNSPEC;
        Link.ifi_flags = uFlags;
        Link.ifi_change = uChange;
        Append(&Link, sizeof Link);
    }

    rtattr* Attribute(unsigned short uType, const void* pData = nullptr, size_t szLength = 0)
    {
        rtattr Header = {static_cast<unsigned short>(RTA_LENGTH(szLength)), uType};
        rtattr* pAttribute = static_cast<rtattr*>(Append(&Header, sizeof Header));
        if (szLength)
            Append(pData, szLength);
        return pAttribute;
    }

    void AppendName(const char* pszName) { Attribute(IFLA_IFNAME, pszName, strlen(pszName) + 1); }

    // A nested attribute spans everything appended since it was begun.
    void End(rtattr* pNest)
    {
        pNest->rta_len = static_cast<unsigned short>(m_Buffer + Header()->nlmsg_len -
                                                     reinterpret_cast<char*>(pNest));
    }

private:
    alignas(nlmsghdr) char m_Buffer[512] = {};
};

class TNetlink
{
public:
    TNetlink() : m_iFd(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE))
    {
        Check(m_iFd >= 0, "netlink socket");
    }
    ~TNetlink() { close(m_iFd); }
    TNetlink(const TNetlink&) = delete;
    TNetlink& operator=(const TNetlink&) = delete;

    void Send(TNetlinkMessage& Message, const std::string& What)
    {
        Check(send(m_iFd, Message.Header(), Message.Header()->nlmsg_len, 0) >= 0, What);
        alignas(nlmsghdr) char Answer[1024];
        const ssize_t iLength = recv(m_iFd, Answer, sizeof Answer, 0);
        Check(iLength >= static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr))), What);
        const nlmsghdr* pHeader = reinterpret_cast<const nlmsghdr*>(Answer);
        const nlmsgerr* pError = static_cast<const nlmsgerr*>(NLMSG_DATA(pHeader));
        errno = pHeader->nlmsg_type == NLMSG_ERROR ? -pError->error : EPROTO;
        Check(errno == 0, What);
    }

private:
    int m_iFd;
};

class TLayout
{
public:
    explicit TLayout(const TOptions& Options, const std::vector<std::string>& Kept)
        : m_Options(Options), m_Kept(Kept)
    {
    }

    void LayOut()
    {
        // Folders laid over would hide the build tree, the data or the
        // working folder when they lie below; each is held open here and
        // bound back in its place.
        for (const std::string& Path : m_Kept)
            m_KeptFd.push_back(Open(Path));
        LayOutState();
        // The network namespace's own view of its interfaces.
        Mount("sysfs", "/sys", "sysfs", 0, nullptr);
        LayOutDevices();
        for (const char* pszName : FORMATTED_DISKS)
            MakeDisk(STATE_FOLDER, pszName, FORMATTED_TYPE);
        MakeFolder(std::string(STATE_FOLDER) + "/disks/" + SYSTEM_HOME_FOLDER);
        LayOutMountPoints();
        LayOutProgramFolder();
        if (m_Options.bCleanShutDown)
            LayOutCleanShutDown(STATE_FOLDER);
        LayOutNetwork();
        for (int iFd : m_KeptFd)
            close(iFd);
    }

    // The disks of a unit that was shut down cleanly: the configuration
    // files of the program folder as the unit's own and predefined copies,
    // and the marker.
    static void LayOutCleanShutDown(const std::string& State)
    {
        const std::string Disks = State + "/disks/";
        for (const char* pszFolder : {CONFIG_DISK_FOLDER, SYSTEM_HOME_FOLDER})
            for (const char* pszFile : CONFIG_FILES)
                CopyEntry(std::string(PROGRAM_FOLDER) + "/" + pszFile,
                          Disks + pszFolder + "/" + pszFile);
        WriteFile(Disks + CONFIG_DISK_FOLDER + "/" + CLEAN_SHUT_DOWN_MARKER, "");
    }

private:
    static int Open(const std::string& Path)
    {
        const int iFd = open(Path.c_str(), O_PATH | O_CLOEXEC);
        Check(iFd >= 0, "open " + Path);
        return iFd;
    }

    void LayOver(const std::string& Folder, const char* pszMode)
    {
        Mount("bench", Folder, "tmpfs", 0, pszMode);
        for (size_t i = 0; i < m_Kept.size(); ++i)
        {
            const std::string& Path = m_Kept[i];
            if (!IsBelow(Path, Folder))
                continue;
            struct stat Status;
            Check(fstat(m_KeptFd[i], &Status) == 0, "stat " + Path);
            if (S_ISDIR(Status.st_mode))
            {
                MakeFolders(Path);
            }
            else
            {
                MakeFolders(Path.substr(0, Path.rfind('/')));
                WriteFile(Path, "");
            }
            Mount("/proc/self/fd/" + std::to_string(m_KeptFd[i]), Path, nullptr, MS_BIND, nullptr);
        }
    }

    // The bench's own state: journal, scripted results, disks.
    void LayOutState()
    {
        LayOver("/run", "mode=0755");
        const std::string State = STATE_FOLDER;
        MakeFolder(State);
        for (const char* pszFolder : {"/calls", "/types", "/disks"})
            MakeFolder(State + pszFolder);
        WriteFile(State + "/journal", "");
        WriteFile(State + "/script", "");
    }

    // A private /dev: the harmless host devices, ptys of its own, and plain
    // files for the unit's block devices, so a redirect onto a device lands
    // on the bench. The GPS ports are links a test points at its pty;
    // unplugged they lead nowhere.
    void LayOutDevices()
    {
        const int iHostDev = Open("/dev");
        LayOver("/dev", "mode=0755");
        for (const char* pszNode : HOST_DEVICES)
        {
            const std::string Node = std::string("/dev/") + pszNode;
            WriteFile(Node, "");
            Mount("/proc/self/fd/" + std::to_string(iHostDev) + "/" + pszNode, Node, nullptr,
                  MS_BIND, nullptr);
        }
        close(iHostDev);
        MakeFolder("/dev/pts");
        MakeFolder("/dev/shm");
        Mount("devpts", "/dev/pts", "devpts", 0, "newinstance,ptmxmode=0666,mode=0620");
        Link("pts/ptmx", "/dev/ptmx");
        Mount("shm", "/dev/shm", "tmpfs", 0, "mode=1777");
        Link("/proc/self/fd", "/dev/fd");
        Link("fd/0", "/dev/stdin");
        Link("fd/1", "/dev/stdout");
        Link("fd/2", "/dev/stderr");
        for (const std::string& Name : m_Options.Devices)
            WriteFile("/dev/" + Name, "");
        Link("unplugged", "/dev/ttyUSB0");
        Link("unplugged", "/dev/ttyUSB1");
    }

    // Mount points stay read-only and empty until a disk is mounted on them.
    void LayOutMountPoints()
    {
        LayOver("/mnt", "mode=0755");
        for (const char* pszName : MOUNT_POINTS)
        {
            const std::string Folder = std::string("/mnt/") + pszName;
            MakeFolder(Folder);
            Mount("unmounted", Folder, "tmpfs", MS_RDONLY, "mode=0755");
        }
    }

    // The program folder: a copy of the data, so the program cannot change
    // the source tree, and the program itself.
    void LayOutProgramFolder()
    {
        LayOver("/root", "mode=0700");
        MakeFolder(PROGRAM_FOLDER);
        Mount("mon1", PROGRAM_FOLDER, "tmpfs", 0, "mode=0755");
        if (!m_Options.Data.empty())
            CopyFolder(m_Options.Data, PROGRAM_FOLDER);
        const std::string& Program = m_Options.Program;
        if (!Program.empty())
        {
            const std::string Shown =
                std::string(PROGRAM_FOLDER) + "/" + Program.substr(Program.rfind('/') + 1);
            WriteFile(Shown, "");
            Mount(Program, Shown, nullptr, MS_BIND, nullptr);
        }
    }

    // cp -R --preserve=mode,timestamps FROM/. TO/
    static void CopyFolder(const std::string& From, const std::string& To)
    {
        DIR* pFolder = opendir(From.c_str());
        Check(pFolder != nullptr, "read " + From);
        while (const dirent* pEntry = readdir(pFolder))
        {
            const std::string Name = pEntry->d_name;
            if (Name != "." && Name != "..")
                CopyEntry(From + "/" + Name, To + "/" + Name);
        }
        closedir(pFolder);
        KeepModeAndTimes(From, To);
    }

    static void CopyEntry(const std::string& From, const std::string& To)
    {
        struct stat Status;
        Check(lstat(From.c_str(), &Status) == 0, "stat " + From);
        if (S_ISDIR(Status.st_mode))
        {
            MakeFolder(To, 0700);
            CopyFolder(From, To);
        }
        else if (S_ISREG(Status.st_mode))
        {
            CopyFile(From, To, Status);
        }
        else if (S_ISLNK(Status.st_mode))
        {
            std::string Target(static_cast<size_t>(Status.st_size) + 1, '\0');
            const ssize_t iLength = readlink(From.c_str(), &Target[0], Target.size());
            Check(iLength >= 0 && static_cast<size_t>(iLength) < Target.size(), "readlink " + From);
            Target.resize(static_cast<size_t>(iLength));
            Link(Target.c_str(), To);
            const timespec Times[2] = {Status.st_atim, Status.st_mtim};
            Check(utimensat(AT_FDCWD, To.c_str(), Times, AT_SYMLINK_NOFOLLOW) == 0, "touch " + To);
        }
        else
        {
            Fail(g_Task + " failed: " + From + " is no file, folder or link");
        }
    }

    static void CopyFile(const std::string& From, const std::string& To, const struct stat& Status)
    {
        const int iFrom = open(From.c_str(), O_RDONLY | O_CLOEXEC);
        Check(iFrom >= 0, "read " + From);
        const int iTo = open(To.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        Check(iTo >= 0, "create " + To);
        char Buffer[65536];
        ssize_t iRead;
        while ((iRead = read(iFrom, Buffer, sizeof Buffer)) > 0)
            Check(write(iTo, Buffer, static_cast<size_t>(iRead)) == iRead, "write " + To);
        Check(iRead == 0, "read " + From);
        const timespec Times[2] = {Status.st_atim, Status.st_mtim};
        Check(fchmod(iTo, Status.st_mode & 07777) == 0 && futimens(iTo, Times) == 0,
              "keep the mode and times of " + To);
        close(iFrom);
        Check(close(iTo) == 0, "write " + To);
    }

    static void KeepModeAndTimes(const std::string& From, const std::string& To)
    {
        struct stat Status;
        Check(stat(From.c_str(), &Status) == 0, "stat " + From);
        const timespec Times[2] = {Status.st_atim, Status.st_mtim};
        Check(chmod(To.c_str(), Status.st_mode & 07777) == 0 &&
                  utimensat(AT_FDCWD, To.c_str(), Times, 0) == 0,
              "keep the mode and times of " + To);
    }

    // The CU link: a veth pair whose unit end is "eth0"; the CU side is
    // "cu0" in the same namespace. No IPv6, so the link carries only what
    // the unit and the CU send.
    static void LayOutNetwork()
    {
        TNetlink Netlink;
        SetUp(Netlink, "lo");
        AddVethPair(Netlink);
        for (const char* pszLink : {"eth0", "cu0"})
        {
            DisableIPv6(pszLink);
            SetUp(Netlink, pszLink);
        }
        for (const char* pszLink : {"eth0", "cu0"})
            AwaitUp(pszLink);
    }

    // A link set up carries nothing until the kernel has taken its carrier
    // up, a moment later and longer on a loaded machine: a frame sent before
    // is dropped. The bench starts once the link is up, or fails.
    static void AwaitUp(const char* pszLink)
    {
        const std::string Path = std::string("/sys/class/net/") + pszLink + "/operstate";
        for (unsigned uWait = 0; FirstLine(Path) != "up"; ++uWait)
        {
            Check(uWait < LINK_UP_WAITS, std::string("bring ") + pszLink + " up");
            usleep(LINK_UP_WAIT_US);
        }
    }

    static std::string FirstLine(const std::string& Path)
    {
        char szText[64] = {};
        const int iFd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        Check(iFd >= 0, "open " + Path);
        const ssize_t iRead = read(iFd, szText, sizeof szText - 1);
        close(iFd);
        const std::string Text(szText, iRead > 0 ? static_cast<size_t>(iRead) : 0);
        return Text.substr(0, Text.find('\n'));
    }

    // A kernel without IPv6 has no such setting and carries none anyway.
    static void DisableIPv6(const char* pszLink)
    {
        const std::string Setting =
            std::string("/proc/sys/net/ipv6/conf/") + pszLink + "/disable_ipv6";
        if (access(Setting.c_str(), F_OK) == 0)
            WriteFile(Setting, "1");
    }

    static void SetUp(TNetlink& Netlink, const char* pszLink)
    {
        TNetlinkMessage Message(RTM_NEWLINK, 0);
        Message.AppendLinkHeader(IFF_UP, IFF_UP);
        Message.AppendName(pszLink);
        Netlink.Send(Message, std::string("ip link set ") + pszLink + " up");
    }

    static void AddVethPair(TNetlink& Netlink)
    {
        const unsigned char Unit[6] = {0x02, 0, 0, 0, 0, 0x01};
        const unsigned char CU[6] = {0x02, 0, 0, 0, 0, 0x02};
        TNetlinkMessage Message(RTM_NEWLINK, NLM_F_CREATE | NLM_F_EXCL);
        Message.AppendLinkHeader();
        Message.AppendName("eth0");
        Message.Attribute(IFLA_ADDRESS, Unit, sizeof Unit);
        rtattr* pInfo = Message.Attribute(IFLA_LINKINFO);
        Message.Attribute(IFLA_INFO_KIND, "veth", 4);
        rtattr* pData = Message.Attribute(IFLA_INFO_DATA);
        rtattr* pPeer = Message.Attribute(VETH_INFO_PEER);
        Message.AppendLinkHeader();
        Message.AppendName("cu0");
        Message.Attribute(IFLA_ADDRESS, CU, sizeof CU);
        Message.End(pPeer);
        Message.End(pData);
        Message.End(pInfo);
        Netlink.Send(Message, "ip link add eth0 type veth peer name cu0");
    }

    const TOptions& m_Options;
    const std::vector<std::string>& m_Kept;
    std::vector<int> m_KeptFd;
};

// The first process of the bench's process namespace: lays the unit out
// and becomes bench_inside.sh, which runs the command.
[[noreturn]] void StartTheBench(const TOptions& Options, const std::vector<std::string>& Kept)
{
    // Mounts made here stay on the bench, and the bench's process
    // namespace gets a /proc of its own.
    Mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    Mount("none", "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr);
    Mount("proc", "/proc", "proc", MS_NOSUID | MS_NOEXEC | MS_NODEV, nullptr);
    TLayout(Options, Kept).LayOut();

    Check(setenv("BENCH_STATE", STATE_FOLDER, 1) == 0, "setenv");
    const std::string Inside = Options.Sim + "/lib/bench_inside.sh";
    std::vector<const char*> Arguments = {"/bin/bash",
                                          Inside.c_str(),
                                          "--cwd",
                                          Options.WorkingFolder.c_str(),
                                          "--save-journal",
                                          Options.SaveJournal.c_str(),
                                          "--"};
    Arguments.insert(Arguments.end(), Options.Command.begin(), Options.Command.end());
    execv(Arguments.front(), const_cast<char* const*>(Arguments.data()));
    Check(false, "run " + Inside);
    exit(FAILED_STATUS);
}

int StartBench(int iCount, char** ppszArguments)
{
    TOptions Options = ReadOptions(iCount, ppszArguments);
    const std::vector<std::string> Kept = KeptPaths(Options);
    EnterNamespaces();

    // An interrupt or a termination is for the bench's processes; this one
    // waits for them.
    sigset_t Signals, Previous;
    sigemptyset(&Signals);
    sigaddset(&Signals, SIGINT);
    sigaddset(&Signals, SIGTERM);
    sigprocmask(SIG_BLOCK, &Signals, &Previous);
    const pid_t Bench = fork();
    Check(Bench >= 0, "fork");
    if (Bench > 0)
        WaitForTheBench(Bench);

    sigprocmask(SIG_SETMASK, &Previous, nullptr);
    // The bench ends with the process that started it.
    Check(prctl(PR_SET_PDEATHSIG, SIGKILL) == 0, "prctl");
    StartTheBench(Options, Kept);
}

// The bench's state folder. Only ever on the bench: in the first user
// namespace (every uid maps to itself) the forms that work on the bench
// would mount on the host.
std::string StateOnTheBench()
{
    const char* pszState = getenv("BENCH_STATE");
    FILE* pMap = fopen("/proc/self/uid_map", "r");
    unsigned long ulInside = 0, ulOutside = 0, ulCount = 0;
    const bool bOwnNamespace = pMap &&
                               fscanf(pMap, "%lu %lu %lu", &ulInside, &ulOutside, &ulCount) == 3 &&
                               ulCount != 4294967295UL;
    if (pMap)
        fclose(pMap);
    if (!pszState || !*pszState || !bOwnNamespace)
        Fail("not on the simulated unit (run the command through sim/bench)");
    return pszState;
}

int MakeDiskOnTheBench(const std::string& Name, const std::string& Type)
{
    const std::string State = StateOnTheBench();
    g_Task = "making the disk " + Name;
    MakeDisk(State, Name, Type);
    return 0;
}

int ShutDownCleanlyOnTheBench()
{
    const std::string State = StateOnTheBench();
    g_Task = "leaving the disks as after a clean shut-down";
    TLayout::LayOutCleanShutDown(State);
    return 0;
}

std::vector<std::string> FolderEntries(const std::string& Folder)
{
    std::vector<std::string> Names;
    DIR* pFolder = opendir(Folder.c_str());
    Check(pFolder != nullptr, "read " + Folder);
    while (const dirent* pEntry = readdir(pFolder))
    {
        const std::string Name = pEntry->d_name;
        if (Name != "." && Name != "..")
            Names.push_back(Name);
    }
    closedir(pFolder);
    return Names;
}

bool IsFormattedDisk(const std::string& Name)
{
    for (const char* pszDisk : FORMATTED_DISKS)
        if (Name == pszDisk)
            return true;
    return false;
}

// Every disk as the bench starts: the unit's disk formatted and empty, no
// stick or CD, nothing written onto a device file, no time set. The disks
// must not be mounted any more; a disk's files that a folder still shows
// stay there.
int ResetDisksOnTheBench()
{
    const std::string State = StateOnTheBench();
    g_Task = "resetting the disks";
    for (const std::string& Name : FolderEntries(State + "/disks"))
    {
        if (IsFormattedDisk(Name))
            continue;
        const std::string Folder = State + "/disks/" + Name;
        Check(umount(Folder.c_str()) == 0 || errno == EINVAL, "umount " + Folder);
        Check(rmdir(Folder.c_str()) == 0, "rmdir " + Folder);
        Check(unlink((State + "/types/" + Name).c_str()) == 0 || errno == ENOENT,
              "rm " + State + "/types/" + Name);
    }
    for (const char* pszName : FORMATTED_DISKS)
        MakeDisk(State, pszName, FORMATTED_TYPE);
    MakeFolder(State + "/disks/" + SYSTEM_HOME_FOLDER);
    // The unit's block devices are the only plain files in the bench's /dev.
    for (const std::string& Name : FolderEntries("/dev"))
    {
        const std::string Device = "/dev/" + Name;
        struct stat Status;
        if (lstat(Device.c_str(), &Status) == 0 && S_ISREG(Status.st_mode) && Status.st_size > 0)
            Check(truncate(Device.c_str(), 0) == 0, "truncate " + Device);
    }
    for (const char* pszClock : {"/clock", "/hwclock"})
        Check(unlink((State + pszClock).c_str()) == 0 || errno == ENOENT, "rm " + State + pszClock);
    return 0;
}

} // namespace

int main(int iCount, char** ppszArguments)
{
    if (iCount == 4 && strcmp(ppszArguments[1], "--make-disk") == 0)
        return MakeDiskOnTheBench(ppszArguments[2], ppszArguments[3]);
    if (iCount == 2 && strcmp(ppszArguments[1], "--clean-shut-down") == 0)
        return ShutDownCleanlyOnTheBench();
    if (iCount == 2 && strcmp(ppszArguments[1], "--reset-disks") == 0)
        return ResetDisksOnTheBench();
    return StartBench(iCount, ppszArguments);
}
