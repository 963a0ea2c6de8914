// The window's form description: every control with its name, kind, parent,
// alignment, designed place and size (pixels at 96 dpi), caption, settings and
// tab order, as one table; BuildForm() makes the controls from it. Also the
// rule by which the window resizes its panes and message panel.
//
// Captions are UTF-8. The table's order is the creation order, so a control
// is drawn over the siblings that come before it; every control paints its
// own background, so where controls overlap only the later one shows.

#ifndef VARNOLT_APP_FORM_H_
#define VARNOLT_APP_FORM_H_

#include <QHash>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QWidget>
#include <span>

#include "app/align_layout.h"

namespace app {

// The maker's web site, without a scheme.
inline constexpr char kMakerSite[] = "varnolt.example";

enum class Kind {
  kGroupBox,
  kMemo,
  kButton,
  kCheckBox,
  kSpinField,  // caption is the initial text; range 1 to 100
  kLabel,      // sized to its caption
  kLink,       // a label in maroon, underlined, with a hand cursor
  kStaticText, // centred lines wrapped at word boundaries
  kPicture,
  kSplitter,
};

inline constexpr QRgb kNoColour = 0;
inline constexpr int kNoTab = -1;

struct ControlRow {
  const char* name;
  Kind kind;
  const char* parent;  // nullptr for the window
  Align align;
  QRect bounds;
  const char* caption = "";  // "{site}" stands for kMakerSite
  int tab = kNoTab;          // order among the parent's tab stops
  QRgb colour = kNoColour;   // background, for group boxes
  int font_pixels = 0;       // 0 inherits the window's font
  bool checked = false;
};

// The window's controls, in the order they are made.
std::span<const ControlRow> MainFormRows();

// The window's designed client size; its outer size on the designing system
// was 863 x 699, a frame of 4 pixels around and a title bar of 23 included.
inline constexpr QSize kClientSize{855, 672};
inline constexpr QPoint kDesignedPosition{213, 120};

// The window's font, Georgia where installed, else a serif with Cyrillic.
QFont WindowFont(int pixels);

// Makes the controls of `rows` as children of `window`, arranges the aligned
// ones and links the tab stops in order. Returns the controls by name.
QHash<QString, QWidget*> BuildForm(QWidget* window, std::span<const ControlRow> rows);

// What FormResize sets for a window whose outer width is W.
struct ResizeFigures {
  int pane_width;  // GroupBox2 and GroupBox3
  int go_left;     // bGo
  int box_width;
  int box_left;
  int hide_left;   // bHide
  int text_width;  // s1
  bool operator==(const ResizeFigures&) const = default;
};
ResizeFigures FormResizeFigures(int outer_width);

}  // namespace app

#endif  // VARNOLT_APP_FORM_H_
