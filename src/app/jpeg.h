// Decoding of JPEG pictures (baseline or progressive) with libjpeg's own API.
//
// libjpeg's default error handler ends the process; here a damaged picture is
// an error the caller can handle. Thread-safe: every call has its own state.

#ifndef VARNOLT_APP_JPEG_H_
#define VARNOLT_APP_JPEG_H_

#include <QByteArray>
#include <QImage>
#include <stdexcept>

namespace app {

class JpegError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Returns the picture held in `bytes` as an RGB image of its own size.
// Throws JpegError, carrying libjpeg's message, when it cannot be decoded.
QImage DecodeJpeg(const QByteArray& bytes);

}  // namespace app

#endif  // VARNOLT_APP_JPEG_H_
