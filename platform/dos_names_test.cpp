#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include "platform/dos_file.h"
#include "platform/dos_test_dir.h"
#include "platform/file_faults.h"

namespace dos {

namespace {

using dos_test::DosDirTest;

// The part before the last '.' decides for the whole name. In "MAIL.TAR.gz" that is "MAIL.TAR", so
// everything is lowered; in "users.JHR" it is "users", so the extension stays upper. Digits or an
// empty part, as in "27.MSG" and ".HIDDEN", hold no lower-case letter and do not stop the
// lowering.
TEST(CreationSpelling, LowersDosStyleNamesOnly) {
  struct Case {
    const char* given;
    const char* made;
  } cases[] = {
      {"USERS.JHR", "users.jhr"},     {"RECEIPT.BAK", "receipt.bak"},
      {"27.MSG", "27.msg"},           {"RVQUIL.DAT", "rvquil.dat"},
      {"README", "readme"},           {"users.jhr", "users.jhr"},
      {"Users.JHR", "Users.JHR"},     {"users.JHR", "users.JHR"},
      {"MAIL.tar.GZ", "MAIL.tar.GZ"},  // "MAIL.tar" holds lower-case letters
      {"MAIL.TAR.gz", "mail.tar.gz"}, {"1.msg", "1.msg"},
      {".HIDDEN", ".hidden"},         {"NAME.", "name."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(dos::CreationSpelling(c.given), c.made);
  }
}

TEST(ParseDosName, SeparatorsAndRoots) {
  // The drive root is kept between calls. An empty one makes a drive letter stand for "/", which
  // the first expectations need, and the last line puts it back for later tests.
  dos::SetDriveRoot("");
  dos::ParsedName n = dos::ParseDosName("C:\\MAIL/JAM\\\\USERS");
  EXPECT_EQ(n.base, "/");
  EXPECT_EQ(n.parts, (std::vector<std::string>{"MAIL", "JAM", "USERS"}));
  EXPECT_FALSE(n.trailing_separator);

  n = dos::ParseDosName("mail\\");
  EXPECT_EQ(n.base, "");
  EXPECT_EQ(n.parts, (std::vector<std::string>{"mail"}));
  EXPECT_TRUE(n.trailing_separator);

  n = dos::ParseDosName("\\bbs");
  EXPECT_EQ(n.base, "/");
  dos::SetDriveRoot("/tmp/drive");
  EXPECT_EQ(dos::ParseDosName("d:").base, "/tmp/drive/");
  EXPECT_EQ(dos::ParseDosName("/x").base, "/");  // a leading separator is the host root
  dos::SetDriveRoot("");
}

class NameLookupTest : public DosDirTest {};

TEST_F(NameLookupTest, DirectoriesUnderAnySpellingFilesUnderThree) {
  Dir("Mail/JaM");
  Put("Mail/JaM/users.jhr", "lower");
  Put("Mail/JaM/ECHO.JHR", "upper");
  Put("Mail/JaM/Net.Jhr", "mixed");
  struct Case {
    const char* dos_name;
    const char* host;  // relative to the drive root; "" when not found
  } cases[] = {
      {"C:\\MAIL\\JAM\\USERS.JHR", "Mail/JaM/users.jhr"},  // folded dirs, lower file
      {"C:/mail/jam/users.jhr", "Mail/JaM/users.jhr"},
      {"C:\\Mail\\JaM\\Users.Jhr", "Mail/JaM/users.jhr"},  // mixed file spelling -> lower
      {"c:\\mail\\jam\\echo.jhr", "Mail/JaM/ECHO.JHR"},    // upper spelling
      {"C:\\MAIL\\JAM\\Net.Jhr", "Mail/JaM/Net.Jhr"},      // exact
      {"C:\\MAIL\\JAM\\NET.JHR", ""},                      // neither exact, lower nor upper exists
      {"C:\\MAIL\\JAM\\net.jhr", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos_name);
    dos::ResolvedName r = dos::ResolveName(c.dos_name, dos::LastPart::kFile, false);
    EXPECT_TRUE(r.dirs_found);
    EXPECT_EQ(r.found, *c.host != '\0');
    if (r.found) {
      EXPECT_EQ(r.path, Host(c.host));
    }
    dos::Handle h;
    // Opening must agree with the lookup: 0 when found, otherwise 2 (file not found) and not 3
    // (path not found), since the directories exist in every case here.
    EXPECT_EQ(dos::OpenFile(c.dos_name, dos::kOpenRead, h), r.found ? 0 : 2);
    if (r.found) {
      EXPECT_EQ(dos::CloseFile(h), 0);
    }
  }
}

TEST_F(NameLookupTest, ExactSpellingWinsWhenSeveralExist) {
  Dir("mail");
  Dir("MAIL");
  Dir("Mail");
  Put("mail/x.dat", "lower dir");
  Put("MAIL/x.dat", "upper dir");
  Put("Mail/x.dat", "mixed dir");
  Put("Mail/X.DAT", "upper file");
  EXPECT_EQ(dos::HostPath("C:\\Mail\\x.dat"), Host("Mail/x.dat"));
  EXPECT_EQ(dos::HostPath("C:\\MAIL\\x.dat"), Host("MAIL/x.dat"));
  EXPECT_EQ(dos::HostPath("C:\\mAIL\\x.dat"), Host("mail/x.dat"));  // lower before upper
  EXPECT_EQ(dos::HostPath("C:\\Mail\\X.DAT"), Host("Mail/X.DAT"));
  EXPECT_EQ(dos::HostPath("C:\\Mail\\X.dat"), Host("Mail/x.dat"));
}

// A file is looked for in the exact spelling of its directories first, and
// the directories are resolved only when it is not there: the answer is the
// one the directory lookup alone gives.
TEST_F(NameLookupTest, FileInExactDirectoriesFirstThenResolved) {
  Dir("Mail/Jam");
  // For "mail\jam" the lookup takes "Mail" and then "JAM" ahead of its twin "Jam". Only only.jhr
  // lies there, so users.jhr is not found although Mail/Jam holds USERS.JHR.
  Dir("Mail/JAM");
  Dir("Echo");
  Put("Mail/JAM/only.jhr", "in the upper twin only");
  Put("Mail/Jam/USERS.JHR", "");
  Put("Echo/net.jdt", "");
  Put("notes.txt", "a file where a directory is asked");
  Dir("Echo/Sub");
  struct Case {
    const char* dos_name;
    dos::LastPart kind;
    bool dirs_found;
    const char* host;  // relative to the drive root; "" when not found
  } cases[] = {
      {"C:\\Mail\\Jam\\users.jhr", dos::LastPart::kFile, true, "Mail/Jam/USERS.JHR"},
      {"C:\\mail\\jam\\users.jhr", dos::LastPart::kFile, true, "Mail/JAM/"},  // lower: none
      {"C:\\MAIL\\Jam\\USERS.JHR", dos::LastPart::kFile, true, "Mail/Jam/USERS.JHR"},
      {"C:\\ECHO\\NET.JDT", dos::LastPart::kFile, true, "Echo/net.jdt"},  // no exact dir
      // The exact directory exists: a file only in its twin is not found.
      {"C:\\Mail\\Jam\\only.jhr", dos::LastPart::kFile, true, ""},
      {"C:\\Mail\\JAM\\only.jhr", dos::LastPart::kFile, true, "Mail/JAM/only.jhr"},
      {"C:\\NOTES.TXT\\X", dos::LastPart::kFile, false, ""},
      {"C:\\NOPE\\NET.JDT", dos::LastPart::kFile, false, ""},
      {"C:\\Echo\\SUB", dos::LastPart::kAny, true, "Echo/Sub"},  // folded, by the scan
      {"C:\\ECHO\\sub", dos::LastPart::kAny, true, "Echo/Sub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos_name);
    dos::ResolvedName r = dos::ResolveName(c.dos_name, c.kind, false);
    std::string host = c.host;
    // A host ending in '/' stands for a file that must be missing from a directory that must be
    // found; parent is then compared without the slash.
    bool found = !host.empty() && host.back() != '/';
    EXPECT_EQ(r.dirs_found, c.dirs_found);
    EXPECT_EQ(r.found, found);
    if (found) {
      EXPECT_EQ(r.path, Host(host));
    } else if (!host.empty()) {
      EXPECT_EQ(r.parent, Host(host.substr(0, host.size() - 1)));
    }
  }
  // Found in the exact directories: one call.
  dos::ResetFileCallStats();
  EXPECT_TRUE(dos::ResolveName("C:\\Mail\\Jam\\USERS.JHR", dos::LastPart::kFile, false).found);
  EXPECT_EQ(dos::CurrentFileCallStats().calls, 1u);
}

TEST_F(NameLookupTest, FoldedScanTakesSmallestNameAndOnlyDirectories) {
  // None of these is spelled "Base", "base" or "BASE", so only the search under any spelling can
  // find them.
  Dir("bAsE");
  Dir("BaSe");
  Put("bASE", "a file, not a directory");
  // "BaSe" < "bASE" < "bAsE" in byte order; "bASE" is a file.
  EXPECT_EQ(dos::HostPath("C:\\Base\\x"), Host("BaSe/x"));
  // With "BaSe" gone, "bASE" would sort first; getting "bAsE" shows that the file is passed over.
  std::filesystem::remove(Host("BaSe"));
  EXPECT_EQ(dos::HostPath("C:\\Base\\x"), Host("bAsE/x"));
}

TEST_F(NameLookupTest, MissingDirectoryOnTheWay) {
  Dir("mail");
  // for_create would turn a missing "X.MSG" into "x.msg", but not when a directory before it is
  // missing.
  dos::ResolvedName r = dos::ResolveName("C:\\MAIL\\NOPE\\X.MSG", dos::LastPart::kFile, true);
  EXPECT_FALSE(r.dirs_found);
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.path, Host("mail/NOPE/X.MSG"));  // missing parts stay as given
  dos::Handle h;
  EXPECT_EQ(dos::OpenFile("C:\\MAIL\\NOPE\\X.MSG", dos::kOpenRead, h), 3);
  EXPECT_EQ(dos::CreateFile("C:\\MAIL\\NOPE\\X.MSG", h), 3);
  EXPECT_EQ(dos::OpenFile("C:\\MAIL\\X.MSG", dos::kOpenRead, h), 2);
  EXPECT_EQ(dos::DeleteFile("C:\\MAIL\\NOPE\\X.MSG"), 3);
  EXPECT_EQ(dos::DeleteFile("C:\\MAIL\\X.MSG"), 2);
}

TEST_F(NameLookupTest, RelativeNamesFollowTheCurrentDirectory) {
  Dir("Work/Sub");
  Put("Work/Sub/a.txt", "x");
  ASSERT_EQ(dos::ChangeDirectory("C:\\WORK"), 0);
  // The system reports the current directory with symbolic links resolved, so the expected path is
  // made canonical too.
  EXPECT_EQ(dos::CurrentDirectory(), std::filesystem::canonical(Host("Work")).string());
  EXPECT_EQ(dos::HostPath("SUB\\A.TXT"), "Sub/a.txt");
  // The result stays relative, and ".." is handed on as a part instead of being worked out from
  // the text.
  EXPECT_EQ(dos::HostPath("..\\WORK\\SUB\\A.TXT"), "../Work/Sub/a.txt");
}

TEST_F(NameLookupTest, NothingIsRememberedBetweenCalls) {
  Dir("Mail");
  Put("Mail/USERS.JHR", "");
  EXPECT_EQ(dos::HostPath("C:\\MAIL\\USERS.JHR"), Host("Mail/USERS.JHR"));
  // These renames bypass the dos functions, so a remembered spelling would give the old path. The
  // new "mAIL" is neither the exact, lower nor upper spelling of "MAIL", so it takes a fresh
  // directory search to find.
  std::filesystem::rename(Host("Mail"), Host("mAIL"));
  std::filesystem::rename(Host("mAIL/USERS.JHR"), Host("mAIL/users.jhr"));
  EXPECT_EQ(dos::HostPath("C:\\MAIL\\USERS.JHR"), Host("mAIL/users.jhr"));
}

TEST_F(NameLookupTest, CreationPathReusesAnExistingSpelling) {
  Dir("Base");
  Put("Base/USERS.JHR", "");
  // The creation spelling applies only when no looked-up spelling exists. "Users.JHR" would keep
  // its mixed case, yet yields "USERS.JHR" because that file is there.
  EXPECT_EQ(dos::HostPathForCreate("C:\\BASE\\users.jhr"), Host("Base/USERS.JHR"));
  EXPECT_EQ(dos::HostPathForCreate("C:\\BASE\\USERS.JDT"), Host("Base/users.jdt"));
  EXPECT_EQ(dos::HostPathForCreate("C:\\BASE\\Users.Jdt"), Host("Base/Users.Jdt"));
  EXPECT_EQ(dos::HostPathForCreate("C:\\BASE\\Users.JHR"), Host("Base/USERS.JHR"));
}

// A file that is not there costs the same calls in a directory of
// thousands of files as in an empty one: the directory is never read.
TEST_F(NameLookupTest, FileMissDoesNotReadTheDirectory) {
  Dir("small");
  Dir("big");
  for (int i = 0; i < 3000; ++i) Put("big/" + std::to_string(i) + ".msg", "");
  // Counts a failed search (18, no more files) and a failed open together; the reset keeps earlier
  // calls out of the number.
  auto calls_for = [](const std::string& name) {
    dos::ResetFileCallStats();
    dos::FindState state;
    dos::FindEntry entry;
    EXPECT_EQ(dos::FindFirst(name, 0x23, state, entry), 18);
    dos::Handle h;
    EXPECT_EQ(dos::OpenFile(name, dos::kOpenRead, h), 2);
    return dos::CurrentFileCallStats().calls;
  };
  uint64_t small = calls_for("C:\\SMALL\\4000.MSG");
  uint64_t big = calls_for("C:\\BIG\\4000.MSG");
  EXPECT_EQ(small, big);
  // Equal counts would also hold if both were high, so an absolute limit is checked too.
  EXPECT_LT(big, 20u);
}

}  // namespace

namespace {

// A base is found under whatever spelling another tool gave its files, and
// the same way whatever case a format spells its extensions in: the cheap
// spellings of the stem with a lower-case extension, then the smallest
// case-folded match of one directory read.
TEST_F(NameLookupTest, ABaseIsFoundUnderAnySpellingOfItsFiles) {
  struct Case {
    const char* name;
    std::vector<const char*> files;  // in the base directory "m"
    const char* base;                // the base path given (DOS name below m)
    const char* ext;                 // the format's main extension
    const char* found_base;          // below m; "" when the base is missing
    const char* found_ext;
    const char* twin;  // below m
  } cases[] = {
      {"upper stem, lower extension",
       {"USERS.sqd", "USERS.sqi"},
       "USERS",
       ".SQD",
       "USERS",
       ".sqd",
       ""},
      {"mixed stem", {"Users.jhr"}, "USERS", ".jhr", "Users", ".jhr", ""},
      {"mixed stem, upper extension", {"Users.SQD"}, "USERS", ".SQD", "Users", ".SQD", ""},
      {"mixed extension", {"users.Sqd"}, "USERS", ".SQD", "users", ".Sqd", ""},
      {"all lower", {"users.sqd"}, "USERS", ".SQD", "users", ".sqd", ""},
      {"all upper", {"USERS.JHR"}, "users", ".jhr", "USERS", ".JHR", ""},
      {"echo tag",
       {"ru.linux.chainik.sqd"},
       "RU.LINUX.CHAINIK",
       ".SQD",
       "ru.linux.chainik",
       ".sqd",
       ""},
      {"missing", {"other.sqd", "USERS.jdt"}, "USERS", ".SQD", "", "", ""},
      {"a directory of that name is no base", {}, "DIRBASE", ".SQD", "", "", ""},
      // Two spellings: the same one wins in every format (lower before
      // upper), and the other is named.
      {"DOS copy beside the live base, Squish",
       {"USERS.SQD", "users.sqd"},
       "USERS",
       ".SQD",
       "users",
       ".sqd",
       "USERS.SQD"},
      {"DOS copy beside the live base, JAM",
       {"USERS.JHR", "users.jhr"},
       "USERS",
       ".jhr",
       "users",
       ".jhr",
       "USERS.JHR"},
      {"exact before lower",
       {"USERS.sqd", "users.sqd"},
       "USERS",
       ".SQD",
       "USERS",
       ".sqd",
       "users.sqd"},
      {"two found by the directory read",
       {"Users.sqd", "uSERS.SQD"},
       "USERS",
       ".SQD",
       "Users",
       ".sqd",
       "uSERS.SQD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Host("m"));
    Dir("m");
    Dir("m/dirbase.sqd");
    for (const char* f : c.files) Put(std::string("m/") + f, f);
    (void)dos::TakeBaseTwins();
    const dos::BaseSpelling s = dos::FindBaseSpelling(std::string("C:\\m\\") + c.base, c.ext);
    if (*c.found_base == '\0') {
      EXPECT_EQ(s.base, std::string("C:\\m\\") + c.base);
      EXPECT_EQ(s.extension, "");
      EXPECT_EQ(s.found, "");
    } else {
      EXPECT_EQ(s.base, std::string("C:\\m\\") + c.found_base);
      EXPECT_EQ(s.extension, c.found_ext);
      EXPECT_EQ(s.found, Host("m/" + std::string(c.found_base) + c.found_ext));
    }
    const std::string twin = *c.twin ? Host(std::string("m/") + c.twin) : "";
    EXPECT_EQ(s.twin, twin);
    const std::vector<dos::BaseTwin> noted = dos::TakeBaseTwins();
    EXPECT_EQ(noted.size(), twin.empty() ? 0u : 1u);
    if (!twin.empty() && !noted.empty()) {
      EXPECT_EQ(noted[0].other, twin);
    }
    // Every file of the base is then found under its own cheap spellings.
    if (!s.found.empty()) {
      const std::string name = dos::BaseFileName(s.base, s.extension, c.ext);
      EXPECT_EQ(dos::HostPath(name), s.found);
    }
  }
}

TEST_F(NameLookupTest, OneFileUnderTwoNamesIsNoTwin) {
  Dir("m");
  Put("m/users.sqd", "live");
  ASSERT_EQ(link(Host("m/users.sqd").c_str(), Host("m/USERS.SQD").c_str()), 0);
  ASSERT_EQ(symlink("users.sqd", Host("m/USERS.sqd").c_str()), 0);
  const dos::BaseSpelling s = dos::FindBaseSpelling("C:\\m\\USERS", ".SQD");
  EXPECT_EQ(s.found, Host("m/USERS.sqd"));
  EXPECT_EQ(s.twin, "");
}

TEST(BaseFileName, OtherFilesTakeTheCaseOfTheMainFilesExtension) {
  EXPECT_EQ(dos::BaseFileName("/m/USERS", ".sqd", ".SQI"), "/m/USERS.sqi");
  EXPECT_EQ(dos::BaseFileName("/m/Users", ".JHR", ".jdx"), "/m/Users.JDX");
  EXPECT_EQ(dos::BaseFileName("/m/u", ".Sqd", ".SQL"), "/m/u.Sql");
  EXPECT_EQ(dos::BaseFileName("/m/USERS", "", ".SQI"), "/m/USERS.SQI");  // a missing base
}

}  // namespace

}  // namespace dos
