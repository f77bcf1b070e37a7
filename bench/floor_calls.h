// The floor of a save: the bare system calls one save of each format needs,
// issued straight to the kernel on the same files the format uses (the base
// opened once, as the formats keep theirs open). Each save figure of the
// benchmarks is also given as a ratio to its floor measured in the same run.
// The contents written have the right sizes and places, not valid records:
// a floor runs on a scratch copy of a base that is thrown away afterwards.
//
//   JAM (10 calls): lock byte 0 of .jhr, read the 1024-byte base header,
//     the sizes of .jdt, .jhr and .jdx, append the text, the message header
//     and the index entry, write the base header, unlock.
//   A size is asked with a seek to the end, as the file layer asks it.
//   *.MSG (4 calls): an unnamed file in the directory (O_TMPFILE), written
//     whole, linked in under the next number without replacing (linkat),
//     closed.
//   *.MSG with the lookups its rules add (8 calls): the same, with the
//     collision check before the write (the number under both spellings,
//     the directory) and the link's look at the spelling it does not
//     make; a new message never takes a number taken under another
//     spelling.
//   Squish (11 calls, the save's own): lock byte 0 of .sqd, read the base
//     header, the size of .sqi and the whole index (the new number must lie
//     above every number it holds), the size of .sqd (a frame a stopped save
//     left beyond the header's end is not written over), read the last
//     frame's header, write the new frame (frame header, message header,
//     text) in one piece, link the last frame to it, write its one index
//     entry and the base header, unlock. Each record changed is written
//     once, whole: no more bytes than the save writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_compose.h"

namespace bench {

class SaveFloor {
 public:
  virtual ~SaveFloor() = default;
  // Opens the base's files; false when they are not there.
  virtual bool Open() = 0;
  // One save of the message the floor was made for; false on any failed call.
  virtual bool Save() = 0;
  virtual void Close() = 0;
  // Calls and bytes the floor issued since it was opened.
  uint64_t calls() const { return calls_; }
  uint64_t bytes_read() const { return bytes_read_; }
  uint64_t bytes_written() const { return bytes_written_; }

 protected:
  uint64_t calls_ = 0;
  uint64_t bytes_read_ = 0;
  uint64_t bytes_written_ = 0;
};

// The bare read of a directory, as opening a *.MSG base of it must read it:
// open it, getdents64 until the end, close. The calls made; 0 when it
// cannot be read.
uint64_t ReadDirectoryFloor(const std::string& directory);

// letter F, J or S; location: the host directory for *.MSG, the host
// directory and base name (no extension) for JAM and Squish; the message
// gives the sizes (text, and the names a JAM header carries). nullptr for
// another letter.
SaveFloor* NewSaveFloor(char letter, const std::string& location, const BenchMessage& message);
// The *.MSG floor with the lookups of its naming rules, in directory.
SaveFloor* NewFidoLookupFloor(const std::string& directory, const BenchMessage& message);

}  // namespace bench
