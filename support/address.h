// Network addresses and their text form zone:net/node[.point][@domain].
#pragma once

#include <cstdint>
#include <string>

namespace support {

struct FidoAddress {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
};

std::string AddressToText(const FidoAddress& address);
std::string AddressToTextNoPoint(const FidoAddress& address);
// Fills result from the text, taking what the text leaves out from the
// default (the point never); false when a number present could not be read.
bool TextToAddress(const std::string& text, const FidoAddress& default_address,
                   FidoAddress& result);

}  // namespace support
