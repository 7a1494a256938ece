// The finished screen on a real terminal, rendered cell for cell: a run on a
// pseudo-terminal (where the screen parts are drawn at most about 30 times a
// second) must end showing what the whole unthrottled byte stream of the
// same run shows; data never drives the terminal; and an interrupt leaves an
// intact screen with a word on what the Q8 file holds.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "floor/messages.h"
#include "run_tool.h"
#include "screen_render.h"

namespace {

using lumo_test::as_terminal_gets;
using lumo_test::read_file;
using lumo_test::render;
using lumo_test::run_on_terminal;
using lumo_test::Screen;
using lumo_test::write_file;

constexpr double DEADLINE_S = 120;

// Lines "<n padded to 7><name> <city>" in Shift JIS, CR LF ended.
std::string numbered_lines(int count) {
  static const char* const names[] = {"\x93\x63\x92\x86 \x91\xbe\x98\x59", "Smith John",
                                      "\x8d\xb2\x93\xa1 \x88\xea\x98\x59", "\xb6\xc0\xb6\xc5"};
  static const char* const cities[] = {"Tokyo", "Osaka", "Kobe"};
  std::string out;
  for (int i = 1; i <= count; ++i) {
    char num[16];
    std::snprintf(num, sizeof num, "%07d", i);
    std::string name = names[i % 4];
    name.resize(12, ' ');
    out += std::string(num) + name + cities[i % 3] + "\r\n";
  }
  return out;
}

// Lines "<n padded to 7><name>,<city>": every `short_every`th too short to
// be a record (an error, shown without item rows), and line `bad_at`
// without the city the definition below reads after the comma (the input
// edit report, which ends the run); 0 for none.
std::string comma_lines(int count, int short_every, int bad_at) {
  static const char* const cities[] = {"Tokyo", "Osaka", "Kobe", "Nagoya"};
  std::string out;
  for (int i = 1; i <= count; ++i) {
    char line[64];
    if (short_every > 0 && i % short_every == 0)
      std::snprintf(line, sizeof line, "%d\r\n", i);
    else
      std::snprintf(line, sizeof line, "%07dname%d,%s\r\n", i, i % 100,
                    i == bad_at ? "x" : cities[i % 4]);
    out += line;
  }
  return out;
}

constexpr char COMMA_DEF[] =
    "WIC: 3\r\nSPL: +\r\nRECDEF\r\nRC:!\r\na: 0, 7, nnnnnnn\r\nb: 0,\",\"\r\n"
    "c: 1, 4\r\nENDREC\r\n";

constexpr char NUMBERED_DEF[] =
    "WIC: 3\r\nSPL: +\r\nRECDEF\r\nRC:!\r\na: 0, 7, nnnnnnn\r\nb: 0, 12\r\nc: 0,\"\"\r\nENDREC\r\n";

// The counts of a run that ends with its counter line: on a terminal it is
// drawn once more with them, so that it does not end one unit behind.
struct Last {
  bool drawn;  // false: the run ends before any unit, or by a fatal error
  long read = 0, write = 0, error = 0;
};

struct ScreenCase {
  const char* name;
  const char* def;
  std::string data;
  std::vector<std::string> args;
  bool large;  // so many units that the terminal must get far fewer bytes
  Last last;
};

constexpr char MULTI_DEF[] =
    "WIC: 3\r\nRECDEF\r\nRC: 1, \"H\"\r\na: 1, 4\r\nRC: 1, \"D\"\r\nc: 1, 3\r\nRD: 2\r\n"
    "b: 0, 5\r\nENDREC\r\n";
// Two records written; the third is rejected by its last unit, after the
// counter line for that unit was drawn.
constexpr char MULTI_DATA[] =
    "H0001\r\nnote1\r\nD011\r\nD012\r\nH0002\r\nnote2\r\nD021\r\nH0003\r\nno\r\n";

std::vector<ScreenCase> screen_cases() {
  return {
      {"screen_on", NUMBERED_DEF, numbered_lines(5), {"data"}, false, {true, 5, 5, 0}},
      {"screen_off", NUMBERED_DEF, numbered_lines(5), {"-n", "data"}, false, {true, 5, 5, 0}},
      // No counter line to draw again: the end message alone.
      {"quiet", NUMBERED_DEF, numbered_lines(5), {"-q", "data"}, false, {false}},
      {"definition_error", "WIC: 3\r\nWIC: 27\r\nRECDEF\r\n", "x\r\n", {"data"}, false, {false}},
      // The second line is too short for its items: the input edit report.
      {"input_edit_report",
       "WIC: 2\r\nRECDEF\r\nRC:!\r\na: 0, 4\r\nb: 0, 4\r\nENDREC\r\n",
       "abcdefgh\r\nabcdef\r\nabcdefgh\r\n",
       {"data"},
       false,
       {false}},
      {"multi_line", MULTI_DEF, MULTI_DATA, {"data"}, false, {true, 9, 2, 1}},
      {"multi_line_n", MULTI_DEF, MULTI_DATA, {"-n", "data"}, false, {true, 9, 2, 1}},
      {"many_units", NUMBERED_DEF, numbered_lines(30000), {"data"}, true, {true, 30000, 30000, 0}},
      // Units that show the label but no item rows, among those that show
      // both; and a report that ends the run late in a long file.
      {"many_units_some_short",
       COMMA_DEF,
       comma_lines(30000, 997, 0),
       {"data"},
       true,
       {true, 30000, 30000 - 30000 / 997, 30000 / 997}},
      {"many_units_report_late", COMMA_DEF, comma_lines(30000, 0, 25000), {"data"}, true, {false}},
      {"many_units_n",
       NUMBERED_DEF,
       numbered_lines(60000),
       {"-n", "data"},
       true,
       {true, 60000, 60000, 0}},
  };
}

bool screen_off(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "-n") != args.end();
}

// The counter line with the counts, as a terminal gets it (white is the
// terminal's own foreground there).
std::string counter_line(bool off, const Last& last) {
  char text[128];
  std::snprintf(text, sizeof text, "%sRead:%5ld ][ Write:%5ld ][ Error:%5ld ]%s",
                off ? "\033[uLUMO [ " : "\033[36m\033[22;1H   [ ", last.read, last.write,
                last.error, off ? "" : "\033[39m");
  return text;
}

// Where the end of a run that ran through begins: the end message on the
// screen, or the line end after the counter line.
std::string end_marker(bool off) {
  return as_terminal_gets(off ? "\n\033[39m" : "\033[22;1H\033[0K");
}

class terminal_screen_base : public lumo_test::ToolRun {
 protected:
  // The whole stream of the run with standard output to a file, translated
  // as for a UTF-8 terminal, and as the terminal would get it.
  std::string unthrottled(const std::vector<std::string>& args, const char* threads = "0") {
    setenv("LUMO_CONSOLE", "utf-8", 1);
    setenv("LUMO_THREADS", threads, 1);
    const lumo_test::RunResult r = run(args);
    unsetenv("LUMO_CONSOLE");
    unsetenv("LUMO_THREADS");
    std::string bytes = as_terminal_gets(r.out);
    // On a terminal, white is the terminal's own foreground (on purpose).
    for (std::size_t at = 0; (at = bytes.find("\033[37m", at)) != std::string::npos; at += 5)
      bytes[at + 3] = '9';
    status_ = r.status;
    return bytes;
  }
  int status_ = -1;
};

class terminal_screen : public terminal_screen_base,
                        public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(terminal_screen, FinishedScreenIsTheWholeStreamsScreen) {
  const ScreenCase& c = GetParam();
  write_file(dir_ / "def.lmd", c.def);
  write_file(dir_ / "data.txt", c.data);
  std::string whole = unthrottled(c.args);
  const std::string whole_q8 = read_file(dir_ / "data.q8");
  const int whole_status = status_;
  if (c.last.drawn) {
    // A terminal gets the counter line once more before the end.
    const bool off = screen_off(c.args);
    const std::size_t end = whole.rfind(end_marker(off));
    ASSERT_NE(end, std::string::npos);
    whole.insert(end, counter_line(off, c.last));
  }

  // Helpers convert on a terminal too: the same screen with and without them.
  const Screen want = render(whole);
  for (const char* threads : {"0", "4"}) {
    SCOPED_TRACE(std::string("LUMO_THREADS=") + threads);
    const auto tty =
        run_on_terminal(dir_.string(), c.args, {{"LUMO_THREADS", threads}}, DEADLINE_S);
    ASSERT_FALSE(tty.timed_out);
    EXPECT_EQ(tty.status, whole_status);
    EXPECT_EQ(read_file(dir_ / "data.q8"), whole_q8);
    const Screen got = render(tty.shown);
    EXPECT_EQ(got.difference(want), "");
    if (c.large) {
      // Only some of the states were drawn.
      EXPECT_LT(tty.shown.size() * 10, whole.size()) << tty.shown.size() << " of " << whole.size();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(runs, terminal_screen, ::testing::ValuesIn(screen_cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// Where the data's control bytes reach the screen, and what shows there on
// a terminal; through a file the bytes stay as they are.
struct DataCase {
  const char* name;
  std::string def;
  std::string data;
  std::vector<std::string> args;
  std::string raw;    // the bytes that must come through a file unchanged
  std::string shown;  // what the terminal must show instead (a row's text)
};

constexpr char ITEM_DEF[] = "WIC: 1\r\nRECDEF\r\nRC:!\r\na: 0, 12\r\nENDREC\r\n";
const std::string TITLE_LINE = "\033]0;PWNED\a";

std::vector<DataCase> data_cases() {
  return {
      {"title_in_item",
       ITEM_DEF,
       "ab" + TITLE_LINE + "cdefghi\r\n",
       {"data"},
       "\"ab" + TITLE_LINE + "\"",
       "\"ab\xef\xbf\xbd]0;PWNED\xef\xbf\xbd\""},
      {"tab_and_cr_in_item",
       ITEM_DEF,
       "ab\tcd\refghij\r\n",
       {"data"},
       "\"ab\tcd\refghij\"",
       "\"ab\xef\xbf\xbd"
       "cd\xef\xbf\xbd"
       "efghij\""},
      {"title_in_echoed_line",
       "WIC: 1\r\nRECDEF\r\nRC:!\r\nq" + std::string("\033]0;PWNED\a") + "\r\nENDREC\r\n",
       "x\r\n",
       {"data"},
       ">>q" + TITLE_LINE + "\n",
       ">>q\xef\xbf\xbd]0;PWNED\xef\xbf\xbd"},
      {"tab_and_cr_in_file_name",
       ITEM_DEF,
       "abcdefghijklmnopqrstu\r\n",
       {"a\tb\rc"},
       "a\tb\rc.txt",
       "Txt:a\xef\xbf\xbd"
       "b\xef\xbf\xbd"
       "c.txt"},
  };
}

class terminal_data : public lumo_test::ToolRun, public ::testing::WithParamInterface<DataCase> {};

TEST_P(terminal_data, ControlBytesShowAsReplacementsOnlyOnATerminal) {
  const DataCase& c = GetParam();
  write_file(dir_ / "def.lmd", c.def);
  const std::string txt = c.args.back() + ".txt";
  write_file(dir_ / txt, c.data);
  const lumo_test::RunResult piped = run(c.args);
  EXPECT_NE(piped.out.find(c.raw), std::string::npos) << piped.out;

  for (const char* threads : {"0", "4"}) {
    SCOPED_TRACE(std::string("LUMO_THREADS=") + threads);
    const auto tty =
        run_on_terminal(dir_.string(), c.args, {{"LUMO_THREADS", threads}}, DEADLINE_S);
    ASSERT_FALSE(tty.timed_out);
    EXPECT_EQ(tty.status, piped.status);
    const Screen got = render(tty.shown);
    EXPECT_FALSE(got.title_set);
    EXPECT_EQ(tty.shown.find("\033]"), std::string::npos);
    const std::string text = got.all_text();
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(runs, terminal_data, ::testing::ValuesIn(data_cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// The readable text of a message of the catalogue.
std::string readable(const char* name) {
  for (const auto& e : lumo::msg::ALL)
    if (std::string(e.name) == name) return e.utf8;
  return "";
}

// Ctrl-C typed on the terminal during a large conversion: the terminal
// driver drops the output it holds and the tool is interrupted between two
// units. The screen must end as the unthrottled stream of a run over just the
// records written shows it, followed by the word on the Q8 file.
struct InterruptCase {
  const char* name;
  std::vector<std::string> args;
};

class terminal_interrupt : public terminal_screen_base,
                           public ::testing::WithParamInterface<InterruptCase> {
 protected:
  void interrupted_run(const InterruptCase& c, const char* threads);
};

TEST_P(terminal_interrupt, CtrlCLeavesTheScreenIntactAndSaysWhatTheQ8FileHolds) {
  for (const char* threads : {"0", "4"}) {
    SCOPED_TRACE(std::string("LUMO_THREADS=") + threads);
    interrupted_run(GetParam(), threads);
  }
}

void terminal_interrupt::interrupted_run(const InterruptCase& c, const char* threads) {
  write_file(dir_ / "def.lmd", NUMBERED_DEF);
  write_file(dir_ / "data.txt", numbered_lines(1000000));
  const auto tty = run_on_terminal(dir_.string(), c.args, {{"LUMO_THREADS", threads}}, DEADLINE_S,
                                   [](int master, const std::string& shown) {
                                     if (shown.find("Read:") == std::string::npos) return true;
                                     return write(master, "\003", 1) != 1;  // Ctrl-C, once
                                   });
  ASSERT_FALSE(tty.timed_out);
  EXPECT_EQ(tty.status, 1);
  const std::string q8 = read_file(dir_ / "data.q8");
  const int records = static_cast<int>(std::count(q8.begin(), q8.end(), '\n'));
  ASSERT_GT(records, 0);
  ASSERT_LT(records, 1000000);

  // The same run over exactly those records, unthrottled, up to its end.
  write_file(dir_ / "data.txt", numbered_lines(records));
  std::string whole = unthrottled(c.args);
  EXPECT_EQ(read_file(dir_ / "data.q8"), q8);  // whole records, the right ones
  const bool off = screen_off(c.args);
  const std::size_t end = whole.rfind(end_marker(off));
  ASSERT_NE(end, std::string::npos);
  whole.resize(end);
  // The counter line with the final counts: every record read was written.
  whole += counter_line(off, {true, records, records, 0});
  const std::string msg = readable("MSG_INTERRUPTED");
  const std::size_t d = msg.find("%d");
  const std::string said = msg.substr(0, d) + std::to_string(records) + msg.substr(d + 2);
  whole +=
      as_terminal_gets("\033[24;1H" + readable("HDR_BARE") + said + "\n\033[39m\033[0m\033[?25h");

  const Screen got = render(tty.shown);
  EXPECT_EQ(got.difference(render(whole)), "");
  std::string word = said.substr(1, said.size() - 2);  // without the tab and the line feed
  EXPECT_NE(got.all_text().find(word), std::string::npos) << got.all_text();
}

INSTANTIATE_TEST_SUITE_P(runs, terminal_interrupt,
                         ::testing::Values(InterruptCase{"screen_on", {"data"}},
                                           InterruptCase{"screen_off", {"-n", "data"}}),
                         [](const auto& p) { return std::string(p.param.name); });

// Which terminals get UTF-8: the locale's character set decides, the plain
// C locale counts as UTF-8, and so does a locale that names UTF-8 but is not
// installed; LUMO_CONSOLE overrides.
TEST(terminal_locale, PlainCLocaleCountsAsUtf8) {
  struct Case {
    std::vector<std::pair<std::string, const char*>> env;
    bool utf8;
  } cases[] = {
      {{{"LANG", nullptr}}, true},
      {{{"LANG", ""}}, true},
      {{{"LANG", "C"}}, true},
      {{{"LANG", "POSIX"}}, true},
      {{{"LANG", "ja_JP.SJIS"}, {"LC_ALL", "C"}}, true},
      {{{"LANG", "C.UTF-8"}}, true},
      {{{"LANG", "xx_YY.UTF-8"}}, true},  // no such locale installed
      {{{"LANG", "xx_YY.utf8@euro"}}, true},
      {{{"LANG", "xx_YY.SJIS"}}, false},
      {{{"LANG", "C"}, {"LC_CTYPE", "xx_YY.SJIS"}}, false},
      {{{"LANG", nullptr}, {"LUMO_CONSOLE", "sjis"}}, false},
  };
  for (const Case& c : cases) {
    const auto tty = run_on_terminal(".", {"-x"}, c.env, DEADLINE_S);
    ASSERT_FALSE(tty.timed_out);
    std::string env;
    for (const auto& [k, v] : c.env) env += k + "=" + (v ? v : "(unset)") + " ";
    const bool utf8 = tty.shown.find("機能") != std::string::npos;
    const bool sjis = tty.shown.find("\x8b\x40\x94\x5c") != std::string::npos;  // 機能
    EXPECT_EQ(utf8, c.utf8) << env;
    EXPECT_EQ(sjis, !c.utf8) << env;
  }
}

}  // namespace
