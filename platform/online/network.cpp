/*
 * Decides whether a URL's host can be reached, from a snapshot of the machine's interfaces and
 * default routes. currentNetwork fills that snapshot from getifaddrs and from two tables under
 * /proc/net, which defaultRoutes parses. canReach takes the host out of the URL with hostOf and
 * weighs it against the snapshot. Parsing and judging work only on values passed in, so made-up
 * tables and views go through the same code as the machine's own. A view is a copy: a later change
 * of the network shows only in a new one.
 */
#include "platform/online/network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace korva::online {
namespace {

// The routing table's flags (linux/route.h, ipv6_route.h).
constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteReject = 0x0200;

// A file that can't be opened reads as "", which defaultRoutes takes as a table without routes.
std::string fileText(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void copyAddress(const sockaddr* from, NetworkAddress::Bytes* to) {
    if (!from) return;
    if (from->sa_family == AF_INET)
        std::memcpy(to->data(), &reinterpret_cast<const sockaddr_in*>(from)->sin_addr, 4);
    else if (from->sa_family == AF_INET6)
        std::memcpy(to->data(), &reinterpret_cast<const sockaddr_in6*>(from)->sin6_addr, 16);
}

// Serves fields of different widths, "00000000" as well as "00". An empty string counts as zero
// too, but a word read with >> is never empty.
bool allZero(const std::string& hex) { return hex.find_first_not_of('0') == std::string::npos; }

// `host` written as numbers: its family and bytes; family 0 for a name.
int numericHost(const std::string& host, NetworkAddress::Bytes* bytes) {
    if (inet_pton(AF_INET, host.c_str(), bytes->data()) == 1) return AF_INET;
    if (inet_pton(AF_INET6, host.c_str(), bytes->data()) == 1) return AF_INET6;
    return 0;
}

// An interface has one entry per address, so one entry that is up is enough. A name with no entry
// counts as down.
bool interfaceUp(const NetworkView& view, const std::string& name) {
    return std::any_of(view.addresses.begin(), view.addresses.end(),
                       [&](const NetworkAddress& a) { return a.interface == name && a.up; });
}

}  // namespace

NetworkView currentNetwork() {
    NetworkView view;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* a = list; a; a = a->ifa_next) {
            NetworkAddress entry;
            entry.interface = a->ifa_name ? a->ifa_name : "";
            // Both flags are needed: an interface can be switched on (IFF_UP) while its link is
            // not working (no IFF_RUNNING).
            entry.up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
            entry.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
            // Entries of other families, or without an address, keep family 0. They are still
            // listed, so interfaceUp finds them by name, but canReach doesn't count them as
            // addresses.
            if (a->ifa_addr && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6)) {
                entry.family = a->ifa_addr->sa_family;
                copyAddress(a->ifa_addr, &entry.address);
                copyAddress(a->ifa_netmask, &entry.netmask);
            }
            view.addresses.push_back(entry);
        }
        freeifaddrs(list);
    }
    view.defaultRoutes = defaultRoutes(fileText("/proc/net/route"), fileText("/proc/net/ipv6_route"));
    return view;
}

std::vector<std::string> defaultRoutes(const std::string& ipv4Table, const std::string& ipv6Table) {
    std::vector<std::string> out;
    // An interface with default routes in both tables is listed once, at its first place. Flags
    // 0003 pass; 0002 lack the up bit and are dropped.
    auto add = [&](const std::string& device, unsigned long flags) {
        if ((flags & kRouteUp) && !(flags & kRouteReject) && device != "lo" &&
            std::find(out.begin(), out.end(), device) == out.end())
            out.push_back(device);
    };
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ..., in hexadecimal.
    std::istringstream v4(ipv4Table);
    std::string line;
    std::getline(v4, line);  // the heading
    while (std::getline(v4, line)) {
        std::istringstream words(line);
        std::string device, destination, gateway, flags, refs, use, metric, mask;
        if (words >> device >> destination >> gateway >> flags >> refs >> use >> metric >> mask && allZero(destination) &&
            allZero(mask))
            add(device, std::strtoul(flags.c_str(), nullptr, 16));
    }
    // Destination, its prefix length, source, its prefix length, next hop, metric, refs,
    // use, flags, device; no heading.
    std::istringstream v6(ipv6Table);
    while (std::getline(v6, line)) {
        std::istringstream words(line);
        std::string destination, prefix, source, sourcePrefix, next, metric, refs, use, flags, device;
        if (words >> destination >> prefix >> source >> sourcePrefix >> next >> metric >> refs >> use >> flags >> device &&
            allZero(destination) && allZero(prefix))
            add(device, std::strtoul(flags.c_str(), nullptr, 16));
    }
    return out;
}

std::string hostOf(const std::string& url) {
    size_t scheme = url.find("://");
    size_t from = scheme == std::string::npos ? 0 : scheme + 3;
    // Cutting at the path first keeps an '@' or ':' further on out of the steps below. Without a
    // path the count is huge and substr stops at the end.
    std::string authority = url.substr(from, url.find_first_of("/?#", from) - from);
    // The user part goes before the port is looked for, as "user:pw@host:443" would otherwise be
    // cut at the first colon.
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    std::string host;
    // An IPv6 address has colons of its own, so the brackets bound it: in "[::1]:8080" close is 4,
    // and 3 characters from 1 give "::1".
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        host = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return host;
}

bool canReach(const std::string& url, const NetworkView& view) {
    std::string host = hostOf(url);
    NetworkAddress::Bytes bytes{};
    int family = numericHost(host, &bytes);
    static const uint8_t kIpv6Loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // The family is checked before the bytes, so a name such as "127.example.com" (family 0) is no
    // loopback address.
    bool loopback = host == "localhost" || (family == AF_INET && bytes[0] == 127) ||
                    (family == AF_INET6 && std::memcmp(bytes.data(), kIpv6Loopback, 16) == 0);
    if (loopback) {
        return std::any_of(view.addresses.begin(), view.addresses.end(),
                           [](const NetworkAddress& a) { return a.loopback && a.up; });
    }
    bool addressed = false;
    for (const NetworkAddress& a : view.addresses) {
        if (!a.up || a.loopback || a.family == 0) continue;
        addressed = true;
        // A host on the interface's own network needs no route.
        if (a.family == family) {
            size_t length = family == AF_INET ? 4 : 16;
            bool same = true;
            for (size_t i = 0; i < length && same; ++i) same = (a.address[i] & a.netmask[i]) == (bytes[i] & a.netmask[i]);
            if (same) return true;
        }
    }
    if (!addressed) return false;
    // The route's own interface must be up: the address found above may belong to another one.
    return std::any_of(view.defaultRoutes.begin(), view.defaultRoutes.end(),
                       [&](const std::string& device) { return interfaceUp(view, device); });
}

}  // namespace korva::online
