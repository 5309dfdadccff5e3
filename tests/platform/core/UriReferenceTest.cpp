/*
 * Checks isUriReference against a table of texts it must accept and one of texts it must refuse.
 * Each check prints its text on failure.
 */
#include "platform/core/UriReference.h"

#include <gtest/gtest.h>

namespace tessivane {
namespace {

TEST(UriReference, AcceptsAbsoluteAndRelativeReferences) {
  const char* const accepted[] = {
      "file:///tmp/a%20b.ruvXML",
      "https://user:pw@example.org:8080/a/b;c?d=e&f=g#h",
      "http://[::1]/",
      "http://[2001:db8::8:800:200c:417a]:80/x",
      "http://[::ffff:192.0.2.128]/",
      "http://[v7.a:b]/",
      "mailto:someone@example.org",
      "urn:isbn:0451450523",
      "tessivane-store://0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9/Chromatogram/p12",
      "//example.org/path",
      "/absolute/path",
      "relative/path:with-colon-later",
      "../up?q#f",
      "?only-query",
      "#only-fragment",
      "a+b-c.d:rest",
  };
  for (const char* text : accepted) EXPECT_TRUE(isUriReference(text)) << text;
}

TEST(UriReference, RefusesWhatTheSyntaxDoesNotAllow) {
  // Among these are an escape with one hex digit instead of two, an IPv6 address of nine groups,
  // one with two "::" and one with an IPv4 part above 255.
  const char* const refused[] = {
      "",
      "file:///a b",
      "file:///a%zz",
      "file:///a%2",
      "1http://x",
      "http://host:port/",
      "http://[::1/",
      "http://[1:2:3:4:5:6:7:8:9]/",
      "http://[::1::2]/",
      "http://[::256.1.1.1]/",
      "http://a@b@c/",
      "a#b#c",
      "caf\xC3\xA9",
      "tab\there",
      "quote\"mark",
      "<angle>",
      "back\\slash",
  };
  for (const char* text : refused) EXPECT_FALSE(isUriReference(text)) << text;
  // A scheme must start with a letter. "1a" therefore can't be one, and a relative path may hold a
  // colon only after its first slash, as "relative/path:with-colon-later" does above.
  EXPECT_TRUE(isUriReference("no-scheme:but/first-segment")) << "a valid scheme followed by a rootless path";
  EXPECT_FALSE(isUriReference("1a:b")) << "a first segment with a colon that is no scheme";
}

}  // namespace
}  // namespace tessivane
