/*
 * Adds painting and input behaviour to Qt's widgets. PointerEvents and AccessKey are event
 * filters, which get an event before its target does: the first swallows the mouse buttons of one
 * control and turns them into signals, the second watches the whole application for its key.
 */
#include "app/controls.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <qdrawutil.h>

namespace app {

void Picture::SetImage(QImage image) {
  image_ = std::move(image);
  update();
}

void Picture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

PointerEvents::PointerEvents(QWidget* control) : QObject(control), control_(control) {
  control->installEventFilter(this);
}

bool PointerEvents::eventFilter(QObject* watched, QEvent* event) {
  if (watched != control_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      // A press of another button clears the flag, so pressing the right button while the left is
      // held cancels the click.
      left_pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
      emit mouseDown();
      return true;
    }
    case QEvent::MouseButtonDblClick:
      left_pressed_ = false;
      emit mouseDown();
      return true;
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return true;
      const bool click = left_pressed_ && control_->rect().contains(mouse->position().toPoint());
      left_pressed_ = false;
      if (click) emit clicked();
      return true;
    }
    default:
      return false;
  }
}

AccessKey::AccessKey(QAbstractButton* button, QChar key)
    : QObject(button), button_(button), key_(key) {
  // Qt's own mnemonic would match either case; the underline stays.
  button->setShortcut(QKeySequence());
  qApp->installEventFilter(this);
}

bool AccessKey::eventFilter(QObject* watched, QEvent* event) {
  // The widget test makes the cast to QWidget below valid: an application-wide filter also sees
  // events sent to other objects.
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Shift is left out of the test, since typing a capital may need it; the text comparison below
  // then tells the cases apart.
  const bool alt_only = (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier |
                                            Qt::MetaModifier)) == Qt::AltModifier;
  if (!alt_only || key->text() != QString(key_)) return false;
  if (static_cast<QWidget*>(watched)->window() != button_->window()) return false;
  if (!button_->isVisible() || !button_->isEnabled()) return false;
  button_->click();
  return true;
}

void GroupBoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
  if (element != PE_FrameGroupBox) return QProxyStyle::drawPrimitive(element, option, painter, widget);
  // A caption stands above the frame's top line, as the base style puts it.
  const auto* box = qobject_cast<const QGroupBox*>(widget);
  const int caption = box != nullptr && !box->title().isEmpty() ? option->fontMetrics.height() : 0;
  qDrawShadeRect(painter, option->rect.adjusted(0, caption, 0, 0), option->palette, true, 1, 0);
}

QStyle* SharedGroupBoxStyle() {
  // QWidget::setStyle() takes no ownership, so one object can serve many boxes and is never
  // deleted here.
  static QStyle* const style = new GroupBoxStyle;
  return style;
}

}  // namespace app
