#include "platform/cp437.h"

#include <utility>

namespace dos {

namespace {

// The glyph of every byte, as the PC's character generator shows it.
constexpr char32_t kGlyphs[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The next character of a UTF-8 text at at, moving at past it; false for a
// sequence that is not UTF-8 (RFC 3629: shortest form, no surrogates, at
// most U+10FFFF).
bool NextUtf8(const std::string& utf8, size_t& at, char32_t& cp) {
  // The cast matters where char is signed: 0xC3 would otherwise be negative and pass the test for
  // ASCII below.
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(utf8[i]); };
  const uint8_t lead = byte(at);
  size_t length = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    cp = lead;
    ++at;
    return true;
  }
  // The high bits of the lead byte give the length, the low bits start the value: for C3 A9, 0xC3
  // & 0x1F is 3, and (3 << 6) | 0x29 is 0xE9. smallest is the lowest code point that needs this
  // length.
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    smallest = 0x80;
    cp = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    smallest = 0x800;
    cp = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    smallest = 0x10000;
    cp = lead & 0x07u;
  } else {
    return false;  // a continuation byte or 0xF8-0xFF where a character starts
  }
  // at is inside the text on entry, so the subtraction cannot wrap; the check must come before the
  // loop reads the bytes that follow.
  if (utf8.size() - at < length) return false;
  for (size_t i = 1; i < length; ++i) {
    const uint8_t next = byte(at + i);
    if ((next & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (next & 0x3Fu);
  }
  // Only the finished value shows an overlong form: C0 AF gives 0x2F, below 0x80. at moves only
  // after this check, so a refused sequence leaves it on its lead byte.
  if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  at += length;
  return true;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t ch) { return kGlyphs[ch]; }

int UnicodeToCp437(char32_t cp) {
  // These code points are their own bytes. U+007F is not among them, because byte 127 shows
  // U+2302.
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
  // Starts at 1 because byte 0 shares the blank with byte 32, and a space must come back as 32.
  for (int i = 1; i < 256; ++i) {
    if (i >= 0x20 && i < 0x7F) continue;
    if (kGlyphs[i] == cp) return i;
  }
  return -1;
}

Utf8ToCp437Fault Utf8ToCp437(const std::string& utf8, std::string& cp437, char32_t& bad_char) {
  cp437.clear();
  bad_char = 0;
  // Collected apart from cp437, so that a fault halfway leaves the result empty. The two strings
  // must be different objects: cp437 is cleared before utf8 is read.
  std::string bytes;
  bytes.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    char32_t cp = 0;
    if (!NextUtf8(utf8, at, cp)) return Utf8ToCp437Fault::kNotUtf8;
    // Control codes skip the table, which holds only their glyphs: U+001B and U+2190 both become
    // byte 27. U+0000 is left to the table, has no entry there and ends as kNoGlyph.
    const bool control = (cp >= 0x01 && cp < 0x20) || cp == 0x7F;
    const int ch = control ? static_cast<int>(cp) : UnicodeToCp437(cp);
    if (ch < 0) {
      bad_char = cp;
      return Utf8ToCp437Fault::kNoGlyph;
    }
    bytes.push_back(static_cast<char>(ch));
  }
  cp437 = std::move(bytes);
  return Utf8ToCp437Fault::kNone;
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // U+2550 becomes E2 95 90. From 0x10000 on, the top bits would no longer fit the lead byte;
    // the table's entries all lie below that.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Cp437ToUtf8(uint8_t ch) {
  std::string out;
  AppendUtf8(kGlyphs[ch], out);
  return out;
}

std::string Cp437ToTerminal(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const uint8_t ch = static_cast<uint8_t>(c);
    // Must come before the lookup, which would turn byte 9 into U+25CB. A newline gets no such
    // exception and shows as U+25D9, so line ends have to be added after the conversion.
    if (ch == '\t') {
      out.push_back('\t');
    } else {
      out += Cp437ToUtf8(ch);
    }
  }
  return out;
}

char Cp437ToAscii(uint8_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
  switch (ch) {
    case 179:
    case 180:
    case 181:
    case 182:
    case 185:
    case 186:
    case 195:
    case 198:
    case 199:
    case 204:
      return '|';
    case 196:
    case 205:
      return '-';
    case 176:
    case 177:
    case 178:
    case 219:
    case 220:
    case 221:
    case 222:
    case 223:
    case 254:
      return '#';
    case 0:
    case 255:
      return ' ';
    default:
      // Reached only by bytes without a case above, so the range can span the whole line-drawing
      // block: 197, a crossing, gives '+', while 179 has already given '|'.
      if (ch >= 179 && ch <= 218) return '+';  // the other line-drawing corners and crossings
      return '?';
  }
}

}  // namespace dos
