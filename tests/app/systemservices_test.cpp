// Reading a proxy address as the system gives it.
#include <gtest/gtest.h>

#include "app/systemservices.h"

TEST(ProxyAddress, ParsedPerProtocol)
{
    struct Case
    {
        const char* text;
        const char* wanted;
        const char* scheme;
        const char* host;
        int port;
    } cases[] = {
        {"proxy.lan:8080", "http", "", "proxy.lan", 8080},
        {"proxy.lan", "http", "", "proxy.lan", -1},
        {"http://proxy.lan:3128/", "http", "http", "proxy.lan", 3128},
        {"http://user:secret@proxy.lan:3128", "http", "http", "proxy.lan", 3128},
        {"socks5://127.0.0.1:1080", "http", "socks5", "127.0.0.1", 1080},
        {"http=a.lan:1;https=b.lan:2", "http", "", "a.lan", 1},
        {"http=a.lan:1;https=b.lan:2", "https", "", "b.lan", 2},
        {"https=b.lan:2", "http", "", "", -1}, // no entry for the protocol: no proxy
        {"proxy.lan:99999999999999999999", "http", "", "proxy.lan", -1},
        {"proxy.lan:abc", "http", "", "proxy.lan", -1},
        {"proxy.lan: 8080x", "http", "", "proxy.lan", 8080},
        {"[::1]:8080", "http", "", "[::1]", 8080},
        {"", "http", "", "", -1},
    };
    for (const Case& c : cases)
    {
        const ProxyAddress a = ParseProxyServer(c.text, c.wanted);
        EXPECT_EQ(a.scheme, c.scheme) << c.text;
        EXPECT_EQ(a.host, c.host) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
    }
}
