/*
 * Linux network helpers: testing whether a TCP port can be listened on, holding a per-port
 * abstract Unix socket as a claim, and choosing the machine's IPv4 addresses. ListAdapters merges
 * the getifaddrs entries of each interface by name and marks those with a default route read from
 * /proc/net/route through DefaultRouteInterfaces. SelectAddresses then filters that list, using
 * IsVirtualName to skip virtual interfaces.
 */
#include "KNetLayer.h"

#include <algorithm>
#include <cstddef>
#include <arpa/inet.h>
#include <cstdlib>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>
#include <netdb.h>
#include <netpacket/packet.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace KNetLayer {

bool IsPortFree(const std::string& host, int port)
{
    addrinfo hints {};
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const std::string service = std::to_string(port);
    // An empty host passes null, so with AI_PASSIVE the wildcard address is tried; a failed lookup
    // reports the port as busy.
    if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &result) != 0)
        return false;

    // IPv4 is preferred over IPv6 whatever order getaddrinfo returns; with neither family found
    // the port counts as busy.
    const addrinfo* chosen = nullptr;
    for (const addrinfo* a = result; a && !chosen; a = a->ai_next)
        if (a->ai_family == AF_INET)
            chosen = a;
    for (const addrinfo* a = result; a && !chosen; a = a->ai_next)
        if (a->ai_family == AF_INET6)
            chosen = a;

    bool free = false;
    if (chosen) {
        const int fd = socket(chosen->ai_family, chosen->ai_socktype | SOCK_CLOEXEC, chosen->ai_protocol);
        if (fd >= 0) {
            // As the workers do: connections of a past run in TIME_WAIT do not
            // make the port busy, a listening socket does.
            const int on = 1;
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            // Free only when both bind and listen succeed; the socket is closed at once, leaving
            // the port to the caller.
            free = bind(fd, chosen->ai_addr, chosen->ai_addrlen) == 0 && listen(fd, 512) == 0;
            close(fd);
        }
    }
    freeaddrinfo(result);
    return free;
}

int ClaimPort(int port)
{
    // The returned descriptor is the claim: while it stays open, binding the same name again
    // fails, so -1 means another holder or a socket failure.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Abstract: sun_path begins with a zero byte and names nothing on disk.
    const std::string name = "orpex-http-port-" + std::to_string(port);
    // The address was zeroed, so sun_path[0] stays zero; the length counts that byte and the name
    // with no terminator, as abstract names match by exact length.
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool IsVirtualName(const std::string& name)
{
    static const char* const kVirtual[] = {
        "VMware Network Adapter", "vEthernet", "docker", "veth", "virbr",
    };
    for (const char* v : kVirtual)
        if (name.find(v) != std::string::npos)
            return true;
    return false;
}

void SelectAddresses(const std::vector<Adapter>& adapters, std::vector<std::string>& out)
{
    // Only appends: entries already in out stay, and the size before decides whether anything was
    // added.
    const size_t before = out.size();
    for (const Adapter& a : adapters) {
        // Example: an up Ethernet adapter with a 6-byte hardware address and a default route gives
        // all its IPv4 addresses.
        if (!a.up || a.loopback || a.hardwareAddressLength != 6 || !a.hasGateway || IsVirtualName(a.name))
            continue;
        out.insert(out.end(), a.ipv4.begin(), a.ipv4.end());
    }
    if (out.size() != before)
        return;
    // Fallback when nothing qualified: the first IPv4 address of the first up, non-loopback,
    // non-virtual adapter, so at most one is added.
    for (const Adapter& a : adapters) {
        if (a.up && !a.loopback && !IsVirtualName(a.name) && !a.ipv4.empty()) {
            out.push_back(a.ipv4.front());
            return;
        }
    }
}

std::vector<std::string> DefaultRouteInterfaces(const std::string& routeTable)
{
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    // (addresses in hexadecimal, network byte order); the first line names them.
    std::vector<std::string> names;
    std::istringstream lines(routeTable);
    std::string line;
    // The header line is read and dropped.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags;
        // Lines without four fields are skipped.
        if (!(fields >> iface >> destination >> gateway >> flags))
            continue;
        const unsigned long dest = std::strtoul(destination.c_str(), nullptr, 16);
        const unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        // Example: destination 00000000 with flags 0003 (RTF_UP and RTF_GATEWAY) lists the
        // interface; each name appears once.
        if (dest == 0 && (fl & RTF_UP) && (fl & RTF_GATEWAY)
            && std::find(names.begin(), names.end(), iface) == names.end())
            names.push_back(iface);
    }
    return names;
}

std::vector<Adapter> ListAdapters()
{
    std::vector<Adapter> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return adapters;

    std::string routeTable;
    {
        // An unreadable file gives an empty table, so no adapter has a gateway and SelectAddresses
        // falls back.
        std::ifstream route("/proc/net/route");
        std::ostringstream text;
        text << route.rdbuf();
        routeTable = text.str();
    }
    const std::vector<std::string> gateways = DefaultRouteInterfaces(routeTable);

    // getifaddrs yields one entry per address family, so entries are merged by name; each returned
    // reference is used only before the next call, which may grow the vector.
    auto adapterOf = [&adapters](const char* name) -> Adapter& {
        for (Adapter& a : adapters)
            if (a.name == name)
                return a;
        adapters.emplace_back();
        adapters.back().name = name;
        return adapters.back();
    };

    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_name)
            continue;
        Adapter& a = adapterOf(i->ifa_name);
        // Each entry of an interface sets its flags again; up needs both IFF_UP and IFF_RUNNING.
        a.up = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING);
        a.loopback = i->ifa_flags & IFF_LOOPBACK;
        a.hasGateway = std::find(gateways.begin(), gateways.end(), a.name) != gateways.end();
        // An entry without an address still records the adapter and its flags.
        if (!i->ifa_addr)
            continue;
        if (i->ifa_addr->sa_family == AF_PACKET) {
            // The link-layer entry carries the hardware address length, 6 for Ethernet, which
            // SelectAddresses requires.
            a.hardwareAddressLength = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr)->sll_halen;
        } else if (i->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                a.ipv4.emplace_back(text);
        }
    }
    freeifaddrs(list);
    return adapters;
}

}
