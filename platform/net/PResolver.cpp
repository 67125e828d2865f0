/*
 * Answers questions about host names, mail exchangers and the local network through the C
 * library's resolver, the interface list and the Linux routing table, handing results back in the
 * caller's buffers. The functions share no state, and system lists are freed after the needed
 * bytes are copied out. PResolverQueryMX yields a raw DNS message, which the caller walks with
 * PResolverSkipName and PResolverExpandName.
 */
#include "platform/net/PResolver.h"

#include <arpa/nameser.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <resolv.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

int PResolveHostIPv4(const char* name, unsigned char (*out)[4], int max)
{
    if (!name || !*name || max <= 0)
        return 0;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo lists the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0)
        return 0;
    int count = 0;
    for (addrinfo* a = list; a && count < max; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr)
            continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
        bool seen = false;
        // Repeats are dropped and the resolver's order is kept. The bytes are in network order, so
        // out[i][0] is the first number of the dotted form.
        for (int i = 0; i < count && !seen; ++i)
            seen = std::memcmp(out[i], &address, 4) == 0;
        if (!seen)
            std::memcpy(out[count++], &address, 4);
    }
    freeaddrinfo(list);
    return count;
}

bool PResolveHostCanonicalName(const char* name, char* out, size_t size)
{
    if (!name || !*name || size == 0)
        return false;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0)
        return false;
    // The canonical name is given on the first entry only. A name longer than the buffer is cut
    // and still counts as found.
    const bool ok = list && list->ai_canonname && *list->ai_canonname;
    if (ok)
        std::snprintf(out, size, "%s", list->ai_canonname);
    freeaddrinfo(list);
    return ok;
}

bool PResolveAddressName(const unsigned char address[4], char* out, size_t size)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    std::memcpy(&a.sin_addr, address, 4);
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name fail; otherwise the call would succeed with the
    // address as digits.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&a), sizeof a, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
        return false;
    std::snprintf(out, size, "%s", host);
    return true;
}

int PResolverQueryMX(const char* domain, unsigned char* answer, int size)
{
    // Gives the same -1 as a failed res_query, so callers need one test.
    if (!domain || !*domain)
        return -1;
    return res_query(domain, ns_c_in, ns_t_mx, answer, size);
}

int PResolverExpandName(const unsigned char* message, const unsigned char* end, const unsigned char* name,
                        char* out, int size)
{
    // The start of the message is needed because compressed names point back into it by offset.
    // The result is the bytes the name takes up at its place, not the text's length: a bare
    // two-byte pointer gives 2.
    return dn_expand(message, end, name, out, size);
}

int PResolverSkipName(const unsigned char* name, const unsigned char* end)
{
    return dn_skipname(name, end);
}

bool PGetPrimaryHardwareAddress(unsigned char out[6])
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        // AF_PACKET entries carry the link-layer address. The first one that passes these tests
        // wins, in list order.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        const sockaddr_ll* link = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
        // Shorter addresses would not fill out; of longer ones the first 6 bytes are taken.
        if (link->sll_halen < 6)
            continue;
        std::memcpy(out, link->sll_addr, 6);
        found = true;
    }
    freeifaddrs(list);
    return found;
}

// Judged by the presence of an IPv4 default route; nothing is sent.
bool PNetworkReachable()
{
    FILE* f = std::fopen("/proc/net/route", "re");
    if (!f)
        return false;
    char line[512];
    bool found = false;
    // Header first; then interface, destination, gateway ... in hex.
    if (std::fgets(line, sizeof line, f))
        while (!found && std::fgets(line, sizeof line, f)) {
            char name[64];
            // Starts at a value other than 0, as 0 is what marks the default route: the field
            // 00000000 parses to 0 and ends the search.
            unsigned long destination = 1;
            if (std::sscanf(line, "%63s %lx", name, &destination) == 2 && destination == 0)
                found = true;
        }
    std::fclose(f);
    return found;
}
