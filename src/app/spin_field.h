// The integer spin field: a number held as text, stepped by its arrows and
// the Up and Down keys within [minimum, maximum].
//
// Typing accepts only digits, the plus and minus signs, the locale's decimal
// separator and control characters (Backspace, Ctrl+V, ...); any other
// character and Enter are refused with a beep. Pasting puts any text in. The
// number is brought into range only when the keyboard focus leaves the field;
// text that does not convert stays as it is. Value() reads the text as a
// 32-bit integer, or the minimum when it does not convert, without bringing
// it into range. GUI thread only.

#ifndef VARNOLT_APP_SPIN_FIELD_H_
#define VARNOLT_APP_SPIN_FIELD_H_

#include <QAbstractSpinBox>
#include <QString>
#include <cstdint>
#include <optional>

namespace app {

// The whole of `text` as a decimal 32-bit integer (surrounding spaces and a
// sign allowed), or nothing when it does not convert.
std::optional<std::int32_t> ParseInt32(const QString& text);

class SpinField : public QAbstractSpinBox {
 public:
  SpinField(QWidget* parent, int minimum, int maximum);

  QString Text() const;
  void SetText(const QString& text);
  std::int32_t Value() const;

  void stepBy(int steps) override;

 protected:
  StepEnabled stepEnabled() const override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool AcceptsTyped(QChar c) const;

  int minimum_;
  int maximum_;
};

}  // namespace app

#endif  // VARNOLT_APP_SPIN_FIELD_H_
