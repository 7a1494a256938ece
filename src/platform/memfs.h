// Files held in memory, so tests and fuzzers can run the whole tool without
// touching the disk. A name stands for one file; readers see its bytes and
// writers replace or extend them.
#pragma once

#include <cstring>
#include <deque>
#include <string>

namespace lumo {

struct MemFs {
  struct File {
    std::string name;
    std::string data;
    bool is_dir = false;
  };
  std::deque<File> files;  // a deque keeps references valid as files are added
  bool full = false;       // every write fails, as on a full disk

  File* find(const char* name) {
    for (File& f : files)
      if (f.name == name) return &f;
    return nullptr;
  }
  File& add(const char* name, std::string data = {}) {
    files.push_back({name, std::move(data)});
    return files.back();
  }
  // Which file a name stands for: its place in the list, from 1; 0 for none.
  unsigned long index_of(const File* f) const {
    for (std::size_t i = 0; i < files.size(); ++i)
      if (&files[i] == f) return i + 1;
    return 0;
  }
};

}  // namespace lumo
