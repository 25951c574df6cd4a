// The proxy setting as the user writes it, what is kept and shown of it, and
// where one request goes under each choice: no network.

#include <gtest/gtest.h>

#include "http/proxy_choice.h"

namespace vx {
namespace {

using Mode = ProxyChoice::Mode;

TEST(ProxyChoice, ParsesTheThreeChoices) {
    struct Case {
        const char* text;
        bool valid;
        Mode mode;
        const char* address;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"none", true, Mode::none, "", "", ""},
        {"SYSTEM", true, Mode::system, "", "", ""},
        {"http://Proxy.example:3128", true, Mode::address, "http://proxy.example:3128", "", ""},
        {"http://127.0.0.1:3128/", true, Mode::address, "http://127.0.0.1:3128", "", ""},
        {"socks5h://10.0.0.1:1080", true, Mode::address, "socks5h://10.0.0.1:1080", "", ""},
        {"socks5://[::1]:1080", true, Mode::address, "socks5://[::1]:1080", "", ""},
        // curl would take a bare socks:// for SOCKS4, which resolves names locally.
        {"socks://h:1080", true, Mode::address, "socks5h://h:1080", "", ""},
        {"http://al%40ce:p%3Aw@h:8080", true, Mode::address, "http://h:8080", "al@ce", "p:w"},
        {"http://user:p@ss@h:8080", true, Mode::address, "http://h:8080", "user", "p@ss"},
        {"", false, Mode::none, "", "", ""},
        {"proxy:3128", false, Mode::none, "", "", ""},
        {"https://h:443", false, Mode::none, "", "", ""},
        {"socks4://h:1080", false, Mode::none, "", "", ""},
        {"ftp://h:21", false, Mode::none, "", "", ""},
        {"http://h", false, Mode::none, "", "", ""},
        {"http://h:0", false, Mode::none, "", "", ""},
        {"http://h:65536", false, Mode::none, "", "", ""},
        {"http://h:80/path", false, Mode::none, "", "", ""},
        {"http://h b:80", false, Mode::none, "", "", ""},
        {"http://h\r\n:80", false, Mode::none, "", "", ""},
        {"http://:pw@h:80", false, Mode::none, "", "", ""},
        {"http://u:%zz@h:80", false, Mode::none, "", "", ""},
    };
    for (const Case& c : cases) {
        const auto choice = parse_proxy_choice(c.text);
        ASSERT_EQ(choice.has_value(), c.valid) << c.text;
        if (!choice) {
            continue;
        }
        EXPECT_EQ(choice->mode, c.mode) << c.text;
        EXPECT_EQ(choice->address, c.address) << c.text;
        EXPECT_EQ(choice->user_name, c.user) << c.text;
        EXPECT_EQ(choice->password, c.password) << c.text;
    }
}

TEST(ProxyChoice, KeepsTheWholeChoiceButShowsNoPassword) {
    const auto choice = parse_proxy_choice("http://al%40ce:s3cr%2Ft@h:8080");
    ASSERT_TRUE(choice);
    const std::string kept = proxy_choice_setting(*choice);
    EXPECT_EQ(parse_proxy_choice(kept), choice);
    const std::string shown = proxy_choice_shown(*choice);
    EXPECT_EQ(shown.find("s3cr"), std::string::npos) << shown;
    EXPECT_NE(shown.find("al%40ce"), std::string::npos) << shown;
    EXPECT_EQ(proxy_choice_setting(ProxyChoice{}), "none");
    EXPECT_EQ(proxy_choice_shown(*parse_proxy_choice("system")), "system");
}

TEST(ProxyChoice, NoProxyCoversHostsAsCurlReadsIt) {
    struct Case {
        const char* host;
        const char* no_proxy;
        bool covered;
    };
    const Case cases[] = {
        {"a.example", "*", true},
        {"a.example", "*,b.example", false},  // "*" covers all only alone
        {"a.example", "a.example", true},
        {"A.Example", "a.example", true},
        {"www.a.example", "a.example", true},
        {"www.a.example", ".a.example", true},
        {"wwwa.example", "a.example", false},
        {"a.example.", "a.example", true},
        {"a.example", "b.example, a.example", true},
        {"a.example", "b.example a.example", true},
        {"a.example", "", false},
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.0/8", true},
        {"10.1.2.3", "127.0.0.0/8", false},
        {"127.0.0.1", "localhost", false},
        {"[::1]", "::1", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host_in_no_proxy(c.host, c.no_proxy), c.covered) << c.host << " / " << c.no_proxy;
    }
}

TEST(ProxyChoice, EachChoiceRoutesARequest) {
    const ProxyEnvironment environment{.http_proxy = "127.0.0.1:3128",
                                       .https_proxy = "socks5h://127.0.0.1:1080",
                                       .all_proxy = "",
                                       .no_proxy = "skip.example"};
    const auto address = *parse_proxy_choice("http://u:p@10.0.0.1:8080");
    const auto system = *parse_proxy_choice("system");
    struct Case {
        ProxyChoice choice;
        const char* url;
        const char* proxy;
    };
    const Case cases[] = {
        // None ignores the environment altogether.
        {ProxyChoice{}, "http://a.example/", ""},
        {address, "http://skip.example/", "http://10.0.0.1:8080"},
        {system, "http://a.example/", "http://127.0.0.1:3128"},
        {system, "https://a.example/", "socks5h://127.0.0.1:1080"},
        {system, "http://skip.example:81/x", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proxy_route(c.choice, c.url, environment).proxy, c.proxy) << c.url;
    }
    EXPECT_EQ(proxy_route(address, "http://a.example/", environment).password, "p");
    EXPECT_TRUE(proxy_route(address, "http://a.example/", environment).http_proxy());

    // all_proxy stands in for a scheme's own variable that is not set.
    const ProxyEnvironment only_all{.all_proxy = "socks5://127.0.0.1:9"};
    EXPECT_EQ(proxy_route(system, "http://a.example/", only_all).proxy, "socks5://127.0.0.1:9");
    EXPECT_FALSE(proxy_route(system, "http://a.example/", only_all).http_proxy());

    // A bare socks:// in the environment is taken as the setting takes it:
    // the proxy resolves the names, never this machine (curl's SOCKS4).
    for (const char* bare : {"socks://127.0.0.1:1080", "SOCKS://127.0.0.1:1080"}) {
        const ProxyEnvironment socks{.all_proxy = bare};
        EXPECT_EQ(proxy_route(system, "http://a.example/", socks).proxy, "socks5h://127.0.0.1:1080")
            << bare;
    }
    const ProxyEnvironment socks4{.all_proxy = "socks4://127.0.0.1:1080"};
    EXPECT_EQ(proxy_route(system, "http://a.example/", socks4).proxy, "socks4://127.0.0.1:1080");
}

}  // namespace
}  // namespace vx
