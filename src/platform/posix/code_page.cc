// Shift JIS to UTF-8 through the C library's converter (iconv).
#include "platform/code_page.h"

#include <iconv.h>

namespace lumo {

namespace {

iconv_t converter(void* state) { return static_cast<iconv_t>(state); }

}  // namespace

Cp932Decoder::Cp932Decoder() {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd != reinterpret_cast<iconv_t>(-1)) state_ = cd;
}

Cp932Decoder::~Cp932Decoder() {
  if (state_ != nullptr) iconv_close(converter(state_));
}

std::size_t Cp932Decoder::decode(const char* in, std::size_t n, char* out) {
  if (state_ == nullptr || n == 0 || n > 2) return 0;
  iconv_t cd = converter(state_);
  char src[2] = {in[0], n > 1 ? in[1] : '\0'};
  char* ip = src;
  char* op = out;
  std::size_t il = n, ol = 8;
  // Drops whatever state an earlier failed call left in the converter.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // A lead byte without its second byte fails here and gives 0, not part of a character.
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return 0;
  // ol is the room left of the 8 bytes out must have: 5 left means 3 written.
  return 8 - ol;
}

}  // namespace lumo
