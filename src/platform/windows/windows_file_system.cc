// The file system of Windows: a handle is a file HANDLE, a file's identity
// its volume serial number and file index. Names go to the narrow (ANSI code
// page) API as the command line gave them; files are opened as bytes.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>

#include "platform/file_system.h"
#include "platform/signals.h"
#include "platform/windows/win_io.h"

namespace lumo {

namespace {

HANDLE handle_of(FileHandle h) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h)); }
FileHandle handle_to(HANDLE h) { return static_cast<FileHandle>(reinterpret_cast<intptr_t>(h)); }

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileId id_of(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return {};
  FileId id;
  id.valid = true;
  id.volume = info.dwVolumeSerialNumber;
  id.index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return id;
}

bool is_folder(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(h, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The largest piece one ReadFile or WriteFile call is given.
constexpr std::size_t PIECE = 1u << 30;

// One ReadFile, from where the last read ended or (at) at an offset, as
// FileSystem::read() and read_at() answer.
int64_t read_file(HANDLE h, char* dst, std::size_t n, OVERLAPPED* at) {
  DWORD got = 0;
  if (ReadFile(h, dst, static_cast<DWORD>(n < PIECE ? n : PIECE), &got, at)) return got;
  const DWORD err = GetLastError();
  // The end of the file; a pipe whose writer has gone has ended.
  if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) return 0;
  // Cut short by the stop request (see signals.cc).
  if (err == ERROR_OPERATION_ABORTED && stop_requested) return READ_STOPPED;
  return -1;
}

class WindowsFileSystem final : public FileSystem {
 public:
  FileId identity(const char* path) override {
    // Folders too (backup semantics), as a POSIX stat() tells them.
    HANDLE h = CreateFileA(path, FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    const FileId id = id_of(h);
    CloseHandle(h);
    return id;
  }

  // Names are in the ANSI code page, whose double-byte characters may end
  // in the byte of a backslash (Shift JIS): those bytes are no separators.
  std::size_t name_start(const char* path) const override {
    std::size_t start = 0;
    for (std::size_t i = 0; path[i] != '\0'; ++i) {
      if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && path[i + 1] != '\0')
        ++i;
      else if (path[i] == '/' || path[i] == '\\' || path[i] == ':')
        start = i + 1;
    }
    return start;
  }

  bool open_read(const char* path, FileHandle& h, FileId& id) override {
    // A folder cannot be opened without backup semantics: it counts as
    // not found.
    HANDLE f = CreateFileA(path, GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    if (is_folder(f)) {
      CloseHandle(f);
      return false;
    }
    h = handle_to(f);
    id = id_of(f);
    return true;
  }

  bool open_write(const char* path, WriteStart start, FileHandle& h) override {
    // Appending: write access to the end only; emptying: the file made anew.
    const DWORD access = start == WriteStart::empty ? GENERIC_WRITE : FILE_APPEND_DATA;
    const DWORD how = start == WriteStart::empty ? CREATE_ALWAYS : OPEN_ALWAYS;
    HANDLE f = CreateFileA(path, access, SHARE_ALL, nullptr, how, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    h = handle_to(f);
    return true;
  }

  ExclusiveOpen open_exclusive(const char* path, FileHandle& h, std::size_t& whole) override {
    // Made when missing; an existing file is left as it is until the lock
    // is held.
    HANDLE f = CreateFileA(path, GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return ExclusiveOpen::cannot_open;
    whole = 0;
    if (GetFileType(f) != FILE_TYPE_DISK) {
      // A pipe or a device: nothing to lock or to empty.
      h = handle_to(f);
      return ExclusiveOpen::ok;
    }
    // The whole file and all it may grow to, held until the handle closes.
    OVERLAPPED at{};
    if (!LockFileEx(f, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &at)) {
      const DWORD err = GetLastError();
      if (err == ERROR_LOCK_VIOLATION || err == ERROR_SHARING_VIOLATION) {
        CloseHandle(f);
        return ExclusiveOpen::held;
      }
      // A file system without locks: only another holder refuses.
    }
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(f, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(f)) {
      CloseHandle(f);
      return ExclusiveOpen::cannot_empty;
    }
    h = handle_to(f);
    return ExclusiveOpen::ok;
  }

  int64_t read(FileHandle h, char* dst, std::size_t n) override {
    return read_file(handle_of(h), dst, n, nullptr);
  }

  int64_t read_at(FileHandle h, int64_t off, char* dst, std::size_t n) override {
    OVERLAPPED at{};
    const auto u = static_cast<uint64_t>(off);
    at.Offset = static_cast<DWORD>(u);
    at.OffsetHigh = static_cast<DWORD>(u >> 32);
    return read_file(handle_of(h), dst, n, &at);
  }

  bool is_regular(FileHandle h) override { return GetFileType(handle_of(h)) == FILE_TYPE_DISK; }

  int64_t size(FileHandle h) override {
    // A pipe or a device has no size: as a POSIX fstat() tells it, 0.
    if (GetFileType(handle_of(h)) != FILE_TYPE_DISK) return 0;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_of(h), &size)) return -1;
    return size.QuadPart;
  }

  Wrote write_out(FileHandle h, const char* p, std::size_t n, std::size_t& done) override {
    if (windows::write_all(handle_of(h), p, n, done)) return Wrote::all;
    // A write that a stop request cut short (see signals.cc) is no failure;
    // any other, a full disk among them, is one, stop or not.
    return stop_requested && GetLastError() == ERROR_OPERATION_ABORTED ? Wrote::stopped
                                                                       : Wrote::failed;
  }

  bool truncate(FileHandle h, int64_t size) override {
    LARGE_INTEGER at;
    at.QuadPart = size;
    return SetFilePointerEx(handle_of(h), at, nullptr, FILE_BEGIN) &&
           SetEndOfFile(handle_of(h)) != 0;
  }

  bool close(FileHandle h) override { return CloseHandle(handle_of(h)) != 0; }
};

}  // namespace

FileSystem& native_file_system() {
  static WindowsFileSystem fs;
  return fs;
}

}  // namespace lumo
