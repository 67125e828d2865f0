#pragma once

#include <cstddef>
#include <cstdint>

#include "library/core/LProcess.h"
#include "library/net/LIPSocket.h"

// From an address text ("host" or "host:port") to an open TCP connection,
// IPv4 only, as long operations (0 connected, 1 stopped, 2 failed); and a
// few facts about the local machine's network.

// One IPv4 socket address, 16 bytes; 255.255.255.255 is "no address".
struct LIPAddressWithPort {
    uint8_t m_length = 0;
    uint8_t m_family = 2;
    uint16_t m_port = 0;       // network order
    uint8_t m_address[4] = {}; // network order
    uint8_t m_zero[8] = {};

    void Set(const uint8_t address[4], uint16_t port);
    uint16_t GetPort() const;
    // The domain's mail exchanger (port 25), or the host itself with the
    // port given after a colon; 0.0.0.0 when nothing resolves.
    void EmailMXLookup(const char* domain);
};
static_assert(sizeof(LIPAddressWithPort) == 16);

struct LIPAddressMultiHomed {
    static constexpr int kMaxAddresses = 6;

    uint64_t m_count = 0;
    uint8_t m_addresses[kMaxAddresses][4] = {};

    // A dotted IPv4 text gives itself; a name the resolver's addresses in
    // its order, at most six; none when nothing resolves.
    void Resolve(const char* host);
};

struct LIPAddressMultiHomedWithPort {
    uint16_t m_port = 0; // host order
    LIPAddressMultiHomed m_list;
};

// The hardware address of the machine's first network interface; zero
// when it cannot be read.
struct LMACAddress {
    LMACAddress();
    uint8_t m_bytes[6];
};

// The platform's mail-preference access; there is none here, so it never
// opens.
struct LInternetConfig {
    ~LInternetConfig();
    bool Open();
    void* m_instance = nullptr;
};

// The port after the first ":" (16 bits), or the default; the host before
// it into a 260-byte buffer.
uint16_t SplitPortFromAddr(const char* address, char* host, uint16_t defaultPort);
// True when the dotted text is an IPv4 address, stored in network order.
bool LIPParseDotted(const char* text, uint8_t address[4]);

LProcessResult ProcessConnect(LProcessInterface& process, LIPSocketTCP& socket, const LIPAddressWithPort& address,
                              unsigned ms);
LProcessResult ProcessConnect(LProcessInterface& process, LIPSocketTCP& socket,
                              const LIPAddressMultiHomedWithPort& addresses, unsigned ms);
LProcessResult ProcessConnect(LProcessInterface& process, LSSLSocketTCP& socket, const char* host,
                              const LIPAddressWithPort& address, unsigned ms);
LProcessResult ProcessConnect(LProcessInterface& process, LSSLSocketTCP& socket, const char* host,
                              const LIPAddressMultiHomedWithPort& addresses, unsigned ms);
// Resolve and connect by list; no TLS handshake.
template <class T>
LProcessResult ProcessConnect(LProcessInterface& process, LSSLSocketTCP& socket, const T* address,
                              uint16_t defaultPort, unsigned ms, bool flag);
template <>
LProcessResult ProcessConnect<char>(LProcessInterface& process, LSSLSocketTCP& socket, const char* address,
                                    uint16_t defaultPort, unsigned ms, bool flag);

// Races all addresses at once; the first to connect wins.
LProcessResult ProcessConnectMultihomedFastest(LProcessInterface& process, LIPSocketTCP& socket,
                                               const LIPAddressMultiHomedWithPort& addresses, unsigned ms,
                                               int& winner);
// The race, skipped while the winner remembered for the address text
// ("TCPConnection" settings) is within its back-off window.
LProcessResult ProcessConnectMultihomedToFastest(LProcessInterface& process, LIPSocketTCP& socket,
                                                 const char* address, uint16_t defaultPort, unsigned ms);

// The first MX record's exchange name of a DNS answer into a 260-byte
// buffer; false when the answer holds none or is malformed.
bool LIPParseMXAnswer(const unsigned char* answer, int length, char* host);

void LIPGetLocalFQDN(char* out);
bool GetLocalHostPrivateIP(uint8_t out[4]);
bool IsIPPrivate(const uint8_t address[4]);
bool LInternetNetworkingConnected();
int LInternetNetworkingConnectionTypeGet();
