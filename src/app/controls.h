// Small pieces the window's controls need beyond Qt's own widgets:
//  - Picture: shows an image unscaled at its top-left corner; the rest of
//    the control shows its parent's background.
//  - PointerEvents: reports a control's mouse-downs (every press of any
//    button, each press of a double click included) and clicks (the left
//    button released over the control after a press on it; the second press
//    of a double click starts no click).
//  - AccessKey: presses a button when Alt is held with one exact character,
//    case included, wherever the focus is in the button's window, without
//    moving the focus.
//  - GroupBoxStyle: group boxes framed by an etched line with nothing painted
//    inside it, so that the controls on a box, which paint their own
//    background, show no patch of another shade around them.
// GUI thread only.

#ifndef VARNOLT_APP_CONTROLS_H_
#define VARNOLT_APP_CONTROLS_H_

#include <QAbstractButton>
#include <QImage>
#include <QObject>
#include <QProxyStyle>
#include <QWidget>

namespace app {

class Picture : public QWidget {
 public:
  explicit Picture(QWidget* parent) : QWidget(parent) {}
  void SetImage(QImage image);
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

class PointerEvents : public QObject {
  Q_OBJECT
 public:
  // Watches `control`; owned by it.
  explicit PointerEvents(QWidget* control);

 signals:
  void mouseDown();
  void clicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* control_;
  bool left_pressed_ = false;
};

class AccessKey : public QObject {
 public:
  // Watches the application's key presses; owned by `button`.
  AccessKey(QAbstractButton* button, QChar key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAbstractButton* button_;
  QChar key_;
};

class GroupBoxStyle : public QProxyStyle {
 public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

// The one GroupBoxStyle of the program, for QWidget::setStyle; it lives as
// long as the program. REQUIRES: a QApplication exists.
QStyle* SharedGroupBoxStyle();

}  // namespace app

#endif  // VARNOLT_APP_CONTROLS_H_
