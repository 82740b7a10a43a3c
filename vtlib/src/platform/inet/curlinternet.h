// The internet layer over libcurl: the network transport behind core's internet seam.
#pragma once

#include <string>

namespace TS50
{
// Installs the libcurl transport as core's internet (once per process; later calls change nothing).
// Every transfer has its own easy handle; proxies come from the environment; TLS peers and host names are
// verified; only http and https are spoken, redirects included.
void InstallCurlInternet();

// The schemes a transfer that starts at url may be redirected to: https only from https, either from http.
const char* RedirectProtocols(const std::string& url);
} // namespace TS50
