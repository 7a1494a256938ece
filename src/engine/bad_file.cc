// The bad file: the units of rejected records, as they were read.
#include "engine/bad_file.h"

#include <cstring>

#include "floor/messages.h"
#include "floor/report.h"

namespace lumo {

std::size_t BadFile::copy_unit(char* w) const {
  auto n = static_cast<std::size_t>(unit_len_);
  std::memcpy(w, unit_, n);
  if (unit_crlf_) {
    // The unit's last byte is its "\n", so "\r" takes that place and "\n" follows: the 3 bytes
    // "ab\n" become the 4 bytes "ab\r\n".
    w[n - 1] = '\r';
    w[n++] = '\n';
  }
  return n;
}

void BadFile::put(const char* p, std::size_t n) {
  while (n > 0) {
    const std::size_t k = n < TextWriter::FIRST_BLOCK ? n : TextWriter::FIRST_BLOCK;
    std::memcpy(out_.reserve(k), p, k);
    out_.commit(k);
    p += k;
    n -= k;
  }
}

void BadFile::keep_unit() {
  if (unit_ == nullptr || unit_len_ <= 0) return;
  // A "\n" that stood for CR LF goes out as both.
  const std::size_t need = static_cast<std::size_t>(unit_len_) + (unit_crlf_ ? 1 : 0);
  if (rejected_) {
    // The units held before the overflow never went out, so later ones are dropped too, or the
    // file would hold the tail of a record.
    if (too_long_) return;
    out_.commit(copy_unit(out_.reserve(need)));
    return;
  }
  if (too_long_) return;
  // held_ never exceeds HOLD, so the unsigned difference cannot wrap; a unit that fills the area
  // exactly still fits.
  if (need > HOLD - held_) {
    too_long_ = true;
    return;
  }
  held_ += copy_unit(hold_ + held_);
}

void BadFile::reject() {
  if (rejected_) return;
  rejected_ = true;
  if (too_long_) {
    ++lost_;
    return;
  }
  // The held units go out here, before keep_unit() writes later ones straight to out_, which keeps
  // them in the order read.
  put(hold_, held_);
  held_ = 0;
  ++kept_;
}

void fatal_bad_write(Context& ctx) {
  report(ctx, msg::HDR_BARE, msg::MSG_BAD_WRITE, Name{ctx.run.bad_path}, At::fault_row);
}

void tell_bad_file(Context& ctx) {
  Console& con = ctx.con;
  const char* text = msg::BAD_KEPT;
  // BAD_KEPT must contain "%s": the path is written in its place, and the text after it is the
  // format for the count.
  const char* at = std::strstr(text, "%s");
  con.write(text, static_cast<std::size_t>(at - text));
  con.puts_raw(ctx.run.bad_path);
  con.put_ints(at + 2, ctx.bad->kept(), 0);
  if (ctx.bad->too_long() > 0) con.put_ints(msg::BAD_TOO_LONG, ctx.bad->too_long(), 0);
}

}  // namespace lumo
