// The reader of the conversion definition file.
#pragma once

#include <cstdint>

#include "floor/context.h"
#include "floor/result.h"

namespace lumo {

// The definition of a run as writable tables; everything else reads ctx.def.
class DefinitionAccess {
 public:
  static ConvDef& of(Context& ctx) { return ctx.loaded_; }
};

// Reads the file named by run.def_path into ctx.def, checking every line.
// Failed after a refusal (its message has been printed). The file is
// closed before it returns.
Status load_def(Context& ctx);

// Prints the loaded definition as it was understood, one ASCII line for
// the file, each switch, the record type, each selector, item, CASE and
// command (option -c). The format is in the README ("Checking a
// definition").
void print_def(Context& ctx);

// The letters that the items use, one bit a letter ("a" is bit 0): the
// reader's own record, kept apart from the definition.
struct Letters {
  uint32_t bits = 0;
  bool has(char c) const { return ((bits >> (c - 'a')) & 1u) != 0; }
  void add(char c) { bits |= 1u << (c - 'a'); }
};

// Sections of the file, used by load_def; each fails likewise. The
// record section adds the letters of its items, which the edit section's
// commands must name.
Status read_rec_section(Context& ctx, Letters& letters);
Status read_edit_section(Context& ctx, const Letters& letters);

// Reads the next line of the definition file into line_buf; got tells
// whether there was one (none at the end of the file). Failed after a read
// error (reported; the definition is refused, since a file cut short could
// load with rules missing).
Status read_def_line(Context& ctx, bool& got);
// Reads the next line of a section that is neither a comment nor empty,
// its leading blanks passed; got is false at the line that ends the
// section (beginning with end) or at the end of the file.
Status read_section_line(Context& ctx, const char* end, bool& got);
// A comment line (";" first) or an empty line (line end first).
inline bool skipped_line(const char* line) { return line[0] == ';' || line[0] == '\n'; }
// A sequence letter: "a" to "z".
inline bool is_seq_letter(char c) { return c >= 'a' && c <= 'z'; }
// The line begins with the section keyword kw at its very first byte.
bool starts_with(const char* line, const char* kw);

}  // namespace lumo
