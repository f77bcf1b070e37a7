/*
 * Turns bytes from a file descriptor, or a prepared list, into PC key codes. Both public reads
 * draw on NextKey and share one pending scan code, so a caller may switch between them halfway
 * through an extended key. For a stream, NextKey takes bytes from FdSource and hands what follows
 * an ESC byte to DecodeEscape, which branches to the CSI, SS3 or Alt decoding. A byte that broke
 * off a sequence comes back through pushback and has to be used before the source is read again.
 * Once the source has ended it stays ended, and NextKey answers Esc.
 */
#include "platform/keyboard.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace dos {

KeyCode Keyboard::ReadKeyCode() {
  // ReadKey has already answered the 0 of this key, so the key is rebuilt whole from its second
  // half instead of reading a new one.
  if (pending_scan_ >= 0) {
    const KeyCode key = KeyCode::Scan(static_cast<uint8_t>(pending_scan_));
    pending_scan_ = -1;
    return key;
  }
  return NextKey();
}

uint8_t Keyboard::ReadKey() {
  if (pending_scan_ >= 0) {
    const uint8_t scan = static_cast<uint8_t>(pending_scan_);
    pending_scan_ = -1;
    return scan;
  }
  const KeyCode key = NextKey();
  if (!key.extended) return key.code;
  // Kept as an int so that -1 can mean no half is waiting; a scan code is 0 to 255.
  pending_scan_ = key.code;
  return 0;
}

namespace {

// Limits what is stored, not what is read: bytes past it are still consumed, so the tail of a long
// sequence does not turn into typed keys.
constexpr std::size_t kMaxParamBytes = 16;

// Parameters of a CSI sequence as numbers; an empty one is 0.
std::vector<int> SplitParams(const std::string& params) {
  // Starting with one 0 means the result is not empty, so callers may read element 0 unchecked.
  // "1;5" gives {1, 5}, ";5" gives {0, 5} and "" gives {0}.
  std::vector<int> out(1, 0);
  for (char c : params) {
    if (c == ';') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      // Digits are dropped once the value reaches 10000, so it stays at or below 99999 (9999 and
      // one more digit) and the int cannot overflow.
      if (out.back() < 10000) out.back() = out.back() * 10 + (c - '0');
    }
  }
  return out;
}

// Cursor keys by their final letter (CSI and SS3 alike), plain and with Ctrl.
bool CursorKey(int final_byte, int modifier, KeyCode* key) {
  // A ctrl left at 0 means the key has no Ctrl form here, and Ctrl with it is refused below.
  uint8_t plain = 0, ctrl = 0;
  switch (final_byte) {
    case 'A':
      plain = kScanUp;
      break;
    case 'B':
      plain = kScanDown;
      break;
    case 'C':
      plain = kScanRight;
      ctrl = kScanCtrlRight;
      break;
    case 'D':
      plain = kScanLeft;
      ctrl = kScanCtrlLeft;
      break;
    case 'H':
      plain = kScanHome;
      break;
    case 'F':
      plain = kScanEnd;
      ctrl = kScanCtrlEnd;
      break;
    default:
      return false;
  }
  // A missing modifier arrives as 0 and an explicit plain one as 1; 5 is Ctrl in xterm's numbering
  // (1 plus 4).
  if (modifier <= 1) {
    *key = KeyCode::Scan(plain);
    return true;
  }
  if (modifier == 5 && ctrl != 0) {
    *key = KeyCode::Scan(ctrl);
    return true;
  }
  return false;
}

// "CSI n ~" editing keys (xterm, tmux, the Linux console, rxvt).
bool TildeKey(int number, int modifier, KeyCode* key) {
  uint8_t plain = 0, ctrl = 0;
  switch (number) {
    case 1:
    case 7:
      plain = kScanHome;
      break;
    case 2:
      plain = kScanIns;
      break;
    case 3:
      plain = kScanDel;
      break;
    case 4:
    case 8:
      plain = kScanEnd;
      ctrl = kScanCtrlEnd;
      break;
    case 5:
      plain = kScanPageUp;
      break;
    case 6:
      plain = kScanPageDown;
      break;
    default:
      return false;
  }
  if (modifier <= 1) {
    *key = KeyCode::Scan(plain);
    return true;
  }
  if (modifier == 5 && ctrl != 0) {
    *key = KeyCode::Scan(ctrl);
    return true;
  }
  return false;
}

DecodeResult DecodeCsi(ByteSource& source, int escape_ms, KeyCode* key, int* pushback) {
  std::string params;
  bool private_marker = false, intermediate = false;
  int b = source.Next(escape_ms);
  if (b == '[') {
    // The Linux console's function keys: ESC [ [ letter.
    b = source.Next(escape_ms);
    // The letter is consumed before the sequence is ignored; left unread, it would show up as a
    // typed key.
    if (b == ByteSource::kEnd) return DecodeResult::kEnd;
    return DecodeResult::kIgnored;
  }
  // The first pass uses the byte already read above, hence the empty start of the loop.
  for (;; b = source.Next(escape_ms)) {
    if (b == ByteSource::kEnd) return DecodeResult::kEnd;
    if (b == ByteSource::kTimeout || b == ByteSource::kOther) {
      return DecodeResult::kIgnored;  // cut short
    }
    if (b >= 0x30 && b <= 0x3F) {
      if (b == '<' || b == '=' || b == '>' || b == '?') private_marker = true;
      if (params.size() < kMaxParamBytes) params.push_back(static_cast<char>(b));
    } else if (b >= 0x20 && b <= 0x2F) {
      intermediate = true;
    } else if (b >= 0x40 && b <= 0x7E) {
      break;
    } else {
      // Not part of a sequence (a control byte, say): the sequence is
      // dropped and the byte decoded on its own.
      *pushback = b;
      return DecodeResult::kIgnored;
    }
  }
  // Tested only after the final byte has been read, so a refused sequence is gone as a whole.
  if (private_marker || intermediate) return DecodeResult::kIgnored;
  const std::vector<int> p = SplitParams(params);
  const int modifier = p.size() > 1 ? p[1] : 0;
  if (b == '~') return TildeKey(p[0], modifier, key) ? DecodeResult::kKey : DecodeResult::kIgnored;
  if (b == '^' && (p[0] == 8 || p[0] == 4)) {  // rxvt Ctrl-End
    *key = KeyCode::Scan(kScanCtrlEnd);
    return DecodeResult::kKey;
  }
  // A lone parameter must be 0 or absent, and the first of two at most 1. "1;5D" passes with
  // modifier 5 and becomes Ctrl-Left, while "5D" is ignored.
  if (p.size() <= 2 && (p.size() == 1 ? p[0] == 0 : p[0] <= 1) && CursorKey(b, modifier, key)) {
    return DecodeResult::kKey;
  }
  return DecodeResult::kIgnored;
}

DecodeResult DecodeSs3(ByteSource& source, int escape_ms, KeyCode* key) {
  int modifier = 0;
  int b = source.Next(escape_ms);
  // Some terminals put the modifier before the letter: ESC O 5 D.
  while (b >= '0' && b <= '9') {
    modifier = modifier * 10 + (b - '0');
    // Keeps a long run of digits from overflowing; 100 still matches no known modifier.
    if (modifier > 100) modifier = 100;
    b = source.Next(escape_ms);
  }
  // The negative results of Next also end the digit loop, since they compare below '0'.
  if (b == ByteSource::kEnd) return DecodeResult::kEnd;
  if (b == ByteSource::kTimeout || b == ByteSource::kOther) return DecodeResult::kIgnored;
  if (b == 'd') {  // rxvt Ctrl-Left and Ctrl-Right
    *key = KeyCode::Scan(kScanCtrlLeft);
    return DecodeResult::kKey;
  }
  if (b == 'c') {
    *key = KeyCode::Scan(kScanCtrlRight);
    return DecodeResult::kKey;
  }
  if (b == 'M') {  // keypad Enter in application mode
    *key = KeyCode::Ascii(kKeyEnter);
    return DecodeResult::kKey;
  }
  return CursorKey(b, modifier, key) ? DecodeResult::kKey : DecodeResult::kIgnored;
}

}  // namespace

uint8_t AltScanCode(int byte) {
  // Scan codes of the letter keys, row by row of the PC keyboard.
  static constexpr char kRows[][11] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static constexpr uint8_t kRowStart[] = {16, 30, 44};
  if (byte >= 'a' && byte <= 'z') byte -= 'a' - 'A';
  for (size_t row = 0; row < 3; ++row) {
    for (size_t i = 0; kRows[row][i] != '\0'; ++i) {
      // 'n' becomes 'N', found in row 2 at index 5: 44 + 5 = 49.
      if (kRows[row][i] == byte) return static_cast<uint8_t>(kRowStart[row] + i);
    }
  }
  if (byte >= '1' && byte <= '9') return static_cast<uint8_t>(120 + (byte - '1'));
  // 0 follows 9 on the keyboard's digit row, so its code comes after 128, the code for 9.
  if (byte == '0') return 129;
  return 0;
}

DecodeResult DecodeEscape(ByteSource& source, int escape_ms, KeyCode* key, int* pushback,
                          EscapeFollow follow) {
  *pushback = -1;
  const int b = source.Next(escape_ms);
  if (b == '[') return DecodeCsi(source, escape_ms, key, pushback);
  if (b == 'O') return DecodeSs3(source, escape_ms, key);
  // A timeout is left out here and falls through to the lone Esc below, in either mode.
  if (follow == EscapeFollow::kAltKey && b != ByteSource::kTimeout) {
    if (b == ByteSource::kEnd) return DecodeResult::kEnd;
    if (b == ByteSource::kOther) {
      *pushback = ByteSource::kOther;
      return DecodeResult::kIgnored;
    }
    if (b == kKeyEsc) {
      // Alt with Esc, or with a key whose own sequence follows.
      KeyCode inner;
      // The nested call is made to consume the second key's bytes. Its key is discarded, but its
      // pushback goes to the caller, so a byte that broke off the inner sequence is still decoded.
      const DecodeResult r = DecodeEscape(source, escape_ms, &inner, pushback, follow);
      return r == DecodeResult::kEnd ? r : DecodeResult::kIgnored;
    }
    const uint8_t scan = AltScanCode(b);
    if (scan == 0) return DecodeResult::kIgnored;
    *key = KeyCode::Scan(scan);
    return DecodeResult::kKey;
  }
  // Only real bytes are handed back. After kEnd the Esc is still answered as a key, and the end
  // shows at the next read.
  if (b >= 0) *pushback = b;
  *key = KeyCode::Ascii(kKeyEsc);
  return DecodeResult::kKey;
}

// Bytes of a descriptor, one read(2) each, waiting with poll(2).
class StreamKeyboard::FdSource : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  bool ended() const { return ended_; }
  void End() { ended_ = true; }

  int Next(int timeout_ms) override {
    while (!ended_) {
      pollfd p{fd_, POLLIN, 0};
      const int ready = poll(&p, 1, timeout_ms);
      if (ready < 0) {
        // The wait starts again with the full timeout after a signal.
        if (errno == EINTR) continue;
        ended_ = true;
        break;
      }
      if (ready == 0) return kTimeout;
      unsigned char byte = 0;
      // poll also returns for a hangup or a bad descriptor; the read then gives 0 or an error,
      // which ends the input.
      const ssize_t got = read(fd_, &byte, 1);
      if (got == 1) return byte;
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      ended_ = true;  // end of file or a read error
    }
    return kEnd;
  }

 private:
  int fd_;
  bool ended_ = false;
};

StreamKeyboard::StreamKeyboard(int fd, StreamTimings timings)
    : source_(std::make_unique<FdSource>(fd)), timings_(timings) {}

// Defined here because unique_ptr needs the complete FdSource to delete it, and the header only
// declares that class.
StreamKeyboard::~StreamKeyboard() = default;

bool StreamKeyboard::Ended() const { return source_->ended(); }

KeyCode StreamKeyboard::NextKey() {
  for (;;) {
    int b;
    if (pushback_ >= 0) {
      b = pushback_;
      pushback_ = -1;
    } else {
      b = source_->Next(timings_.idle_ms);
    }
    // An idle timeout counts as the end too. End() makes it final, so bytes that arrive later are
    // not read.
    if (b < 0) {
      source_->End();  // end of file, a read error or too long without input
      return KeyCode::Ascii(kKeyEsc);
    }
    // The old flag is saved before this byte replaces it. For CR CR LF LF the first LF is
    // swallowed and clears the flag, so the second counts: three Enters.
    const bool after_cr = after_cr_;
    after_cr_ = (b == '\r');
    if (b == '\n' && after_cr) continue;  // CR LF is one Enter
    if (b == '\r' || b == '\n') return KeyCode::Ascii(kKeyEnter);
    if (b == 127) return KeyCode::Ascii(kKeyBackspace);
    if (b == kKeyEsc) {
      KeyCode key;
      const DecodeResult r = DecodeEscape(*source_, timings_.escape_ms, &key, &pushback_);
      if (r == DecodeResult::kKey) return key;
      if (r == DecodeResult::kEnd) {
        source_->End();
        return KeyCode::Ascii(kKeyEsc);
      }
      continue;  // an unknown sequence
    }
    return KeyCode::Ascii(static_cast<uint8_t>(b));
  }
}

ScriptedKeyboard& ScriptedKeyboard::Type(std::string_view text) {
  for (char c : text) keys_.push_back(KeyCode::Ascii(static_cast<uint8_t>(c)));
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::Key(uint8_t ascii) { return Add(KeyCode::Ascii(ascii)); }

ScriptedKeyboard& ScriptedKeyboard::Scan(uint8_t scan_code) {
  return Add(KeyCode::Scan(scan_code));
}

ScriptedKeyboard& ScriptedKeyboard::Add(KeyCode key) {
  keys_.push_back(key);
  return *this;
}

KeyCode ScriptedKeyboard::NextKey() {
  // Runs before the empty check, so reads past the end reach the hook as well, with the count
  // unchanged: three reads of a two-key script pass 0, 1 and 2.
  if (hook_) hook_(read_);
  if (keys_.empty()) {
    ++past_end_;
    return KeyCode::Ascii(kKeyEsc);
  }
  const KeyCode key = keys_.front();
  keys_.pop_front();
  ++read_;
  return key;
}

}  // namespace dos
