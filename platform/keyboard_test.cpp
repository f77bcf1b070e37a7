#include "platform/keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace dos {
namespace {

const KeyCode kEsc = KeyCode::Ascii(kKeyEsc);
const KeyCode kEnter = KeyCode::Ascii(kKeyEnter);

// A pipe whose read end feeds a StreamKeyboard.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    CloseWrite();
    close(fds_[0]);
  }
  int read_fd() const { return fds_[0]; }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWrite() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// The first n keys decoded from bytes that are followed by the end of input.
std::vector<KeyCode> Decode(const std::string& bytes, std::size_t n) {
  Pipe p;
  p.Send(bytes);
  p.CloseWrite();
  StreamKeyboard keys(p.read_fd());
  std::vector<KeyCode> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(keys.ReadKeyCode());
  return out;
}

std::string Describe(const std::vector<KeyCode>& keys) {
  std::string s;
  for (const KeyCode& k : keys) {
    s += k.extended ? "s" : "a";
    s += std::to_string(k.code) + " ";
  }
  return s;
}

TEST(StreamKeyboardTest, DecodesTerminalBytesIntoPcKeys) {
  const KeyCode A = KeyCode::Ascii('A');
  struct Case {
    std::string bytes;
    std::vector<KeyCode> keys;  // followed by Esc for ever (the end of input)
  };
  const Case cases[] = {
      {"\033[A", {KeyCode::Scan(kScanUp)}},
      {"\033[B\033[C\033[D",
       {KeyCode::Scan(kScanDown), KeyCode::Scan(kScanRight), KeyCode::Scan(kScanLeft)}},
      {"\033OA\033OB", {KeyCode::Scan(kScanUp), KeyCode::Scan(kScanDown)}},
      {"\033[H\033[F\033OH\033OF",
       {KeyCode::Scan(kScanHome), KeyCode::Scan(kScanEnd), KeyCode::Scan(kScanHome),
        KeyCode::Scan(kScanEnd)}},
      {"\033[1~\033[4~\033[7~\033[8~",
       {KeyCode::Scan(kScanHome), KeyCode::Scan(kScanEnd), KeyCode::Scan(kScanHome),
        KeyCode::Scan(kScanEnd)}},
      {"\033[2~\033[3~\033[5~\033[6~",
       {KeyCode::Scan(kScanIns), KeyCode::Scan(kScanDel), KeyCode::Scan(kScanPageUp),
        KeyCode::Scan(kScanPageDown)}},
      {"\033[1;5D\033[1;5C\033[1;5F",
       {KeyCode::Scan(kScanCtrlLeft), KeyCode::Scan(kScanCtrlRight), KeyCode::Scan(kScanCtrlEnd)}},
      {"\033Od\033Oc\033[8^\033[4;5~",
       {KeyCode::Scan(kScanCtrlLeft), KeyCode::Scan(kScanCtrlRight), KeyCode::Scan(kScanCtrlEnd),
        KeyCode::Scan(kScanCtrlEnd)}},
      // Enter in every spelling; CR LF is one Enter, LF LF and CR CR are two.
      {"\r", {kEnter}},
      {"\n", {kEnter}},
      {"\r\nA", {kEnter, A}},
      {"\r\r\n\n", {kEnter, kEnter, kEnter}},
      {"\x7f\x08", {KeyCode::Ascii(kKeyBackspace), KeyCode::Ascii(kKeyBackspace)}},
      {"\x10z\xB0", {KeyCode::Ascii(kKeyCtrlP), KeyCode::Ascii('z'), KeyCode::Ascii(0xB0)}},
      // Unknown sequences are read to their end and dropped, never Esc or Enter.
      {"\033[99zA", {A}},
      {"\033[1;3AA", {A}},                                                 // Alt-Up
      {"\033[1;2DA", {A}},                                                 // Shift-Left
      {"\033[?1;2cA", {A}},                                                // a terminal's answer
      {"\033[15~\033OPA", {A}},                                            // F5, F1
      {"\033[[AA", {A}},                                                   // the Linux console's F1
      {"\033[3;5~A", {A}},                                                 // Ctrl-Del
      {"\033[13;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1~A", {A}},  // too long
      {"\033[1\rA", {kEnter, A}},  // cut short by a control byte
      // Any other byte after ESC makes a lone Esc and is a key of its own.
      {"\033x", {kEsc, KeyCode::Ascii('x')}},
      {"\033\033[A", {kEsc, KeyCode::Scan(kScanUp)}},
      {"\033\r", {kEsc, kEnter}},
      {"\033", {kEsc}},
      {"\033[", {}},  // an unfinished sequence, then the end
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    std::vector<KeyCode> expected = c.keys;
    expected.insert(expected.end(), 3, kEsc);
    const std::vector<KeyCode> got = Decode(c.bytes, expected.size());
    EXPECT_EQ(Describe(got), Describe(expected));
  }
}

// Bytes as a terminal sends them after an ESC: all there at once, then
// nothing (kTimeout); kOther stands for an event that is no byte.
class ListedBytes : public ByteSource {
 public:
  explicit ListedBytes(std::vector<int> bytes) : bytes_(std::move(bytes)) {}
  int Next(int) override { return at_ < bytes_.size() ? bytes_[at_++] : kTimeout; }
  size_t Left() const { return bytes_.size() - at_; }

 private:
  std::vector<int> bytes_;
  size_t at_ = 0;
};

// On a terminal, what follows ESC within the escape delay was sent with it
// for one key: Alt+letter is that letter's extended key (never Esc and then
// a letter that answers a question unseen); everything else is dropped
// whole. Nothing after it is a lone Esc, as in every mode.
TEST(DecodeEscapeTest, OnATerminalAByteAfterEscMakesAnAltKey) {
  struct Case {
    const char* name;
    std::vector<int> bytes;  // after the ESC
    DecodeResult result;
    KeyCode key;   // for kKey
    int pushback;  // what the caller decodes (or drops) next
    size_t left;   // bytes not read
  } cases[] = {
      {"Alt+N", {'n'}, DecodeResult::kKey, KeyCode::Scan(49), -1, 0},
      {"Alt+Shift+Y", {'Y'}, DecodeResult::kKey, KeyCode::Scan(21), -1, 0},
      {"Alt+Q", {'q'}, DecodeResult::kKey, KeyCode::Scan(16), -1, 0},
      {"Alt+M", {'m'}, DecodeResult::kKey, KeyCode::Scan(50), -1, 0},
      {"Alt+1", {'1'}, DecodeResult::kKey, KeyCode::Scan(120), -1, 0},
      {"Alt+0", {'0'}, DecodeResult::kKey, KeyCode::Scan(129), -1, 0},
      {"Alt+.", {'.'}, DecodeResult::kIgnored, {}, -1, 0},
      {"Alt+Enter", {'\r'}, DecodeResult::kIgnored, {}, -1, 0},
      {"Alt+a wide character",
       {ByteSource::kOther},
       DecodeResult::kIgnored,
       {},
       ByteSource::kOther,
       0},
      {"Alt+Esc", {27}, DecodeResult::kIgnored, {}, -1, 0},
      {"Alt+Up as ESC ESC [ A", {27, '[', 'A'}, DecodeResult::kIgnored, {}, -1, 0},
      {"unknown sequence", {'[', '9', '9', '~'}, DecodeResult::kIgnored, {}, -1, 0},
      {"Alt+Up as xterm sends it", {'[', '1', ';', '3', 'A'}, DecodeResult::kIgnored, {}, -1, 0},
      {"a known sequence", {'[', 'A'}, DecodeResult::kKey, KeyCode::Scan(kScanUp), -1, 0},
      {"nothing: a lone Esc", {}, DecodeResult::kKey, kEsc, -1, 0},
      {"only the first byte is Alt's", {'n', 'y'}, DecodeResult::kKey, KeyCode::Scan(49), -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListedBytes bytes(c.bytes);
    KeyCode key;
    int pushback = 0;
    const DecodeResult r = DecodeEscape(bytes, 25, &key, &pushback, EscapeFollow::kAltKey);
    EXPECT_EQ(r, c.result);
    if (r == DecodeResult::kKey) {
      EXPECT_EQ(Describe({key}), Describe({c.key}));
    }
    EXPECT_EQ(pushback, c.pushback);
    EXPECT_EQ(bytes.Left(), c.left);
  }
}

TEST(DecodeEscapeTest, AltScanCodesFollowThePcKeyboard) {
  const std::string letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
  const int codes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                       33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (size_t i = 0; i < letters.size(); ++i) {
    SCOPED_TRACE(letters[i]);
    EXPECT_EQ(AltScanCode(letters[i]), codes[i]);
    EXPECT_EQ(AltScanCode(letters[i] - 'A' + 'a'), codes[i]);
  }
  for (char c : std::string("-=[];',./\\` \x7f\xe9")) EXPECT_EQ(AltScanCode(c), 0) << c;
}

TEST(StreamKeyboardTest, LoneEscIsRecognisedWhenNothingFollowsInTime) {
  Pipe p;
  StreamKeyboard keys(p.read_fd(), StreamTimings{50, 60000});
  p.Send("\033");
  EXPECT_EQ(keys.ReadKeyCode(), kEsc);  // nothing more came within 50 ms
  p.Send("[A");                         // so these are plain keys now
  EXPECT_EQ(keys.ReadKeyCode(), KeyCode::Ascii('['));
  EXPECT_EQ(keys.ReadKeyCode(), KeyCode::Ascii('A'));
  EXPECT_FALSE(keys.Ended());
  p.CloseWrite();
  EXPECT_EQ(keys.ReadKeyCode(), kEsc);
  EXPECT_TRUE(keys.Ended());
}

TEST(StreamKeyboardTest, InputEndsAfterTheIdleTimeAndStaysEnded) {
  Pipe p;
  StreamKeyboard keys(p.read_fd(), StreamTimings{50, 100});
  EXPECT_EQ(keys.ReadKeyCode(), kEsc);
  EXPECT_TRUE(keys.Ended());
  p.Send("Y\r");
  EXPECT_EQ(keys.ReadKeyCode(), kEsc);
  EXPECT_EQ(keys.ReadKeyCode(), kEsc);
}

TEST(StreamKeyboardTest, AReadErrorEndsInput) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  close(fds[1]);
  StreamKeyboard keys(fds[0], StreamTimings{50, 60000});  // a closed descriptor
  EXPECT_EQ(keys.ReadKeyCode(), kEsc);
  EXPECT_TRUE(keys.Ended());
}

TEST(KeyboardTest, ReadKeyGivesTheDosByteStream) {
  ScriptedKeyboard keys;
  keys.Key('a').Scan(kScanUp).Scan(kScanCtrlEnd).Key(kKeyEnter);
  EXPECT_EQ(keys.ReadKey(), 'a');
  EXPECT_EQ(keys.ReadKey(), 0);
  EXPECT_EQ(keys.ReadKey(), kScanUp);
  EXPECT_EQ(keys.ReadKey(), 0);
  EXPECT_EQ(keys.ReadKeyCode(), KeyCode::Scan(kScanCtrlEnd));  // the pending half, whole
  EXPECT_EQ(keys.ReadKey(), kKeyEnter);
  EXPECT_EQ(keys.ReadKey(), kKeyEsc);  // the script has run out
  EXPECT_EQ(keys.ReadsPastEnd(), 1);
}

TEST(KeyboardTest, ScriptHookSeesHowManyKeysWereRead) {
  ScriptedKeyboard keys;
  std::vector<std::size_t> seen;
  keys.Type("ab").SetHook([&](std::size_t n) { seen.push_back(n); });
  keys.ReadKeyCode();
  keys.ReadKeyCode();
  keys.ReadKeyCode();
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(keys.KeysRead(), 2u);
}

}  // namespace
}  // namespace dos
