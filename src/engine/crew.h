// Helper threads that convert parts of the text file side by side. The main
// thread reads the file as the conversion loop would, in blocks, and cuts it
// into parts that each begin a record; each helper converts its parts with a
// context of its own into memory: the Q8 lines, the console bytes, and a mark
// for every unit. A sequencer thread takes it all back in the file's order,
// unit by unit, with the counts and the counter line, and gathers the Q8
// lines and the console bytes into the blocks their writers would write;
// the main thread makes every write: so every byte, every flush of the Q8
// file and every fault comes where it would without helpers.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/counter_line.h"
#include "engine/units.h"

namespace lumo {

struct CrewDeleter {
  void operator()(Crew* c) const;
};
using CrewPtr = std::unique_ptr<Crew, CrewDeleter>;

// Whether the conversion of ctx can be shared: the console is no terminal
// (whose screen parts are drawn now and then), the text file and the Q8 file
// are files on a disk (a pipe would see the read-ahead, and its writer's
// pieces differ), the record length of DAM input fits a unit, and no bad
// file keeps the rejected records.
bool crew_fits(const Context& ctx);

// The most helpers a crew takes: each holds its pages and blocks (a few
// hundred KiB in use), and with this many a run stays under 8 MiB resident.
inline constexpr int MOST_HELPERS = 8;

// Makes a crew of `helpers` threads (at most MOST_HELPERS) for the
// conversion of ctx, whose definition is loaded and whose files are open;
// everything it needs is made here, before the conversion. block: the bytes
// read at a time (64 KiB, as the readers read; smaller in tests). None for
// fewer than one helper.
CrewPtr make_crew(const Context& ctx, int helpers, std::size_t block = 1 << 16);

// The helpers a run takes on this machine: none where only one CPU is
// usable (its CPU set or its control group's quota); else LUMO_THREADS when
// set (0 for none, at most MOST_HELPERS), else as many as the platform wants.
int crew_size();

// Converts the open text file into the open Q8 file with ctx.crew, as the
// conversion loop does: counts in n, the counter line shown for each unit.
// Ok at the end of the text file; failed after a fatal fault (told) or a
// stop (interrupted set, not told).
Status convert_with_crew(Context& ctx, CounterLine& counter, Counts& n, bool& interrupted);

}  // namespace lumo
