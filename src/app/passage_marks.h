// The passages a comparison found, marked in a pane: the passages' background
// tinted, a counterpart marked more strongly for a moment, and the steps from
// passage to passage.
//
// Only what the pane shows is marked (its extra selections, renewed as it
// scrolls or resizes), so a pane of many megabytes with passages all over it
// costs no more to mark than a short one. Positions are the pane document's.
// GUI thread only.

#ifndef VARNOLT_APP_PASSAGE_MARKS_H_
#define VARNOLT_APP_PASSAGE_MARKS_H_

#include <QColor>
#include <QObject>
#include <QTimer>
#include <optional>
#include <vector>

#include "app/pane_text.h"
#include "app/panes.h"
#include "engine/matches.h"

namespace app {

// Readable on the pane's white and unlike the selection's colour.
inline const QColor kPassageColor{255, 236, 150};
inline const QColor kCounterpartColor{255, 170, 70};
// How long a counterpart stays marked strongly.
constexpr int kCounterpartMilliseconds = 1500;

// Characters [begin, end) of a pane's document.
struct PaneSpan {
  int begin = 0;
  int end = 0;
  bool operator==(const PaneSpan&) const = default;
};

// A passage of one pane, and its counterpart's span in the other pane.
struct PanePassage {
  PaneSpan span;
  PaneSpan counterpart;
  bool operator==(const PanePassage&) const = default;
};

// `passages` (of the Text behind `own`, with counterparts in the Text behind
// `other`) in document positions.
std::vector<PanePassage> ToPanePassages(const std::vector<udShingles::Passage>& passages,
                                        const PanePositions& own, const PanePositions& other);

class PassageMarks : public QObject {
  Q_OBJECT

 public:
  explicit PassageMarks(Pane* pane);

  // Marks `passages` (in order of position, not overlapping), dropping any
  // marks before.
  void Show(std::vector<PanePassage> passages);
  void Clear();
  const std::vector<PanePassage>& passages() const { return passages_; }

  // The passage that holds `position` (its end included), or null.
  const PanePassage* At(int position) const;
  // The first passage that starts after `position`, or before it; each goes
  // round from the last passage to the first. Null when there is none.
  const PanePassage* Next(int position) const;
  const PanePassage* Previous(int position) const;

  // Puts the caret at the start of `span`, scrolls it into the middle of the
  // pane (and sideways into view) and marks it strongly for
  // kCounterpartMilliseconds.
  void Flash(PaneSpan span);

 private:
  void MarkShownPart();
  bool eventFilter(QObject* watched, QEvent* event) override;

  Pane* pane_;
  std::vector<PanePassage> passages_;
  std::optional<PaneSpan> flashed_;
  QTimer flash_end_;
};

}  // namespace app

#endif  // VARNOLT_APP_PASSAGE_MARKS_H_
