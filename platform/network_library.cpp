/*
 * Pairs curl's global set-up and clean-up through one flag guarded by one mutex.
 */
#include "platform/network_library.h"

#include <curl/curl.h>

#include <mutex>

namespace {
std::mutex initLock;
bool initialised = false;
} // namespace

void InitNetworkLibrary()
{
    std::lock_guard<std::mutex> guard(initLock);
    if (initialised)
        return;
    // A failed set-up leaves the flag false, so the next call tries again.
    initialised = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
}

void CleanupNetworkLibrary()
{
    std::lock_guard<std::mutex> guard(initLock);
    if (!initialised)
        return;
    curl_global_cleanup();
    initialised = false;
}
