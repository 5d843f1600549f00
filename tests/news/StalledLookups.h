#pragma once

namespace quillon::test
{
// Name lookups (getaddrinfo, as the network library makes them) of this one host name block
// until released, or for 10 s at most, and then fail: a name server that does not answer.
inline constexpr const char* stalledHostName = "stalled-lookup.test";

// Lookups of the stalled name entered so far.
int stalledLookupsEntered();
// Lookups of the stalled name still blocked.
int stalledLookupsBlocked();
// Lets every blocked lookup fail now, and the ones after it at once.
void releaseStalledLookups();
} // namespace quillon::test
