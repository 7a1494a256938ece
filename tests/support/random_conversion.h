// Random conversion definitions and text for differential tests, from a
// seed: single-line definitions with formats, terminators and trimming;
// multi-line ones with RC and RD selectors and edit sections; lines and DAM
// records to go with them, with the bytes that text mode treats apart.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace lumo {

class Maker {
 public:
  explicit Maker(uint32_t seed) : rng_(seed) {}
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }

  // A definition: its text, whether it reads DAM records of lrl bytes, and
  // the shortest line that all its items fit.
  std::string definition(bool& dam, int& lrl, int& min_len) {
    std::string items_text;
    const int items = pick(1, 10);
    // Letters in item order, or in another order, or with a gap.
    std::string letters = "abcdefghijklmno";
    if (chance(15)) std::shuffle(letters.begin(), letters.end(), rng_);
    if (chance(10)) letters.erase(static_cast<std::size_t>(pick(0, 3)), 1);
    // Terminators anywhere, or only in the last item, or nowhere.
    const int terms = pick(0, 2);
    min_len = 0;
    for (int ip = 0; ip < items; ++ip) {
      const int skip = chance(70) ? pick(0, 1) : pick(0, 30);
      const bool term = terms == 0 || (terms == 1 && ip == items - 1);
      int len = 0;
      const std::string rest = item_rest(term, len);
      min_len += skip + len;
      items_text += letters.substr(static_cast<std::size_t>(ip), 1) + ": " + std::to_string(skip) +
                    "," + rest + "\n";
    }
    std::string d;
    dam = chance(20);
    lrl = chance(90) ? min_len + pick(0, 8) : pick(1, 40);
    if (lrl < 1) lrl = 1;
    if (dam) d += "DAM: +\nLRL: " + std::to_string(lrl) + "\n";
    const int wic = pick(0, 12);
    if (wic > 0 || chance(20)) d += "WIC: " + std::to_string(wic > 0 ? wic : pick(13, 26)) + "\n";
    const int trim = pick(0, 2);
    if (trim == 1) d += "SPC: +\n";
    if (trim == 2) d += "SPL: +\n";
    d += "RECDEF\nRC:!\n" + items_text + "ENDREC\n";
    if (chance(10)) d += "CASEDEF\nCASE:a = 1\n  MV, b, \"X\"\nENDCASE\n";
    return d;
  }

  // Line input: lines of digits, blanks, separators, Shift JIS and the odd
  // control byte; sometimes a line longer than a unit, sometimes no last
  // line end.
  std::string lines(int min_len) {
    static const char* const pieces[] = {"0",        "1",        "9",  " ",  " ",  "  ",
                                         ".",        "-",        ",",  "/",  "ab", "Z",
                                         "\x82\xa0", "\x81\x40", "\t", "\r", ",/"};
    std::string t;
    const int count = chance(10) ? pick(2000, 4000) : pick(0, 40);
    for (int i = 0; i < count; ++i) {
      const int len = chance(2)    ? pick(990, 1300)
                      : chance(80) ? min_len + pick(0, 20)
                                   : pick(0, 60);
      std::string line;
      while (static_cast<int>(line.size()) < len) line += pieces[pick(0, 16)];
      if (chance(1)) line[static_cast<std::size_t>(pick(0, static_cast<int>(line.size())))] = '\0';
      t += line;
      t += chance(50) ? "\r\n" : "\n";
    }
    if (chance(20) && !t.empty()) t.pop_back();
    return t;
  }

  // DAM input: records of any bytes, mostly printable, with line feeds,
  // NUL bytes and terminators among them.
  std::string records(int lrl) {
    std::string t;
    const int count = chance(10) ? pick(3000, 5000) : pick(0, 40);
    for (int i = 0; i < count * lrl; ++i)
      t += chance(85)   ? static_cast<char>(pick(0x20, 0x7e))
           : chance(30) ? "\n\0,/"[pick(0, 3)]
                        : static_cast<char>(pick(0, 255));
    if (chance(20) && lrl > 1) t += std::string(static_cast<std::size_t>(pick(1, lrl - 1)), 'r');
    return t;
  }

  // What a multi-line definition picks its units by: the column of the
  // selectors' match strings, the string that begins a record (empty when
  // every unit begins one) and those of the other RC selectors; DAM
  // records of lrl bytes, or lines.
  struct MultiShape {
    int col = 1;
    std::string head;
    std::vector<std::string> tags;
    int rd_most = 0;  // the highest RD number
    bool dam = false;
    int lrl = 0;
  };

  // A multi-line definition: a first RC selector (a match string, bare or
  // quoted, or "!" so that every unit begins a record), more RC selectors,
  // RD selectors, items under each; sometimes DAM, sometimes a CASE section.
  std::string multi_definition(MultiShape& s) {
    static const char* const heads[] = {"H", "H", "HD", "#", "1"};
    static const char* const others[] = {"D", "R", "DX", "HX", "9", "D,"};
    s = MultiShape{};
    s.col = chance(70) ? 1 : pick(2, 4);
    s.head = chance(12) ? "" : heads[pick(0, 4)];
    std::string body;
    int items = 0;
    std::string letters = "abcdefghijklmnopqrstuvwxyz";
    if (chance(15)) std::shuffle(letters.begin(), letters.end(), rng_);
    auto add_items = [&](int most) {
      const int k = pick(0, most);
      for (int j = 0; j < k && items < 26; ++j, ++items) {
        const std::string rest = multi_item_rest(j == k - 1 || chance(5));
        body += letters.substr(static_cast<std::size_t>(items), 1) + ": " +
                std::to_string(chance(70) ? pick(0, 2) : pick(0, 12)) + "," + rest + "\n";
      }
    };
    auto quoted = [&](const std::string& m) { return chance(40) ? "\"" + m + "\"" : m; };
    if (chance(5)) add_items(1);  // items that no selector holds
    if (s.head.empty()) {
      body += "RC:!\n";
    } else {
      body += "RC: " + std::to_string(s.col) + "," + quoted(s.head) + "\n";
    }
    add_items(4);
    const int more = s.head.empty() ? pick(1, 3) : pick(0, 3);
    for (int j = 0; j < more; ++j) {
      std::string t = others[pick(0, 5)];
      s.tags.push_back(t);
      if (t.find(',') != std::string::npos)
        t = "\"" + t + "\"";
      else
        t = quoted(t);
      body += "RC: " + std::to_string(chance(85) ? s.col : pick(1, 5)) + "," + t + "\n";
      add_items(3);
    }
    const int rds = s.head.empty() ? 0 : pick(0, 3);
    for (int j = 0; j < rds; ++j) {
      const int at = pick(1, 5);
      if (at > s.rd_most) s.rd_most = at;
      body += "RD: " + std::to_string(at) + "\n";
      add_items(3);
    }
    if (items == 0) {
      body += "RD: 2\n";
      if (s.rd_most < 2) s.rd_most = 2;
      body += std::string(1, letters[0]) + ": 0, 3\n";
      items = 1;
    }
    std::string d;
    s.dam = chance(25);
    if (s.dam) {
      // Mostly long enough for the items of any selector.
      s.lrl = chance(30) ? pick(s.col + 3, 60) : pick(100, 200);
      d += "DAM: +\nLRL: " + std::to_string(s.lrl) + "\n";
    }
    const int wic = pick(0, items < 12 ? items : 12);
    if (wic > 0) d += "WIC: " + std::to_string(wic) + "\n";
    const int trim = pick(0, 2);
    if (trim == 1) d += "SPC: +\n";
    if (trim == 2) d += "SPL: +\n";
    d += "RECDEF\n" + body + "ENDREC\n";
    if (chance(40)) d += case_section(letters.substr(0, static_cast<std::size_t>(items)));
    return d;
  }

  // An edit section over the letters in use: conditions with and without
  // wildcards, MV of constants and letters, SW, PS.
  std::string case_section(const std::string& letters) {
    auto letter = [&] {
      return letters.substr(static_cast<std::size_t>(pick(0, static_cast<int>(letters.size()) - 1)),
                            1);
    };
    static const char* const values[] = {"1",       "0", "H",  "?1", "D??",
                                         "\"a b\"", "5", "zz", "?",  "00001"};
    static const char* const ops[] = {"<", "=", ">"};
    std::string d = "CASEDEF\n";
    if (chance(10)) d += "  MV, " + letter() + ", \"never\"\n";
    const int cases = pick(1, 4);
    for (int c = 0; c < cases; ++c) {
      d += "CASE:" + letter() + (chance(50) ? " " : "") + ops[pick(0, 2)] + " " +
           values[pick(0, 9)] + "\n";
      const int cmds = c == 0 ? pick(1, 3) : pick(0, 3);
      for (int k = 0; k < cmds; ++k) {
        switch (pick(0, 4)) {
          case 0:
            d += "  MV, " + letter() + ", \"" +
                 std::string(static_cast<std::size_t>(pick(0, 6)), 'M') + "\"\n";
            break;
          case 1: d += "  MV, " + letter() + ", " + letter() + "\n"; break;
          case 2:
          case 3: d += "  SW, " + letter() + ", " + letter() + "\n"; break;
          default: d += "  PS\n"; break;
        }
      }
    }
    return d + "ENDCASE\n";
  }

  // Lines for a multi-line definition: lines before the first record,
  // records that begin with the head string and go on with lines of the
  // other selectors, lines no selector takes, and records short of their RD
  // lines; some lines long, with line feeds, CR LF pairs, lone CRs, NULs.
  std::string multi_lines(const MultiShape& s) {
    std::string t;
    const int pre = chance(50) ? pick(1, 4) : 0;
    for (int i = 0; i < pre; ++i) add_line(t, s, chance(50) ? pick(0, 2) : 2);
    const int records = chance(10) ? pick(600, 1500) : pick(0, 30);
    for (int r = 0; r < records; ++r) {
      add_line(t, s, 0);
      const int more = chance(20) ? 0 : pick(0, s.rd_most + 2);
      for (int k = 0; k < more; ++k) add_line(t, s, pick(1, 2));
    }
    if (chance(20) && !t.empty()) t.pop_back();
    spice(t);
    return t;
  }

  // Fixed-length records for a multi-line definition, with the selectors'
  // strings in their column, or none.
  std::string multi_records(const MultiShape& s) {
    std::string t;
    const int count = chance(10) ? pick(1500, 3000) : pick(0, 50);
    for (int i = 0; i < count; ++i) {
      std::string r = tagged(s, pick(0, 4) == 0 ? 0 : pick(1, 2));
      while (static_cast<int>(r.size()) < s.lrl)
        r += chance(85)   ? static_cast<char>(pick(0x20, 0x7e))
             : chance(30) ? "\n\0,/\r"[pick(0, 4)]
                          : static_cast<char>(pick(0, 255));
      t += r.substr(0, static_cast<std::size_t>(s.lrl));
    }
    if (chance(20)) t += std::string(static_cast<std::size_t>(pick(1, s.lrl - 1)), 'r');
    return t;
  }

  // Lines for a single-line definition (as lines() makes them), with the
  // awkward bytes of spice() among them.
  std::string rough_lines(int min_len) {
    std::string t = lines(min_len);
    spice(t);
    return t;
  }

  // Bytes that text mode treats apart, put at odd places: a Ctrl-Z (the
  // end of the text), lone CRs, CR before CR LF, NULs, a line of about 999
  // bytes, whose line end may come as a unit of its own.
  void spice(std::string& t) {
    auto at = [&] { return static_cast<std::size_t>(pick(0, static_cast<int>(t.size()))); };
    if (chance(25)) {
      const int k = pick(1, 6);
      for (int i = 0; i < k; ++i) t.insert(at(), 1, '\r');
    }
    if (chance(15)) {
      const std::size_t lf = t.find('\n', at());
      if (lf != std::string::npos) t.insert(lf, "\r\r");
    }
    if (chance(15)) {
      const int k = pick(1, 4);
      for (int i = 0; i < k; ++i) t.insert(at(), 1, '\0');
    }
    if (chance(20)) {
      const std::size_t p = t.find('\n', at());
      if (p != std::string::npos) {
        const int len = pick(995, 1001);
        t.insert(p + 1,
                 std::string(static_cast<std::size_t>(len), 'L') + (chance(50) ? "\r\n" : "\n"));
      }
    }
    if (chance(12)) t.insert(at(), 1, '\x1a');
  }

 private:
  // " LEN" or " LEN, FORM".
  static std::string cut(int len, const std::string& form) {
    std::string r(1, ' ');
    r += std::to_string(len);
    if (!form.empty()) {
      r += ", ";
      r += form;
    }
    return r;
  }

  // The cut of an item: a length with or without a format, or a
  // terminator; len: the bytes it needs at least.
  std::string item_rest(bool term, int& len) {
    if (term && chance(60)) {
      static const char* const terms[] = {"\",\"", "\"/\"", "\",/\"", "\"\"", "\" \"", "\"ab\""};
      const std::string t = terms[pick(0, 5)];
      len = static_cast<int>(t.size()) - 2;
      return t;
    }
    switch (pick(0, 3)) {
      case 0:
      case 1: len = pick(1, 12); return cut(len, "");
      case 2: {
        static const char* const forms[] = {"nnnn", "zzzzn.nn", "nnnn/nn/nn",       "xxx",
                                            "x$x",  "zz/zz/zz", "nnnnnnnnnnnnnnnn", "x-x",
                                            "$$nn", "zzz"};
        const std::string f = forms[pick(0, 9)];
        const int most = static_cast<int>(f.size());
        len = chance(70) ? most : pick(1, most);
        return cut(len, f);
      }
      default: {
        static const char* const binaries[] = {"b", "bu", "xu"};
        const int k = pick(0, 2);
        len = chance(90) ? (k == 2 ? 2 : 1 << pick(0, 2)) : 3;
        return cut(len, binaries[k]);
      }
    }
  }

  // The cut of an item of a multi-line record: mostly lengths that every
  // format and binary takes, and terminators mostly in the last item, so
  // that most records get far.
  std::string multi_item_rest(bool term) {
    if (term && chance(30)) {
      int len = 0;
      return item_rest(true, len);
    }
    static const char* const rests[] = {
        " 1",     " 3",     " 8",    " 4, nnnn",   " 5, zzzzn",        " 2, b",
        " 4, bu", " 2, xu", " 1, b", " 6, x$x.xx", " 12, xxxx-xxxxxxx"};
    return rests[pick(0, 10)];
  }

  // A line: kind 0 begins a record, 1 is taken by another RC selector,
  // 2 mostly by none (or by an RD selector, by its place).
  void add_line(std::string& t, const MultiShape& s, int kind) {
    std::string line = tagged(s, kind);
    const int len = chance(2) ? pick(990, 2100) : chance(85) ? pick(0, 40) : pick(40, 120);
    static const char* const pieces[] = {"0",  "1", "9", " ", "  ",       ".",  "-",  ",",  "/",
                                         "ab", "Z", "H", "D", "\x82\xa0", "\t", ",/", "\"", "?"};
    while (static_cast<int>(line.size()) < len) line += pieces[pick(0, 17)];
    t += line;
    const int end = pick(0, 9);
    t += end < 5 ? "\n" : end < 9 ? "\r\n" : "\r\r\n";
  }

  // The start of a unit of the kind add_line() tells.
  std::string tagged(const MultiShape& s, int kind) {
    std::string r(static_cast<std::size_t>(s.col - 1), ' ');
    for (char& c : r) c = "xy 0"[pick(0, 3)];
    if (kind == 0 && !s.head.empty()) return r + s.head;
    if (kind == 1 && !s.tags.empty())
      return r + s.tags[static_cast<std::size_t>(pick(0, static_cast<int>(s.tags.size()) - 1))];
    return r + (chance(50) ? "q" : "D ");
  }

  std::mt19937 rng_;
};

}  // namespace lumo
