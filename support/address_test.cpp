/*
 * Checks address conversion both ways: numbers to text, and text to numbers with a default filling
 * gaps. Parsed results are compared as text from a local helper, so a mismatch prints readably.
 * The tests share no state and run in any order.
 */
#include "support/address.h"

#include <gtest/gtest.h>

namespace support {

namespace {

FidoAddress Addr(uint16_t zone, uint16_t net, uint16_t node, uint16_t point) {
  FidoAddress a;
  a.zone = zone;
  a.net = net;
  a.node = node;
  a.point = point;
  return a;
}

// Prints the point even when it is 0, unlike AddressToText, and so does not rely on the code under
// test.
std::string Show(const FidoAddress& a) {
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) + "." +
         std::to_string(a.point);
}

TEST(AddressToText, PointOnlyWhenSet) {
  EXPECT_EQ(AddressToText(Addr(1, 234, 56, 0)), "1:234/56");
  EXPECT_EQ(AddressToText(Addr(1, 234, 56, 7)), "1:234/56.7");
  EXPECT_EQ(AddressToText(Addr(0, 0, 0, 0)), "0:0/0");
  EXPECT_EQ(AddressToText(Addr(65535, 65535, 65535, 65535)), "65535:65535/65535.65535");
  EXPECT_EQ(AddressToTextNoPoint(Addr(1, 2, 3, 4)), "1:2/3");
}

TEST(TextToAddress, Table) {
  // Point 4 must never reach a result: "56" gives 2:250/56 with point 0.
  const FidoAddress def = Addr(2, 250, 9, 4);
  struct Case {
    std::string text;
    FidoAddress want;
    bool ok;
  } cases[] = {
      {"1:234/56.7@othernet", Addr(1, 234, 56, 7), true},
      {"56", Addr(2, 250, 56, 0), true},
      {"234/56", Addr(2, 234, 56, 0), true},
      {"", Addr(2, 250, 9, 0), true},
      {"    ", Addr(2, 250, 9, 0), true},
      {"1:x/56", Addr(1, 0, 56, 0), false},
      {"1:234/56.x", Addr(1, 234, 56, 0), true},
      {"1:234/", Addr(1, 234, 9, 0), true},
      {"1:/56", Addr(1, 0, 56, 0), false},
      {" 1 : 234 / 56 ", Addr(1, 234, 56, 0), true},
      {"1:234/56 . 3", Addr(1, 234, 56, 3), true},
      {"-1:65537/$1f", Addr(65535, 1, 31, 0), true},
      {"1:234/zz", Addr(1, 234, 0, 0), false},
      {"@domain", Addr(2, 250, 9, 0), true},
      {".5", Addr(2, 250, 9, 5), true},
      {"x:1/2", Addr(0, 1, 2, 0), false},
      {"1:2:3/4", Addr(1, 0, 4, 0), false},  // "2:3" is no net
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    // Preset to 7s so that a field left unwritten does not pass for a 0 or a default.
    FidoAddress got = Addr(7, 7, 7, 7);
    // Fields are compared even after false: "1:x/56" still yields node 56.
    EXPECT_EQ(TextToAddress(c.text, def, got), c.ok);
    EXPECT_EQ(Show(got), Show(c.want));
  }
}

// With one record in both roles, zone and net survive while point 4 becomes 0.
TEST(TextToAddress, DefaultMayBeTheResult) {
  FidoAddress a = Addr(2, 250, 9, 4);
  EXPECT_TRUE(TextToAddress("17", a, a));
  EXPECT_EQ(Show(a), Show(Addr(2, 250, 17, 0)));
}

}  // namespace

}  // namespace support
