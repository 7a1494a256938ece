// Reading a control group's CPU quota from the texts of its files.
#include "platform/cpu_quota.h"

#include <climits>
#include <cstddef>

namespace lumo {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The word at the start of s (taken off s), up to a blank.
std::string_view next_word(std::string_view& s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  std::size_t n = 0;
  while (n < s.size() && !blank(s[n])) ++n;
  const std::string_view word = s.substr(0, n);
  s.remove_prefix(n);
  return word;
}

// A decimal number, with a minus sign or none, and nothing else.
bool decimal(std::string_view s, long long& v) {
  const bool minus = !s.empty() && s.front() == '-';
  if (minus) s.remove_prefix(1);
  if (s.empty()) return false;
  long long n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
    const int d = c - '0';
    if (n > (LLONG_MAX - d) / 10) return false;
    n = n * 10 + d;
  }
  v = minus ? -n : n;
  return true;
}

// Whether word stands among the comma-separated words of list.
bool among(std::string_view list, std::string_view word) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == word) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// A path of mountinfo with its escapes (\040 for a blank) undone.
std::string unescaped(std::string_view s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      r += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      r += s[i];
    }
  }
  return r;
}

// Calls f with each line of text, without its line feed; stops when f
// returns true.
template <class F>
bool each_line(std::string_view text, F f) {
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    if (f(text.substr(0, lf))) return true;
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return false;
}

// The process's group in the hierarchy asked for, from /proc/self/cgroup.
bool own_group(std::string_view proc_cgroup, bool v2, std::string_view& path) {
  return each_line(proc_cgroup, [&](std::string_view line) {
    const std::size_t c1 = line.find(':');
    if (c1 == std::string_view::npos) return false;
    const std::size_t c2 = line.find(':', c1 + 1);
    if (c2 == std::string_view::npos) return false;
    const std::string_view id = line.substr(0, c1);
    const std::string_view controllers = line.substr(c1 + 1, c2 - c1 - 1);
    const bool found = v2 ? id == "0" && controllers.empty() : among(controllers, "cpu");
    if (found) path = trimmed(line.substr(c2 + 1));
    return found;
  });
}

// Where the hierarchy asked for is mounted, and the group at its top, from
// /proc/self/mountinfo: "ID PARENT MAJ:MIN ROOT POINT OPTIONS [MORE...] -
// TYPE SOURCE SUPER-OPTIONS".
bool hierarchy_mount(std::string_view mountinfo, bool v2, std::string& root, std::string& point) {
  return each_line(mountinfo, [&](std::string_view line) {
    std::string_view rest = line;
    std::string_view fields[5];
    for (std::string_view& f : fields) f = next_word(rest);
    if (fields[4].empty()) return false;
    std::string_view word;
    do {
      word = next_word(rest);
    } while (!word.empty() && word != "-");
    const std::string_view type = next_word(rest);
    next_word(rest);  // the source
    const std::string_view super = next_word(rest);
    const bool found = v2 ? type == "cgroup2" : type == "cgroup" && among(super, "cpu");
    if (found) {
      root = unescaped(fields[3]);
      point = unescaped(fields[4]);
    }
    return found;
  });
}

}  // namespace

int quota_cpus(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  const long long n = quota / period + (quota % period != 0 ? 1 : 0);
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

int cpu_max_cpus(std::string_view text) {
  std::string_view rest = text;
  const std::string_view quota = next_word(rest);
  const std::string_view period = next_word(rest);
  long long q = 0, p = 0;
  if (quota == "max" || !trimmed(rest).empty() || !decimal(quota, q) || !decimal(period, p))
    return 0;
  return quota_cpus(q, p);
}

int cfs_cpus(std::string_view quota, std::string_view period) {
  long long q = 0, p = 0;
  if (!decimal(trimmed(quota), q) || !decimal(trimmed(period), p)) return 0;
  return quota_cpus(q, p);
}

std::vector<std::string> cgroup_folders(std::string_view proc_cgroup, std::string_view mountinfo,
                                        bool v2) {
  std::vector<std::string> folders;
  std::string_view path;
  std::string root, point;
  if (!own_group(proc_cgroup, v2, path) || path.empty() || path.front() != '/' ||
      !hierarchy_mount(mountinfo, v2, root, point))
    return folders;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  while (point.size() > 1 && point.back() == '/') point.pop_back();
  // The group's path below the mount's top.
  std::string_view below;
  if (root == "/")
    below = path;
  else if (path.substr(0, root.size()) == root &&
           (path.size() == root.size() || path[root.size()] == '/'))
    below = path.substr(root.size());
  while (!below.empty() && below.back() == '/') below.remove_suffix(1);
  // A group outside the namespace shows as "/../.." and the like.
  for (std::size_t at = below.find("/.."); at != std::string_view::npos;
       at = below.find("/..", at + 1)) {
    if (at + 3 == below.size() || below[at + 3] == '/') {
      below = {};
      break;
    }
  }
  if (point == "/") point.clear();
  for (;;) {
    folders.push_back(below.empty() && point.empty() ? "/" : point + std::string(below));
    if (below.empty()) break;
    below = below.substr(0, below.rfind('/'));
  }
  return folders;
}

}  // namespace lumo
