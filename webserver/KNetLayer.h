#pragma once
#include <string>
#include <vector>

// Linux side of what the web server asks the operating system: whether a port
// is free, and which IPv4 addresses a phone on the LAN can reach.
namespace KNetLayer {

// True when a stream socket (with address reuse, as the server uses) can be
// bound to host:port and listen there
// (backlog 512). The first IPv4 result of the name is tried, else the first
// IPv6 one; an empty host means the wildcard address.
bool IsPortFree(const std::string& host, int port);

// The workers listen with port reuse, so two servers of this program that
// probe the same free port at the same instant could both listen on it. A
// server first claims the port: a name in the network namespace's abstract
// socket space that only one process can hold, given back when the returned
// descriptor is closed (or the process ends). -1 when another holds it.
int ClaimPort(int port);

// One network interface as the address filter sees it.
struct Adapter
{
    std::string name;
    bool up = false;                 // administratively up and running
    bool loopback = false;
    int hardwareAddressLength = 0;   // 6 for Ethernet and Wi-Fi
    bool hasGateway = false;         // a default route goes through it
    std::vector<std::string> ipv4;   // dotted addresses, in the system's order
};

// Interfaces whose name marks them as virtual (hypervisor and container
// bridges); their addresses are not reachable from the LAN.
bool IsVirtualName(const std::string& name);

// Appends the usable addresses of adapters to out: up, not loopback, a 6-byte
// hardware address, a default gateway and not virtual. When none passes,
// appends the first IPv4 address of an up, non-loopback, non-virtual adapter,
// so a machine without a gateway still gets an address.
void SelectAddresses(const std::vector<Adapter>& adapters, std::vector<std::string>& out);

// Interface names that carry a default route, read from the text of
// /proc/net/route.
std::vector<std::string> DefaultRouteInterfaces(const std::string& routeTable);

// The machine's interfaces (getifaddrs), gateways from /proc/net/route.
std::vector<Adapter> ListAdapters();

}
