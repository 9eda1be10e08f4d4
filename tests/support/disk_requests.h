#pragma once
// What this thread asks of the disk while a DiskRequestLog lives: each flush
// of a file to the disk (fsync, fdatasync) and each write-out of a file's
// bytes that waits until the disk has them (sync_file_range with a wait), with
// the file's size then. A test program that uses the log has its own
// definitions of those calls, which stand before the C library's for the
// whole program: they note the call when a log lives and make it.
#include <sys/types.h>

#include <ostream>
#include <vector>

struct DiskRequest {
    enum class Kind { Flush, WriteOut };
    Kind kind;
    off_t fileBytes;
    bool operator==(const DiskRequest&) const = default;
};

// As a failed expectation shows it.
inline void PrintTo(const DiskRequest& request, std::ostream* out)
{
    *out << (request.kind == DiskRequest::Kind::Flush ? "flush of a file of " : "write-out of a file of ")
         << request.fileBytes << " bytes";
}

class DiskRequestLog {
public:
    DiskRequestLog();
    ~DiskRequestLog();
    DiskRequestLog(const DiskRequestLog&) = delete;
    DiskRequestLog& operator=(const DiskRequestLog&) = delete;
    std::vector<DiskRequest> requests;
};
