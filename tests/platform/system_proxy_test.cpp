/*
 * Checks a table of no-proxy lists against hosts: letter case and blanks around entries don't
 * count, and a domain covers names below it only at a dot, so example.com covers dl.example.com
 * but not badexample.com.
 */
#include <gtest/gtest.h>

#include "platform/system_proxy.h"

TEST(SystemProxy, NoProxyListCoversHostsAndDomains)
{
    const struct {
        const char* list;
        const char* host;
        bool covered;
    } cases[] = {
        { "*", "anything.example", true },
        { "localhost,127.0.0.1", "127.0.0.1", true },
        { "example.com", "dl.example.com", true },
        { ".example.com", "dl.example.com", true },
        { "example.com", "EXAMPLE.com", true },
        { "example.com", "badexample.com", false },
        { "", "h", false },
        { " a , b ", "b", true },
        { "a", "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoProxyCoversHost(c.list, c.host), c.covered) << c.list << " / " << c.host;
}
