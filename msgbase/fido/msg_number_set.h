// The set of message numbers present in a *.MSG directory: one bit per
// number 0..32007 in 4001 bytes (number n is bit n mod 8 of byte n div 8,
// least significant bit first). Built by scanning the directory and kept in
// memory only; the base's own saves and deletions change it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace msgbase {

class MsgNumberSet {
 public:
  static constexpr int32_t kBytes = 4001;
  static constexpr int32_t kLastBit = kBytes * 8 - 1;  // 32007
  // Numbers a directory scan recognises, and the only ones that count as
  // present however the bits stand.
  static constexpr int32_t kFirstNumber = 1;
  static constexpr int32_t kLastNumber = 31999;

  void Clear();
  // Clears the set and adds every plain file base_path + "*.MSG" whose name
  // before the first '.' reads as a number 1..31999. Hidden and system files
  // and directories are left out. A missing directory leaves the set empty.
  void ScanDirectory(const std::string& base_path);

  // Numbers outside 0..32007 are ignored: the set has no bit for them.
  void Add(int32_t n);
  void Remove(int32_t n);
  bool HasBit(int32_t n) const;
  // 1 <= n <= 31999 and its bit is set.
  bool Present(int32_t n) const;
  // The largest number whose bit is set; 0 when none is.
  int32_t Highest() const;
  // The number of bits set.
  int32_t Count() const;

 private:
  std::array<uint8_t, kBytes> bits_{};
  // No byte above this one has a bit set (it may have none itself).
  size_t top_byte_ = 0;
};

// The name of message n's file in the base: base path + decimal n + ".msg".
// Any spelling of the name is the file (27.msg, 27.MSG); it is asked for in
// the spelling it is made in, so that lookups find this system's files, and
// those of the other Linux mail tools, under the first spelling they try.
std::string MessageFileName(const std::string& base_path, int32_t n);

}  // namespace msgbase
