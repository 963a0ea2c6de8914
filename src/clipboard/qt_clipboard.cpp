/*
 * Fits Qt's MIME clipboard to the lock-and-block protocol of Clipboard. Locking copies the current
 * text into a member buffer and returns a view of it. Setting gathers data in replacement_, and
 * Qt's clipboard changes only when Close publishes that object.
 */
#include "clipboard/qt_clipboard.h"

#include <algorithm>

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include "text/cp1251.h"

namespace clipboard {
namespace {

std::string Encode(std::u16string_view units) {
  return cp1251::FromUtf16(units, cp1251::Composition::kCompose);
}

QByteArray BytesOf(Block& block) {
  const std::span<char> bytes = block.bytes();
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

QtClipboard::QtClipboard() : clipboard_(QGuiApplication::clipboard()) {}

// Defined here because deleting replacement_ needs the complete QMimeData, which the header only
// declares.
QtClipboard::~QtClipboard() = default;

void QtClipboard::Close() {
  unicode_text_.clear();
  text_.clear();
  // setMimeData takes ownership, hence release(). That also leaves replacement_ null, so a later
  // session that sets nothing publishes nothing.
  if (replacement_) clipboard_->setMimeData(replacement_.release());
}

std::optional<std::u16string> QtClipboard::Text() const {
  const QMimeData* data = clipboard_->mimeData();
  if (data == nullptr || !data->hasText()) return std::nullopt;
  return data->text().toStdU16String();
}

std::optional<std::u16string_view> QtClipboard::LockUnicodeText() {
  std::optional<std::u16string> text = Text();
  if (!text) return std::nullopt;
  unicode_text_ = std::move(*text);
  unicode_text_.push_back(u'\0');
  // The view refers to the member, not to the local copy, and holds until the next lock or Close.
  return unicode_text_;
}

std::optional<std::string_view> QtClipboard::LockText() {
  const std::optional<std::u16string> text = Text();
  if (!text) return std::nullopt;
  text_ = Encode(*text);
  text_.push_back('\0');
  return text_;
}

std::unique_ptr<Block> QtClipboard::NewBlock(std::size_t size) {
  return std::make_unique<HeapBlock>(size);
}

void QtClipboard::Empty() { replacement_ = std::make_unique<QMimeData>(); }

QMimeData& QtClipboard::Replacement() {
  // Lets a setter work without a preceding Empty, and lets both setters fill the same object.
  if (!replacement_) Empty();
  return *replacement_;
}

void QtClipboard::SetText(std::unique_ptr<Block> block) {
  QByteArray bytes = BytesOf(*block);
  const qsizetype zero = bytes.indexOf('\0');
  // The bytes "ab", zero, "xy" are published as "ab"; without a zero, indexOf gives -1 and all
  // bytes stay.
  if (zero >= 0) bytes.truncate(zero);
  const std::u16string text =
      cp1251::ToUtf16(std::string_view(bytes.constData(), bytes.size()));
  Replacement().setText(QString::fromStdU16String(text));
  Replacement().setData(kTextMimeType, bytes);
}

void QtClipboard::SetLocale(std::unique_ptr<Block> block) {
  Replacement().setData(kLocaleMimeType, BytesOf(*block));
}

std::size_t QtClipboard::ConvertedSize(std::u16string_view units) {
  return Encode(units).size();
}

std::size_t QtClipboard::Convert(std::u16string_view units,
                                 std::span<char> out) {
  const std::string bytes = Encode(units);
  // Nothing is written when the result does not fit.
  if (bytes.size() > out.size()) return 0;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return bytes.size();
}

}  // namespace clipboard
