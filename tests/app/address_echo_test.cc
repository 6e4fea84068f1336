// The address-echo reply: only a textual IPv4 or IPv6 address (white space
// removed) is taken; failures and anything else leave the caller to fall back
// to the machine's own address.
#include "app/analytics/address_echo.h"

#include <string>

#include <gtest/gtest.h>

#include "app/analytics/local_address.h"

namespace {

// No row sets both flags, so a text belongs to one family at most. Near misses stand beside valid
// forms: 255 is the highest part and 256 is refused; seven groups alone fail, while the same seven
// followed by "::" pass.
TEST(AddressEcho, RecognisesAddressTexts) {
  const struct {
    const char* text;
    bool ipv4;
    bool ipv6;
  } kCases[] = {
      {"1.2.3.4", true, false},
      {"0.0.0.0", true, false},
      {"255.255.255.255", true, false},
      {"203.0.113.7", true, false},
      {"256.1.1.1", false, false},
      {"1.2.3", false, false},
      {"1.2.3.4.5", false, false},
      {"01.2.3.4", false, false},
      {"1..3.4", false, false},
      {"1.2.3.4.", false, false},
      {"1.2.3.-4", false, false},
      {"1.2.3.4:80", false, false},
      {"1234.1.1.1", false, false},
      {"::", false, true},
      {"::1", false, true},
      {"2001:db8::1", false, true},
      {"2001:DB8:0:0:8:800:200C:417A", false, true},
      {"1:2:3:4:5:6:7:8", false, true},
      {"1:2:3:4:5:6:7::", false, true},
      {"::ffff:192.0.2.128", false, true},
      {"1:2:3:4:5:6:1.2.3.4", false, true},
      {"1:2:3:4:5:6:7:8:9", false, false},
      {"1:2:3:4:5:6:7", false, false},
      {"1::2::3", false, false},
      {":::1", false, false},
      {"1:2:3:4:5:6:7:8::", false, false},
      {"12345::1", false, false},
      {"g::1", false, false},
      {"::1.2.3.4:5", false, false},
      {"1.2.3.4::", false, false},
      {"fe80::1%eth0", false, false},
      {"[::1]", false, false},
      {"2001:db8::/32", false, false},
      {":1:2:3:4:5:6:7", false, false},
      {"", false, false},
      {"localhost", false, false},
      {"<html>1.2.3.4</html>", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.ipv4, AddressEcho::IsIpv4Address(c.text));
    EXPECT_EQ(c.ipv6, AddressEcho::IsIpv6Address(c.text));
    // The expected union comes from the two columns, so a new row needs no third flag: "::1" gives
    // false || true, "1.2.3" gives false || false.
    EXPECT_EQ(c.ipv4 || c.ipv6, AddressEcho::IsIpAddress(c.text));
  }
}

TEST(AddressEcho, TakesOnlyAnAddressFromASuccessfulReply) {
  const struct {
    const char* name;
    int32_t code;
    std::string reply;
    const char* address;  // null: fall back
  } kCases[] = {
      {"line break", 0, "1.2.3.4\n", "1.2.3.4"},
      {"white space anywhere", 0, " \t1.2.3.4\r\n\v\f", "1.2.3.4"},
      {"ipv6", 0, "2001:db8::7\n", "2001:db8::7"},
      {"failed request", -2, "1.2.3.4\n", nullptr},
      {"empty reply", 0, "", nullptr},
      {"blanks only", 0, " \r\n\t", nullptr},
      {"not an address", 0, "not an address\n", nullptr},
      {"error page", 0, "<html><body>503</body></html>", nullptr},
      {"zero byte inside", 0, std::string("1.2.3.4\0evil", 12), nullptr},
      {"two addresses", 0, "1.2.3.4\n5.6.7.8\n", nullptr},
      {"oversized", 0, std::string(100000, '1'), nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Set afresh for each row: a refused reply must leave the caller's string untouched, and a
    // value left by an earlier row would hide that.
    std::string address = "unchanged";
    bool taken = AddressEcho::AddressFromReply(c.code, c.reply.data(),
                                               static_cast<int32_t>(c.reply.size()), &address);
    EXPECT_EQ(c.address != nullptr, taken);
    EXPECT_EQ(c.address ? c.address : "unchanged", address);
  }
  std::string address = "unchanged";
  // Both calls report success with code 0, so only the bad buffer can cause the refusal: a null
  // pointer with a positive length, then good text with a negative length.
  EXPECT_FALSE(AddressEcho::AddressFromReply(0, nullptr, 7, &address));
  EXPECT_FALSE(AddressEcho::AddressFromReply(0, "1.2.3.4", -1, &address));
  EXPECT_EQ("unchanged", address);
}

TEST(AddressEcho, RemovesEveryWhiteSpaceCharacter) {
  // White space between the digits and dots goes too, not just at the ends.
  EXPECT_EQ("1.2.3.4", AddressEcho::RemoveWhiteSpace(" 1.2 .3\t.4\r\n\v\f"));
  EXPECT_EQ("", AddressEcho::RemoveWhiteSpace(" \n"));
}

// The fallback is the machine's own address: dotted IPv4 text, or nothing.
TEST(LocalAddress, IsAnIpv4AddressOrEmpty) {
  // The result depends on the machine running the test, so only its form is checked; an empty text
  // is accepted.
  std::string address = LocalAddress::FirstIpv4();
  EXPECT_TRUE(address.empty() || AddressEcho::IsIpv4Address(address)) << address;
}

}  // namespace
