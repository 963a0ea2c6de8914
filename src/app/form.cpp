/*
 * Builds the window's controls from a constant table. BuildForm() walks the rows once: it makes
 * the control, gives it its font and bounds, registers an aligned one with its parent's
 * AlignLayout and keeps it under its name. A parent is looked up among the controls already made,
 * so a group box's row must come before those of its children. The tab order is set last, when the
 * controls exist. FormResizeFigures() stands apart: it computes positions and widths from an outer
 * width and touches no control.
 */
#include "app/form.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "app/controls.h"
#include "app/panes.h"
#include "app/spin_field.h"

namespace app {
namespace {

using A = Align;
using K = Kind;

// Group boxes place their aligned children below the caption line (16
// pixels) within a 2-pixel edge.
constexpr QMargins kGroupBoxInner{2, 18, 2, 2};
constexpr QRgb kBannerOrange = qRgb(243, 166, 36);
constexpr QRgb kAdvertOrange = qRgb(245, 182, 75);
constexpr QRgb kLinkMaroon = qRgb(128, 0, 0);
constexpr int kShingleMin = 1;
constexpr int kShingleMax = 100;

// clang-format off
constexpr ControlRow kMainForm[] = {
  {"Splitter1", K::kSplitter,  nullptr,     A::kLeft,   {409, 114,   6, 423}},
  {"GroupBox1", K::kGroupBox,  nullptr,     A::kTop,    {  0,   0, 855,  73}, "", 0, kBannerOrange},
  {"Image1",    K::kPicture,   "GroupBox1", A::kNone,   {  2,   9, 851,  62}},
  {"GroupBox2", K::kGroupBox,  nullptr,     A::kLeft,   {  0, 114, 409, 423}, "", 1},
  {"GroupBox6", K::kGroupBox,  "GroupBox2", A::kBottom, {  2, 376, 405,  45}, "", 0},
  {"bLoad1",    K::kButton,    "GroupBox6", A::kNone,   {  8,  14, 169,  25}, "Загрузить текст..", 0},
  {"Memo1",     K::kMemo,      "GroupBox2", A::kClient, {  2,  18, 405, 358}, "", 1},
  {"GroupBox3", K::kGroupBox,  nullptr,     A::kClient, {415, 114, 440, 423}, "", 2},
  {"GroupBox7", K::kGroupBox,  "GroupBox3", A::kBottom, {  2, 376, 436,  45}, "", 0},
  {"bLoad2",    K::kButton,    "GroupBox7", A::kNone,   {  8,  14, 161,  25}, "Загрузить текст..", 0},
  {"Memo2",     K::kMemo,      "GroupBox3", A::kClient, {  2,  18, 436, 358}, "", 1},
  {"GroupBox4", K::kGroupBox,  nullptr,     A::kBottom, {  0, 613, 855,  59}, " Сравнение ", 3},
  {"sShLen",    K::kLabel,     "GroupBox4", A::kNone,   {416,  24,  96,  16}, "Длина шингла"},
  {"bStops",    K::kCheckBox,  "GroupBox4", A::kNone,   { 16,  24, 185,  17}, "Отбрасывать стоп-слова", 0},
  {"bLemma",    K::kCheckBox,  "GroupBox4", A::kNone,   {208,  24, 145,  17}, "Лемматизировать*", 1, kNoColour, 0, true},
  {"bGo",       K::kButton,    "GroupBox4", A::kNone,   {688,  16, 155,  33}, "&Сравнить", 2, kNoColour, 19},
  {"eShLen",    K::kSpinField, "GroupBox4", A::kNone,   {360,  20,  49,  26}, "5", 3},
  {"bHTML",     K::kCheckBox,  "GroupBox4", A::kNone,   {520,  24, 153,  17}, "Отбрасывать HTML", 4, kNoColour, 0, true},
  {"GroupBox5", K::kGroupBox,  nullptr,     A::kBottom, {  0, 537, 855,  76}, " Софт от {site} ", 4, kAdvertOrange},
  {"Label1",    K::kLink,      "GroupBox5", A::kNone,   { 16,  24, 664,  16},
   "- Нужно сделать сотню читабельных уникальных текстов из одного? - Quenbrook в помощь!"},
  {"Label2",    K::kLink,      "GroupBox5", A::kNone,   { 16,  48, 720,  16},
   "- Нужен пакетный контроль качества \"размноженных\" статей? - Varnolt Pro экономит деньги и время!"},
  {"Box",       K::kGroupBox,  nullptr,     A::kNone,   {176, 216, 553, 185}, "", 5},
  {"bHide",     K::kButton,    "Box",       A::kNone,   {448, 144,  83,  25}, "OK", 0},
  {"s1",        K::kStaticText,"Box",       A::kNone,   { 16,  64,   4,   4}, "", 1},
  {"GroupBox8", K::kGroupBox,  nullptr,     A::kTop,    {  0,  73, 855,  41}, "", 6},
  {"Label3",    K::kLabel,     "GroupBox8", A::kNone,   {  8,  16, 770,  16},
   "Внимание! Сравниваемые тексты должны содержать большее кол-во слов, чем длина шингла (без учета стоп-слов)!"},
};
// clang-format on

QString CaptionOf(const ControlRow& row) {
  return QString::fromUtf8(row.caption).replace(QStringLiteral("{site}"), QLatin1String(kMakerSite));
}

// The colour shows because BuildForm() turns on autoFillBackground, which paints with the Window
// role. Controls on the widget inherit the palette, so the links on an orange box are filled with
// the same orange.
void SetBackgroundColour(QWidget* widget, QRgb colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, QColor(colour));
  widget->setPalette(palette);
}

QWidget* MakeLink(const QString& caption, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(kLinkMaroon));
  label->setPalette(palette);
  // A row with its own font size would have this font replaced in BuildForm() and lose the
  // underline; the link rows set none.
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

QWidget* MakeMemo(QWidget* parent) {
  auto* memo = new Pane(parent);
  memo->setFrameShape(QFrame::NoFrame);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves on to the next control instead of typing a tab character, so the pane does not trap
  // the keyboard.
  memo->setTabChangesFocus(true);
  return memo;
}

QWidget* MakeControl(const ControlRow& row, QWidget* parent) {
  const QString caption = CaptionOf(row);
  switch (row.kind) {
    case K::kGroupBox: {
      auto* box = new QGroupBox(caption, parent);
      box->setStyle(SharedGroupBoxStyle());
      if (row.colour != kNoColour) SetBackgroundColour(box, row.colour);
      // Owned by the box. BuildForm() uses AlignLayout::Of() on the parent without a null test, so
      // a box needs its layout before its children are made. The margins explain the table's
      // figures: a box 409 by 423 leaves a width of 405 and the rows from 18 to 421; a 45-pixel
      // bottom strip starts at 376, and the memo gets 376 - 18 = 358.
      new AlignLayout(box, kGroupBoxInner);
      return box;
    }
    case K::kMemo: return MakeMemo(parent);
    case K::kButton: {
      auto* button = new QPushButton(caption, parent);
      // A focused button is clicked by Return and Enter as well as by Space.
      button->setAutoDefault(true);
      return button;
    }
    case K::kCheckBox: {
      auto* box = new QCheckBox(caption, parent);
      box->setChecked(row.checked);
      return box;
    }
    case K::kSpinField: {
      auto* field = new SpinField(parent, kShingleMin, kShingleMax);
      // For this kind the caption holds the starting text, "5" in the table.
      field->SetText(caption);
      return field;
    }
    case K::kLabel: return new QLabel(caption, parent);
    case K::kLink: return MakeLink(caption, parent);
    case K::kStaticText: {
      auto* text = new QLabel(caption, parent);
      text->setWordWrap(true);
      text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      return text;
    }
    case K::kPicture: return new Picture(parent);
    case K::kSplitter: return new Splitter(parent);
  }
  // The kinds used in the table return above. BuildForm() uses the result untested, so a new kind
  // needs a case of its own.
  return nullptr;
}

bool TakesFocus(Kind kind) {
  return kind == K::kMemo || kind == K::kButton || kind == K::kCheckBox ||
         kind == K::kSpinField;
}

// Appends the tab stops within `parent` (nullptr: the window) in tab order,
// descending into group boxes.
void CollectTabStops(std::span<const ControlRow> rows, const char* parent,
                     const QHash<QString, QWidget*>& controls, std::vector<QWidget*>& stops) {
  std::vector<const ControlRow*> children;
  for (const ControlRow& s : rows) {
    // The names are compared by content, as equal literals need not share an address.
    const bool same_parent = parent == nullptr ? s.parent == nullptr
                                               : s.parent != nullptr && qstrcmp(s.parent, parent) == 0;
    if (same_parent && s.tab != kNoTab) children.push_back(&s);
  }
  std::stable_sort(children.begin(), children.end(),
                   [](const ControlRow* a, const ControlRow* b) { return a->tab < b->tab; });
  // A group box is no stop itself; its stops take its place in the order. The table gives bLoad1,
  // Memo1, bLoad2, Memo2, bStops, bLemma, bGo, eShLen, bHTML, bHide.
  for (const ControlRow* child : children) {
    if (child->kind == K::kGroupBox) {
      CollectTabStops(rows, child->name, controls, stops);
    } else if (TakesFocus(child->kind)) {
      stops.push_back(controls.value(QString::fromUtf8(child->name)));
    }
  }
}

}  // namespace

std::span<const ControlRow> MainFormRows() { return kMainForm; }

QFont WindowFont(int pixels) {
  // The first installed family of the list is chosen once, on the first call, which needs the
  // application object to exist already.
  static const QString family = [] {
    const QStringList installed = QFontDatabase::families();
    for (const char* name : {"Georgia", "PT Serif", "DejaVu Serif"}) {
      if (installed.contains(QLatin1String(name))) return QString::fromLatin1(name);
    }
    return QStringLiteral("serif");
  }();
  QFont font(family);
  font.setPixelSize(pixels);
  return font;
}

QHash<QString, QWidget*> BuildForm(QWidget* window, std::span<const ControlRow> rows) {
  new AlignLayout(window, QMargins());
  QHash<QString, QWidget*> controls;
  for (const ControlRow& s : rows) {
    QWidget* parent = s.parent == nullptr ? window : controls.value(QString::fromUtf8(s.parent));
    QWidget* control = MakeControl(s, parent);
    control->setObjectName(QString::fromUtf8(s.name));
    // Overlapping controls: each paints its whole rectangle, so the later one
    // covers the earlier cleanly instead of printing over it.
    control->setAutoFillBackground(true);
    if (s.font_pixels != 0) control->setFont(WindowFont(s.font_pixels));
    control->setGeometry(s.bounds);
    // Replaces the row's width and height by those the caption needs, so the font has to be set
    // before.
    if (s.kind == K::kLabel || s.kind == K::kLink) control->adjustSize();
    // Add() only records the control. The bounds set above decide the order of the first
    // arrangement: GroupBox2 at x 0 goes left of Splitter1 at x 409, although the splitter's row
    // comes first.
    if (s.align != A::kNone) AlignLayout::Of(parent)->Add(control, s.align);
    controls.insert(control->objectName(), control);
  }
  std::vector<QWidget*> stops;
  CollectTabStops(rows, nullptr, controls, stops);
  for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
  return controls;
}

// The halves are integer divisions: an outer width of 871 gives panes of 435 - 10 = 425, go_left
// 701, box_left 212, and 325 for both hide_left and text_width. The figures are not clamped; none
// is negative from an outer width of 220 up.
ResizeFigures FormResizeFigures(int outer_width) {
  ResizeFigures f{};
  f.pane_width = outer_width / 2 - 10;
  f.go_left = outer_width - 170;
  f.box_width = f.pane_width;
  f.box_left = f.pane_width / 2;
  f.hide_left = f.box_width - 100;
  f.text_width = f.box_width - 100;
  return f;
}

}  // namespace app
