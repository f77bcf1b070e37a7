// The PC keyboard: blocking key reads that answer PC key codes, an ASCII code
// or (for an extended key) 0 followed by the BIOS scan code. Three sources:
// the terminal (terminal.h), a byte stream such as a redirected standard
// input (headless runs), and a script (tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>

namespace dos {

// ASCII keys the program acts on.
constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyCtrlP = 16;
constexpr uint8_t kKeyEsc = 27;

// BIOS scan codes of the extended keys.
constexpr uint8_t kScanHome = 71;
constexpr uint8_t kScanUp = 72;
constexpr uint8_t kScanPageUp = 73;
constexpr uint8_t kScanLeft = 75;
constexpr uint8_t kScanRight = 77;
constexpr uint8_t kScanEnd = 79;
constexpr uint8_t kScanDown = 80;
constexpr uint8_t kScanPageDown = 81;
constexpr uint8_t kScanIns = 82;
constexpr uint8_t kScanDel = 83;
constexpr uint8_t kScanCtrlLeft = 115;
constexpr uint8_t kScanCtrlRight = 116;
constexpr uint8_t kScanCtrlEnd = 117;

// One whole key: an ASCII code, or an extended key's scan code.
struct KeyCode {
  bool extended = false;
  uint8_t code = 0;
  static constexpr KeyCode Ascii(uint8_t c) { return KeyCode{false, c}; }
  static constexpr KeyCode Scan(uint8_t s) { return KeyCode{true, s}; }
  bool operator==(const KeyCode&) const = default;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Blocks until a key is there and answers it whole. A source with a screen
  // to show makes the screen visible first. Never fails: a source that has
  // ended answers Esc for ever, so forms close and questions answer No.
  KeyCode ReadKeyCode();
  // The DOS byte stream of the same keys: an ASCII code, or 0 and then, on
  // the next call, the scan code.
  uint8_t ReadKey();

 protected:
  virtual KeyCode NextKey() = 0;

 private:
  int pending_scan_ = -1;
};

// Decoding of the byte streams terminals send, shared by the stream and the
// terminal keyboards. Next(timeout_ms) answers a byte 0..255, kTimeout when
// none came in time (timeout_ms < 0: wait for ever), kEnd when the stream
// has ended, or kOther when an input event that is no byte came (a key the
// terminal library decoded itself); the source keeps that event for its
// next read unless told to drop it.
class ByteSource {
 public:
  static constexpr int kTimeout = -1;
  static constexpr int kEnd = -2;
  static constexpr int kOther = -3;
  virtual ~ByteSource() = default;
  virtual int Next(int timeout_ms) = 0;
};

enum class DecodeResult { kKey, kIgnored, kEnd };

// What a byte after ESC means when it starts no key sequence.
//  kLoneEsc: ESC was a key of its own and the byte is the next key (a byte
//   stream from a pipe or file, where bytes come together whatever was
//   typed, so nearness tells nothing).
//  kAltKey: the byte came within the terminal's escape delay, so a terminal
//   sent both for one key: Alt with that key. A person cannot press Esc and
//   then a second key that fast, and taking such a pair as Esc would close
//   a form and let the letter answer a question the user never saw.
enum class EscapeFollow { kLoneEsc, kAltKey };

// The BIOS scan code that a PC keyboard gives for Alt with a letter or a
// digit (Alt+N: 49, Alt+1: 120), either case; 0 for any other byte.
uint8_t AltScanCode(int byte);

// Called after an ESC byte: reads what follows within escape_ms per byte.
// ESC '[' and ESC 'O' start the xterm/tmux/rxvt key sequences (the known ones
// become keys, the unknown ones are read to their end and ignored). No byte
// in time makes a lone Esc. Any other byte is taken as follow says:
//  kLoneEsc: a lone Esc, the byte left in *pushback to be decoded next.
//  kAltKey: never Esc. Alt with a letter or digit is that key's extended
//   code (AltScanCode), which the program has no use for; any other byte,
//   an input event that is no byte (*pushback = ByteSource::kOther: the
//   source drops what it kept), or ESC with a whole sequence behind it
//   (Alt with a cursor key) is ignored.
// Otherwise *pushback = -1, or a byte that broke off a sequence.
DecodeResult DecodeEscape(ByteSource& source, int escape_ms, KeyCode* key, int* pushback,
                          EscapeFollow follow = EscapeFollow::kLoneEsc);

struct StreamTimings {
  int escape_ms = 50;   // a lone Esc: no byte within this after ESC
  int idle_ms = 10000;  // input has ended when no byte comes for this long
};

// Headless keys from a file descriptor (standard input), read unbuffered
// with read(2): ESC sequences as DecodeEscape; CR, LF and CR LF are Enter
// (13); 127 is Backspace (8); any other byte is its own ASCII key. Input ends
// at end of file, on a read error, or after idle_ms without a byte; from then
// on every key is Esc. Nothing is shown. The descriptor is not owned.
class StreamKeyboard : public Keyboard {
 public:
  explicit StreamKeyboard(int fd, StreamTimings timings = {});
  ~StreamKeyboard() override;
  StreamKeyboard(const StreamKeyboard&) = delete;
  StreamKeyboard& operator=(const StreamKeyboard&) = delete;
  bool Ended() const;

 protected:
  KeyCode NextKey() override;

 private:
  class FdSource;
  std::unique_ptr<FdSource> source_;
  StreamTimings timings_;
  int pushback_ = -1;
  bool after_cr_ = false;
};

// Keys from a script, for tests. When the script has run out every key is
// Esc (counted in ReadsPastEnd, so a test can see that a form looped). The
// hook, if set, runs before each key is handed out, with the number of keys
// handed out so far: tests look at the screen in the middle of an edit.
class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard& Type(std::string_view text);  // one ASCII key per byte
  ScriptedKeyboard& Key(uint8_t ascii);
  ScriptedKeyboard& Scan(uint8_t scan_code);
  ScriptedKeyboard& Add(KeyCode key);
  std::size_t Remaining() const { return keys_.size(); }
  std::size_t KeysRead() const { return read_; }
  int ReadsPastEnd() const { return past_end_; }
  void SetHook(std::function<void(std::size_t keys_read)> hook) { hook_ = std::move(hook); }

 protected:
  KeyCode NextKey() override;

 private:
  std::deque<KeyCode> keys_;
  std::size_t read_ = 0;
  int past_end_ = 0;
  std::function<void(std::size_t)> hook_;
};

}  // namespace dos
