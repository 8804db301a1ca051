// Whether a service can be reached, from views of a machine's interfaces and routes.
#include "platform/online/network.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace korva::online {
namespace {

// Builds one entry as currentNetwork would. A null `ip` gives an interface without an address
// (family 0), and then `mask` is not read. A colon in `ip` makes it IPv6, and `mask` must be
// written in the same family.
NetworkAddress address(const std::string& interface, bool up, bool loopback, const char* ip, const char* mask) {
    NetworkAddress a;
    a.interface = interface;
    a.up = up;
    a.loopback = loopback;
    if (ip) {
        a.family = std::string(ip).find(':') == std::string::npos ? AF_INET : AF_INET6;
        inet_pton(a.family, ip, a.address.data());
        inet_pton(a.family, mask, a.netmask.data());
    }
    return a;
}

const NetworkAddress kLoopback = address("lo", true, true, "127.0.0.1", "255.0.0.0");
const NetworkAddress kLoopback6 = address("lo", true, true, "::1", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff");
const NetworkAddress kLan = address("eth0", true, false, "192.168.1.20", "255.255.255.0");

// Judges each URL against six views. Nothing is looked up or sent, so the names in the URLs need
// not exist and no server has to run.
TEST(Network, AServiceIsReachedOnlyWhereTheMachineHasAWayToIt) {
    const NetworkView nothingUp{{address("lo", false, true, "127.0.0.1", "255.0.0.0"), address("eth0", false, false, nullptr, nullptr)}, {}};
    const NetworkView loopbackOnly{{kLoopback, kLoopback6, address("eth0", false, false, nullptr, nullptr)}, {}};
    // The interface is up with an address but has no default route, so only hosts on its own
    // network are reached.
    const NetworkView lanNoGateway{{kLoopback, kLan}, {}};
    const NetworkView online{{kLoopback, kLan}, {"eth0"}};
    // A route left behind by an interface that went down.
    const NetworkView routeDown{{kLoopback, address("eth0", false, false, "192.168.1.20", "255.255.255.0")}, {"eth0"}};
    // Only a link-local address of IPv6 and no route: no way out.
    const NetworkView linkLocal{{kLoopback, address("eth0", true, false, "fe80::1", "ffff:ffff:ffff:ffff::")}, {}};
    // The flags are the expected answers in the order of the views above; a new view needs a new
    // column and a check in the loop below.
    struct Case {
        const char* url;
        bool nothing, loopback, lan, net, down, link;
    };
    // The IPv6 host is expected to be reached in the online view although that holds only IPv4
    // addresses: canReach asks for a default route by an interface that is up, without comparing
    // families.
    const Case cases[] = {
        {"http://127.0.0.1:8080/ws/2", false, true, true, true, true, true},
        {"http://user@127.0.0.1:1/", false, true, true, true, true, true},
        {"http://[::1]:80/", false, true, true, true, true, true},
        {"http://LocalHost/cddb.cgi", false, true, true, true, true, true},
        {"https://musicbrainz.org", false, false, false, true, false, false},
        {"https://gnudb.gnudb.org/~cddb/cddb.cgi", false, false, false, true, false, false},
        // A name that only begins as a loopback address does.
        {"http://127.example.com/", false, false, false, true, false, false},
        // A server on the local network needs no route; one beyond it does.
        {"http://192.168.1.5/cddb.cgi", false, false, true, true, false, false},
        {"http://10.0.0.5:8000/", false, false, false, true, false, false},
        {"http://[2001:db8::5]/", false, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canReach(c.url, nothingUp), c.nothing) << c.url << " with nothing up";
        EXPECT_EQ(canReach(c.url, loopbackOnly), c.loopback) << c.url << " with loopback only";
        EXPECT_EQ(canReach(c.url, lanNoGateway), c.lan) << c.url << " on a network without a gateway";
        EXPECT_EQ(canReach(c.url, online), c.net) << c.url << " online";
        EXPECT_EQ(canReach(c.url, routeDown), c.down) << c.url << " with the interface down";
        EXPECT_EQ(canReach(c.url, linkLocal), c.link) << c.url << " with a link-local address only";
    }
}

// Feeds the tables as text, so the result doesn't depend on the machine the test runs on.
TEST(Network, DefaultRoutesAsTheKernelListsThem) {
    const std::string v4Heading = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const std::string v4Default = "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    // No default route, since neither the destination nor the mask is all zeros.
    const std::string v4Link = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    // Destination and mask are those of a default route, but flags 0002 lack the up bit 0001.
    const std::string v4NotUp = "wlan0\t00000000\t0101A8C0\t0002\t0\t0\t600\t00000000\t0\t0\t0\n";
    const std::string v6Default =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 "
        "00000400 00000003 00000000 00000003     wlan0\n";
    // The kernel's own default route of IPv6 on lo that refuses every packet.
    const std::string v6Reject =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
        "ffffffff 00000001 00000000 00200200       lo\n";
    // Up, but with a destination that isn't zero and prefix length 40 (hexadecimal), so it is no
    // default route.
    const std::string v6Link =
        "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 "
        "00000100 00000002 00000000 00000001     eth0\n";
    struct Case {
        std::string v4, v6;
        std::vector<std::string> routes;
    };
    // IPv4 devices come before IPv6 ones in the result. In the last case "garbage" is taken for
    // the IPv4 heading, and the IPv6 lines have too few words, so neither adds a route.
    const Case cases[] = {
        {v4Heading + v4Default + v4Link, v6Link + v6Reject, {"eth0"}},
        {v4Heading + v4Link, v6Link + v6Reject, {}},
        {v4Heading + v4NotUp, v6Reject, {}},
        {v4Heading, v6Default + v6Reject, {"wlan0"}},
        {v4Heading + v4Default, v6Default, {"eth0", "wlan0"}},
        {"", "", {}},
        {"garbage", "also garbage\n\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(defaultRoutes(c.v4, c.v6), c.routes) << c.v4 << c.v6;
}

TEST(Network, TheHostOfAnAddress) {
    // Takes the user, password, port, path and query off in one go and turns the capitals small.
    EXPECT_EQ(hostOf("https://user:pw@MusicBrainz.org:443/ws/2?x=1"), "musicbrainz.org");
    EXPECT_EQ(hostOf("http://[::1]:8080/cddb.cgi"), "::1");
    // Without a scheme the host starts at the first character.
    EXPECT_EQ(hostOf("gnudb.example/~cddb"), "gnudb.example");
    // A '#' ends the host even when no path comes before it.
    EXPECT_EQ(hostOf("http://host#frag"), "host");
}

// The one test here that reads the real interfaces: it needs a loopback interface that is up. Port
// 1 has no say, as canReach looks only at the host.
TEST(Network, ThisMachineReachesItsOwnLoopback) {
    // What every test of the services relies on: their server is on 127.0.0.1.
    EXPECT_TRUE(canReach("http://127.0.0.1:1/", currentNetwork()));
}

}  // namespace
}  // namespace korva::online
