/*
 * Takes the place of three C library calls so that a test can see its thread's disk requests. Each
 * notes the request in the thread's log, if one lives, then enters the kernel through syscall,
 * since calling the function by name would come back here.
 */
#include "tests/support/disk_requests.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

thread_local DiskRequestLog* currentLog = nullptr;

void Note(DiskRequest::Kind kind, int fd)
{
    if (currentLog == nullptr)
        return;
    struct stat info { };
    ::fstat(fd, &info);
    currentLog->requests.push_back({ kind, info.st_size });
}

} // namespace

DiskRequestLog::DiskRequestLog()
{
    currentLog = this;
}

DiskRequestLog::~DiskRequestLog()
{
    currentLog = nullptr;
}

extern "C" int fsync(int fd)
{
    Note(DiskRequest::Kind::Flush, fd);
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    Note(DiskRequest::Kind::Flush, fd);
    return int(::syscall(SYS_fdatasync, fd));
}

extern "C" int sync_file_range(int fd, off64_t offset, off64_t bytes, unsigned int flags)
{
    // Without this flag the call doesn't wait for the write to finish, so it isn't noted.
    if ((flags & SYNC_FILE_RANGE_WAIT_AFTER) != 0)
        Note(DiskRequest::Kind::WriteOut, fd);
    return int(::syscall(SYS_sync_file_range, fd, offset, bytes, flags));
}
