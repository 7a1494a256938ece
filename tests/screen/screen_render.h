// What a terminal shows: a byte stream rendered by a terminal emulator
// (libvterm) into cells of characters and colours, and the tool run on a
// pseudo-terminal of 80 columns by 25 rows.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "run_tool.h"

namespace lumo_test {

inline constexpr int SCREEN_ROWS = 25;
inline constexpr int SCREEN_COLS = 80;

struct Cell {
  std::u32string chars;
  int width = 1;
  std::string fg;  // "default", "i<index>" or "#rrggbb"
  std::string bg;
  bool operator==(const Cell&) const = default;
};

struct Screen {
  std::vector<std::vector<Cell>> cells;  // [row][column], from 0
  bool title_set = false;                // the stream set the window title

  // The characters of row r as UTF-8, trailing blanks dropped.
  std::string text(int r) const {
    std::string out;
    const auto& row = cells[static_cast<std::size_t>(r)];
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (row[c].chars.empty()) {
        out += ' ';
        continue;
      }
      for (char32_t u : row[c].chars) append_utf8(out, u);
      if (row[c].width == 2) ++c;  // the wide character's second cell
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  std::string all_text() const {
    std::string out;
    for (int r = 0; r < SCREEN_ROWS; ++r) out += text(r) + "\n";
    return out;
  }
  // "" when both show the same cells; else where and how they differ first.
  std::string difference(const Screen& o) const {
    for (int r = 0; r < SCREEN_ROWS; ++r) {
      for (int c = 0; c < SCREEN_COLS; ++c) {
        const Cell& a = cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        const Cell& b = o.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        if (a == b) continue;
        std::string sa, sb;
        for (char32_t u : a.chars) append_utf8(sa, u);
        for (char32_t u : b.chars) append_utf8(sb, u);
        return "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) + ": '" + sa +
               "' " + a.fg + "/" + a.bg + " against '" + sb + "' " + b.fg + "/" + b.bg +
               "\n--- first screen:\n" + all_text() + "--- second screen:\n" + o.all_text();
      }
    }
    return "";
  }

  static void append_utf8(std::string& out, char32_t u) {
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xc0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3f));
    } else if (u < 0x10000) {
      out += static_cast<char>(0xe0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (u & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (u & 0x3f));
    }
  }
};

namespace detail {

inline std::string color_name(const VTermScreen* screen, VTermColor col, bool fg) {
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&col) : VTERM_COLOR_IS_DEFAULT_BG(&col)) return "default";
  char buf[16];
  if (VTERM_COLOR_IS_INDEXED(&col)) {
    std::snprintf(buf, sizeof buf, "i%d", col.indexed.idx);
    return buf;
  }
  vterm_screen_convert_color_to_rgb(screen, &col);
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", col.rgb.red, col.rgb.green, col.rgb.blue);
  return buf;
}

inline int on_termprop(VTermProp prop, VTermValue*, void* user) {
  if (prop == VTERM_PROP_TITLE || prop == VTERM_PROP_ICONNAME)
    static_cast<Screen*>(user)->title_set = true;
  return 1;
}

}  // namespace detail

// The screen a UTF-8 terminal of 80 by 25 shows after the bytes.
inline Screen render(const std::string& stream) {
  // The emulator knows the pair that saves and restores the cursor position
  // only by its other names, ESC 7 and ESC 8.
  std::string bytes = stream;
  for (std::size_t at = 0; (at = bytes.find("\033[", at)) != std::string::npos; ++at) {
    if (at + 2 < bytes.size() && (bytes[at + 2] == 's' || bytes[at + 2] == 'u'))
      bytes.replace(at, 3, bytes[at + 2] == 's' ? "\0337" : "\0338");
  }
  Screen s;
  VTerm* vt = vterm_new(SCREEN_ROWS, SCREEN_COLS);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = detail::on_termprop;
  vterm_screen_set_callbacks(screen, &callbacks, &s);
  vterm_screen_reset(screen, 1);
  // In pieces, each ending before an escape sequence, so that no character
  // is cut in two.
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\033', std::min(at + 4096, bytes.size()));
    if (end == std::string::npos) end = bytes.size();
    vterm_input_write(vt, bytes.data() + at, end - at);
    at = end;
  }
  s.cells.assign(SCREEN_ROWS, std::vector<Cell>(SCREEN_COLS));
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    for (int c = 0; c < SCREEN_COLS; ++c) {
      VTermScreenCell vc{};
      vterm_screen_get_cell(screen, VTermPos{r, c}, &vc);
      Cell& cell = s.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      // (the cell after a wide character holds no character of its own)
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vc.chars[i] != 0 && vc.chars[i] != 0xffffffff;
           ++i)
        cell.chars += static_cast<char32_t>(vc.chars[i]);
      cell.width = vc.width;
      cell.fg = detail::color_name(screen, vc.fg, true);
      cell.bg = detail::color_name(screen, vc.bg, false);
    }
  }
  vterm_free(vt);
  return s;
}

// The terminal driver's part that a file does not play: every line feed
// reaches the terminal as CR LF.
inline std::string as_terminal_gets(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

struct TerminalRun {
  std::string shown;  // every byte the terminal got
  int status = -1;    // the exit status, -1 when it did not end by itself
  bool timed_out = false;
};

inline double seconds_now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs the built lumo with args in dir on a pseudo-terminal of 80 by 25
// with a UTF-8 locale (and env on top; a null value unsets the variable),
// reading what it shows until it ends.
// `during` is called with the master side and what has been shown so far
// after every read, until it returns false. Gives up (and kills the tool)
// after deadline_s seconds.
inline TerminalRun run_on_terminal(
    const std::string& dir, const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, const char*>>& env, double deadline_s,
    const std::function<bool(int, const std::string&)>& during = nullptr) {
  TerminalRun result;
  int master = -1;
  struct winsize ws {};
  ws.ws_row = SCREEN_ROWS;
  ws.ws_col = SCREEN_COLS;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return result;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("LUMO_CONSOLE");
    setenv("LANG", "C.UTF-8", 1);
    for (const auto& [k, v] : env) {
      if (v != nullptr)
        setenv(k.c_str(), v, 1);
      else
        unsetenv(k.c_str());
    }
    exec_tool(args);
    _exit(127);
  }
  const double end = seconds_now() + deadline_s;
  bool acting = static_cast<bool>(during);
  char buf[65536];
  for (;;) {
    const double left = end - seconds_now();
    if (left <= 0) {
      result.timed_out = true;
      break;
    }
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;  // the deadline decides
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the tool has ended
    result.shown.append(buf, static_cast<std::size_t>(n));
    if (acting) acting = during(master, result.shown);
  }
  close(master);
  const int wstatus = wait_child(
      pid, std::chrono::steady_clock::now() + std::chrono::seconds(result.timed_out ? 0 : 20));
  if (wstatus != -1 && WIFEXITED(wstatus) && !result.timed_out)
    result.status = WEXITSTATUS(wstatus);
  return result;
}

}  // namespace lumo_test
