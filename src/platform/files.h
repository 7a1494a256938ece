// File streams as the converter sees them: a text-mode line reader, a raw
// reader of fixed-length records, and a text-mode writer. All three are
// buffered, go to their file system once per block (64 KiB read, 384 KiB
// written into a file on a disk) and allocate nothing once opened.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/file_system.h"
#include "platform/line_search.h"

namespace lumo {

// Reads a file in text mode: a CR LF pair is delivered as one "\n", a lone
// CR as it is, and a Ctrl-Z byte (0x1A) ends the data.
class TextReader {
 public:
  TextReader() = default;
  ~TextReader() { close(); }
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // False when the file is missing, unreadable or a directory.
  bool open(FileSystem& fs, const char* path);
  bool is_open() const { return h_ != NO_FILE; }
  FileId id() const { return id_; }
  FileHandle handle() const { return h_; }
  // The bytes read from the file and not yet delivered.
  std::size_t buffered() const { return end_ - pos_; }
  // True when the next line needs a read from the file that would wait for
  // its data (a pipe or a terminal whose writer has not written it yet).
  bool would_wait() const;
  void close();

  // Reads one line as fgets does: at most cap - 1 bytes, up to and including
  // the first "\n", then a NUL. A longer line comes in pieces. Returns the
  // number of bytes stored, 0 at the end of the data (dst untouched), -1 on a
  // read error. With text_len, also where the line's text ends: the offset of
  // its first NUL byte, or the number of bytes stored when it holds none.
  int read_line(char* dst, int cap, int* text_len = nullptr) {
    crlf_ = false;
    // Most lines stand whole in the buffer and end in a line feed or CR LF,
    // with no NUL, other CR or Ctrl-Z before it: one pass copies them.
    if (!error_ && cap > 1) {
      const std::size_t pos = pos_;
      const std::size_t avail = end_ - pos;
      const auto max = static_cast<std::size_t>(cap - 1);
      const std::size_t want = avail < max ? avail : max;
      const char* const p = buf_ + pos;
      const std::size_t run = copy_to_stop(p, want, dst);
      if (run < want) {
        std::size_t used = 0;  // the bytes of the line end
        if (p[run] == '\n')
          used = 1;
        else if (p[run] == '\r' && run + 1 < avail && p[run + 1] == '\n')
          used = 2;
        if (used != 0) {
          crlf_ = used == 2;
          dst[run] = '\n';
          dst[run + 1] = '\0';
          pos_ = pos + run + used;
          const int n = static_cast<int>(run + 1);
          if (text_len != nullptr) *text_len = n;
          return n;
        }
      }
    }
    return read_line_apart(dst, cap, text_len);
  }
  // Whether the line that read_line delivered last ended in a CR LF pair in
  // the file (its "\n" stood for two bytes there) rather than in a line feed.
  bool last_end_crlf() const { return crlf_; }

 private:
  // read_line for every other line: from the start, in pieces, through the
  // buffer's refills.
  int read_line_apart(char* dst, int cap, int* text_len);
  bool fill();

  FileSystem* fs_ = nullptr;
  FileHandle h_ = NO_FILE;
  FileId id_;
  bool ended_ = false;  // end of file, Ctrl-Z or a read error
  bool error_ = false;
  bool crlf_ = false;  // the last line delivered ended in CR LF
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  char buf_[1 << 16];
};

// Reads fixed-length records by byte offset, without any translation.
class RecordReader {
 public:
  RecordReader() = default;
  ~RecordReader() { close(); }
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Reads by offset from a file that another stream opened (the text file),
  // which stays its owner.
  void attach(FileSystem& fs, FileHandle h);
  void close();
  // Size of the file in bytes; -1 when it cannot be told.
  int64_t size() const;
  // Reads n bytes at byte offset off into dst. Returns the bytes read (fewer
  // at the end of the file), or -1 on a read error.
  int read_at(int64_t off, char* dst, int n) {
    // Records are read in order: most stand in the window of the file.
    if (n >= 0 && off >= win_off_ && off + n <= win_off_ + static_cast<int64_t>(win_len_)) {
      std::memcpy(dst, buf_ + (off - win_off_), static_cast<std::size_t>(n));
      return n;
    }
    return read_at_apart(off, dst, n);
  }

 private:
  // read_at where the window must move first.
  int read_at_apart(int64_t off, char* dst, int n);
  FileSystem* fs_ = nullptr;
  FileHandle h_ = NO_FILE;
  int64_t win_off_ = 0;
  std::size_t win_len_ = 0;
  char buf_[1 << 16];
};

// Where a TextWriter hands its gathered blocks when another thread writes
// them to the file (TextWriter::hand_blocks_to).
class BlockTaker {
 public:
  virtual ~BlockTaker() = default;
  // Takes the n bytes at block, whole records that hold `inner` line feeds
  // of their own, to be written after those taken before (by
  // TextWriter::write_block); returns a block of the same room to gather
  // into next.
  virtual char* take(char* block, std::size_t n, std::size_t inner) = 0;
};

// Writes a file in text mode: every "\n" is stored as CR LF. A failed write
// is remembered; flush() and close() say whether everything reached the file.
// A record is handed over whole (reserve() for it all, or put('\n')), so the
// buffer goes out only between two records. A file on a disk that took only
// part of a write (a full disk) is cut back to the end of its last whole
// record, so it never ends inside one.
class TextWriter {
 public:
  TextWriter() = default;
  ~TextWriter() { close(); }
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // False when the file cannot be opened.
  bool open(FileSystem& fs, const char* path, WriteStart start);
  // Opens the Q8 file for the run: made when missing, held under an
  // exclusive lock until close(), and only then emptied.
  ExclusiveOpen open_exclusive(FileSystem& fs, const char* path);
  bool is_open() const { return h_ != NO_FILE; }
  // Text in byte-exact form: the bytes go out as they are, "\n" as CR LF.
  void put(const char* p, std::size_t n);
  void put(char c) {
    asked_ = 2;
    if (len_ + 2 > cap_) flush();
    if (c == '\n') buf_[len_++] = '\r';
    buf_[len_++] = c;
  }
  // Room for n more bytes, written as they are (no line-end translation),
  // then commit(k) for the k bytes written; n must not exceed FIRST_BLOCK,
  // or else the room a flush leaves (the blocks grow to BUFFER).
  char* reserve(std::size_t n) {
    asked_ = n;
    if (len_ + n > cap_) flush();
    return buf_ + len_;
  }
  void commit(std::size_t n) { len_ += n; }
  // The room the last record asked for (reserve(), or 2 for put()); a
  // record written by way of tail() tells it with ask().
  std::size_t asked() const { return asked_; }
  void ask(std::size_t n) { asked_ = n; }
  // The bytes gathered and not yet gone out.
  std::size_t size() const { return len_; }
  // Whether the file takes its records in pieces that a stop never cuts
  // (a pipe or FIFO), rather than in blocks of BUFFER bytes.
  bool whole_pieces() const { return pieces_; }
  // The bytes gathered before they go out into a file on a disk: large
  // writes cost the file system far less for each byte than small ones.
  // The first block is FIRST_BLOCK bytes, each after it twice the one
  // before, up to BUFFER (the crew's threads keep a run under 8 MiB
  // resident with two blocks of it).
  static constexpr std::size_t BUFFER = 384 << 10;
  static constexpr std::size_t FIRST_BLOCK = 1 << 16;
  // Gathers records in memory from now on, at area (cap bytes), for
  // whoever takes them from there; nothing goes to a file. A flush would
  // lose them: the one who gathers keeps room for every record, and a
  // flush only marks the writer failed.
  void capture(char* area, std::size_t cap);
  // Where the next bytes go, and how many fit before the flush that
  // reserve() and put() would make (into a pipe, before its smaller
  // limit); bytes put there count once committed.
  char* tail() { return buf_ + len_; }
  std::size_t room() const { return len_ < cap_ ? cap_ - len_ : 0; }
  bool failed() const { return failed_; }
  // A requested stop ended a write that waited; what followed was dropped.
  bool stopped() const { return stopped_; }
  // The records that reached the file so far (those that a stop, or a
  // failed write and its cut-back, left in it).
  int64_t records_out() const { return records_out_; }
  // The record just handed over holds k line feeds of its own (a DAM item
  // can hold one): so many line ends among the gathered bytes end no record.
  void inner_lines(std::size_t k) { inner_ += k; }
  // Those the gathered bytes hold so far.
  std::size_t inner() const { return inner_; }
  bool flush();
  // From now on a flush hands the gathered block to t, and the records
  // gather in the block it gives back; with nullptr, once t has written
  // every block it took, they go to the file from here again. Meanwhile
  // only t writes to the file (failed() and stopped() may be asked).
  void hand_blocks_to(BlockTaker* t);
  // The block the records gather in.
  char* block() { return buf_; }
  // Writes n bytes at p as a flush writes what it gathered (nothing is
  // gathered meanwhile), whole records that hold `inner` line feeds of their
  // own; false once a write failed.
  bool write_block(const char* p, std::size_t n, std::size_t inner = 0);
  // Flushes and closes; true when every byte was written and the close went well.
  bool close();

 private:
  // Closes what is open and forgets what it wrote, before a file is opened.
  void start_over();

  // After a write the file took only part of: back to its last whole line.
  void cut_back();

  FileSystem* fs_ = nullptr;
  FileHandle h_ = NO_FILE;
  BlockTaker* taker_ = nullptr;
  // Set by whoever writes the blocks, asked by whoever gathers them.
  std::atomic<bool> failed_{false};
  std::atomic<bool> stopped_{false};
  bool from_start_ = false;  // the file began empty: its size is known
  int64_t records_out_ = 0;
  int64_t out_ = 0;        // the bytes that reached the file
  int64_t whole_ = 0;      // ... up to the end of the last whole record among them
  std::size_t inner_ = 0;  // line feeds inside the gathered records
  std::size_t len_ = 0;
  std::size_t asked_ = 0;
  char own_[BUFFER];
  char* buf_ = own_;               // own_, or the area of capture()
  std::size_t cap_ = FIRST_BLOCK;  // bytes gathered before they go out
  bool pieces_ = false;            // a pipe: cap_ is its whole piece
};

}  // namespace lumo
