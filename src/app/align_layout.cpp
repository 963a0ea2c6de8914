/*
 * Places controls by cutting strips off a shrinking rectangle: Arrange() starts from the parent's
 * inner area, Place() takes the tops, bottoms and lefts off it in turn, and the client gets what
 * is left. A resize of the parent starts this through an event filter. A splitter drag resizes the
 * control on its left and calls Arrange(), which moves the bar too if it was added as
 * left-aligned.
 */
#include "app/align_layout.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace app {
namespace {

constexpr int kSplitterMinSize = 30;

// The free part of the parent's inner area while the groups are placed.
struct Space {
  int left, top, right, bottom;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// The smallest key is placed first, nearest its edge. Bottoms use the negated lower edge: one
// ending at 672 gets -672 and goes before one ending at 613. Equal keys keep the order in which
// the controls were added.
void SortByPosition(std::vector<QWidget*>& widgets, Align align) {
  auto key = [align](const QWidget* w) {
    switch (align) {
      case Align::kBottom: return -(w->y() + w->height());
      case Align::kLeft: return w->x();
      default: return w->y();
    }
  };
  std::stable_sort(widgets.begin(), widgets.end(),
                   [&](const QWidget* a, const QWidget* b) { return key(a) < key(b); });
}

void Place(QWidget* w, Align align, Space& space) {
  switch (align) {
    case Align::kTop:
      w->setGeometry(space.left, space.top, space.width(), w->height());
      space.top += w->height();
      break;
    case Align::kBottom:
      space.bottom -= w->height();
      w->setGeometry(space.left, space.bottom, space.width(), w->height());
      break;
    case Align::kLeft:
      w->setGeometry(space.left, space.top, w->width(), space.height());
      space.left += w->width();
      break;
    case Align::kClient:
      w->setGeometry(space.left, space.top, space.width(), space.height());
      break;
    case Align::kNone:
      break;
  }
}

}  // namespace

AlignLayout::AlignLayout(QWidget* parent, QMargins inner_margins)
    : QObject(parent), parent_(parent), inner_margins_(inner_margins) {
  // Of() finds the layout by this name; the class has no Q_OBJECT of its own, so no other direct
  // child of the parent may carry it.
  setObjectName(QStringLiteral("AlignLayout"));
  parent->installEventFilter(this);
}

AlignLayout* AlignLayout::Of(const QWidget* parent) {
  return parent->findChild<AlignLayout*>(QStringLiteral("AlignLayout"),
                                         Qt::FindDirectChildrenOnly);
}

void AlignLayout::Add(QWidget* child, Align align) { items_.push_back({child, align}); }

Align AlignLayout::AlignmentOf(const QWidget* child) const {
  for (const Item& item : items_) {
    if (item.widget == child) return item.align;
  }
  return Align::kNone;
}

void AlignLayout::Arrange() {
  const QRect inner = parent_->rect().marginsRemoved(inner_margins_);
  // QRect::right() is left + width - 1, so the exclusive edges are computed from the sizes: left 2
  // and width 405 give 407.
  Space space{inner.left(), inner.top(), inner.left() + inner.width(),
              inner.top() + inner.height()};
  for (Align align : {Align::kTop, Align::kBottom, Align::kLeft, Align::kClient}) {
    std::vector<QWidget*> group;
    for (const Item& item : items_) {
      // isHidden() is false for a child that merely waits for its window to be shown, so an
      // arrangement before the first show counts it too.
      if (item.align == align && !item.widget->isHidden()) group.push_back(item.widget);
    }
    SortByPosition(group, align);
    for (QWidget* w : group) Place(w, align, space);
  }
}

bool AlignLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent_ && event->type() == QEvent::Resize) Arrange();
  return false;
}

Splitter::Splitter(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::SplitHCursor);
}

void Splitter::paintEvent(QPaintEvent*) {
  // Beveled: a light edge on the left, a dark one on the right.
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(0, 0, 0, height() - 1);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

QWidget* Splitter::FindResizedControl() const {
  const AlignLayout* layout = AlignLayout::Of(parentWidget());
  if (layout == nullptr) return nullptr;
  for (QWidget* sibling : parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (sibling != this && layout->AlignmentOf(sibling) == Align::kLeft &&
        sibling->x() + sibling->width() == x() && !sibling->isHidden()) {
      return sibling;
    }
  }
  return nullptr;
}

int Splitter::ClientWidth() const {
  // Needs no null test: it is called only after FindResizedControl() has found a control through
  // the same layout.
  const AlignLayout* layout = AlignLayout::Of(parentWidget());
  for (QWidget* sibling : parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (layout->AlignmentOf(sibling) == Align::kClient && !sibling->isHidden()) {
      return sibling->width();
    }
  }
  return 0;
}

void Splitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  resized_ = FindResizedControl();
  if (resized_ == nullptr) return;
  // Global coordinates, because the bar moves under the pointer during the drag and its local ones
  // would shift with it.
  press_x_ = qRound(event->globalPosition().x());
  start_width_ = resized_->width();
  // Widths 409 and 440 allow up to 409 + 440 - 30 = 819; std::max keeps the upper limit from
  // falling below the lower one, which std::clamp requires.
  max_width_ = std::max(kSplitterMinSize, start_width_ + ClientWidth() - kSplitterMinSize);
}

void Splitter::mouseMoveEvent(QMouseEvent* event) {
  if (resized_ == nullptr) return;
  const int width = start_width_ + qRound(event->globalPosition().x()) - press_x_;
  resized_->resize(std::clamp(width, kSplitterMinSize, max_width_), resized_->height());
  AlignLayout::Of(parentWidget())->Arrange();
}

void Splitter::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) resized_ = nullptr;
}

}  // namespace app
