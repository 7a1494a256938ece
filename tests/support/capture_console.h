// What in-process tests and fuzzers run the tool on: a console whose bytes
// are kept in a string, files in memory, and a run's context over both.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "definition/load_def.h"
#include "floor/context.h"
#include "mem_fs.h"
#include "platform/console.h"
#include "platform/console_sink.h"

namespace lumo {

// Keeps every byte the console hands over; pieces are taken where they
// lie, as standard output takes them.
class CaptureSink final : public ConsoleSink {
 public:
  explicit CaptureSink(std::string& out) : out_(out) {}
  bool write(const char* p, std::size_t n) override {
    out_.append(p, n);
    return true;
  }
  bool gathers() const override { return true; }

 private:
  std::string& out_;
};

// Drops every byte, as a console on /dev/null would.
class DiscardSink final : public ConsoleSink {
 public:
  bool write(const char*, std::size_t) override { return true; }
  bool gathers() const override { return true; }
};

// Keeps the size of every delivery the console makes (a write, or pieces
// at once, which it takes where they lie when `gather` is set) beside its
// bytes.
class DeliverySink final : public ConsoleSink {
 public:
  bool write(const char* p, std::size_t n) override {
    sizes.push_back(n);
    bytes.append(p, n);
    return true;
  }
  bool gathers() const override { return gather; }
  bool write_pieces(const ConsolePiece* v, int count) override {
    std::size_t n = 0;
    for (int i = 0; i < count; ++i) {
      bytes.append(v[i].p, v[i].n);
      n += v[i].n;
    }
    sizes.push_back(n);
    return true;
  }
  bool gather = true;
  std::vector<std::size_t> sizes;
  std::string bytes;
};

// A run on a captured console and files in memory. printed() flushes the
// console and returns all it showed; writable_def is the run's definition,
// for a test that sets one up by hand.
struct Captured {
  std::string out;
  CaptureSink sink{out};
  Console con{sink};
  MemFs fs;
  std::unique_ptr<Context> ctx = std::make_unique<Context>(con, fs);
  ConvDef& writable_def = DefinitionAccess::of(*ctx);

  std::string printed() {
    con.flush();
    return out;
  }
};

}  // namespace lumo
