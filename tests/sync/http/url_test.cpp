#include "ox/sync/http/url.hpp"

#include <gtest/gtest.h>

#include "tests/sync/http/asked.hpp"

namespace ox::sync {
namespace {

std::string originOf(const std::string& text) {
  return parsedUrl(text).origin();
}

std::string resolved(const std::string& base, const std::string& reference) {
  return resolvedUrl(parsedUrl(base), reference).text;
}

TEST(Url, HasAnOriginWithItsPort) {
  EXPECT_EQ(originOf("https://Cards.Example.org/ann/"), "https://cards.example.org:443");
  EXPECT_EQ(originOf("HTTP://cards.example.org"), "http://cards.example.org:80");
  EXPECT_EQ(originOf("https://cards.example.org:8443/x"), "https://cards.example.org:8443");
  EXPECT_EQ(originOf("https://[::1]:8443/x"), "https://[::1]:8443");
}

// What stands before the @ is a user's name, whatever it looks like.
TEST(Url, TakesTheHostBehindTheUser) {
  EXPECT_EQ(originOf("https://good.example:443@evil.example/"), "https://evil.example:443");
  EXPECT_EQ(parsedUrl("https://ann:secret@h.example/a?b=c#d").text, "https://h.example/a?b=c");
}

TEST(Url, KeepsThePathAsItIsSpelled) {
  EXPECT_EQ(parsedUrl("https://h.example/a/./%7Eann/b%2fc/../d%40e@f").text,
            "https://h.example/a/./%7Eann/b%2fc/../d%40e@f");
  EXPECT_EQ(parsedUrl("https://h.example/a b/\xC3\xBC").text, "https://h.example/a%20b/%c3%bc");
}

TEST(Url, IsShownWithoutUserAndQuery) {
  EXPECT_EQ(parsedUrl("https://ann:secret@h.example/a?token=t").shown(), "https://h.example/a");
}

TEST(Url, RefersFromWhereItStands) {
  EXPECT_EQ(resolved("https://h.example/a/b?q=1", "c"), "https://h.example/a/c");
  EXPECT_EQ(resolved("https://h.example/a/b", "/c/"), "https://h.example/c/");
  EXPECT_EQ(resolved("https://h.example/a/b", "../c"), "https://h.example/c");
  EXPECT_EQ(resolved("https://h.example/a/", "//other.example/c"), "https://other.example/c");
  EXPECT_EQ(resolved("https://h.example/a/", "http://u:p@other.example:81/c"),
            "http://other.example:81/c");
}

TEST(Url, IsRefusedWithoutItsSecrets) {
  EXPECT_EQ(failureOf([] { parsedUrl("ftp://ann:secret@h.example/x"); }),
            "Usage: '...@h.example/x' is no URL of https or http");
  EXPECT_EQ(failureOf([] { parsedUrl("cards"); }), "Usage: 'cards' is no URL of https or http");
  EXPECT_EQ(failureOf([] { parsedUrl("https://h.example/a\r\nX: y"); }),
            "Usage: 'https://h.example/a\r\nX: y' is no URL of https or http");
  EXPECT_EQ(failureOf([] { parsedUrl(std::string("https://h.example/\0x", 20)); }).substr(0, 6),
            "Usage:");
  EXPECT_EQ(failureOf([] { resolved("https://h.example/", "javascript:x"); }),
            "Protocol: h.example:443 leads to 'javascript:x', which is no URL of https or http");
}

}  // namespace
}  // namespace ox::sync
