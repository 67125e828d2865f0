#pragma once

#include <cstddef>

// The system resolver, IPv4 only, called synchronously.

// The addresses of a name in the resolver's order (network order), at most
// max; the count stored.
int PResolveHostIPv4(const char* name, unsigned char (*out)[4], int max);
// The official name of a host name or of an address; false when the
// lookup fails.
bool PResolveHostCanonicalName(const char* name, char* out, size_t size);
bool PResolveAddressName(const unsigned char address[4], char* out, size_t size);
// A query for the MX records (class IN) of the domain; the answer's length,
// or -1.
int PResolverQueryMX(const char* domain, unsigned char* answer, int size);
// A compressed name of a DNS message expanded into out; the bytes of the
// name in the message, or -1.
int PResolverExpandName(const unsigned char* message, const unsigned char* end, const unsigned char* name,
                        char* out, int size);
// The bytes of a compressed name, or -1.
int PResolverSkipName(const unsigned char* name, const unsigned char* end);
// The hardware address of the first interface that has one (not
// loopback); false when none can be read.
bool PGetPrimaryHardwareAddress(unsigned char out[6]);
// Whether the system has a route to the outside (a default route).
bool PNetworkReachable();
