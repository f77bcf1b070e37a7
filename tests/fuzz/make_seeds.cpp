// Writes the seed corpus of the fuzz targets and the damaged-input fixtures.
//
//   make_seeds <seed dir> [<fixture dir>]
//
// Seeds: <seed dir>/<target>/ for fuzz_fido, fuzz_jam, fuzz_squish (packed
// bases, tests/reliability/packed_base.h), fuzz_config and fuzz_report.
// Fixtures (tests/fixtures/damaged/ in the source tree): fido/, jam/,
// squish/ hold packed damaged bases, config/ damaged RVQUIL.DAT records and
// report/ damaged reports; each file is named after its damage. Valid bases
// are built through the library with a fixed clock, so the output is the
// same at every run; the damages are made on their bytes at the offsets of
// the formats' records.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/post_config.h"
#include "msgbase/all_formats.h"
#include "msgbase/opener.h"
#include "platform/clock.h"
#include "tests/reliability/packed_base.h"
#include "tests/sample_config.h"
#include "tests/testkit/le_bytes.h"

namespace fs = std::filesystem;

namespace fuzzing {

namespace {

using Pieces = std::vector<std::string>;

using testkit::Get32;
using testkit::Put16;
using testkit::Put32;

// Makes the parent directories itself, so callers can name a new target or format directory
// without preparing it. A file of the same name is replaced.
void WriteOut(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Puts the pieces back into one packed blob, the reverse of SplitPacked. The marker stands between
// pieces only, so a damage that keeps a single piece gives a blob with no marker added.
std::string Join(const Pieces& pieces) {
  std::string blob;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) blob += reliability::kPackMarker;
    blob += pieces[i];
  }
  return blob;
}

// A base of the format with a few messages of every kind: kludges, a long
// text, flags, one deleted message, a last-read record.
std::string ValidBase(char letter, const fs::path& dir, bool empty) {
  // Messages left in the directory would be joined by the new ones, and the output would no longer
  // be the same at every run.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A format whose path names a file gets a base name inside the directory; for the others the
  // path is the directory itself, with a closing slash.
  std::string path = msgbase::FindBaseFormat(letter)->path_names_file ? dir.string() + "/USERS"
                                                                      : dir.string() + "/";
  msgbase::BaseHandle base;
  if (!msgbase::OpenArea(base, std::string(1, letter) + path)) return "";
  // For an empty base the loop is skipped but the area is still opened and closed, so whatever
  // files that makes are packed. Otherwise the four messages differ by i: 0 and 2 are private, 1
  // goes to another recipient and 2 has the long text.
  for (int i = 0; !empty && i < 4; ++i) {
    base->BeginNewMessage();
    base->SetUnscannedFlag(true);
    base->SetLocalFlag(true);
    base->SetPrivateFlag(i % 2 == 0);
    base->SetSenderName("Jane Sysop");
    base->SetRecipientName(i == 1 ? "Reader" : "John Caller");
    base->SetSubjectText("Receipt for 03/05/96");
    support::FidoAddress a{1, 2, 3, static_cast<uint16_t>(i)};
    base->SetOrigAddress(a);
    base->SetDestAddress(a);
    base->PutKludge("\x01PID: Ravenquill 1.01");
    // The digit added at the end gives 12345670 to 12345673, so no two messages share an id.
    base->PutKludge("\x01MSGID: 1:2/3 1234567" + std::to_string(i));
    base->PutLine("Thank you for your order");
    base->PutLine("Caller......: John Caller");
    if (i == 2) {
      // 60 lines of 90 characters, 5400 in all, each line filled with one letter so that a
      // misplaced piece of text shows; after 'z' the letters start again at 'a'.
      for (int k = 0; k < 60; ++k) base->PutLine(std::string(90, static_cast<char>('a' + k % 26)));
    }
    base->PutLine("");
    base->PutLine("--- Ravenquill 1.01");
    base->PutLine("");
    // The empty string is the sign of failure that WriteFormat looks for.
    if (base->SaveMessage() != 0) return "";
  }
  if (!empty) {
    // After four saves this is number 3, the message with the long text, so the deletion concerns
    // the largest of them.
    base->SetPosition(base->GetHighestNumber() - 1);  // the third one goes
    base->ReadHeader();
    base->DeleteMessage();
    base->SetLastReadFor(1, 2);
  }
  // PackBase is given only the directory, so the base has to be closed before its files are
  // packed.
  msgbase::CloseArea(base);
  return reliability::PackBase(letter, dir.string());
}

// One way to spoil a valid base. The name becomes the output file's name, so it must be unique
// within its format, or a later damage would overwrite an earlier one. The function edits the
// pieces in place and may also add or drop some.
struct Damage {
  const char* name;
  std::function<void(Pieces&)> apply;
};

// JAM pieces: 0 .jhr, 1 .jdt, 2 .jdx, 3 .jlr. The first message header
// starts at 1024; its fixed part is 76 bytes.
std::vector<Damage> JamDamages() {
  // Offsets into p[0] written as 1024 + n are fields of the first message header, and 1024 + 76 is
  // its first subfield, whose length stands 4 bytes in; smaller offsets are in the base header. An
  // index entry is 8 bytes with the header offset in its last 4, so writing at 4 in p[2] redirects
  // the first message.
  return {
      {"jhr_cut_to_10_bytes", [](Pieces& p) { p[0].resize(10); }},
      {"jhr_cut_inside_a_header", [](Pieces& p) { p[0].resize(1024 + 40); }},
      {"jhr_base_header_only", [](Pieces& p) { p[0].resize(1024); }},
      {"jdt_cut_in_half", [](Pieces& p) { p[1].resize(p[1].size() / 2); }},
      {"jdx_cut_inside_an_entry", [](Pieces& p) { p[2].resize(p[2].size() - 3); }},
      {"jdx_odd_size", [](Pieces& p) { p[2] += "abc"; }},
      {"header_file_only", [](Pieces& p) { p.resize(1); }},
      {"index_offset_past_the_end", [](Pieces& p) { Put32(p[2], 4, 0x7FFFFFF0); }},
      {"index_offset_inside_the_base_header", [](Pieces& p) { Put32(p[2], 4, 100); }},
      {"index_offset_at_the_last_byte",
       [](Pieces& p) { Put32(p[2], 4, static_cast<uint32_t>(p[0].size() - 1)); }},
      {"all_index_entries_one_header",
       [](Pieces& p) {
         // Steps from one entry's offset field to the next. In an index of 32 bytes it writes at
         // 4, 12, 20 and 28; the bound keeps the last write inside the piece.
         for (size_t at = 4; at + 4 <= p[2].size(); at += 8) Put32(p[2], at, 1024);
       }},
      {"subfield_len_in_the_gigabytes", [](Pieces& p) { Put32(p[0], 1024 + 8, 0xFFFFFFF0); }},
      {"subfield_length_in_the_gigabytes",
       [](Pieces& p) { Put32(p[0], 1024 + 76 + 4, 0x40000000); }},
      {"subfield_length_past_its_header",
       [](Pieces& p) { Put32(p[0], 1024 + 76 + 4, Get32(p[0], 1024 + 8) + 5); }},
      {"text_offset_past_the_end", [](Pieces& p) { Put32(p[0], 1024 + 60, 0x7FFF0000); }},
      {"text_length_in_the_gigabytes", [](Pieces& p) { Put32(p[0], 1024 + 64, 0xFFFFFFFF); }},
      {"text_offset_and_length_wrap",
       [](Pieces& p) {
         // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, so a bounds check that adds the two without
         // widening them sees a small end offset and lets the text through.
         Put32(p[0], 1024 + 60, 0xFFFFFFF0);
         Put32(p[0], 1024 + 64, 0x20);
       }},
      {"header_number_not_its_index_number", [](Pieces& p) { Put32(p[0], 1024 + 48, 99); }},
      {"header_without_signature", [](Pieces& p) { p[0][1024] = 'X'; }},
      {"base_header_without_signature", [](Pieces& p) { p[0][0] = 'X'; }},
      {"base_number_zero", [](Pieces& p) { Put32(p[0], 20, 0); }},
      {"base_number_near_the_top", [](Pieces& p) { Put32(p[0], 20, 0x7FFFFFFE); }},
      {"base_number_negative", [](Pieces& p) { Put32(p[0], 20, 0x80000000); }},
      {"active_count_in_the_billions", [](Pieces& p) { Put32(p[0], 12, 0xFFFFFFFF); }},
      {"reply_links_to_itself",
       [](Pieces& p) {
         // All three reply fields of message 1 name message 1, so a walk along the links never
         // comes to an end by itself.
         Put32(p[0], 1024 + 24, 1);
         Put32(p[0], 1024 + 28, 1);
         Put32(p[0], 1024 + 32, 1);
       }},
      {"last_read_garbage", [](Pieces& p) { p[3] = std::string(37, '\xFF'); }},
      {"every_byte_0xff",
       [](Pieces& p) {
         // The sizes stay as they were, so checks on file length still pass and only the contents
         // are wrong.
         for (std::string& s : p) s.assign(s.size(), '\xFF');
       }},
  };
}

// Squish pieces: 0 .sqd, 1 .sqi, 2 .sql. The base header is 256 bytes, the
// first frame follows it (28-byte frame header, then the 238-byte message
// header).
std::vector<Damage> SquishDamages() {
  // Offsets from 256 to 283 are the first frame's header and those from 256 + 28 its message
  // header; smaller ones are in the base header. There 104 and 108 hold the first and last message
  // frame, 112 and 116 the first and last free frame, and 120 the end of the used file. An index
  // entry is 12 bytes: frame offset, message number, hash.
  return {
      {"sqd_cut_to_10_bytes", [](Pieces& p) { p[0].resize(10); }},
      {"sqd_cut_inside_a_frame", [](Pieces& p) { p[0].resize(256 + 28 + 100); }},
      {"sqd_header_only", [](Pieces& p) { p[0].resize(256); }},
      {"sqi_cut_inside_an_entry", [](Pieces& p) { p[1].resize(p[1].size() - 5); }},
      {"no_index_file", [](Pieces& p) { p.resize(1); }},
      {"header_len_357", [](Pieces& p) { Put16(p[0], 0, 357); }},
      {"header_len_0", [](Pieces& p) { Put16(p[0], 0, 0); }},
      {"header_len_300_past_the_file",
       [](Pieces& p) {
         // The 256 bytes of a normal header are all there, but the length of 300 reaches 20 bytes
         // past the end of the file.
         p[0].resize(280);
         Put16(p[0], 0, 300);
       }},
      {"header_len_65535", [](Pieces& p) { Put16(p[0], 0, 65535); }},
      {"frame_header_size_0", [](Pieces& p) { Put16(p[0], 130, 0); }},
      {"frame_header_size_huge", [](Pieces& p) { Put16(p[0], 130, 60000); }},
      {"num_msg_in_the_millions",
       [](Pieces& p) {
         // Both counts get the same value, so comparing them with each other shows nothing; only
         // the size of the files contradicts them.
         Put32(p[0], 4, 5000000);
         Put32(p[0], 8, 5000000);
       }},
      {"num_msg_negative", [](Pieces& p) { Put32(p[0], 4, 0xFFFFFFFF); }},
      {"end_frame_past_the_file", [](Pieces& p) { Put32(p[0], 120, 0x7FFFFF00); }},
      {"end_frame_inside_the_header", [](Pieces& p) { Put32(p[0], 120, 10); }},
      {"begin_frame_past_the_file", [](Pieces& p) { Put32(p[0], 104, 0x7FFFFF00); }},
      {"message_chain_loops", [](Pieces& p) { Put32(p[0], 256 + 4, 256); }},
      {"message_chain_loops_backward",
       [](Pieces& p) {
         // The last frame's backward link is made to name the frame itself, so a walk from the end
         // towards the start stays on it. The damage before this one does the same to the first
         // frame's forward link.
         uint32_t last = Get32(p[0], 108);
         Put32(p[0], last + 8, last);
       }},
      {"free_chain_loops",
       [](Pieces& p) {
         uint32_t free = Get32(p[0], 112);
         // Zero means that there is no free frame. Without the test the write would land at offset
         // 4 of the base header and damage the message count instead.
         if (free != 0) Put32(p[0], free + 4, free);
       }},
      {"free_chain_into_the_message_chain",
       [](Pieces& p) {
         // Frame 256 is the first message's, so it is now in both chains, and a writer that reuses
         // free space would be handed a frame in use.
         Put32(p[0], 112, 256);
         Put32(p[0], 116, 256);
       }},
      {"frame_length_negative", [](Pieces& p) { Put32(p[0], 256 + 12, 0x80000000); }},
      {"frame_length_in_the_gigabytes", [](Pieces& p) { Put32(p[0], 256 + 12, 0x7FFFFFFF); }},
      {"msg_length_below_its_header", [](Pieces& p) { Put32(p[0], 256 + 16, 10); }},
      {"msg_length_above_frame_length", [](Pieces& p) { Put32(p[0], 256 + 16, 0x7FFFFFF0); }},
      {"clen_in_the_gigabytes", [](Pieces& p) { Put32(p[0], 256 + 20, 0x7FFFFFF0); }},
      {"clen_negative", [](Pieces& p) { Put32(p[0], 256 + 20, 0xFFFFFFF0); }},
      {"frame_id_wrong", [](Pieces& p) { Put32(p[0], 256, 0x12345678); }},
      {"index_offset_past_the_file", [](Pieces& p) { Put32(p[1], 0, 0x7FFFFF00); }},
      {"index_offset_negative", [](Pieces& p) { Put32(p[1], 0, 0xFFFFFF00); }},
      {"index_offset_inside_the_header", [](Pieces& p) { Put32(p[1], 0, 20); }},
      {"index_numbers_backward",
       [](Pieces& p) {
         // Numbers stand 4 bytes into each 12-byte entry, so the writes at 4, 16 and 28 give 100,
         // 99 and 98. A search that counts on rising numbers goes astray.
         for (size_t at = 4, n = 100; at + 4 <= p[1].size(); at += 12, --n) {
           Put32(p[1], at, static_cast<uint32_t>(n));
         }
       }},
      {"index_numbers_all_equal",
       [](Pieces& p) {
         // With 7 in every entry, a message number no longer picks out one message.
         for (size_t at = 4; at + 4 <= p[1].size(); at += 12) Put32(p[1], at, 7);
       }},
      {"uid_below_the_numbers", [](Pieces& p) { Put32(p[0], 20, 1); }},
      {"uid_at_the_top", [](Pieces& p) { Put32(p[0], 20, 0x7FFFFFFF); }},
      {"from_without_nul",
       [](Pieces& p) {
         // Fills the sender, recipient and subject fields, 144 bytes, after the 4 bytes of
         // attributes. No terminator is left in any of them, so reading one as a C string runs on
         // into the next field.
         for (size_t i = 0; i < 36 + 36 + 72; ++i) p[0][256 + 28 + 4 + i] = 'x';
       }},
      {"ftsc_date_without_nul",
       [](Pieces& p) {
         // 218 + 20 is 238, the end of the message header, so an unbounded read of the date goes
         // on into the data behind the header.
         for (size_t i = 0; i < 20; ++i) p[0][256 + 28 + 218 + i] = '9';
       }},
      {"last_read_odd_size", [](Pieces& p) { p[2] = std::string(7, '\x7F'); }},
      {"every_byte_0xff",
       [](Pieces& p) {
         for (std::string& s : p) s.assign(s.size(), '\xFF');
       }},
  };
}

// *.MSG pieces: "<name>\n" then the file. The header is 190 bytes; the
// text follows, ended by a NUL.
std::vector<Damage> FidoDamages() {
  // Gives the offset of the file's first byte in a piece: 6 for one that starts with "1.msg\n".
  // The damages capture it by value because they run after this function has returned.
  auto body = [](std::string& piece) -> size_t { return piece.find('\n') + 1; };
  return {
      {"message_cut_inside_its_header", [=](Pieces& p) { p[0].resize(body(p[0]) + 100); }},
      {"message_empty", [=](Pieces& p) { p[0].resize(body(p[0])); }},
      {"message_header_only", [=](Pieces& p) { p[0].resize(body(p[0]) + 190); }},
      {"text_without_nul",
       [=](Pieces& p) { p[0] = p[0].substr(0, body(p[0]) + 190) + std::string(9000, 'z'); }},
      {"text_without_line_ends_or_blanks",
       [=](Pieces& p) {
         // Unlike the damage before it, this text has its closing NUL, but 9000 characters offer
         // no place to wrap a line.
         p[0] = p[0].substr(0, body(p[0]) + 190) + std::string(9000, 'w') + std::string(1, '\0');
       }},
      {"header_texts_without_nul",
       [=](Pieces& p) {
         // 164 bytes are all the text fields from the start of the header: the names and subject
         // up to 144, then the 20 of the date.
         for (size_t i = 0; i < 164; ++i) p[0][body(p[0]) + i] = 'q';
       }},
      {"header_every_byte_0xff",
       [=](Pieces& p) {
         for (size_t i = 0; i < 190; ++i) p[0][body(p[0]) + i] = '\xFF';
       }},
      {"date_field_garbage",
       [=](Pieces& p) {
         // Writes 0x80 to 0x93, so no byte of the date is an ASCII digit, a blank or a NUL.
         for (size_t i = 0; i < 20; ++i) p[0][body(p[0]) + 144 + i] = static_cast<char>(0x80 + i);
       }},
      {"kludge_lines_only",
       [=](Pieces& p) {
         // The literals are split because A, B and C are hex digits: "\x01A" would be the single
         // character 0x1A. The NUL is added as a string of its own since appending a literal stops
         // at its first NUL. The last kludge has no CR before that NUL.
         p[0] = p[0].substr(0, body(p[0]) + 190) +
                "\x01"
                "A\r\x01"
                "B\r\x01"
                "C" +
                std::string(1, '\0');
       }},
      {"odd_file_names",
       [](Pieces& p) {
         // These files join the valid ones. Their names try number zero, numbers too large for 16
         // bits or a signed 32-bit integer, leading zeros and a name that is no message; their
         // contents run from one byte, far short of the 190-byte header, to 10 bytes beyond it.
         p.push_back("0.msg\nxx");
         p.push_back("99999.msg\n" + std::string(200, '\0'));
         p.push_back("32000.msg\n" + std::string(200, 'a'));
         p.push_back("007.msg\n" + std::string(195, 'b'));
         p.push_back("2147483648.msg\nc");
         p.push_back("lastread.nx\n" + std::string(7, '\xFF'));
         p.push_back("readme.txt\nnot a message");
       }},
      {"last_read_odd_size",
       [](Pieces& p) { p.push_back("lastread.nx\n" + std::string(3, '\x05')); }},
  };
}

// Writes the seeds of one format and, when a fixture directory is given, its damaged bases there
// too. The name picks both the fuzz target's directory and the fixture subdirectory, so it has to
// match theirs.
void WriteFormat(char letter, const std::string& name, const std::vector<Damage>& damages,
                 const fs::path& work, const fs::path& seeds, const fs::path& fixtures) {
  const std::string target = "fuzz_" + name;
  std::string valid = ValidBase(letter, work / name, false);
  std::string empty = ValidBase(letter, work / (name + "-empty"), true);
  // ValidBase gives an empty string when the area can't be opened or a message can't be saved. The
  // damages index into the pieces without looking, so they must not run on that.
  if (valid.empty()) {
    std::fprintf(stderr, "make_seeds: no %s base could be built\n", name.c_str());
    std::exit(1);
  }
  WriteOut(seeds / target / "valid.bin", valid);
  WriteOut(seeds / target / "empty.bin", empty);
  for (const Damage& d : damages) {
    // Split anew for each damage, so that every output has just one and the order of the table
    // doesn't matter.
    Pieces pieces = reliability::SplitPacked(valid);
    d.apply(pieces);
    std::string blob = Join(pieces);
    WriteOut(seeds / target / (std::string(d.name) + ".bin"), blob);
    // An empty path means that no fixture directory was given. The undamaged bases above go to the
    // seeds alone.
    if (!fixtures.empty()) WriteOut(fixtures / name / (std::string(d.name) + ".bin"), blob);
  }
}

}  // namespace

}  // namespace fuzzing

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_seeds <seed dir> [<fixture dir>]\n");
    return 2;
  }
  const fs::path seeds = argv[1];
  const fs::path fixtures = argc > 2 ? fs::path(argv[2]) : fs::path();
  // Has to come before the first WriteFormat, since ValidBase looks the formats up by letter.
  msgbase::RegisterAllFormats();
  dos::SetClockForTests([] { return dos::ClockReading{1996, 3, 5, 14, 7, 8, 0}; });
  // Waits asked for through the platform layer return at once.
  dos::SetDelayForTests([](uint32_t) {});
  const fs::path work = fs::temp_directory_path() / "rvq-make-seeds";
  // A run that ended early, as through the exit in WriteFormat, leaves this directory behind.
  fs::remove_all(work);
  fs::create_directories(work);
  fs::current_path(work);

  // The letter, name and damages of a call belong together: the damages address pieces by position
  // and fields by offset, which hold for their own format only.
  fuzzing::WriteFormat('F', "fido", fuzzing::FidoDamages(), work, seeds, fixtures);
  fuzzing::WriteFormat('J', "jam", fuzzing::JamDamages(), work, seeds, fixtures);
  fuzzing::WriteFormat('S', "squish", fuzzing::SquishDamages(), work, seeds, fixtures);

  // Configuration records: whole, short, and with lengths past their fields.
  const std::string record = rvquil_test::RecordBytes(rvquil_test::SampleConfig());
  std::string long_lengths = record;
  // Each of these is the length byte of a string. 0xFF claims 255 characters, while the string at
  // 161, for one, has room for 8 before the next length byte at 170.
  for (size_t at : {0u, 80u, 161u, 170u, 251u, 260u}) long_lengths[at] = '\xFF';
  std::string bad_types = record;
  // Bytes 160 and 250 are the two base types; one gets a small unknown value, the other the
  // largest a byte can hold.
  bad_types[160] = 7;
  bad_types[250] = '\xFF';
  const std::vector<std::pair<std::string, std::string>> configs = {
      {"empty.dat", ""},
      {"one_byte.dat", record.substr(0, 1)},
      {"cut_to_100_bytes.dat", record.substr(0, 100)},
      {"cut_to_300_bytes.dat", record.substr(0, 300)},
      {"lengths_past_their_fields.dat", long_lengths},
      {"unknown_base_types.dat", bad_types},
  };
  for (const auto& [file, bytes] : configs) {
    fuzzing::WriteOut(seeds / "fuzz_config" / file, bytes);
    if (!fixtures.empty()) fuzzing::WriteOut(fixtures / "config" / file, bytes);
  }
  fuzzing::WriteOut(seeds / "fuzz_config" / "valid.dat", record);
  // Longer than one record but not damaged, so like the valid record it goes to the seeds only.
  fuzzing::WriteOut(seeds / "fuzz_config" / "with_more_records.dat", record + record);

  // Reports of the door that a careless program might leave.
  const std::string receipt = "Thank you\r\nCaller......: John Caller\r\nAmount......: $25.00\r\n";
  // The first entry needs its explicit length, or the string would end at the NUL after "Thank";
  // the length must stay within the literal. The long lines lie beyond the reader's limit of 255
  // characters, and 70000 is also more than 16 bits can count. The Ctrl-Z literal is split because
  // the 'a' of "after" would be read as part of the hex escape.
  const std::vector<std::pair<std::string, std::string>> reports = {
      {"nul_bytes.txt", std::string("Thank\0you\r\nCaller......: John\0Caller\r\n\0\0\0\r\n", 42)},
      {"line_of_300.txt", "Caller......: " + std::string(300, 'N') + "\r\nnext line\r\n"},
      {"line_of_70000.txt", std::string(70000, 'x') + "\r\nCaller......: Late Caller\r\n"},
      {"no_line_ends.txt", std::string(5000, 'y')},
      {"no_line_end_at_the_end.txt", "Caller......: John Caller\r\nAmount......: $25.00"},
      {"ctrl_z_in_the_middle.txt",
       "Caller......: John Caller\r\nAmount\x1a"
       "after the end\r\n"},
      {"ctrl_z_only.txt", "\x1a"},
      {"lone_cr_and_lf.txt", "one\rtwo\nthree\r\r\nCaller......: Mixed Ends\n"},
      {"caller_line_too_short.txt", "CALLER......:\r\ncaller......: x\r\n"},
      {"bytes_0_to_255.txt",
       [] {
         std::string s;
         // The counter is an int because an 8-bit one would wrap before reaching 256 and the loop
         // would not end.
         for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
         return s;
       }()},
  };
  for (const auto& [file, bytes] : reports) {
    fuzzing::WriteOut(seeds / "fuzz_report" / file, bytes);
    if (!fixtures.empty()) fuzzing::WriteOut(fixtures / "report" / file, bytes);
  }
  fuzzing::WriteOut(seeds / "fuzz_report" / "receipt.txt", receipt);
  // Steps out of the work directory before deleting it, so the process isn't left in a directory
  // that no longer exists.
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(work);
  return 0;
}
