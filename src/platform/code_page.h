// The system's table of Shift JIS (code page 932) characters, as UTF-8. The
// console asks it once for every code and keeps the answers.
#pragma once

#include <cstddef>

namespace lumo {

class Cp932Decoder {
 public:
  Cp932Decoder();
  ~Cp932Decoder();
  Cp932Decoder(const Cp932Decoder&) = delete;
  Cp932Decoder& operator=(const Cp932Decoder&) = delete;

  // The UTF-8 bytes of the one- or two-byte code at in (n bytes) into out
  // (at least 8 bytes); their number, 0 when the code stands for no
  // character or the system has no such table.
  std::size_t decode(const char* in, std::size_t n, char* out);

 private:
  void* state_ = nullptr;  // the system's converter
};

}  // namespace lumo
