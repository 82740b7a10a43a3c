// The machine's identifier: from the first network adapter's address, else a random one.
#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>
#include <functional>

namespace TS50
{
// Fills the eight-byte hardware address field of the first network adapter; false when there is no
// adapter list. Tests put their own in place with SetAdapterAddressSource.
using TAdapterAddressSource = std::function<bool(uint8_t address[8])>;
void SetAdapterAddressSource(TAdapterAddressSource source);

// Sixteen printable characters naming the machine: from the first adapter's address, else from a new
// random identifier (which then changes at every start).
TSharedString ComputeComputerId();

// The text made from eight source bytes (b6 and b7 are replaced by copies of b3 and b4).
TSharedString ComputerIdFromBytes(const uint8_t bytes[8]);
} // namespace TS50
