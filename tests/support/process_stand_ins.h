#pragma once
// Stand-ins that tests put in place of the world outside the process: a disk
// that takes no more, folders that refuse changes even to root, a folder on
// another file system, a desktop that opens nothing, and the environment of a
// copy of a test program that runs on the X display.
#include "platform/shell_open.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QProcessEnvironment>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// While it lives, no file of the process may grow past the limit: a write
// beyond it fails as on a full disk (its signal is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool IsActive() const { return active_; }

private:
    rlimit old_ {};
    void (*previousHandler_)(int) = nullptr;
    bool active_ = false;
};

// While it lives, the thread that made it, and every thread it starts
// meanwhile, is held to the files' permissions even when it runs as root:
// a file without read permission cannot be read, as on a disk whose files
// the user may not read.
class PermissionsHeld {
public:
    PermissionsHeld()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0; // this thread
        if (syscall(SYS_capget, &header_, old_) != 0)
            return;
        __user_cap_data_struct held[2] = { old_[0], old_[1] };
        held[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active_ = syscall(SYS_capset, &header_, held) == 0;
    }
    ~PermissionsHeld()
    {
        if (active_)
            syscall(SYS_capset, &header_, old_);
    }
    PermissionsHeld(const PermissionsHeld&) = delete;
    PermissionsHeld& operator=(const PermissionsHeld&) = delete;
    bool IsActive() const { return active_; }

private:
    __user_cap_header_struct header_ {};
    __user_cap_data_struct old_[2] {};
    bool active_ = false;
};

// Sets the mode of the folder and of every folder below it (a native path).
inline void SetFolderModes(const QString& root, mode_t mode)
{
    QStringList folders { root };
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders.append(it.next());
    for (const QString& folder : folders)
        ::chmod(QFile::encodeName(folder).constData(), mode);
}

// Whether a folder of mode 555 made beside the native path refuses a new
// entry to this thread (with PermissionsHeld, also when it runs as root).
inline bool FoldersOf555RefuseChanges(const QString& beside)
{
    const QString probe = beside + QStringLiteral(" 试探");
    QDir().mkpath(probe);
    SetFolderModes(probe, 0555);
    const bool refused = !QDir().mkdir(probe + QStringLiteral("/x"));
    SetFolderModes(probe, 0755);
    QDir(probe).removeRecursively();
    return refused;
}

// In a child process (forked, so it has one thread): puts a file system of
// its own (a small tmpfs) on the folder (a native path, made when missing),
// as another disk mounted there, seen by this process alone. The child gets a
// mount namespace of its own, as root or through a user namespace; false
// where the system allows neither.
inline bool MountOwnFileSystemOn(const QString& folder)
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        // The user's own ids, as root of the new namespace.
        const auto put = [](const char* file, const QByteArray& text) {
            const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
            const bool written = fd >= 0 && ::write(fd, text.constData(), text.size()) == text.size();
            if (fd >= 0)
                ::close(fd);
            return written;
        };
        if (!put("/proc/self/setgroups", "deny")
            || !put("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
            || !put("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
            return false;
    }
    // Nothing mounted here reaches the other processes' view.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    QDir().mkpath(folder);
    return ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=16m") == 0;
}

// Runs check in a child process that first makes mounts of its own (mount
// says false where the system allows none: the test is then skipped), so
// that nothing mounted reaches other processes. The child's failures fail
// the test; the caller returns when IsSkipped() or HasFailure().
inline void CheckInChildWithOwnMounts(const std::function<bool()>& mount, const std::function<void()>& check)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!mount())
            _exit(77);
        check();
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "this system lets no test mount a file system of its own";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are above";
}

// Takes every address the desktop would open, so that nothing leaves the test.
class DesktopStandIn {
public:
    DesktopStandIn()
    {
        SetDesktopOpener([this](const QUrl& url) {
            Opened.append(url);
            return true;
        });
    }
    ~DesktopStandIn() { SetDesktopOpener(nullptr); }
    DesktopStandIn(const DesktopStandIn&) = delete;
    DesktopStandIn& operator=(const DesktopStandIn&) = delete;
    QList<QUrl> Opened;
};

// The environment of a child program on the X display. The X platform's GL
// driver is unloaded before the leak report at exit, so what it keeps for the
// process's life can be neither told apart nor suppressed; memory errors
// still end the child with a failure.
inline QProcessEnvironment XDisplayEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    return environment;
}
