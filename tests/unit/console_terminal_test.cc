// The console on a terminal: data shown without its control bytes, and the
// screen regions, of which only the latest content is drawn, in the order
// in which they changed, before anything else. Off a terminal every byte
// goes out as it came.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "capture_console.h"
#include "platform/console.h"

namespace lumo {
namespace {

struct Kind {
  bool terminal;
  bool utf8;
};

// What the console hands over for data written once as data and once as a
// file name.
std::string shown(Kind s, const std::string& data) {
  std::string out;
  {
    CaptureSink sink(out);
    Console con(sink);
    con.set_terminal(s.terminal);
    con.set_utf8(s.utf8);
    con.write_data(data.data(), data.size());
    con.puts("|");
    con.write_raw(data.data(), data.size());
  }
  return out;
}

TEST(ConsoleTerminal, DataShowsControlBytesAsReplacements) {
  struct Case {
    Kind kind;
    std::string data, want;
  } cases[] = {
      // A title-setting sequence, a tab and a CR in the data.
      {{true, true},
       "a\033]0;X\a\tb\rc\x7f",
       "a\uFFFD]0;X\uFFFD\uFFFDb\uFFFDc\uFFFD|a\uFFFD]0;X\uFFFD\uFFFDb\uFFFDc\uFFFD"},
      {{true, false}, "a\033]0;X\a\tb\rc\x7f", "a?]0;X??b?c?|a?]0;X??b?c?"},
      // Shift JIS around them stays text; a lead byte before a control byte
      // is half a character. A name on a UTF-8 terminal is no Shift JIS:
      // bytes that begin no UTF-8 character are replaced one by one.
      {{true, true},
       "\x82\xa0\x1b\x82\xa0\x82\x1b",
       "あ\uFFFDあ\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      // Off a terminal, every byte as it is, translated or not.
      {{false, false}, "a\033]0;X\a\tb\r\x7f", "a\033]0;X\a\tb\r\x7f|a\033]0;X\a\tb\r\x7f"},
      {{false, true}, "a\033]0;X\a\tb\r", "a\033]0;X\a\tb\r|a\033]0;X\a\tb\r"},
      // A lead byte and DEL are one character that stands for nothing, on
      // a terminal or not.
      {{false, true}, "\x82\x7f", "\uFFFD|\x82\x7f"},
      {{true, true}, "\x82\x7f", "\uFFFD|\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(c.kind, c.data), c.want) << c.want;
}

// A name (or an argument) on a terminal: every byte that begins no character
// of the terminal's encoding shows as the replacement, so the 8-bit CSI and
// OSC never reach it, alone or as UTF-8 C1 controls. Off a terminal the
// bytes stay.
TEST(ConsoleTerminal, NamesShowOnlyCharactersOfTheTerminalsEncoding) {
  struct Case {
    Kind kind;
    std::string name, want;
  } cases[] = {
      {{true, true},
       "\x9b"
       "2J\x9d"
       "0;X\a",
       "\uFFFD2J\uFFFD0;X\uFFFD"},
      {{true, true},
       "\xc2\x9b"
       "2J\xc2\x9d\xc2\xa0",
       "\uFFFD\uFFFD2J\uFFFD\uFFFD\u00A0"},
      {{true, true}, "d\xc3\xa9j\xe3\x81\x82\xf0\x9f\x98\x80.txt", "d\u00E9j\u3042\U0001F600.txt"},
      // Overlong, a surrogate, past U+10FFFF, cut short at the end.
      {{true, true},
       "\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe3\x81",
       "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      // On a Shift JIS terminal a lead byte needs its trail byte; 0x80, 0xa0
      // and 0xfd-0xff are no character.
      {{true, false}, "\x9b[2J\x82\xa0\x9b\x1b\x80\xa0\xb1\xff\x82", "\x9b[2J\x82\xa0????\xb1??"},
      {{false, true}, "\x9b\xc2\x9b\x1b", "\x9b\xc2\x9b\x1b"},
  };
  for (const Case& c : cases) {
    std::string out;
    {
      CaptureSink sink(out);
      Console con(sink);
      con.set_terminal(c.kind.terminal);
      con.set_utf8(c.kind.utf8);
      con.write_raw(c.name.data(), c.name.size());
    }
    EXPECT_EQ(out, c.want) << c.want;
  }
}

TEST(ConsoleTerminal, EchoedLineKeepsTheLineFeedThatEndsIt) {
  std::string out;
  {
    CaptureSink sink(out);
    Console con(sink);
    con.set_terminal(true);
    const std::string line = "a\nb\n";
    con.write_data_line(line.data(), line.size());
  }
  EXPECT_EQ(out, "a?b\n");
}

TEST(ConsoleTerminal, RegionsShowTheirLatestContentInTheOrderTheyChanged) {
  std::string out;
  CaptureSink sink(out);
  Console con(sink);
  con.set_terminal(true);
  auto region = [&](int slot, const char* own, const char* data) {
    con.region_begin(slot);
    con.puts(own);
    con.write_data(data, std::strlen(data));
    con.region_end();
  };
  region(0, "<A1>", "");
  region(1, "<B1>", "x\ty");
  region(0, "<A2>", "");
  region(2, "<C1>", "");
  // Nothing of it has been drawn yet, however often it changed (the first
  // picture waits for some writes); a message comes after the latest state.
  con.puts("message");
  con.flush();
  EXPECT_EQ(out, "<B1>x?y<A2><C1>message");
  out.clear();
  region(2, "<C2>", "");
  con.flush();
  EXPECT_EQ(out, "<C2>");
  // Drawn again in full (after an interrupt): every region, as last changed.
  out.clear();
  con.redraw_regions();
  con.flush();
  EXPECT_EQ(out, "<B1>x?y<A2><C2>");
}

TEST(ConsoleTerminal, RegionDataMarkedInPlaceOrBeyondItsSpans) {
  std::string out;
  CaptureSink sink(out);
  Console con(sink);
  con.set_terminal(true);
  // A region written whole, its data marked afterwards.
  con.region_begin(0);
  con.puts("\033[1;1Ha\tb\033[2;1Hc\rd");
  con.region_data(6, 3);
  con.region_data(16, 3);
  con.region_end();
  // More pieces of data than a region keeps apart: all of them still clean.
  con.region_begin(1);
  std::string want;
  for (int i = 0; i < 40; ++i) {
    con.puts("\033[m");
    con.write_data("\t", 1);
    want += "\033[m?";
  }
  con.region_end();
  con.flush();
  EXPECT_EQ(out, "\033[1;1Ha?b\033[2;1Hc?d" + want);
}

TEST(ConsoleTerminal, OffATerminalRegionsGoOutAsTheyCome) {
  std::string out;
  {
    CaptureSink sink(out);
    Console con(sink);
    for (const char* s : {"<A1>", "<A2>\t", "<A3>"}) {
      con.region_begin(0);
      con.write_data(s, std::strlen(s));
      con.region_end();
    }
  }
  EXPECT_EQ(out, "<A1><A2>\t<A3>");
}

// The calls a converter makes on its console: text of every kind, half a
// Shift JIS character across two writes, regions with data in them (more
// than a region holds, too), numbers and a cursor sequence.
void show_things(Console& con) {
  con.puts("\033[1;1H\x82");
  con.puts("\xa0 own");
  con.write_data("d\tat\x1b]a", 7);
  con.write_raw("n\ram\x9b", 5);
  for (int u = 0; u < 40; ++u) {
    con.region_begin(u % 3);
    con.puts("\033[5;1H\x83\x41");
    const std::string row =
        "row\t" + std::to_string(u) + std::string(static_cast<std::size_t>(u) * 40, 'x');
    con.write(row.data(), row.size());
    con.region_data(3, 4);
    con.region_end();
  }
  con.put_int(12345, 8);
  con.put_ints(" %d of %d\n", 7, 9);
  con.put('\x82');
  con.write_data_line("\xa0z\x07\n", 4);
  con.cursor_hidden(false);
}

// A console that records (a helper's, like the run's) and the run's console
// replaying the records: every byte the run's console would have shown had
// the calls been made on it, on a terminal or not, translating or not.
TEST(ConsoleTerminal, RecordedCallsReplayAsIfMadeThere) {
  for (const Kind k :
       {Kind{true, true}, Kind{true, false}, Kind{false, true}, Kind{false, false}}) {
    SCOPED_TRACE(std::string(k.terminal ? "terminal" : "file") + (k.utf8 ? ", UTF-8" : ""));
    std::string direct, replayed, records;
    {
      CaptureSink sink(direct);
      Console con(sink);
      con.set_terminal(k.terminal);
      con.set_utf8(k.utf8);
      show_things(con);
      con.redraw_regions();
    }
    {
      CaptureSink sink(replayed);
      Console con(sink);
      con.set_terminal(k.terminal);
      con.set_utf8(k.utf8);
      {
        CaptureSink record_sink(records);
        Console helper(record_sink);
        helper.record_like(con);
        show_things(helper);
      }
      // Off a terminal and untranslated there is nothing to record: the
      // bytes are the output.
      if (con.slow_way())
        con.replay(records.data(), records.size());
      else
        con.write_bulk(records.data(), records.size());
      con.redraw_regions();
    }
    EXPECT_EQ(replayed, direct);
    if (k.terminal || k.utf8) {
      EXPECT_NE(records, direct);
    }
  }
}

// Records of regions alone: replaying only each region's last content, in
// the order of those, leaves the regions as replaying every content does;
// records that show anything outside a region are no such records.
TEST(ConsoleTerminal, EachRegionsLatestContentLeavesTheSameRegions) {
  std::string records;
  Console::LatestRegions told;
  {
    CaptureSink sink(records);
    Console helper(sink);
    Console like(sink);
    like.set_terminal(true);
    like.set_utf8(true);
    helper.record_like(like);
    for (int u = 0; u < 30; ++u) {
      const int r = u % 7 == 0 ? 1 : 2;  // region 1 now and then, else 2
      helper.region_begin(r);
      const std::string text = "\033[" + std::to_string(r + 3) + ";1Hunit\t" + std::to_string(u);
      helper.write_data(text.data(), text.size());
      helper.region_data(0, 2);
      helper.region_end();
    }
    helper.flush();
    // The recording console itself knows where they stand.
    ASSERT_TRUE(helper.latest(told));
  }
  Console::LatestRegions latest;
  ASSERT_TRUE(Console::latest_regions(records.data(), records.size(), latest));
  for (int r = 0; r < Console::REGIONS; ++r) {
    EXPECT_EQ(told.at[r], latest.at[r]) << r;
    EXPECT_EQ(told.end[r], latest.end[r]) << r;
  }
  EXPECT_EQ(latest.end[0], 0u);
  ASSERT_NE(latest.end[1], 0u);
  ASSERT_NE(latest.end[2], 0u);
  EXPECT_LT(latest.at[1], latest.at[2]);  // unit 28 came before unit 29

  // The regions as drawn anew at the end (the pictures before depend on
  // the clock).
  auto drawn = [&](bool all) {
    std::string out;
    CaptureSink sink(out);
    Console con(sink);
    con.set_terminal(true);
    con.set_utf8(true);
    if (all) {
      con.replay(records.data(), records.size());
    } else {
      for (int r : {1, 2}) con.replay(records.data() + latest.at[r], latest.end[r] - latest.at[r]);
    }
    con.flush();
    const std::size_t before = out.size();
    con.redraw_regions();
    con.flush();
    return out.substr(before);
  };
  EXPECT_EQ(drawn(false), drawn(true));

  // A write outside a region, and a region left open.
  for (const bool open : {false, true}) {
    std::string other;
    {
      CaptureSink sink(other);
      Console helper(sink);
      Console like(sink);
      like.set_terminal(true);
      helper.record_like(like);
      helper.region_begin(1);
      helper.puts("x");
      if (!open) {
        helper.region_end();
        helper.puts("a message");
        EXPECT_FALSE(helper.latest(told));
      }
    }
    EXPECT_FALSE(Console::latest_regions(other.data(), other.size(), latest)) << open;
  }
}

}  // namespace
}  // namespace lumo
