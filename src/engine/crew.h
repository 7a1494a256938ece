// The crew: helper threads that convert parts of the text file side by side
// while a reading thread reads the file, the main thread writes the parts
// in order, and a Q8 writing thread writes the Q8 file's blocks.
//
// A part is units of the text file that begin where a conversion may begin
// (a line start; of multi-line records, a unit that begins a record). Each
// part lies in a slot, which also holds, in room of a fixed size, what a
// helper made of it: the Q8 lines, the console bytes without the counter
// lines, and a mark for every step (see crew_part.h). The main thread
// writes each slot's console bytes in order, placing the counter lines
// itself (with the screen on, into the room its helper left before each
// unit's bytes), so every console byte comes where the conversion loop
// would make it (through a pipe or to a file they go out from the slot,
// which goes back to the reading once they went out: Console::write_held),
// and gathers the slot's Q8 lines into blocks, which a thread of their own
// writes to the Q8 file (crew_q8.h). On a terminal or a translating
// console a helper's console keeps its calls instead of bytes, and the
// writing makes them on the run's console: its regions, its translation and
// its pictures are those of the conversion loop; on a terminal a slot that
// shows only regions is drawn from each region's latest content, and a
// helper converting single-line records draws each region of its part once,
// at the part's end (the writing then meets a stop or a failed Q8 write
// during that slot at its end). A part
// that would outgrow its slot stops before a unit where a part may begin
// (the rest is handed out again as a part of its own) or, where none comes
// in time, is given up and converted by the main thread, straight to the
// console and the Q8 file.
//
// clang-format off
// | thread       | file                    | owns                                  | waits for                                  |
// |--------------|-------------------------|---------------------------------------|--------------------------------------------|
// | reading      | crew_reader.cc          | the text file's reads; the slot it    | free: a slot the writing is done with      |
// |              |                         | fills                                 |                                            |
// | helper (1-8) | crew_helper.cc          | the slot it took; its own converter   | work: a slot to convert                    |
// |              |                         | and the room it converts into         |                                            |
// | main:        | crew_writer.cc, crew.cc | the console, the counts, the Q8       | read: the next slot in order; done: that   |
// | writing      |                         | block it gathers; each slot handed    | slot converted; empty: the other block     |
// |              |                         | back, and those written whose console | written                                    |
// |              |                         | bytes the console still holds         |                                            |
// | Q8 writing   | crew_q8.cc              | the Q8 file's writes and cut-back;    | full: a block to write                     |
// |              |                         | the block it writes                   |                                            |
// clang-format on
//
// The queues (crew_queue.h: free, work, done, read for the slots; full and
// empty for the two Q8 blocks) are the only hand-off: a slot or a block is
// in one of them, or held by the one thread that took it out (the reading
// hands a slot to the helpers and, in order, to the writing; the writing
// reads only its part until the helper hands it back). Every wait has a
// deadline and looks again; the writing's waits for slots heed the stop.
// Beside them one number goes from the writing to the helpers: the length
// of the counter line as last shown, which a helper reads when it begins a
// part, for the room it leaves; where a unit's line comes out of another
// length, the writing shows it as it would without room, and skips it.
//
// - A stop (SIGINT, SIGTERM, SIGHUP) goes to the main thread alone (the
//   others block the signals). Its waits heed it: the run ends between two
//   units, as the conversion loop ends it; when a unit is under way (a part
//   ended with its counter line), the main thread waits for the next part
//   and converts it itself, up to the unit's end. The reading, the helpers
//   and the Q8 writing do not heed it: reads and writes of a file on a disk
//   are not cut short (the main thread waits for the Q8 block it handed
//   over), and a helper's part is bounded; they end when the queues are
//   closed.
// - A read fault is met by the reading: the part ends there, and the fault
//   is told when the writing comes to it, as the conversion loop tells it.
// - A write fault (the Q8 file) is met by the Q8 writing, which drops
//   every block after it; the main thread sees it at the end of a later
//   unit (a later one than without helpers) and tells it there: the
//   message, the status and the records in the file (the blocks are cut
//   where the conversion loop cuts them) are those of the run without
//   helpers, the counter lines before the message run on further.
// - A full disk is a write fault; the Q8 writer cuts the file back to its
//   last whole record.
// - A fault of the conversion (an item buffer full) is made by a helper
//   into its slot's bytes, and ends the run when it is written.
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

// Whether the conversion of ctx can be shared: the text file and the Q8 file
// are files on a disk (a pipe would see the read-ahead, and its writer's
// pieces differ), the record length of DAM input fits a unit, and no bad
// file keeps the rejected records.
bool crew_fits(const Context& ctx);

// The most helpers a crew takes: each has its converter, the room it
// converts into and three slots (two with the screen on; a few hundred KiB
// in use), and with this many a run stays under 8 MiB resident.
inline constexpr int MOST_HELPERS = 8;

// Makes a crew of `helpers` threads (at most MOST_HELPERS) for the
// conversion of ctx, whose definition is loaded and whose files are open;
// everything it needs is made here, before the conversion. block: the bytes
// read at a time (64 KiB, as the readers read; smaller in tests). None for
// fewer than one helper.
CrewPtr make_crew(const Context& ctx, int helpers, std::size_t block = 1 << 16);

// The helpers a run takes on this machine: LUMO_THREADS when set (0 for
// none, at most MOST_HELPERS); else none where only one CPU is usable (its
// CPU set or its control group's quota), and as many as the platform wants
// elsewhere.
int crew_size();

// Converts the open text file into the open Q8 file with ctx.crew, as the
// conversion loop does: counts in n, the counter line shown for each unit.
// Ok at the end of the text file; failed after a fatal fault (told) or a
// stop (interrupted set, not told).
Status convert_with_crew(Context& ctx, CounterLine& counter, Counts& n, bool& interrupted);

}  // namespace lumo
