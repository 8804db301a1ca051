// Whether an online service can be reached, decided from the interfaces that are up and
// the routing table, without sending anything: without a network the lookup asks nobody
// and waits for nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korva::online {

// One address of an interface (or an interface without an address: family 0).
struct NetworkAddress {
    using Bytes = std::array<uint8_t, 16>;
    std::string interface;
    bool up = false;        // up and running
    bool loopback = false;
    int family = 0;         // AF_INET, AF_INET6 or 0
    Bytes address{}, netmask{};  // the first 4 bytes for AF_INET
};

struct NetworkView {
    std::vector<NetworkAddress> addresses;
    std::vector<std::string> defaultRoutes;  // the interfaces a default route (IPv4 or IPv6) leaves by
};

// This machine's interfaces (getifaddrs) and default routes (/proc/net/route and
// /proc/net/ipv6_route).
NetworkView currentNetwork();

// The interfaces of the default routes in the kernel's tables as /proc/net/route and
// /proc/net/ipv6_route list them: routes that are up, not rejecting, not by loopback.
std::vector<std::string> defaultRoutes(const std::string& ipv4Table, const std::string& ipv6Table);

// The host of an address ("https://user@host:443/path" gives "host", "[::1]:8080" "::1"),
// in small letters.
std::string hostOf(const std::string& url);

// A loopback host (localhost, 127.0.0.0/8, ::1) is reached while a loopback interface is
// up. Any other needs an interface other than loopback that is up with an address, and
// either a default route by an interface that is up or, for an address written as
// numbers, a network of such an interface that holds it.
bool canReach(const std::string& url, const NetworkView& view);

}  // namespace korva::online
