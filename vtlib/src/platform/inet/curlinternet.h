// The internet layer over libcurl: the network transport behind core's internet seam.
#pragma once

namespace TS50
{
// Installs the libcurl transport as core's internet (once per process; later calls change nothing).
// Every transfer has its own easy handle; proxies come from the environment; TLS peers and host names are
// verified; only http and https are spoken, redirects included.
void InstallCurlInternet();
} // namespace TS50
