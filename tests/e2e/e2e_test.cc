// End-to-end cases: runs the built lumo once for every cases/*.case file, in a
// fresh temporary folder, and compares exit status, standard output, standard
// error (always empty) and the named files byte for byte. The case format is
// described in README.md next to this file.
//
// LUMO_E2E_BIN, when set, names the program to run instead of the built one;
// LUMO_EMULATOR, when set, is a command (words split at blanks) that runs it,
// such as qemu-user or wine for a cross-built program; LUMO_E2E_SYSTEM
// (posix, windows) is the system it is built for, for the cases that hold on
// some systems only.
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutSeconds = 20;
// The case file's own decoder is depth 0 and each nested snippet adds one, so a chain of eight
// snippets expands and a ninth is refused. This also ends a snippet that names itself.
constexpr int kMaxSnippetDepth = 8;
const fs::path kE2eDir = LUMO_E2E_DIR;

// A fault in a case file or in preparing its run.
struct CaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A line of 0 stands for the file as a whole and leaves the number out of the message. The
// CaseError ends the case and is turned into a test failure in the Case test.
[[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
  throw CaseError(file + (line > 0 ? ":" + std::to_string(line) : "") + ": " + what);
}

// Null for a path that is missing, unreadable or no regular file, which keeps those apart from an
// empty file. The status check follows links, so a link to a regular file is read through.
std::optional<std::string> read_file(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Line {
  std::string text;  // without its line feed
  bool lf;           // false only for a last line without line end
  int number;
};

std::vector<Line> split_lines(const std::string& data) {
  std::vector<Line> lines;
  for (size_t pos = 0; pos < data.size();) {
    size_t end = data.find('\n', pos);
    const bool lf = end != std::string::npos;
    if (!lf) end = data.size();
    lines.push_back({data.substr(pos, end - pos), lf, static_cast<int>(lines.size()) + 1});
    pos = lf ? end + 1 : end;
  }
  return lines;
}

bool blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  std::istringstream in(s);
  for (std::string word; in >> word;) w.push_back(word);
  return w;
}

// Converts one run of UTF-8 text. The converter is opened on the first call and kept for later
// ones, so a failed opening fails those calls too.
std::string to_sjis(std::string text, const std::string& file, int line) {
  static const iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1)))
    fail(file, line, std::string("iconv cannot convert UTF-8 to CP932: ") + std::strerror(errno));
  // Shift JIS takes at most two bytes for a character, and a character is at least one byte of
  // UTF-8, so the output cannot run out of room.
  std::string out(text.size() * 2 + 4, '\0');
  char* in_p = text.data();
  char* out_p = out.data();
  size_t in_left = text.size(), out_left = out.size();
  // Puts the shared converter back in its initial state, since an earlier call may have stopped in
  // the middle of its text.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<size_t>(-1)) {
    // Saved at once, because the string work below may change errno. iconv leaves in_left at the
    // start of the sequence it refused, which gives its offset.
    const int err = errno;
    const size_t at = text.size() - in_left;
    size_t len = 1;  // the whole UTF-8 sequence that fails
    while (at + len < text.size() && (static_cast<unsigned char>(text[at + len]) & 0xC0) == 0x80)
      ++len;
    std::string bytes;
    char hex[8];
    for (size_t k = at; k < at + len; ++k) {
      std::snprintf(hex, sizeof hex, " %02x",
                    static_cast<unsigned>(static_cast<unsigned char>(text[k])));
      bytes += hex;
    }
    fail(file, line,
         "cannot convert \"" + text.substr(at, len) + "\" (bytes" + bytes +
             ") to Shift JIS: " + std::strerror(err));
  }
  out.resize(out.size() - out_left);
  return out;
}

// ASCII only, whatever the locale: it decides which snippet names are accepted and which
// characters of a file stem stay in a test name.
bool is_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns lines of a case into bytes: escapes and, in standard output, {{NAME}}
// snippets. With sjis, runs of plain text are converted to Shift JIS, while the
// bytes given as \xHH go in as they are.
class Decoder {
 public:
  Decoder(std::string file, bool sjis, bool snippets, int depth = 0)
      : file_(std::move(file)), sjis_(sjis), snippets_(snippets), depth_(depth) {}

  // Returns true when a backslash at the end joined the line with the next.
  bool line(const Line& l) {
    const std::string& s = l.text;
    for (size_t i = 0; i < s.size(); ++i) {
      // Looked for before the escapes, and only with snippets on; elsewhere "{{" is plain text.
      // Where snippets are on, a literal "{{" can be written "\x7b{".
      if (snippets_ && s.compare(i, 2, "{{") == 0) {
        i = snippet(l, i);
      } else if (s[i] != '\\') {
        // Plain characters gather in run_ and are converted together, so a UTF-8 character of
        // several bytes reaches iconv whole.
        run_ += s[i];
      } else if (++i == s.size()) {
        // The backslash was the last character: its line feed is dropped and the next line's bytes
        // follow directly. A line without a line feed has nothing to join, which also refuses an
        // argument that ends in a lone backslash.
        if (!l.lf) fail(file_, l.number, "a backslash at the end has no next line to join");
        flush(l.number);
        return true;
      } else {
        switch (s[i]) {
          case 'e': run_ += '\x1b'; break;
          case 'a': run_ += '\a'; break;
          case 't': run_ += '\t'; break;
          case 'r': run_ += '\r'; break;
          case 'n': run_ += '\n'; break;
          // Takes no further digits: "\012" is a zero byte followed by the text "12".
          case '0': run_ += '\0'; break;
          case '\\': run_ += '\\'; break;
          case 'x': {
            // The bounds are tested before each digit is read, so "\x4" at the end of a line is a
            // fault of the case and not a read past the text.
            const int hi = i + 1 < s.size() ? hex_digit(s[i + 1]) : -1;
            const int lo = i + 2 < s.size() ? hex_digit(s[i + 2]) : -1;
            if (hi < 0 || lo < 0) fail(file_, l.number, "\\x needs two hex digits");
            // The text gathered so far has to reach out_ first, or the raw byte would land ahead
            // of it. The byte itself skips run_, as a lone byte such as 82 is not valid UTF-8 and
            // could not be converted.
            flush(l.number);
            out_ += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
          }
          default: fail(file_, l.number, std::string("unknown escape \\") + s[i]);
        }
      }
    }
    if (l.lf) run_ += '\n';
    flush(l.number);
    return false;
  }

  // Moves the bytes out, so it is called once, after the last line. Nothing is left behind in
  // run_, because line() flushes before each return.
  std::string take() { return std::move(out_); }

 private:
  // Expands the {{NAME}} at s[i]; returns the index of its last '}'.
  size_t snippet(const Line& l, size_t i) {
    const size_t end = l.text.find("}}", i + 2);
    if (end == std::string::npos) fail(file_, l.number, "'{{' without '}}'");
    const std::string name = l.text.substr(i + 2, end - i - 2);
    // Only letters, digits, '_' and '-' are accepted, so a name cannot lead out of the snippets
    // folder. Any other name reads no file and gets the same message as a missing snippet.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return is_alnum(c) || c == '_' || c == '-';
    });
    const std::optional<std::string> data =
        plain ? read_file(kE2eDir / "snippets" / (name + ".txt")) : std::nullopt;
    if (!data) fail(file_, l.number, "no snippet {{" + name + "}} in snippets/");
    if (depth_ >= kMaxSnippetDepth)
      fail(file_, l.number, "snippets nest too deeply at {{" + name + "}}");
    flush(l.number);
    // A decoder of its own, so that faults inside the snippet are told with the snippet's name and
    // line number, and escapes and further snippets work there too.
    Decoder inner("snippets/" + name + ".txt", sjis_, true, depth_ + 1);
    const std::vector<Line> lines = split_lines(*data);
    bool joined = false;
    for (const Line& sl : lines) joined = inner.line(sl);
    std::string bytes = inner.take();
    // Lets {{NAME}} stand inside a line: a snippet file "abc\n" yields "abc", and the line that
    // holds it adds its own line feed. When the last line ended in a joining backslash no line
    // feed was added, and removing a byte would cut real content.
    if (!lines.empty() && lines.back().lf && !joined) bytes.pop_back();  // its final line feed
    out_ += bytes;
    // The index of the last '}', because the loop in line() steps one further.
    return end + 1;
  }

  void flush(int number) {
    if (!run_.empty()) out_ += sjis_ ? to_sjis(run_, file_, number) : run_;
    run_.clear();
  }

  std::string file_;
  bool sjis_, snippets_;
  int depth_;
  std::string out_, run_;  // bytes done; plain text not yet converted
};

// The `args:` text: split at blanks, a double-quoted piece is one argument.
std::vector<std::string> split_args(const std::string& s, const std::string& file, int number) {
  std::vector<std::string> args;
  std::string piece;
  // have marks that an argument has begun even when piece is empty, so "" in quotes gives an empty
  // argument while a row of blanks gives none. Quotes may also stand inside a piece: a"b c"d is
  // the one argument ab cd.
  bool have = false, quoted = false;
  auto push = [&] {
    // Escapes are decoded after the splitting, so \x20 puts a blank into an argument without
    // ending it, and \x22 a double quote. Arguments stay UTF-8, and {{run}} passes through
    // untouched for run_case to replace.
    Decoder d(file, false, false);
    d.line({piece, false, number});
    args.push_back(d.take());
    piece.clear();
    have = false;
  };
  for (const char c : s) {
    if (c == '"') {
      quoted = !quoted;
      have = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (have) push();
    } else {
      piece += c;
      have = true;
    }
  }
  if (quoted) fail(file, number, "a double quote is not closed");
  if (have) push();
  return args;
}

struct Entry {
  enum Kind { kFile, kLink, kDir } kind;
  std::string name, data;  // data: file content or link target
};

// What must come out of a run.
struct Expected {
  // Both optionals are filled by the time a case runs: parse_case refuses a case without either,
  // and run_case reads them without a further test.
  std::optional<int> status;
  std::optional<std::string> out;
  std::vector<std::pair<std::string, std::string>> files;  // name, content
  std::vector<std::string> missing;
};

// One parsed case file: the run and what it must give.
struct CaseFile {
  std::vector<std::string> args;
  std::vector<std::string> env;  // NAME=VALUE set for the run

  std::vector<std::string> systems;  // where the case holds; empty: everywhere
  std::vector<Entry> setup;
  Expected expected;
};

// The blank after the dashes is part of the mark, so a bare "---" is content. A decoded content
// line that must begin with the mark can be written "\x2d-- ".
bool is_header(const Line& l) { return l.text.starts_with("--- "); }

// Adds one section to the case. The header's first word, or "expect" with the second, selects the
// kind, and the number of words is checked with it, so a known kind with the wrong count ends as
// an unknown section too.
void add_section(CaseFile& parsed, const Line& head, const std::vector<Line>& body,
                 const std::string& file) {
  Expected& expected = parsed.expected;
  const std::vector<std::string> w = words(head.text.substr(4));
  auto bad = [&](const std::string& what) {
    fail(file, head.number, what + ": '" + head.text + "'");
  };
  auto name = [&](const std::string& n) {
    // The names are later joined to a folder with '/', where an absolute path would replace that
    // folder and ".." would climb out of it.
    const fs::path p(n);
    if (p.is_absolute() || std::find(p.begin(), p.end(), "..") != p.end())
      bad("names must stay inside the run folder");
    return n;
  };
  auto no_body = [&] {
    // Blank lines are let through, so that sections without content can be set apart from the next
    // header.
    for (const Line& l : body)
      if (!blank(l.text)) fail(file, l.number, "this section takes no content");
  };
  // The decoded body; options (crlf, sjis, from PATH) are the header words
  // from `first` on. With `from`, the bytes of the file PATH under data/.
  auto content = [&](size_t first, bool sjis, bool snippets) {
    bool crlf = false;
    for (size_t k = first; k < w.size(); ++k) {
      if (w[k] == "crlf") {
        crlf = true;
      } else if (w[k] == "sjis") {
        sjis = true;
      } else if (w[k] == "from" && k + 2 == w.size()) {
        // PATH must be the last word. Its bytes are returned as they lie in the file, without
        // escapes, snippets or changed line ends.
        no_body();
        const fs::path from = kE2eDir / "data" / name(w[k + 1]);
        const std::optional<std::string> bytes = read_file(from);
        if (!bytes) bad("cannot read " + from.string());
        return *bytes;
      } else {
        bad("unknown option '" + w[k] + "'");
      }
    }
    Decoder d(file, sjis, snippets);
    for (const Line& l : body) d.line(l);
    std::string bytes = d.take();
    if (!crlf) return bytes;
    std::string out;
    // Works on the decoded bytes, so a line feed written as \n gains its CR as well. No second
    // byte of a Shift JIS character has the value of a line feed, so converted text is not torn.
    for (const char c : bytes) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  const bool expect = !w.empty() && w[0] == "expect";
  const std::string kind = expect && w.size() > 1 ? "expect " + w[1] : w.empty() ? "" : w[0];
  if (kind == "file" && w.size() >= 2) {
    parsed.setup.push_back({Entry::kFile, name(w[1]), content(2, false, false)});
  } else if (kind == "link" && w.size() == 3) {
    no_body();
    parsed.setup.push_back({Entry::kLink, name(w[1]), w[2]});
  } else if (kind == "dir" && w.size() == 2) {
    no_body();
    parsed.setup.push_back({Entry::kDir, name(w[1]), ""});
  } else if (kind == "expect status" && w.size() == 3) {
    int n = 0;
    const auto [end, ec] = std::from_chars(w[2].data(), w[2].data() + w[2].size(), n);
    // The whole word must be used up, so "1x" is refused. from_chars accepts a minus sign, hence
    // the test below 0, and an exit status that a parent can see ends at 255.
    if (ec != std::errc() || end != w[2].data() + w[2].size() || n < 0 || n > 255)
      bad("the status must be a number from 0 to 255");
    if (expected.status) bad("a second status");
    no_body();
    expected.status = n;
  } else if (kind == "expect stdout" && (w.size() == 2 || (w.size() == 4 && w[2] == "from"))) {
    if (expected.out) bad("a second standard output");
    // Expected standard output is written in UTF-8 and compared as Shift JIS, without a header
    // word for it; a file section needs the word sjis for that.
    expected.out = content(2, true, true);
  } else if (kind == "expect file" && w.size() >= 3) {
    expected.files.emplace_back(name(w[2]), content(3, false, false));
  } else if (kind == "expect missing" && w.size() == 3) {
    no_body();
    expected.missing.push_back(name(w[2]));
  } else {
    bad("unknown section");
  }
}

CaseFile parse_case(const fs::path& path) {
  const std::string file = "cases/" + path.filename().string();
  const std::optional<std::string> data = read_file(path);
  if (!data) fail(file, 0, "cannot read the case file");
  const std::vector<Line> lines = split_lines(*data);
  CaseFile parsed;
  bool have_args = false;
  size_t i = 0;
  for (; i < lines.size() && !is_header(lines[i]); ++i) {
    const Line& l = lines[i];
    // Notes and blank lines are skipped only ahead of the first section; after a header they are
    // content.
    if (l.text.starts_with('#') || blank(l.text)) continue;
    // A second such line fails this test, reaches the one for 'args:' below and is refused there.
    if (l.text.starts_with("systems:") && parsed.systems.empty()) {
      parsed.systems = words(l.text.substr(8));
      if (parsed.systems.empty()) fail(file, l.number, "'systems:' names none");
      continue;
    }
    if (l.text.starts_with("env:")) {
      // Words are split at blanks, so a value cannot hold one, though it may be empty. 'env:'
      // lines may repeat, and for a name given twice the later value holds, since run() sets them
      // in order.
      for (const std::string& v : words(l.text.substr(4))) {
        if (v.find('=') == std::string::npos || v.front() == '=')
          fail(file, l.number, "'env:' takes NAME=VALUE words");
        parsed.env.push_back(v);
      }
      continue;
    }
    if (!l.text.starts_with("args:") || have_args)
      fail(file, l.number,
           "expected a '#' note, one 'args:' line, 'systems:' or 'env:' lines or a '--- ' "
           "section");
    parsed.args = split_args(l.text.substr(5), file, l.number);
    have_args = true;
  }
  while (i < lines.size()) {
    // Here i is at a header: both this loop and the one above stop only there or at the end. All
    // lines up to the next header go into the body, so a blank line before that header counts as
    // content of a file or stdout section.
    const Line& head = lines[i++];
    std::vector<Line> body;
    while (i < lines.size() && !is_header(lines[i])) body.push_back(lines[i++]);
    add_section(parsed, head, body, file);
  }
  if (!parsed.expected.status) fail(file, 0, "no '--- expect status N' section");
  if (!parsed.expected.out) fail(file, 0, "no '--- expect stdout' section");
  return parsed;
}

// Rows of 16 bytes from `from` (at most 64 bytes); the row holding `at` is
// marked with '>' and the byte with "^^".
std::string dump(const std::string& s, size_t from, size_t at) {
  std::string o;
  char buf[32];
  const size_t end = std::min(s.size(), from + 64);
  for (size_t row = from; row < end; row += 16) {
    const bool marked = at >= row && at < row + 16;
    std::snprintf(buf, sizeof buf, "%08zx  ", row);
    o += (marked ? "> " : "  ") + std::string(buf);
    std::string ascii;
    for (size_t k = row; k < row + 16; ++k) {
      if (k >= end) {
        // Fills up a short last row, so that its text column lines up with the rows above.
        o += "   ";
        continue;
      }
      const auto b = static_cast<unsigned char>(s[k]);
      std::snprintf(buf, sizeof buf, "%02x ", static_cast<unsigned>(b));
      o += buf;
      ascii += b >= 0x20 && b < 0x7f ? static_cast<char>(b) : '.';
    }
    o += " |" + ascii + "|\n";
    // 12 is the marker (2), the offset (8) and two blanks; a byte takes 3 columns. For offset 37
    // in the row at 32 that makes 12 + 3 * 5 = 27 blanks.
    if (marked) o += std::string(12 + 3 * (at - row), ' ') + "^^\n";
  }
  if (s.size() <= at) o += "  (ends at offset " + std::to_string(s.size()) + ")\n";
  return o;
}

void expect_bytes(const std::string& what, const std::string& want, const std::string& got) {
  if (want == got) return;
  // Ends at the first byte that differs, or at the shorter length when one is the beginning of the
  // other; dump() then notes where that one ends.
  size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  // Starts two rows before the one that differs, or at 0 when there are not two. Offset 100 lies
  // in the row at 96, so the dump begins at 64; offset 20 begins at 0, where the subtraction would
  // wrap around.
  const size_t from = at / 16 * 16 >= 32 ? at / 16 * 16 - 32 : 0;
  ADD_FAILURE() << what << " differs at offset " << at << " (expected " << want.size()
                << " bytes, got " << got.size() << ")\nexpected:\n"
                << dump(want, from, at) << "got:\n"
                << dump(got, from, at);
}

struct Outcome {
  // As waitpid gives it, to be taken apart with the W macros. After a timeout it tells of the
  // kill, so timed_out has to be looked at first.
  int wait_status = 0;
  bool timed_out = false;
};

// Runs bin with args and env (NAME=VALUE, added to the environment) in
// `work`; stdin from /dev/null, stdout and stderr to files.
Outcome run(std::string bin, const std::vector<std::string>& args,
            const std::vector<std::string>& env, const fs::path& work, const fs::path& out_path,
            const fs::path& err_path) {
  const char* emulator = std::getenv("LUMO_EMULATOR");
  // The emulator's words come first and the program becomes its first argument; without an
  // emulator the list starts with the program.
  std::vector<std::string> strings = words(emulator ? emulator : "");
  strings.push_back(std::move(bin));
  strings.insert(strings.end(), args.begin(), args.end());
  // Holds pointers into strings, which must not change from here on. It is built before the fork,
  // which leaves the child little to do.
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string dir = work.string();
  // The child's copies on 0, 1 and 2 made by dup2 stay open across exec, while these descriptors
  // close there.
  const int in_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = in_fd < 0 || out_fd < 0 || err_fd < 0 ? -1 : fork();
  if (pid == 0) {
    if (dup2(in_fd, 0) >= 0 && dup2(out_fd, 1) >= 0 && dup2(err_fd, 2) >= 0) {
      // A process group of its own lets the timeout kill whatever the program or an emulator has
      // started as well.
      setpgid(0, 0);
      for (const std::string& v : env) {
        // Only the first '=' divides: A=b=c sets A to "b=c". parse_case has made sure that there
        // is one and that a name stands before it.
        const std::size_t eq = v.find('=');
        setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
      }
      if (chdir(dir.c_str()) == 0) execvp(argv[0], argv.data());
      // Reached only when the folder change or the start failed. The message lands in the stderr
      // file, so the case fails with the reason shown, next to status 127.
      const char msg[] = "e2e: cannot start the program\n";
      if (write(2, msg, sizeof msg - 1) < 0) _exit(126);
    }
    // Not exit(): the child is a copy of the test process and would write out its buffered output
    // and run its exit handlers a second time.
    _exit(127);
  }
  const int err = errno;
  for (const int fd : {in_fd, out_fd, err_fd})
    if (fd >= 0) close(fd);
  if (pid < 0) throw CaseError(std::string("cannot start the run: ") + std::strerror(err));
  // Set in the parent as well, so that the group exists before any kill, whichever process gets
  // here first. The call fails harmlessly once the child has started the program, as the child has
  // then set it.
  setpgid(pid, pid);
  Outcome o;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
  for (;;) {
    // Polled without blocking, with the short sleep below, so that the deadline is watched while
    // the program runs.
    const pid_t r = waitpid(pid, &o.wait_status, WNOHANG);
    if (r == pid) return o;
    if (r < 0 && errno != EINTR) throw CaseError(std::string("waitpid: ") + std::strerror(errno));
    if (std::chrono::steady_clock::now() > deadline) {
      // The minus sign addresses the whole group. The wait after it collects the killed child, so
      // no zombie remains.
      kill(-pid, SIGKILL);
      while (waitpid(pid, &o.wait_status, 0) < 0 && errno == EINTR) {
      }
      o.timed_out = true;
      return o;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

fs::path make_run_folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumo-e2e-XXXXXX";
  // mkdtemp writes the name it chose over the X's in place, so templ holds the real path
  // afterwards.
  if (!mkdtemp(templ.data())) throw CaseError("mkdtemp " + templ + ": " + std::strerror(errno));
  return templ;
}

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the test, because a write error may only show when the buffered bytes go out.
  f.close();
  if (!f) throw CaseError("cannot write " + p.string());
}

// The system the tool runs on, as LUMO_E2E_SYSTEM names it: posix unless it
// says windows.
std::string this_system() {
  const char* env = std::getenv("LUMO_E2E_SYSTEM");
  return env && *env ? env : "posix";
}

std::string program() {
  const char* env = std::getenv("LUMO_E2E_BIN");
  // Made absolute because run() changes to the case's folder before it starts the program.
  const std::string bin = fs::absolute(env && *env ? env : LUMO_BIN).string();
  if (access(bin.c_str(), X_OK) != 0) throw CaseError("cannot run " + bin);
  return bin;
}

// Runs one parsed case in `root` (the tool's working folder is root/work).
void run_case(const std::string& bin, const CaseFile& parsed, const fs::path& root) {
  const Expected& expected = parsed.expected;
  const fs::path work = root / "work";
  fs::create_directory(work);
  for (const Entry& e : parsed.setup) {
    const fs::path p = work / e.name;
    // Folders on the way to an entry need no dir section of their own. Entries are made in the
    // order of the case file.
    fs::create_directories(p.parent_path());
    switch (e.kind) {
      case Entry::kFile: write_file(p, e.data); break;
      case Entry::kLink: fs::create_symlink(e.data, p); break;
      case Entry::kDir: fs::create_directories(p); break;
    }
  }
  // {{run}} in an argument stands for the run folder's absolute path.
  const std::string run_dir = fs::absolute(work).string();
  std::vector<std::string> args = parsed.args;
  for (std::string& a : args)
    for (std::size_t at = 0; (at = a.find("{{run}}", at)) != std::string::npos;) {
      // The search goes on behind the inserted path, so that text is not looked at again and the
      // loop ends whatever the path contains.
      a.replace(at, 7, run_dir);
      at += run_dir.size();
    }
  // Both captures lie beside the work folder, not in it, where they cannot meet a file of the
  // program.
  const Outcome o = run(bin, args, parsed.env, work, root / "stdout", root / "stderr");
  if (o.timed_out)
    ADD_FAILURE() << "the program did not end within " << kTimeoutSeconds << " s and was killed";
  else if (WIFSIGNALED(o.wait_status))
    ADD_FAILURE() << "the program was killed by signal " << WTERMSIG(o.wait_status) << " ("
                  << strsignal(WTERMSIG(o.wait_status)) << ")";
  else if (WEXITSTATUS(o.wait_status) != *expected.status)
    ADD_FAILURE() << "exit status " << WEXITSTATUS(o.wait_status) << ", expected "
                  << *expected.status;
  // The checks above do not end the test, so a wrong status is reported together with the
  // differences in output and files.
  expect_bytes("standard output", *expected.out, read_file(root / "stdout").value_or(""));
  const std::string err = read_file(root / "stderr").value_or("");
  EXPECT_TRUE(err.empty()) << "standard error is not empty:\n" << err;
  for (const auto& [name, want] : expected.files) {
    const std::optional<std::string> got = read_file(work / name);
    if (got)
      expect_bytes("file " + name, want, *got);
    else
      ADD_FAILURE() << "file " << name << " is missing (or is no regular file)";
  }
  for (const std::string& name : expected.missing) {
    std::error_code ec;
    // Looks at the link itself: a link whose target is gone still counts as existing here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(work / name, ec))) << name << " exists but must not";
  }
}

struct CaseRef {
  std::string name;  // test name: the file stem, other than [A-Za-z0-9] made '_'
  fs::path path;
  std::string error;  // set when the cases folder cannot be listed
};

// googletest calls this to show the parameter; without it the object would be printed as raw
// bytes.
void PrintTo(const CaseRef& c, std::ostream* os) { *os << c.name; }

// Called while tests are being registered, outside any test, so a folder that cannot be listed
// becomes one entry with its error set, and that entry fails when it runs.
std::vector<CaseRef> list_cases() {
  const fs::path dir = kE2eDir / "cases";
  std::vector<fs::path> paths;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".case") paths.push_back(it->path());
  if (ec) return {{"cases_folder", dir, "cannot list " + dir.string() + ": " + ec.message()}};
  // Folder order is unspecified; sorting keeps the test order and the numbers added below the same
  // from run to run.
  std::sort(paths.begin(), paths.end());
  std::vector<CaseRef> cases;
  for (const fs::path& p : paths) {
    std::string name = p.stem().string();
    for (char& c : name)
      if (!is_alnum(c)) c = '_';
    std::string unique = name;
    auto taken = [&] {
      return std::any_of(cases.begin(), cases.end(),
                         [&](const CaseRef& r) { return r.name == unique; });
    };
    // Different stems can become the same name, which googletest does not accept: a-b.case gives
    // a_b, and a_b.case after it gives a_b_2. The count goes on while the numbered name is taken
    // too.
    for (int n = 2; taken(); ++n) unique = name + "_" + std::to_string(n);
    cases.push_back({unique, p, ""});
  }
  return cases;
}

class Case : public testing::TestWithParam<CaseRef> {};

TEST_P(Case, Run) {
  const CaseRef& ref = GetParam();
  ASSERT_TRUE(ref.error.empty()) << ref.error;
  // Declared outside the try and empty until the folder is made, which tells the end of the test
  // whether there is anything to clean up.
  fs::path root;
  try {
    // Parsed before the system is compared, so a malformed case fails everywhere, even where it
    // would be skipped.
    const CaseFile parsed = parse_case(ref.path);
    const std::string system = this_system();
    if (!parsed.systems.empty() &&
        std::find(parsed.systems.begin(), parsed.systems.end(), system) == parsed.systems.end())
      GTEST_SKIP() << "a case for " << testing::PrintToString(parsed.systems) << " only, not "
                   << system;
    const std::string bin = program();
    root = make_run_folder();
    run_case(bin, parsed, root);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  if (root.empty()) return;
  if (HasFailure()) {
    std::cout << "run folder kept: " << root.string() << '\n';
  } else {
    // A folder that cannot be removed does not fail a case that passed.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
}

// A cases folder without any case gives no parameters, which googletest would otherwise report as
// a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Case);
INSTANTIATE_TEST_SUITE_P(, Case, testing::ValuesIn(list_cases()),
                         [](const testing::TestParamInfo<CaseRef>& p) { return p.param.name; });

}  // namespace
