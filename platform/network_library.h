#pragma once
// The HTTP library is set up once for the process, before any transfer and
// before threads start, and released at exit. The program's start-up and the
// test main hold one NetworkLibraryScope for the life of the process.

// Initialises the library (every feature); later calls do nothing.
void InitNetworkLibrary();
// Releases what InitNetworkLibrary set up; only after the last transfer.
void CleanupNetworkLibrary();

class NetworkLibraryScope {
public:
    NetworkLibraryScope() { InitNetworkLibrary(); }
    ~NetworkLibraryScope() { CleanupNetworkLibrary(); }
    NetworkLibraryScope(const NetworkLibraryScope&) = delete;
    NetworkLibraryScope& operator=(const NetworkLibraryScope&) = delete;
};
