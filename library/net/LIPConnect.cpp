#include "library/net/LIPConnect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/core/LSettings.h"
#include "platform/net/PResolver.h"

namespace {

constexpr unsigned kConnectStepMs = 200;
constexpr const char* kConnectionSection = "TCPConnection";
// The back-off of a remembered winner: 3.5 days, doubled per repeat win.
constexpr int64_t kConnectionWindowSeconds = 302400;

uint64_t ConnectNowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

sockaddr_in ToSockaddr(const LIPAddressWithPort& address)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = address.m_port;
    std::memcpy(&a.sin_addr, address.m_address, 4);
    return a;
}

bool IsNoAddress(const LIPAddressWithPort& address)
{
    return address.m_address[0] == 255 && address.m_address[1] == 255 && address.m_address[2] == 255 &&
           address.m_address[3] == 255;
}

void SetNonBlocking(int fd)
{
    int on = 1;
    ioctl(fd, FIONBIO, &on);
}

// A non-blocking connect waited for in steps: 0, 1 or 2 (the caller
// closes on anything but 0).
LProcessResult ConnectAndWait(LProcessInterface& process, int fd, const LIPAddressWithPort& address, unsigned ms)
{
    if (IsNoAddress(address))
        return LProcessResultFailed;
    const sockaddr_in a = ToSockaddr(address);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
        return LProcessResultDone;
    if (errno != EINPROGRESS)
        return LProcessResultFailed;
    unsigned remaining = ms;
    for (;;) {
        pollfd p = {fd, POLLOUT, 0};
        const int n = poll(&p, 1, static_cast<int>(kConnectStepMs));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return LProcessResultFailed;
        if (n > 0)
            return p.revents == POLLOUT ? LProcessResultDone : LProcessResultFailed;
        if (process.IsToStop())
            return LProcessResultStopped;
        if (remaining <= kConnectStepMs)
            return LProcessResultFailed;
        remaining -= kConnectStepMs;
    }
}

// A text and a suffix into a 260-byte buffer, cut at 259 characters.
void CopyCut(char* out, const char* text, const char* suffix = "")
{
    size_t n = 0;
    for (const char* p = text ? text : ""; *p && n < 259; ++p)
        out[n++] = *p;
    for (const char* p = suffix; *p && n < 259; ++p)
        out[n++] = *p;
    out[n] = 0;
}

void FormatDotted(char* out, size_t size, const uint8_t a[4])
{
    std::snprintf(out, size, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
}

} // namespace

void LIPAddressWithPort::Set(const uint8_t address[4], uint16_t port)
{
    m_length = 0;
    m_family = 2;
    m_port = htons(port);
    std::memcpy(m_address, address, 4);
    std::memset(m_zero, 0, sizeof m_zero);
}

uint16_t LIPAddressWithPort::GetPort() const
{
    return ntohs(m_port);
}

bool LIPParseDotted(const char* text, uint8_t address[4])
{
    in_addr a;
    if (!text || inet_pton(AF_INET, text, &a) != 1)
        return false;
    std::memcpy(address, &a, 4);
    return true;
}

uint16_t SplitPortFromAddr(const char* address, char* host, uint16_t defaultPort)
{
    std::snprintf(host, 260, "%s", address ? address : "");
    char* colon = std::strchr(host, ':');
    if (!colon)
        return defaultPort;
    *colon = 0;
    return static_cast<uint16_t>(std::atoi(colon + 1));
}

void LIPAddressMultiHomed::Resolve(const char* host)
{
    m_count = 0;
    uint8_t dotted[4];
    if (LIPParseDotted(host, dotted)) {
        std::memcpy(m_addresses[0], dotted, 4);
        m_count = 1;
        return;
    }
    const int n = PResolveHostIPv4(host, m_addresses, kMaxAddresses);
    m_count = n > 0 ? static_cast<uint64_t>(n) : 0;
}

LProcessResult ProcessConnect(LProcessInterface& process, LIPSocketTCP& socket, const LIPAddressWithPort& address,
                              unsigned ms)
{
    socket.CloseSocket();
    if (process.IsToStop())
        return LProcessResultStopped;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return LProcessResultFailed;
    socket.m_socket = fd;
    SetNonBlocking(fd);
    int sendSize = 262144, receiveSize = 524288;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendSize, sizeof sendSize);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveSize, sizeof receiveSize);
    // SIGPIPE: every send here passes MSG_NOSIGNAL.
    const LProcessResult result = ConnectAndWait(process, fd, address, ms);
    if (result != LProcessResultDone)
        socket.CloseSocket();
    return result;
}

LProcessResult ProcessConnect(LProcessInterface& process, LIPSocketTCP& socket,
                              const LIPAddressMultiHomedWithPort& addresses, unsigned ms)
{
    const uint64_t count =
        addresses.m_list.m_count < LIPAddressMultiHomed::kMaxAddresses ? addresses.m_list.m_count
                                                                        : LIPAddressMultiHomed::kMaxAddresses;
    for (uint64_t i = 0; i < count; ++i) {
        LIPAddressWithPort one;
        one.Set(addresses.m_list.m_addresses[i], addresses.m_port);
        const LProcessResult result = ProcessConnect(process, socket, one, ms);
        if (result != LProcessResultFailed)
            return result;
    }
    return LProcessResultFailed;
}

LProcessResult ProcessConnect(LProcessInterface& process, LSSLSocketTCP& socket, const char* host,
                              const LIPAddressWithPort& address, unsigned ms)
{
    socket.CloseSocket();
    socket.SetHostName(host);
    if (process.IsToStop())
        return LProcessResultStopped;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return LProcessResultFailed;
    socket.m_socket = fd;
    SetNonBlocking(fd);
    int sendSize = 262144;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendSize, sizeof sendSize);
    const LProcessResult result = ConnectAndWait(process, fd, address, ms);
    if (result != LProcessResultDone)
        socket.CloseSocket();
    return result;
}

LProcessResult ProcessConnect(LProcessInterface& process, LSSLSocketTCP& socket, const char* host,
                              const LIPAddressMultiHomedWithPort& addresses, unsigned ms)
{
    socket.SetHostName(host);
    const uint64_t count =
        addresses.m_list.m_count < LIPAddressMultiHomed::kMaxAddresses ? addresses.m_list.m_count
                                                                        : LIPAddressMultiHomed::kMaxAddresses;
    for (uint64_t i = 0; i < count; ++i) {
        if (process.IsToStop())
            return LProcessResultStopped;
        LIPAddressWithPort one;
        one.Set(addresses.m_list.m_addresses[i], addresses.m_port);
        const LProcessResult result = ProcessConnect(process, socket, host, one, ms);
        if (result != LProcessResultFailed)
            return result;
    }
    return LProcessResultFailed;
}

template <>
LProcessResult ProcessConnect<char>(LProcessInterface& process, LSSLSocketTCP& socket, const char* address,
                                    uint16_t defaultPort, unsigned ms, bool)
{
    socket.SetHostName(address);
    char host[260];
    LIPAddressMultiHomedWithPort addresses;
    addresses.m_port = SplitPortFromAddr(address, host, defaultPort);
    addresses.m_list.Resolve(host);
    return ProcessConnect(process, socket, host, addresses, ms);
}

LProcessResult ProcessConnectMultihomedFastest(LProcessInterface& process, LIPSocketTCP& socket,
                                               const LIPAddressMultiHomedWithPort& addresses, unsigned ms,
                                               int& winner)
{
    constexpr int kMax = LIPAddressMultiHomed::kMaxAddresses;
    const int count = addresses.m_list.m_count < static_cast<uint64_t>(kMax)
                          ? static_cast<int>(addresses.m_list.m_count)
                          : kMax;
    if (count == 0)
        return LProcessResultFailed;
    int fds[kMax];
    bool pending[kMax];
    for (int i = 0; i < kMax; ++i) {
        fds[i] = -1;
        pending[i] = false;
    }
    auto closeAllBut = [&](int keep) {
        for (int i = 0; i < count; ++i)
            if (i != keep && fds[i] >= 0) {
                close(fds[i]);
                fds[i] = -1;
            }
    };
    auto win = [&](int i) {
        socket.CloseSocket();
        socket.m_socket = fds[i];
        winner = i;
        closeAllBut(i);
        return LProcessResultDone;
    };
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        fds[i] = fd;
        SetNonBlocking(fd);
        LIPAddressWithPort one;
        one.Set(addresses.m_list.m_addresses[i], addresses.m_port);
        const sockaddr_in a = ToSockaddr(one);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
            return win(i);
        if (errno == EINPROGRESS) {
            pending[i] = true;
        } else {
            close(fd);
            fds[i] = -1;
        }
    }
    const uint64_t start = ConnectNowMs();
    for (;;) {
        int waiting = 0;
        pollfd p[kMax];
        int index[kMax];
        for (int i = 0; i < count; ++i)
            if (pending[i]) {
                p[waiting] = {fds[i], POLLOUT, 0};
                index[waiting++] = i;
            }
        if (waiting == 0) {
            closeAllBut(-1);
            return LProcessResultFailed;
        }
        if (process.IsToStop()) {
            closeAllBut(-1);
            return LProcessResultStopped;
        }
        const uint64_t elapsed = ConnectNowMs() - start;
        const uint64_t left = elapsed < ms ? ms - elapsed : 0;
        // In steps, so that a stop request is seen.
        const int step = left < kConnectStepMs ? static_cast<int>(left) : static_cast<int>(kConnectStepMs);
        const int n = poll(p, static_cast<nfds_t>(waiting), step);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n == 0 && left <= kConnectStepMs)) {
            closeAllBut(-1);
            return LProcessResultFailed;
        }
        for (int k = 0; k < waiting; ++k) {
            if (!p[k].revents)
                continue;
            const int i = index[k];
            int error = 0;
            socklen_t size = sizeof error;
            if (getsockopt(fds[i], SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
            if (error == 0)
                return win(i);
            close(fds[i]);
            fds[i] = -1;
            pending[i] = false;
        }
    }
}

LProcessResult ProcessConnectMultihomedToFastest(LProcessInterface& process, LIPSocketTCP& socket,
                                                 const char* address, uint16_t defaultPort, unsigned ms)
{
    char lastCheckKey[260], checkCountKey[260], key[260];
    CopyCut(key, address);
    CopyCut(lastCheckKey, key, "_lastcheck");
    CopyCut(checkCountKey, key, "_checkcount");
    char cached[260];
    LUserSettingGetString(kConnectionSection, key, "", cached);

    char host[260];
    LIPAddressMultiHomedWithPort addresses;
    addresses.m_port = SplitPortFromAddr(key, host, defaultPort);
    addresses.m_list.Resolve(host);

    uint8_t cachedAddress[4];
    if (cached[0] && LIPParseDotted(cached, cachedAddress)) {
        const int64_t lastCheck = LUserSettingGet<long>(kConnectionSection, lastCheckKey, 0);
        int checkCount = LUserSettingGet<int>(kConnectionSection, checkCountKey, 0);
        if (checkCount < 0 || checkCount > 3)
            checkCount = checkCount < 0 ? 0 : 3;
        if (static_cast<int64_t>(time(nullptr)) < lastCheck + (kConnectionWindowSeconds << checkCount)) {
            LIPAddressWithPort direct;
            direct.Set(cachedAddress, addresses.m_port);
            const LProcessResult result = ProcessConnect(process, socket, direct, ms);
            if (result == LProcessResultDone)
                return result;
        }
    }
    int winner = -1;
    const LProcessResult result = ProcessConnectMultihomedFastest(process, socket, addresses, ms, winner);
    if (result != LProcessResultDone)
        return result;
    char dotted[32];
    FormatDotted(dotted, sizeof dotted, addresses.m_list.m_addresses[winner]);
    LUserSettingSetString(kConnectionSection, key, dotted);
    char now[32];
    std::snprintf(now, sizeof now, "%lld", static_cast<long long>(time(nullptr)));
    LUserSettingSetString(kConnectionSection, lastCheckKey, now);
    if (cached[0] && std::strcmp(cached, dotted) == 0) {
        const int checkCount = LUserSettingGet<int>(kConnectionSection, checkCountKey, 0);
        if (checkCount <= 2) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", checkCount < 0 ? 1 : checkCount + 1);
            LUserSettingSetString(kConnectionSection, checkCountKey, text);
        }
    } else {
        LUserSettingSetString(kConnectionSection, checkCountKey, "0");
    }
    return LProcessResultDone;
}

bool LIPParseMXAnswer(const unsigned char* answer, int length, char* host)
{
    if (!answer || length < 12)
        return false;
    const unsigned char* end = answer + length;
    const int questions = (answer[4] << 8) | answer[5];
    const int answers = (answer[6] << 8) | answer[7];
    const unsigned char* p = answer + 12;
    for (int i = 0; i < questions; ++i) {
        const int n = PResolverSkipName(p, end);
        if (n < 0 || end - p < n + 4)
            return false;
        p += n + 4;
    }
    for (int i = 0; i < answers; ++i) {
        char name[1025];
        const int n = PResolverExpandName(answer, end, p, name, sizeof name);
        if (n < 0 || end - p < n + 10)
            return false;
        p += n;
        const int type = (p[0] << 8) | p[1];
        const int dataLength = (p[8] << 8) | p[9];
        p += 10;
        if (end - p < dataLength)
            return false;
        if (type == 15) {
            if (dataLength < 3)
                return false;
            char exchange[1025];
            if (PResolverExpandName(answer, end, p + 2, exchange, sizeof exchange) < 0)
                return false;
            CopyCut(host, exchange);
            return true;
        }
        p += dataLength;
    }
    return false;
}

void LIPAddressWithPort::EmailMXLookup(const char* domain)
{
    char host[260];
    uint16_t port = SplitPortFromAddr(domain, host, 0);
    if (port == 0 && !std::strchr(domain ? domain : "", ':')) {
        port = 25;
        unsigned char answer[512];
        const int n = PResolverQueryMX(host, answer, sizeof answer);
        char exchange[260];
        if (n > 0 && LIPParseMXAnswer(answer, n < 512 ? n : 512, exchange))
            std::memcpy(host, exchange, sizeof host);
    }
    uint8_t address[4] = {0, 0, 0, 0};
    if (!LIPParseDotted(host, address)) {
        unsigned char list[1][4];
        if (PResolveHostIPv4(host, list, 1) == 1)
            std::memcpy(address, list[0], 4);
    }
    Set(address, port);
}

bool IsIPPrivate(const uint8_t a[4])
{
    return a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) || (a[0] == 192 && a[1] == 168) ||
           (a[0] == 169 && a[1] == 254) || (a[0] == 127 && a[1] == 0);
}

bool GetLocalHostPrivateIP(uint8_t out[4])
{
    std::memset(out, 0, 4);
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(flags & IFF_UP) || !(flags & IFF_RUNNING) ||
            (flags & IFF_LOOPBACK) || (flags & IFF_POINTOPOINT))
            continue;
        uint8_t a[4];
        std::memcpy(a, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, 4);
        if (IsIPPrivate(a) && a[0] != 0 && a[0] != 127) {
            std::memcpy(out, a, 4);
            found = true;
        }
    }
    freeifaddrs(list);
    return found;
}

void LIPGetLocalFQDN(char* out)
{
    uint8_t address[4];
    GetLocalHostPrivateIP(address);
    if (PResolveAddressName(address, out, 260))
        return;
    char name[256];
    if (gethostname(name, sizeof name) == 0) {
        name[sizeof name - 1] = 0;
        if (PResolveHostCanonicalName(name, out, 260))
            return;
    }
    std::snprintf(out, 260, "127.0.0.1");
}

LMACAddress::LMACAddress()
{
    std::memset(m_bytes, 0, sizeof m_bytes);
    if (!PGetPrimaryHardwareAddress(m_bytes))
        std::memset(m_bytes, 0, sizeof m_bytes);
}

LInternetConfig::~LInternetConfig()
{
    m_instance = nullptr;
}

bool LInternetConfig::Open()
{
    m_instance = nullptr;
    return false;
}

bool LInternetNetworkingConnected()
{
    return PNetworkReachable();
}

int LInternetNetworkingConnectionTypeGet()
{
    return LInternetNetworkingConnected() ? 1 : 0;
}
