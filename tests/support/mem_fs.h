// Files held in memory, so tests and fuzzers can run the whole tool without
// touching the disk. A name stands for one file; readers see its bytes and
// writers replace or extend them.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace lumo {

class MemFs : public FileSystem {
 public:
  struct File {
    std::string name;
    std::string data;
    bool is_dir = false;
    // Reads stop at this offset: with an error, or as if the file ended
    // there while its size still tells all of it (-1: they never do).
    int64_t fail_at = -1;
    bool fail_as_end = false;
  };
  std::deque<File> files;  // a deque keeps references valid as files are added
  bool full = false;       // every write fails, as on a full disk
  // The bytes the disk takes in all; a write past them fails.
  std::size_t room = SIZE_MAX;
  std::size_t reads = 0;  // calls of read() and read_at()
  // The Q8 file as a pipe whose writes of up to pipe_piece bytes a stop
  // never cuts (0: a plain file); the largest write handed to any file.
  std::size_t pipe_piece = 0;
  std::size_t largest_write = 0;

  File* find(const char* name) {
    for (File& f : files)
      if (f.name == name) return &f;
    return nullptr;
  }
  File& add(const char* name, std::string data = {}) {
    files.push_back({name, std::move(data)});
    return files.back();
  }

  FileId identity(const char* path) override {
    FileId id;
    id.index = index_of(find(path));
    id.valid = id.index != 0;
    return id;
  }
  bool open_read(const char* path, FileHandle& h, FileId& id) override {
    File* f = find(path);
    if (f == nullptr || f->is_dir) return false;
    h = handle_for(f);
    id = identity(path);
    return true;
  }
  bool open_write(const char* path, WriteStart start, FileHandle& h) override {
    File* f = find(path);
    if (f != nullptr && f->is_dir) return false;
    if (f == nullptr) f = &add(path);
    if (start == WriteStart::empty) f->data.clear();
    h = handle_for(f);
    return true;
  }
  int64_t read(FileHandle h, char* dst, std::size_t n) override {
    Open& o = open_[static_cast<std::size_t>(h)];
    const int64_t k = read_at(h, static_cast<int64_t>(o.pos), dst, n);
    if (k > 0) o.pos += static_cast<std::size_t>(k);
    return k;
  }
  int64_t read_at(FileHandle h, int64_t off, char* dst, std::size_t n) override {
    ++reads;
    const File& f = *open_[static_cast<std::size_t>(h)].file;
    const std::string& data = f.data;
    const auto o = static_cast<std::size_t>(off);
    std::size_t size = data.size();
    if (f.fail_at >= 0 && static_cast<std::size_t>(f.fail_at) < size) {
      size = static_cast<std::size_t>(f.fail_at);
      if (o >= size) return f.fail_as_end ? 0 : -1;
    }
    if (o >= size) return 0;
    const std::size_t k = size - o < n ? size - o : n;
    std::memcpy(dst, data.data() + o, k);
    return static_cast<int64_t>(k);
  }
  int64_t size(FileHandle h) override {
    return static_cast<int64_t>(open_[static_cast<std::size_t>(h)].file->data.size());
  }
  ExclusiveOpen open_exclusive(const char* path, FileHandle& h, std::size_t& whole) override {
    const ExclusiveOpen got = FileSystem::open_exclusive(path, h, whole);
    whole = pipe_piece;
    return got;
  }
  // A full file system takes what room it has left, then no more.
  Wrote write_out(FileHandle h, const char* p, std::size_t n, std::size_t& done) override {
    done = 0;
    if (full) return Wrote::failed;
    if (n > largest_write) largest_write = n;
    done = n > room ? room : n;
    room -= done;
    open_[static_cast<std::size_t>(h)].file->data.append(p, done);
    return done == n ? Wrote::all : Wrote::failed;
  }
  bool truncate(FileHandle h, int64_t size) override {
    std::string& data = open_[static_cast<std::size_t>(h)].file->data;
    if (size < 0 || static_cast<std::size_t>(size) > data.size()) return false;
    data.resize(static_cast<std::size_t>(size));
    return true;
  }
  bool close(FileHandle h) override {
    open_[static_cast<std::size_t>(h)].file = nullptr;
    return true;
  }

 private:
  struct Open {
    File* file = nullptr;
    std::size_t pos = 0;
  };
  std::vector<Open> open_;  // by handle; a closed handle is not used again

  // Which file a name stands for: its place in the list, from 1; 0 for none.
  uint64_t index_of(const File* f) const {
    for (std::size_t i = 0; i < files.size(); ++i)
      if (&files[i] == f) return i + 1;
    return 0;
  }
  FileHandle handle_for(File* f) {
    open_.push_back({f, 0});
    return static_cast<FileHandle>(open_.size() - 1);
  }
};

}  // namespace lumo
