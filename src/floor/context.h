// The state of one run: the run settings, the loaded definition, the current
// line with its scanning cursor, the record being assembled and the streams.
// One Context lives for the whole run and is passed by reference.
#pragma once

#include <cstdint>
#include <cstring>

#include "floor/conv_def.h"
#include "floor/scan.h"
#include "platform/console.h"
#include "platform/files.h"

namespace lumo {

class ItemMonitor;
struct FormPlan;
class Crew;
class BadFile;

// A path of up to 4095 bytes and a NUL; its last part, the file's own name,
// has at most NAME_BYTES.
inline constexpr int PATH_FIELD = 4096;
inline constexpr int NAME_BYTES = 25;
inline constexpr int ITEM_BUF_SIZE = 1000;
inline constexpr uint8_t NO_ITEM = 255;  // seq_map entry of a letter without item

// What the command line asks for: a conversion, or only the usage screen or
// the version, or only the definition shown as it was understood (-c).
enum class RunTask : uint8_t { convert, usage, version, check };

struct RunSettings {
  char def_path[PATH_FIELD] = "def.lmd";
  char txt_path[PATH_FIELD] = {};
  char out_path[PATH_FIELD] = {};
  int16_t show_screen = 1;
  // -q: no screen, no counter and no control sequence; only the messages
  // and the end message.
  bool quiet = false;
  RunTask task = RunTask::convert;
  int64_t fsiz = 0;            // DAM: whole records in the text file
  bool ordinary_only = false;  // tests: every record the ordinary way, no straight way

  // -e=: the file that keeps the rejected records (the argument as given), or none.
  const char* bad_path = nullptr;
};

// Where an item's text stands in the item buffer.
struct ItemText {
  int32_t out = -1;  // start of the text in item_buf; -1 until the item is first cut
  int16_t outlen = 0;
};

// The record being assembled: item texts back to back, where each item's
// text stands, and which item each letter stands for.
struct RecordState {
  RecordState() { std::memset(seq_map, NO_ITEM, sizeof seq_map); }

  char item_buf[ITEM_BUF_SIZE + 1] = {};
  int32_t ibp = 0;
  uint8_t seq_map[26];  // the item of each letter, NO_ITEM for none
  ItemText item[MAX_ITEMS];
  // Bit ip set: item ip was given a text in this record (its outlen may be
  // above 0). Every bit is set at the start, so the first reset clears all.
  uint32_t touched = (1u << 26) - 1;
};

struct Context : LineState {
  Context(Console& c, FileSystem& f) : con(c), fs(f) {}
  // A context that converts with the definition of another (a helper's).
  Context(Console& c, FileSystem& f, const ConvDef& shared) : con(c), def(shared), fs(f) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  Console& con;
  RunSettings run;
  // The loaded definition, read-only for all but its reader. A hot loop
  // takes it once into a local reference: the loop's byte stores could
  // alias this one, which would be loaded again after each.
  const ConvDef& def = loaded_;
  RecordState rec;
  int line_len = 0;  // bytes of the current line as read, up to its NUL

  TextReader def_fp;               // the definition file while it is read
  TextReader txt_fp;               // the text file, line input
  RecordReader dam_fp;             // the text file, DAM input
  TextWriter out_fp;               // the Q8 file
  FileId def_id;                   // which file the definition was read from
  FileSystem& fs;                  // where the files are: the system's, or memory in tests
  ItemMonitor* monitor = nullptr;  // the ready monitor rows while converting with the screen on
  const FormPlan* form_plans = nullptr;  // the compiled formats of the items while converting
  Crew* crew = nullptr;  // helper threads that may convert parts of the text file, or none
  // How many helper threads a run takes where they can share the
  // conversion (none unless told), and how much of the text file is read
  // at a time for them (smaller in tests).
  int helpers = 0;
  std::size_t helper_block = 1 << 16;
  // The open bad file of -e= while converting, or none.
  BadFile* bad = nullptr;
  // Tests: the helpers never hand back the part of this number, and ask
  // for a stop as they keep it (as a user would, whose run seems to hang).
  int64_t helper_keeps_part = -1;

 private:
  // Written only through DefinitionAccess (definition/load_def.h): by the
  // definition reader, and by tests that set a definition up by hand.
  friend class DefinitionAccess;
  ConvDef loaded_;
};

}  // namespace lumo
