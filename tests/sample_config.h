// The configuration record the tests run with, and RVQUIL.DAT's bytes for a
// record. Header-only and without GoogleTest, so that the fuzz seeds use it
// too.
#pragma once

#include <cstdint>
#include <string>

#include "app/post_config.h"
#include "tests/testkit/le_bytes.h"

namespace rvquil_test {

// Reports in <root>door/, receipts into the base USERS in <root>mail/users,
// charge summaries into the base SYSOP in <root>mail/sysop/, for the sysop
// Jane Sysop. One base path ends in a separator and one does not, as sysops
// type them. root is empty or ends in a separator; the caller makes the
// directories.
inline app::PostConfig SampleConfig(const std::string& root = "",
                                    uint8_t user_type = app::kBaseTypeJam,
                                    uint8_t sysop_type = app::kBaseTypeSquish) {
  app::PostConfig c;
  c.ReportPath = root + "door/";
  c.UserBasePath = root + "mail/users";
  c.UserBaseType = user_type;
  c.UserBaseFile = "USERS";
  c.SysopBasePath = root + "mail/sysop/";
  c.SysopBaseType = sysop_type;
  c.SysopBaseFile = "SYSOP";
  c.SysopName = "Jane Sysop";
  return c;
}

// The same installation as a sysop on DOS types it ("C:\DOOR\",
// "C:\MAIL\USERS\", "C:\MAIL\SYSOP\"), for tests that never look at the
// directories.
inline app::PostConfig DosSampleConfig() {
  app::PostConfig c = SampleConfig();
  c.ReportPath = "C:\\DOOR\\";
  c.UserBasePath = "C:\\MAIL\\USERS\\";
  c.SysopBasePath = "C:\\MAIL\\SYSOP\\";
  return c;
}

// The record as the bytes of RVQUIL.DAT.
inline std::string RecordBytes(const app::PostConfigBytes& record) {
  return testkit::Bytes(record.data(), record.size());
}
inline std::string RecordBytes(const app::PostConfig& config) {
  return RecordBytes(app::EncodePostConfig(config));
}

}  // namespace rvquil_test
