// Drawing the conversion screen: the banner, the frames, the labels and the
// settings of the definition.
#include "screen/screen.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "floor/messages.h"
#include "platform/ansi.h"
#include "screen/banner.h"

namespace lumo {

namespace {

// A frame line: a corner, 38 horizontal characters and a corner.
void frame_corners(char* work, const char* win, int left) {
  work[0] = win[left];
  work[1] = win[left + 1];
  work[78] = win[left + 2];
  work[79] = win[left + 3];
}

// Labels are green and values white; a colour sequence is written only
// where the colour changes.
struct Pen {
  Console& con;
  int now;
  void set(int c) {
    if (c != now) color(con, c);
    now = c;
  }
  void label(const char* text) {
    set(GREEN);
    con.puts(text);
  }
  void value(const char* text) {
    set(WHITE);
    con.puts(text);
  }
  void value_int(int64_t v, int width = 0) {
    set(WHITE);
    con.put_int(v, width);
  }
  // The first 24 bytes of a file name.
  void value_name(const char* name) {
    char piece[25];
    strmid(piece, name, 1, 24);
    set(WHITE);
    con.puts_raw(piece);
  }
};

}  // namespace

void draw_screen(Context& ctx) {
  Console& con = ctx.con;
  const ConvDef& def = ctx.def;
  const char* win = def.sw.win_chars;
  char work[81];
  for (int i = 0; i < 80; i += 2) {
    work[i] = win[0];
    work[i + 1] = win[1];
  }
  work[80] = '\0';

  con.puts(ANSI_CLEAR);
  locate(con, 1, 1);
  print_banner(con);
  locate(con, 3, 22);
  color(con, YELLOW);
  con.puts(msg::TITLE);

  // The frame characters come from the definition file: data, which never
  // drives a terminal.
  auto frame_line = [&](int row) {
    locate(con, row, 1);
    con.write_data(work, std::strlen(work));
  };
  frame_corners(work, win, 4);
  color(con, CYAN);
  frame_line(4);
  frame_line(9);
  for (int row : {5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}) {
    locate(con, row, 1);
    con.write_data(win + 2, 2);
    locate(con, row, 79);
    con.write_data(win + 2, 2);
  }
  frame_corners(work, win, 8);
  frame_line(8);
  frame_line(21);

  color(con, GREEN);
  locate(con, 4, 3);
  con.puts(" Config ");
  locate(con, 9, 3);
  con.puts("SQ Skp len/Form");
  locate(con, 9, 35);
  con.puts("len/pickup item ");

  const RunSettings& run = ctx.run;
  Pen pen{con, GREEN};
  locate(con, 5, 3);
  pen.label("Def:");
  pen.value_name(run.def_path);
  locate(con, 5, 34);
  pen.label("<Switch> DAM:");
  pen.value(def.sw.dam ? "on " : "off");
  pen.label("    LRL:");
  pen.value_int(def.sw.lrl);
  locate(con, 5, 64);
  pen.label("Fsiz:");
  pen.value_int(run.fsiz);

  locate(con, 6, 3);
  pen.label("Txt:");
  pen.value_name(run.txt_path);
  locate(con, 6, 43);
  pen.label("WIC: ");
  pen.value_int(def.sw.wic);
  locate(con, 6, 54);
  pen.label(def.sw.spc_mode == 2 ? "SPL:" : "SPC:");
  pen.value(def.sw.spc_mode ? "on " : "off");
  locate(con, 6, 64);
  pen.label("Type:");
  pen.value(def.sw.multi ? "multi" : "singl");
  // Green goes on right after the type, and " Q8:" is written in it.
  pen.set(GREEN);

  locate(con, 7, 3);
  pen.label(" Q8:");
  pen.value_name(run.out_path);
  locate(con, 7, 34);
  pen.label("<Define> RC:  ,RD:  ,item:");
  locate(con, 7, 46);
  pen.value_int(def.rc_count, 2);
  locate(con, 7, 52);
  pen.value_int(def.rd_count, 2);
  locate(con, 7, 60);
  pen.value_int(def.item_count, 2);
  locate(con, 7, 64);
  pen.label("Cmd:");
  pen.value_int(def.case_count, 2);
  con.put('/');
  con.put_int(def.cmd_count, 2);
}

}  // namespace lumo
