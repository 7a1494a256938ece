// Writes the four benchmark workloads into a folder, each a text file of
// of a given size (default 32 MiB) with its conversion definition:
//   w1  single-line fixed-width records of 80 bytes, 8 items
//   w2  multi-line records: H line, remark line (RD), 1 to 5 D lines; CASEs
//   w3  DAM records of 32 bytes: raw 2- and 4-byte integers and texts
//   w4  comma- and slash-separated lines cut with terminator items
// Every byte comes from fixed seeds, so every run writes the same files.
// A file wN.inf tells how many records wN.txt holds.
//
// Usage: lumo_bench_gen DIR [SIZE]   SIZE: MiB, or with "MB" after it 10^6 bytes
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// splitmix64: small, fast and the same on every platform.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  uint8_t byte() { return static_cast<uint8_t>(next() & 0xff); }

 private:
  uint64_t s_;
};

// Person names in Shift JIS.
const char* const kNames[] = {
    "\x93\x63\x92\x86\x20\x91\xbe\x98\x59",      // Tanaka Taro
    "\x97\xe9\x96\xd8\x20\x89\xd4\x8e\x71",      // Suzuki Hanako
    "\x8d\xb2\x93\xa1\x20\x88\xea\x98\x59",      // Sato Ichiro
    "\x8d\x82\x8b\xb4\x20\x94\xfc\x8d\xe7",      // Takahashi Misaki
    "\x88\xc9\x93\xa1\x20\x8c\x92",              // Ito Ken
    "\x93\x6e\x95\xd3\x81\x40\x92\xbc\x94\xfc",  // Watanabe Naomi (double-byte blank)
    "\x8e\x52\x96\x7b\x20\xe3\xc4\x91\xbe",      // Yamamoto Shota
    "\x92\x86\x91\xba\x20\x97\x7a\x8e\x71",      // Nakamura Yoko
    "\x8f\xac\x97\xd1\x20\x90\xbd",              // Kobayashi Makoto
    "\x89\xc1\x93\xa1\x20\x8c\x62",              // Kato Megumi
    "Smith John",
    "Garcia Maria",
};
// Product names in Shift JIS and ASCII; none holds a '/' or a ','.
const char* const kProducts[] = {
    "\x83\x7b\x83\x8b\x83\x67",                  // bolt
    "\x83\x69\x83\x62\x83\x67",                  // nut
    "\x83\x8f\x83\x62\x83\x56\x83\x83\x81\x5b",  // washer
    "\x83\x8a\x83\x78\x83\x62\x83\x67",          // rivet
    "\x83\x73\x83\x93",                          // pin
    "\x82\xcb\x82\xb6",                          // screw
    "hinge",
    "bracket M8",
    "spring",
};
const char* const kUnits[] = {"box", "bag", "pcs", "kg ", "set"};
const char* const kCities[] = {"Tokyo", "Osaka", "Nagoya", "Sapporo",  "Fukuoka",
                               "Kobe",  "Kyoto", "Sendai", "Hiroshima"};
const char* const kWards[] = {"Chuo", "Kita", "Minami", "Nishi", "Higashi", "Naka"};
const char* const kStatus[] = {"OK  ", "OK  ", "OK  ", "NG  ", "HOLD", "  OK"};
const char* const kWords[] = {"please", "deliver", "before", "noon",   "fragile", "call", "ahead",
                              "rush",   "order",   "thanks", "second", "floor",   "gate", "B"};

template <typename T, std::size_t N>
const char* pick(Rng& r, const T (&table)[N]) {
  return table[r.below(static_cast<uint32_t>(N))];
}

// s padded with blanks (or cut) to exactly n bytes.
void put_padded(std::string& out, const char* s, std::size_t n) {
  std::size_t len = std::strlen(s);
  if (len > n) len = n;
  out.append(s, len);
  out.append(n - len, ' ');
}

// v in decimal, zero-padded to width.
void put_zero(std::string& out, uint64_t v, int width) {
  char tmp[32];
  std::snprintf(tmp, sizeof tmp, "%0*llu", width, static_cast<unsigned long long>(v));
  out += tmp;
}

// v in decimal, blank-padded to width.
void put_right(std::string& out, uint64_t v, int width) {
  char tmp[32];
  std::snprintf(tmp, sizeof tmp, "%*llu", width, static_cast<unsigned long long>(v));
  out += tmp;
}

void put_date(std::string& out, Rng& r) {
  put_zero(out, 2020 + r.below(7), 4);
  put_zero(out, 1 + r.below(12), 2);
  put_zero(out, 1 + r.below(28), 2);
}

// Some words of free text, about n bytes.
void put_words(std::string& out, Rng& r, std::size_t n) {
  const std::size_t start = out.size();
  while (out.size() - start < n) {
    if (out.size() > start) out += ' ';
    out += pick(r, kWords);
  }
}

class Output {
 public:
  Output(const std::string& dir, const char* name) : path_(dir + "/" + name) {
    f_ = std::fopen(path_.c_str(), "wb");
    if (f_ == nullptr) {
      std::perror(path_.c_str());
      std::exit(1);
    }
  }
  ~Output() {
    flush();
    if (std::fclose(f_) != 0) {
      std::perror(path_.c_str());
      std::exit(1);
    }
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  std::string buf;
  uint64_t written = 0;
  // Writes the buffer out once it is large.
  void maybe_flush() {
    if (buf.size() >= (1u << 20)) flush();
  }
  uint64_t size() const { return written + buf.size(); }
  void flush() {
    if (!buf.empty() && std::fwrite(buf.data(), 1, buf.size(), f_) != buf.size()) {
      std::perror(path_.c_str());
      std::exit(1);
    }
    written += buf.size();
    buf.clear();
  }

 private:
  std::string path_;
  std::FILE* f_ = nullptr;
};

void write_text(const std::string& dir, const char* name, const char* text) {
  Output o(dir, name);
  o.buf = text;
}

void write_info(const std::string& dir, const char* name, uint64_t records) {
  char tmp[64];
  std::snprintf(tmp, sizeof tmp, "records %llu\n", static_cast<unsigned long long>(records));
  write_text(dir, name, tmp);
}

// W1: 78 bytes and CR LF per line.
void gen_w1(const std::string& dir, uint64_t target) {
  write_text(dir, "w1.lmd",
             "; w1: fixed-width lines of 80 bytes, 8 items\r\n"
             "WIC: 8\r\n"
             "SPL: +\r\n"
             "RECDEF\r\n"
             "RC:!\r\n"
             "a: 0, 8\r\n"
             "b: 1, 20\r\n"
             "c: 1, 6, nnnnnn\r\n"
             "d: 1, 8, zzzzzn.nn\r\n"
             "e: 1, 8, nnnn/nn/nn\r\n"
             "f: 1, 4\r\n"
             "g: 1, 14\r\n"
             "h: 1, 3\r\n"
             "ENDREC\r\n");
  Rng r(0x5731);
  Output o(dir, "w1.txt");
  uint64_t n = 0;
  while (o.size() < target) {
    ++n;
    std::string& b = o.buf;
    b += 'K';
    put_zero(b, n % 10000000, 7);
    b += ' ';
    put_padded(b, pick(r, kNames), 20);
    b += ' ';
    put_right(b, r.below(1000000), 6);
    b += ' ';
    // Amounts in cents: mostly small, so the zero suppression has work.
    const uint32_t scale = r.below(4);
    put_zero(b,
             r.below(scale == 0   ? 100u
                     : scale == 1 ? 10000u
                     : scale == 2 ? 1000000u
                                  : 100000000u),
             8);
    b += ' ';
    put_date(b, r);
    b += ' ';
    b += pick(r, kStatus);
    b += ' ';
    put_padded(b, pick(r, kCities), 14);
    b += ' ';
    b += static_cast<char>('A' + r.below(26));
    put_zero(b, r.below(100), 2);
    b += "\r\n";
    o.maybe_flush();
  }
  write_info(dir, "w1.inf", n);
}

// W2: an H line, a remark line, 1 to 5 D lines, now and then a line that no
// selector takes. About 1 record in 30 has a remark line too short for its
// item, and customers from C9500 up are dropped by a PS.
void gen_w2(const std::string& dir, uint64_t target) {
  write_text(dir, "w2.lmd",
             "; w2: H line, remark line, 1 to 5 D lines\r\n"
             "WIC: 8\r\n"
             "SPL: +\r\n"
             "RECDEF\r\n"
             "RC: 1,H\r\n"
             "a: 1, 7\r\n"
             "b: 1, 5\r\n"
             "c: 1, 8, nnnn/nn/nn\r\n"
             "d: 1, 1\r\n"
             "RC: 1,\"D\"\r\n"
             "f: 1, 5, zzzzn\r\n"
             "g: 1,\"/\"\r\n"
             "h: 1, 3\r\n"
             "RD: 2\r\n"
             "e: 0, 40\r\n"
             "ENDREC\r\n"
             "CASEDEF\r\n"
             "; urgent orders\r\n"
             "CASE:d = U\r\n"
             "  MV, d, \"URGENT\"\r\n"
             "  MV, h, f\r\n"
             "; small customers: product and remark change places\r\n"
             "CASE:b < C1000\r\n"
             "  SW, g, e\r\n"
             "CASE:a = ?7\r\n"
             "  MV, e, \"\"\r\n"
             "; closed accounts\r\n"
             "CASE:b > C9499\r\n"
             "  PS ; dropped\r\n"
             "ENDCASE\r\n");
  Rng r(0x5732);
  Output o(dir, "w2.txt");
  uint64_t n = 0;
  while (o.size() < target) {
    ++n;
    std::string& b = o.buf;
    b += 'H';
    put_zero(b, 1000000 + n % 9000000, 7);
    b += " C";
    put_zero(b, r.below(10000), 4);
    b += ' ';
    put_date(b, r);
    b += ' ';
    b += r.below(8) == 0 ? 'U' : 'N';
    b += "\r\n";
    b += "remark: ";
    put_words(b, r, r.below(30) == 0 ? r.below(30) : 32 + r.below(30));
    b += "\r\n";
    const uint32_t lines = 1 + r.below(5);
    for (uint32_t i = 0; i < lines; ++i) {
      b += 'D';
      put_right(b, r.below(100000), 5);
      b += ' ';
      b += pick(r, kProducts);
      b += '/';
      b += pick(r, kUnits);
      if (r.below(2) == 0) {
        b += ' ';
        put_words(b, r, r.below(20));
      }
      b += "\r\n";
    }
    if (r.below(20) == 0) b += "* checked\r\n";
    o.maybe_flush();
  }
  write_info(dir, "w2.inf", n);
}

// W3: 32-byte records. The integers take every byte value, and so do the
// texts of one record in eight; every 64th record has CR LF, Ctrl-Z and NUL
// bytes placed in both texts and integers.
void gen_w3(const std::string& dir, uint64_t target) {
  write_text(dir, "w3.lmd",
             "; w3: fixed-length records of 32 bytes, integers as raw bytes\r\n"
             "DAM: +\r\n"
             "LRL: 32\r\n"
             "WIC: 6\r\n"
             "SPL: +\r\n"
             "RECDEF\r\n"
             "RC:!\r\n"
             "a: 0, 8\r\n"
             "b: 0, 2, b\r\n"
             "c: 0, 2, bu\r\n"
             "d: 0, 4, b\r\n"
             "e: 0, 4, bu\r\n"
             "f: 0, 12\r\n"
             "ENDREC\r\n");
  Rng r(0x5733);
  Output o(dir, "w3.txt");
  uint64_t n = 0;
  while (o.size() < target) {
    ++n;
    char rec[32];
    char code[16];
    std::snprintf(code, sizeof code, "P%07u", static_cast<unsigned>(n % 10000000));
    std::memcpy(rec, code, 8);
    for (int i = 8; i < 20; ++i) rec[i] = static_cast<char>(r.byte());
    if (r.below(8) == 0) {
      for (int i = 20; i < 32; ++i) rec[i] = static_cast<char>(r.byte());
    } else {
      char text[13];
      std::memset(text, ' ', sizeof text);
      const char* w = pick(r, kCities);
      std::memcpy(text + r.below(3), w, std::strlen(w));
      std::memcpy(rec + 20, text, 12);
    }
    if (n % 64 == 0) {
      std::memcpy(rec + 3, "\r\n", 2);
      rec[8] = '\x1a';
      rec[13] = '\0';
      std::memcpy(rec + 16, "\r\n\x1a", 3);
      std::memcpy(rec + 24, "\r\n\0\x1a", 4);
    }
    o.buf.append(rec, sizeof rec);
    o.maybe_flush();
  }
  write_info(dir, "w3.inf", n);
}

// W4: "id,name,yyyy/mm/dd,amount,city/ward/address,note" lines.
void gen_w4(const std::string& dir, uint64_t target) {
  write_text(dir, "w4.lmd",
             "; w4: comma- and slash-separated lines\r\n"
             "SPC: +\r\n"
             "WIC: 10\r\n"
             "RECDEF\r\n"
             "RC:!\r\n"
             "a: 0,\",\"\r\n"
             "b: 1,\",\"\r\n"
             "c: 1,\"/\"\r\n"
             "d: 1,\"/\"\r\n"
             "e: 1,\",\"\r\n"
             "f: 1,\",\"\r\n"
             "g: 1,\"/\"\r\n"
             "h: 1,\"/\"\r\n"
             "i: 1,\",\"\r\n"
             "j: 1,\"\"\r\n"
             "ENDREC\r\n");
  Rng r(0x5734);
  Output o(dir, "w4.txt");
  uint64_t n = 0;
  while (o.size() < target) {
    ++n;
    std::string& b = o.buf;
    put_right(b, n, static_cast<int>(1 + r.below(8)));
    b += ',';
    if (r.below(3) == 0) b += ' ';
    b += pick(r, kNames);
    if (r.below(3) == 0) b += "  ";
    b += ',';
    put_zero(b, 2020 + r.below(7), 4);
    b += '/';
    put_zero(b, 1 + r.below(12), 2);
    b += '/';
    put_zero(b, 1 + r.below(28), 2);
    b += ',';
    put_right(b, r.below(100000), static_cast<int>(1 + r.below(8)));
    b += '.';
    put_zero(b, r.below(100), 2);
    b += ',';
    b += pick(r, kCities);
    b += '/';
    b += pick(r, kWards);
    b += '/';
    b += ' ';
    put_right(b, 1 + r.below(9), 1);
    b += '-';
    put_right(b, 1 + r.below(30), 1);
    b += '-';
    put_right(b, 1 + r.below(20), 1);
    b += ' ';
    b += ',';
    put_words(b, r, r.below(25));
    if (r.below(10) == 0) b += ", 2/3 done";
    b += "\r\n";
    o.maybe_flush();
  }
  write_info(dir, "w4.inf", n);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s DIR [SIZE]   (SIZE: MiB, or NMB for N x 10^6 bytes)\n",
                 argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  char* end = nullptr;
  const long size = argc == 3 ? std::strtol(argv[2], &end, 10) : 32;
  const bool mb = end != nullptr && std::strcmp(end, "MB") == 0;
  if (size < 1 || size > 100000 || (end != nullptr && *end != '\0' && !mb)) {
    std::fprintf(stderr, "%s: the size must be 1 to 100000 (MiB, or MB with MB after it)\n",
                 argv[0]);
    return 2;
  }
  const uint64_t target =
      mb ? static_cast<uint64_t>(size) * 1000000u : static_cast<uint64_t>(size) << 20;
  gen_w1(dir, target);
  gen_w2(dir, target);
  gen_w3(dir, target);
  gen_w4(dir, target);
  return 0;
}
