// The loaded definition as it was understood (option -c): one line of
// ASCII for each thing the reader took, in the order of the tables, every
// value as the conversion will use it.
#include <cstring>

#include "definition/load_def.h"

namespace lumo {

namespace {

// One line being laid out; it goes to the console whole.
class Line {
 public:
  Line& text(const char* s) {
    while (*s != '\0' && n_ < CAP) buf_[n_++] = *s++;
    return *this;
  }
  Line& ch(char c) {
    if (n_ < CAP) buf_[n_++] = c;
    return *this;
  }
  Line& num(int64_t v) {
    char digits[24];
    const int k = format_int(digits, v);
    for (int i = 0; i < k; ++i) ch(digits[i]);
    return *this;
  }
  // Bytes in double quotes: printable ASCII as it is; every other byte, the
  // double quote and the backslash as \xHH, and so the second byte of a
  // Shift JIS character too, whatever it is.
  Line& quoted(const char* s, std::size_t len) {
    ch('"');
    for (std::size_t i = 0; i < len; ++i) {
      const auto b = static_cast<unsigned char>(s[i]);
      if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\') {
        ch(static_cast<char>(b));
        continue;
      }
      hex(b);
      const bool lead = (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
      if (lead && i + 1 < len) hex(static_cast<unsigned char>(s[++i]));
    }
    return ch('"');
  }
  Line& quoted(const char* s) { return quoted(s, std::strlen(s)); }
  // key=value pieces, a blank before each.
  Line& key(const char* k) { return ch(' ').text(k).ch('='); }
  void out(Console& con) {
    ch('\n');
    con.write(buf_, n_);
    n_ = 0;
  }

 private:
  void hex(unsigned char b) {
    static const char HEX[] = "0123456789abcdef";
    ch('\\').ch('x').ch(HEX[b >> 4]).ch(HEX[b & 15]);
  }
  // The longest line: a file name of up to 4 KiB, each byte as \xHH.
  static constexpr std::size_t CAP = 4 * 4096 + 64;
  char buf_[CAP];
  std::size_t n_ = 0;
};

const char* kind_name(uint8_t kind) {
  switch (kind) {
    case ITEM_FIXED: return "fixed";
    case ITEM_FORM: return "form";
    case ITEM_TERM: return "term";
    default: return "?";
  }
}

// Whether the field of item it goes out without its blanks at both ends.
bool trimmed(const ConvDef& def, const ItemDef& it) {
  return def.sw.spc_mode == 1 || (def.sw.spc_mode == 2 && it.form[0] == '\0');
}

// Selector s as the items and commands name it: rc0, rd1.
Line& selector_name(Line& l, const ConvDef& def, int s) {
  if (s < 0) return l.text("-");
  return s < def.rc_count ? l.text("rc").num(s) : l.text("rd").num(s - def.rc_count);
}

}  // namespace

void print_def(Context& ctx) {
  const ConvDef& def = ctx.def;
  const Switches& sw = def.sw;
  Console& con = ctx.con;
  Line l;
  l.text("def ").quoted(ctx.run.def_path).out(con);
  static const char* const TRIM[] = {"none", "all", "plain"};
  l.text("switch trim=").text(sw.spc_mode < 3 ? TRIM[sw.spc_mode] : "?").out(con);
  l.text("switch dam=").text(sw.dam ? "on" : "off").out(con);
  l.text("switch lrl=").num(sw.lrl).out(con);
  l.text("switch wic=").num(sw.wic).out(con);
  l.text("switch win=").quoted(sw.win_chars).out(con);
  l.text("type ").text(sw.multi ? "multi" : "single").out(con);

  // The selectors, each followed by its items; items above the first
  // selector come first.
  const int sels = def.rc_count + def.rd_count;
  auto items = [&](int s, int from, int to) {
    for (int ip = from; ip < to; ++ip) {
      const ItemDef& it = def.item_def[ip];
      l.text("item ").ch(static_cast<char>(it.seq)).ch(':');
      l.key("kind").text(kind_name(it.kind));
      l.key("skip").num(it.skip);
      l.key("len").num(it.len);
      l.key("form").quoted(it.kind == ITEM_FORM ? it.form : "");
      l.key("term").quoted(it.kind == ITEM_TERM ? it.form : "");
      selector_name(l.key("sel"), def, s);
      l.key("trim").text(trimmed(def, it) ? "yes" : "no");
      const int field = it.seq - 'a' + 1;
      l.key("field");
      if (field >= 1 && field <= sw.wic)
        l.num(field);
      else
        l.text("-");
      l.out(con);
    }
  };
  items(-1, 0, sels > 0 ? def.rec_sel[0].first_item : def.item_count);
  for (int s = 0; s < sels; ++s) {
    const RecSel& sel = def.rec_sel[s];
    selector_name(l.text("sel "), def, s).ch(':');
    if (s < def.rc_count) {
      l.key("col").num(sel.pos);
      l.key("match").quoted(sel.match);
    } else {
      l.key("line").num(sel.pos);
    }
    l.key("min_len").num(sel.min_len);
    l.out(con);
    items(s, sel.first_item, def.rec_sel[s + 1].first_item);
  }

  // The CASE lines, each followed by its commands; commands above the
  // first CASE come first.
  auto commands = [&](int c, int from, int to) {
    for (int k = from; k < to; ++k) {
      const EditCmd& cmd = def.edit_cmd[k];
      l.text("cmd ").num(k).ch(':').key("case");
      if (c < 0)
        l.text("-");
      else
        l.num(c);
      switch (cmd.op) {
        case CMD_SWAP:
          l.key("op").text("SW").key("dst").ch(static_cast<char>(cmd.dst));
          l.key("src").ch(cmd.operand[0]);
          break;
        case CMD_MOVE_ITEM:
          l.key("op").text("MV").key("dst").ch(static_cast<char>(cmd.dst));
          l.key("src").ch(cmd.operand[0]);
          break;
        case CMD_MOVE_CONST:
          l.key("op").text("MV").key("dst").ch(static_cast<char>(cmd.dst));
          l.key("const").quoted(cmd.operand);
          break;
        default: l.key("op").text("PS"); break;
      }
      l.out(con);
    }
  };
  commands(-1, 0, def.case_count > 0 ? def.case_def[0].first_cmd : def.cmd_count);
  for (int c = 0; c < def.case_count; ++c) {
    const CaseDef& cs = def.case_def[c];
    l.text("case ").num(c).ch(':').key("item").ch(static_cast<char>(cs.seq));
    const char op = static_cast<char>(cs.op);
    l.key("op").quoted(&op, 1);
    l.key("value").quoted(cs.value);
    l.out(con);
    commands(c, cs.first_cmd, def.case_def[c + 1].first_cmd);
  }
}

}  // namespace lumo
