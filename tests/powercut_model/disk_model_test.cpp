// The disk model's own rules, on small records made through the file layer.
#include "tests/powercut_model/disk_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/dos_file.h"
#include "tests/testkit/temp_dir.h"

namespace powercut_model {

namespace {

using powercut::CutKind;
using powercut::CutModel;
using powercut::DiskImage;
using powercut::DiskRecorder;

class DiskModelTest : public ::testing::Test {
 protected:
  DiskModelTest() { std::filesystem::create_directories(dir_ / "base"); }
  std::string Dos(const std::string& name) const { return dir_ / name; }
  void Write(const std::string& name, const std::string& bytes, bool close = true) {
    ASSERT_EQ(dos::CreateFile(Dos(name), handle_), 0);
    ASSERT_EQ(dos::WriteFile(handle_, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    if (close) {
      ASSERT_EQ(dos::CloseFile(handle_), 0);
    }
  }
  // Every state the model builds at point, by its file's bytes.
  std::set<std::string> Held(const CutModel& model, size_t point, const std::string& name) {
    std::set<std::string> held;
    for (CutKind kind : {CutKind::kNone, CutKind::kAll, CutKind::kDataOnly, CutKind::kNamesOnly}) {
      DiskImage s = model.StateAt(point, kind);
      held.insert(s.Has(name) ? "[" + s.Read(name) + "]" : "none");
    }
    for (uint64_t seed = 0; seed < 64; ++seed) {
      DiskImage s = model.StateAt(point, CutKind::kRandom, seed);
      held.insert(s.Has(name) ? "[" + s.Read(name) + "]" : "none");
    }
    return held;
  }
  testkit::TempDir dir_;
  dos::Handle handle_ = dos::kNoHandle;
};

// Unsynced: the name and the bytes each may or may not be there.
// After the barrier: both are, at every later point.
TEST_F(DiskModelTest, WhatIsSyncedIsThereAndTheRestMayBeAnything) {
  DiskRecorder recorder(dir_.path());
  recorder.Start();
  Write("base/new.txt", "data");
  ASSERT_EQ(dos::SyncChanges(), 0);
  recorder.Stop();
  EXPECT_EQ(recorder.unknown_files(), 0);
  CutModel model(recorder.initial(), recorder.events());
  // create, write, data sync, directory sync
  ASSERT_EQ(model.points(), 5u);
  // The write in part: its one sector not there, the size grown all the same.
  EXPECT_EQ(Held(model, 2, "base/new.txt"),
            (std::set<std::string>{"none", "[]", "[data]", std::string("[\0\0\0\0]", 6)}));
  EXPECT_EQ(model.Unsynced(2), 2u);
  EXPECT_EQ(Held(model, 4, "base/new.txt"), std::set<std::string>{"[data]"});
  EXPECT_EQ(model.Unsynced(4), 0u);
}

// A write arrives in whole 512-byte sectors of the file, the size grown
// over all of it; the sectors not there read as zeros past the old end.
TEST_F(DiskModelTest, AWriteMayArriveInWholeSectors) {
  Write("base/index", std::string(100, 'o'));
  DiskRecorder recorder(dir_.path());
  recorder.Start();
  ASSERT_EQ(dos::OpenFile(Dos("base/index"), 2, handle_), 0);
  uint32_t at = 0;
  ASSERT_EQ(dos::SeekFile(handle_, 0, dos::Origin::kEnd, at), 0);
  const std::string tail = std::string(412, 'a') + std::string(100, 'b');
  ASSERT_EQ(dos::WriteFile(handle_, tail.data(), static_cast<uint32_t>(tail.size())), 0);
  ASSERT_EQ(dos::CloseFile(handle_), 0);
  recorder.Stop();
  CutModel model(recorder.initial(), recorder.events());
  const std::string old = std::string(100, 'o');
  EXPECT_EQ(Held(model, model.points() - 1, "base/index"),
            (std::set<std::string>{"[" + old + "]", "[" + old + tail + "]",
                                   "[" + old + std::string(412, 'a') + std::string(100, '\0') + "]",
                                   "[" + old + std::string(412, '\0') + std::string(100, 'b') + "]",
                                   "[" + old + std::string(512, '\0') + "]"}));
}

// Changes of names in the order made, any subset: a rename whose source
// was lost does not happen; a synced directory keeps its names.
TEST_F(DiskModelTest, NamesFollowTheirDirectorysSync) {
  Write("base/report", "report");
  DiskRecorder recorder(dir_.path());
  recorder.Start();
  ASSERT_EQ(dos::RenameFile(Dos("base/report"), Dos("base/claim")), 0);
  ASSERT_EQ(dos::DeleteFile(Dos("base/claim")), 0);
  recorder.Stop();
  CutModel model(recorder.initial(), recorder.events());
  std::set<std::string> names;
  for (uint64_t seed = 0; seed < 64; ++seed) {
    DiskImage s = model.StateAt(2, CutKind::kRandom, seed);
    names.insert(std::string(s.Has("base/report") ? "R" : "") + (s.Has("base/claim") ? "C" : ""));
  }
  // Both names at once never: one file, one name.
  EXPECT_EQ(names, (std::set<std::string>{"R", "C", ""}));
}

}  // namespace

}  // namespace powercut_model
