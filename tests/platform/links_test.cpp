// Which link targets may be handed to the desktop's handler.
#include <gtest/gtest.h>

#include "platform/process.h"

TEST(Links, OnlyWebAndMailAddressesAreOpenable)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://example.org", true},      {"HTTPS://example.org/a b", true}, {"mailto:a@example.org", true},
        {"mailto:", false},                {"http://", false},                {"http:example.org", false},
        {"file:///etc/passwd", false},     {"javascript:alert(1)", false},    {"ftp://example.org", false},
        {"smb://host/share", false},       {"/usr/bin/xterm", false},         {"page.html", false},
        {"", false},                       {"https://a.org/\nx", false},      {"autoupdate", false},
    };
    for (const auto& [url, ok] : cases)
        EXPECT_EQ(platform::IsOpenableLink(url), ok) << url;
}
