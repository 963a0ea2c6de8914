#include "app/jpeg.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

namespace app {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JumpOut(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings (a picture cut short, say) are not errors; nobody reads stderr.
void IgnoreMessage(j_common_ptr) {}

// libjpeg's state for one picture. The methods that call into libjpeg hold
// no C++ objects with destructors in their frames, so the long jump back
// into them from JumpOut skips nothing.
class Decompressor {
 public:
  explicit Decompressor(const QByteArray& bytes) {
    info_.err = jpeg_std_error(&errors_.base);
    errors_.base.error_exit = JumpOut;
    errors_.base.output_message = IgnoreMessage;
    errors_.message[0] = '\0';
    jpeg_create_decompress(&info_);
    source_ = reinterpret_cast<const unsigned char*>(bytes.constData());
    source_size_ = static_cast<unsigned long>(bytes.size());
  }
  ~Decompressor() { jpeg_destroy_decompress(&info_); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  // Reads the header and starts decoding to RGB; false on an error.
  bool Start() {
    if (setjmp(errors_.jump) != 0) return false;
    jpeg_mem_src(&info_, source_, source_size_);
    jpeg_read_header(&info_, TRUE);
    info_.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info_);
    return true;
  }

  int width() const { return static_cast<int>(info_.output_width); }
  int height() const { return static_cast<int>(info_.output_height); }

  // Decodes every row into `bits`, rows `stride` bytes apart; false on an
  // error. REQUIRES: Start() succeeded; `bits` holds height() rows.
  bool ReadRows(unsigned char* bits, qsizetype stride) {
    if (setjmp(errors_.jump) != 0) return false;
    while (info_.output_scanline < info_.output_height) {
      JSAMPROW row = bits + stride * info_.output_scanline;
      jpeg_read_scanlines(&info_, &row, 1);
    }
    jpeg_finish_decompress(&info_);
    return true;
  }

  const char* message() const { return errors_.message; }

 private:
  jpeg_decompress_struct info_{};
  ErrorManager errors_{};
  const unsigned char* source_ = nullptr;
  unsigned long source_size_ = 0;
};

}  // namespace

QImage DecodeJpeg(const QByteArray& bytes) {
  Decompressor decompressor(bytes);
  if (!decompressor.Start()) throw JpegError(decompressor.message());
  QImage image(decompressor.width(), decompressor.height(), QImage::Format_RGB888);
  if (image.isNull()) throw JpegError("The picture is too large to hold in memory");
  if (!decompressor.ReadRows(image.bits(), image.bytesPerLine())) {
    throw JpegError(decompressor.message());
  }
  return image;
}

}  // namespace app
