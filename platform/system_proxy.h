#pragma once
// The system's proxy setting, which on this platform lives in the usual
// environment variables: https_proxy (or HTTPS_PROXY) for https addresses,
// http_proxy for http addresses (only the lower-case name, as other HTTP
// tools read it), and no_proxy (or NO_PROXY) for the hosts that go direct.
#include "platform/runtime_types.h"

// The proxy address for a request to url, as the variable holds it; empty
// when no variable names one for the url's scheme or no_proxy covers its host.
Text SystemProxyServer(const Text& url);

// Whether a no_proxy list (comma-separated host names or domain suffixes,
// "*" for every host) covers host.
bool NoProxyCoversHost(const Text& noProxyList, const Text& host);
