// The sweep the power-cut tests share: every state the disk model builds at
// every point of a recorded run, each distinct one judged once, and the
// tally of what the judge found.
//
// Under `make test` every point gets the fixed states and a few random ones;
// RVQ_STRESS=1 judges many more random states per point.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/powercut_model/disk_model.h"

namespace powercut_model {

// Random states per point beside the fixed four.
inline int RandomStatesPerPoint() { return std::getenv("RVQ_STRESS") != nullptr ? 400 : 24; }

struct Tally {
  int points = 0;
  int states = 0;
  int lost = 0, doubled = 0, damaged = 0;
  std::vector<std::string> faults;  // the first few, for the failure message
  void Fault(int& count, const std::string& what) {
    ++count;
    if (faults.size() < 12) faults.push_back(what);
  }
  std::string Summary() const {
    return std::to_string(states) + " states judged at " + std::to_string(points) +
           " points: " + std::to_string(lost) + " lost, " + std::to_string(doubled) + " doubled, " +
           std::to_string(damaged) + " damaged";
  }
};

// Every state of every point, each distinct one judged once.
template <class Judge>
void JudgeEveryCut(const powercut::CutModel& model, Tally& tally, const Judge& judge) {
  using powercut::CutKind;
  std::set<std::string> seen;
  const int random = RandomStatesPerPoint();
  for (size_t point = 0; point < model.points(); ++point) {
    ++tally.points;
    std::vector<std::pair<CutKind, uint64_t>> kinds = {
        {CutKind::kNone, 0}, {CutKind::kAll, 0}, {CutKind::kDataOnly, 0}, {CutKind::kNamesOnly, 0}};
    for (int r = 0; r < random; ++r) kinds.push_back({CutKind::kRandom, static_cast<uint64_t>(r)});
    for (auto [kind, seed] : kinds) {
      powercut::DiskImage state = model.StateAt(point, kind, seed);
      if (!seen.insert(powercut::Fingerprint(state)).second) continue;
      ++tally.states;
      judge(state, "cut after change " + std::to_string(point) + " of " +
                       std::to_string(model.points() - 1) + " (kind " +
                       std::to_string(static_cast<int>(kind)) + ", seed " + std::to_string(seed) +
                       ")");
    }
  }
}

}  // namespace powercut_model
