// The command line: default extensions taken from the last part of a path
// only (with the folder separators of POSIX and of Windows), the length
// limits of that part and of the whole path, and which arguments are
// options: a '/' argument that is a path is a name, "--" ends the options,
// "--help" and "--version" end the reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture_console.h"
#include "floor/messages.h"
#include "shell/args.h"

namespace lumo {
namespace {

// File names as Windows reads them: '/', '\' and a drive's ':' separate.
class WindowsNamesFs : public MemFs {
 public:
  std::size_t name_start(const char* path) const override {
    std::size_t start = 0;
    for (std::size_t i = 0; path[i] != '\0'; ++i)
      if (path[i] == '/' || path[i] == '\\' || path[i] == ':') start = i + 1;
    return start;
  }
};

struct ExtCase {
  std::string name;
  const char* ext;
  bool replace;
  std::string want;  // empty: refused as too long
};

// add_ext on every case; the refused ones must print the too-long message
// naming the whole argument and leave the field as it was.
void check_ext(FileSystem& fs, const std::vector<ExtCase>& cases) {
  for (const ExtCase& c : cases) {
    std::string out;
    CaptureSink sink(out);
    Console con(sink);
    Context ctx(con, fs);
    char field[PATH_FIELD] = "untouched";
    const Status s = add_ext(ctx, field, c.name.c_str(), c.ext, c.replace);
    con.flush();
    const std::string shown = c.name.size() > 60 ? c.name.substr(c.name.size() - 60) : c.name;
    if (c.want.empty()) {
      EXPECT_EQ(s, Status::failed) << shown;
      EXPECT_STREQ(field, "untouched") << shown;
      std::string message = msg::MSG_PATH_TOO_LONG;
      message.replace(message.find("%s"), 2, c.name);
      EXPECT_EQ(out, std::string(msg::HDR_ARGS) + message) << shown;
    } else {
      EXPECT_EQ(s, Status::ok) << shown;
      EXPECT_EQ(std::string(field), c.want) << shown;
      EXPECT_EQ(out, "") << shown;
    }
  }
}

const std::string N21(21, 'n');  // the longest last part without a '.'
const std::string FOLDERS = [] {
  std::string f;
  while (f.size() < PATH_FIELD - 100) f += "folder.d/";
  return f;
}();

TEST(AddExt, OnlyTheLastPartCounts) {
  MemFs fs;
  check_ext(fs, {
                    {"data", "txt", false, "data.txt"},
                    {"data.dat", "q8", true, "data.q8"},
                    {"a.b.c", "q8", true, "a.q8"},
                    {"a.b.c", "txt", false, "a.b.c"},
                    {"dir.v2/file", "txt", false, "dir.v2/file.txt"},
                    {"dir.v2/file", "q8", true, "dir.v2/file.q8"},
                    {"./stmt.txt", "q8", true, "./stmt.q8"},
                    {"./stmt", "txt", false, "./stmt.txt"},
                    {"../in", "q8", true, "../in.q8"},
                    {"/nfs/out.q8", "q8", false, "/nfs/out.q8"},
                    {"/srv/data/in.txt", "q8", true, "/srv/data/in.q8"},
                    {"sub/.hidden", "q8", true, "sub/.q8"},
                    {"/", "txt", false, "/.txt"},
                    {"dir/", "q8", true, "dir/.q8"},
                    // A backslash is no separator here: one name, its first
                    // '.' at its start.
                    {"..\\in", "txt", false, "..\\in"},
                    {"..\\in", "q8", true, ".q8"},
                });
}

TEST(AddExt, TheNameLimitsHoldForTheLastPartAndTheFieldForThePath) {
  MemFs fs;
  const std::string n25 = "abcdefghijklmnopqrstu.lmd";
  check_ext(fs, {
                    {N21, "txt", false, N21 + ".txt"},
                    {N21 + "x", "txt", false, ""},
                    {"dir.v2/" + N21, "q8", true, "dir.v2/" + N21 + ".q8"},
                    {"dir.v2/" + N21 + "x", "q8", true, ""},
                    {"deep/" + n25, "lmd", false, "deep/" + n25},
                    {"deep/" + n25 + "x", "lmd", false, ""},
                    // 25 bytes that grow to 26 when ".q8" takes the place of ".x".
                    {"deep/" + std::string(23, 'w') + ".x", "q8", true, ""},
                    // The folders may fill the field; the name still counts alone.
                    {FOLDERS + N21, "txt", false, FOLDERS + N21 + ".txt"},
                    {FOLDERS + N21 + "x", "txt", false, ""},
                    {FOLDERS + n25, "txt", false, FOLDERS + n25},
                    // A path the field does not hold.
                    {std::string(PATH_FIELD - 7, 'p') + "/ab", "txt", false, ""},
                    {std::string(PATH_FIELD - 8, 'p') + "/ab", "txt", false,
                     std::string(PATH_FIELD - 8, 'p') + "/ab.txt"},
                });
}

TEST(AddExt, WindowsSeparatorsEndFoldersToo) {
  WindowsNamesFs fs;
  check_ext(fs, {
                    {"..\\in", "txt", false, "..\\in.txt"},
                    {"..\\in", "q8", true, "..\\in.q8"},
                    {"dir.v2\\file", "q8", true, "dir.v2\\file.q8"},
                    {"C:in", "txt", false, "C:in.txt"},
                    {"C:\\a.b/c.d", "q8", true, "C:\\a.b/c.q8"},
                    {"x.y\\" + N21 + "x", "txt", false, ""},
                });
}

// A run's settings after parse_args over args, with the files in fs.
struct Parsed {
  Status status;
  RunSettings run;
  std::string out;
};

Parsed parse(std::vector<std::string> args, const std::vector<std::string>& files = {}) {
  Captured c;
  for (const std::string& f : files) c.fs.add(f.c_str()).is_dir = f.back() == '/';
  args.insert(args.begin(), "lumo");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Parsed p;
  p.status = parse_args(*c.ctx, static_cast<int>(args.size()), argv.data());
  p.run = c.ctx->run;
  p.out = c.printed();
  return p;
}

TEST(ParseArgs, ASlashArgumentThatIsAPathIsAName) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
    const char* txt;
    const char* out;
    int16_t show_screen;
  } cases[] = {
      {{"/n", "data"}, {}, "data.txt", "data.q8", 0},
      {{"/nx", "/N", "data"}, {}, "data.txt", "data.q8", 0},
      // A file or a folder of that name makes it a name.
      {{"/n", "data"}, {"/n"}, "/n.txt", "data.q8", 1},
      {{"data", "/out"}, {"/out"}, "data.txt", "/out.q8", 1},
      {{"/tmp"}, {"/tmp"}, "/tmp.txt", "/tmp.q8", 1},
      // A second '/' makes it a path, whether it exists or not.
      {{"/data/stmt.txt"}, {}, "/data/stmt.txt", "/data/stmt.q8", 1},
      {{"-d=bank", "stmt", "/nfs/out.q8"}, {}, "stmt.txt", "/nfs/out.q8", 1},
      {{"/n/x"}, {}, "/n/x.txt", "/n/x.q8", 1},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args, c.files);
    const std::string what = testing::PrintToString(c.args);
    EXPECT_EQ(p.status, Status::ok) << what;
    EXPECT_STREQ(p.run.txt_path, c.txt) << what;
    EXPECT_STREQ(p.run.out_path, c.out) << what;
    EXPECT_EQ(p.run.show_screen, c.show_screen) << what;
    EXPECT_EQ(p.out, "") << what;
  }
  // "/d=conv" with no such file is the option; "/data" is too, with no '='.
  EXPECT_STREQ(parse({"/d=conv", "x"}).run.def_path, "conv.lmd");
  const Parsed d = parse({"/data"});
  EXPECT_EQ(d.status, Status::failed);
  std::string message = msg::MSG_OPT_EQ;
  message.replace(message.find("%s"), 2, "/data");
  EXPECT_EQ(d.out, std::string(msg::HDR_ARGS) + message);
}

TEST(ParseArgs, DoubleDashEndsTheOptions) {
  const Parsed p = parse({"-q", "--", "-n", "/d=x"});
  EXPECT_EQ(p.status, Status::ok);
  EXPECT_STREQ(p.run.txt_path, "-n.txt");
  EXPECT_STREQ(p.run.out_path, "/d=x.q8");
  EXPECT_TRUE(p.run.quiet);
  // After it "--" is a name as well, and a third name is too many.
  const Parsed q = parse({"--", "a", "--", "b"});
  EXPECT_EQ(q.status, Status::failed);
  EXPECT_STREQ(q.run.out_path, "--.q8");
}

TEST(ParseArgs, QuietAndTheTasks) {
  const Parsed q = parse({"-Q", "data"});
  EXPECT_TRUE(q.run.quiet);
  EXPECT_EQ(q.run.show_screen, 0);
  EXPECT_EQ(q.run.task, RunTask::convert);
  const Parsed n = parse({"-n", "data"});
  EXPECT_FALSE(n.run.quiet);

  // --help and --version end the reading, and what follows is not looked at.
  const Parsed h = parse({"-n", "--help", "-x", "a", "b", "c"});
  EXPECT_EQ(h.status, Status::ok);
  EXPECT_EQ(h.run.task, RunTask::usage);
  EXPECT_EQ(h.run.show_screen, 0);
  EXPECT_EQ(h.out, "");
  const Parsed v = parse({"--version", "--help"});
  EXPECT_EQ(v.status, Status::ok);
  EXPECT_EQ(v.run.task, RunTask::version);
  // After "--" they are names.
  const Parsed named = parse({"--", "--help"});
  EXPECT_EQ(named.run.task, RunTask::convert);
  EXPECT_STREQ(named.run.txt_path, "--help.txt");
  // Other long options are unknown.
  EXPECT_EQ(parse({"--helpme"}).status, Status::failed);
}

}  // namespace
}  // namespace lumo
