/*
 * Keeps the number only as the line edit's text and parses it afresh whenever a value is needed.
 * Keys are filtered before the base class sees them, steps write a clamped number back, and losing
 * the focus clamps a number that was typed or pasted.
 */
#include "app/spin_field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <algorithm>

namespace app {

std::optional<std::int32_t> ParseInt32(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

SpinField::SpinField(QWidget* parent, int minimum, int maximum)
    : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum) {
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

QString SpinField::Text() const { return lineEdit()->text(); }

void SpinField::SetText(const QString& text) { lineEdit()->setText(text); }

std::int32_t SpinField::Value() const { return ParseInt32(Text()).value_or(minimum_); }

void SpinField::stepBy(int steps) {
  // The sum is 64-bit because 2147483647 + 1 would overflow an int. In a field of 1 to 100, "500"
  // stepped down is 499, stored as 100; unreadable text counts as 1 and steps up to 2.
  const std::int64_t stepped = std::int64_t{Value()} + steps;
  SetText(QString::number(std::clamp<std::int64_t>(stepped, minimum_, maximum_)));
}

QAbstractSpinBox::StepEnabled SpinField::stepEnabled() const {
  // Both arrows stay enabled at the limits, where stepBy clamps.
  return StepUpEnabled | StepDownEnabled;
}

bool SpinField::AcceptsTyped(QChar c) const {
  // Must precede the control character test, which would let both through.
  if (c == u'\r' || c == u'\n') return false;
  if (c.unicode() < 0x20) return true;
  if (c >= u'0' && c <= u'9') return true;
  return c == u'+' || c == u'-' || QString(c) == QLocale().decimalPoint();
}

void SpinField::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up: stepBy(1); return;
    case Qt::Key_Down: stepBy(-1); return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return;  // a single-line edit has no pages
    case Qt::Key_Return:
    case Qt::Key_Enter: QApplication::beep(); return;
    default: break;
  }
  // With Ctrl held the key is a control character (Ctrl+V pastes), whatever
  // text the platform attaches.
  const QString text = event->text();
  const bool control = event->modifiers() & Qt::ControlModifier;
  if (!control && !text.isEmpty() && !AcceptsTyped(text.front())) {
    QApplication::beep();
    return;
  }
  QAbstractSpinBox::keyPressEvent(event);
}

void SpinField::focusOutEvent(QFocusEvent* event) {
  if (const auto value = ParseInt32(Text())) {
    const int bounded = std::clamp<std::int32_t>(*value, minimum_, maximum_);
    if (bounded != *value) SetText(QString::number(bounded));
  }
  QAbstractSpinBox::focusOutEvent(event);
}

// An ignored wheel event goes on to the parent, so scrolling over the field leaves its number
// alone.
void SpinField::wheelEvent(QWheelEvent* event) { event->ignore(); }

}  // namespace app
