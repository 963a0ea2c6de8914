// Edge alignment of child controls, the way the window is designed: a control
// aligned top or bottom spans the full width of its parent's inner area along
// that edge, one aligned left spans the height that the top and bottom strips
// leave, one aligned client fills what remains, and an unaligned control keeps
// its own place and size. Aligned controls keep their own height (top,
// bottom) or width (left), so changing that size and calling Arrange() moves
// the others. Splitter resizes the left-aligned control it touches.
//
// Positions are pixels of the parent's coordinate system. GUI thread only.

#ifndef VARNOLT_APP_ALIGN_LAYOUT_H_
#define VARNOLT_APP_ALIGN_LAYOUT_H_

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QWidget>
#include <vector>

namespace app {

enum class Align { kNone, kTop, kBottom, kLeft, kClient };

class AlignLayout : public QObject {
 public:
  // Arranges the aligned children of `parent` within its rectangle less
  // `inner_margins` whenever `parent` is resized. Owned by `parent`.
  AlignLayout(QWidget* parent, QMargins inner_margins);

  // The layout of `parent`, or nullptr when it has none.
  static AlignLayout* Of(const QWidget* parent);

  // REQUIRES: `child` is a child of the parent; each child is added once.
  void Add(QWidget* child, Align align);
  // kNone for a child that was never added.
  Align AlignmentOf(const QWidget* child) const;

  // Places every aligned child that is not hidden. Tops come first, then
  // bottoms, lefts and the client, each group in order of its current
  // position (topmost, bottommost, leftmost first).
  void Arrange();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Item {
    QWidget* widget;
    Align align;
  };
  QWidget* parent_;
  QMargins inner_margins_;
  std::vector<Item> items_;
};

// A bar between a left-aligned control and the client control. Dragging it
// changes the width of the left-aligned sibling whose right edge touches it,
// at least 30 pixels left to either side, and rearranges the parent.
class Splitter : public QWidget {
 public:
  explicit Splitter(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* FindResizedControl() const;
  int ClientWidth() const;

  QWidget* resized_ = nullptr;
  int press_x_ = 0;
  int start_width_ = 0;
  int max_width_ = 0;
};

}  // namespace app

#endif  // VARNOLT_APP_ALIGN_LAYOUT_H_
