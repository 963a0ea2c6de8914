#include "html/inner_text.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "port/port.h"

namespace html {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

// Builds the text from content, collapsible white space and line breaks. Line
// breaks asked for by blocks merge by maximum and vanish at both ends;
// forced ones (br, table rows, preformatted newlines) are always written.
class TextBuilder {
 public:
  // The text is about as long as the source at most; room for that at once,
  // in huge pages where large, saves copying it as it grows and faulting its
  // pages in one by one.
  explicit TextBuilder(std::size_t capacity) {
    port::ReserveInHugePages(out_, capacity);
  }

  void Content(std::string_view text) {
    ReplacedBox();
    FlushBreaks();
    out_ += text;
  }
  // A box that shows no text (an image, a form control) still stands on its
  // line, so the spaces on either side of it are not at a line's edge.
  void ReplacedBox() {
    if (space_pending_ && !line_start_) {
      FlushBreaks();
      out_ += ' ';
    }
    space_pending_ = false;
    line_start_ = false;
  }
  void Space() { space_pending_ = true; }
  void BlockBoundary(int breaks) {
    space_pending_ = false;
    pending_breaks_ = std::max(pending_breaks_, breaks);
    line_start_ = true;
  }
  void Forced(std::string_view text) {
    FlushBreaks();
    space_pending_ = false;
    out_ += text;
    line_start_ = true;
  }
  void CellStart() {
    space_pending_ = false;
    line_start_ = true;
  }
  void DropSpace() { space_pending_ = false; }
  std::size_t size() const { return out_.size(); }
  std::string Finish() { return std::move(out_); }

 private:
  // Writes the pending block breaks before the next character; at the start
  // of the output they vanish.
  void FlushBreaks() {
    if (!out_.empty()) {
      for (int i = 0; i < pending_breaks_; ++i) out_ += kLineBreak;
    }
    pending_breaks_ = 0;
  }

  std::string out_;
  int pending_breaks_ = 0;
  bool space_pending_ = false;
  bool line_start_ = true;  // nothing stands yet on the line after the breaks
};

bool IsHtml(const GumboNode* node, GumboTag tag) {
  return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag &&
         node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

bool HasAttribute(const GumboElement& element, const char* name) {
  return gumbo_get_attribute(&element.attributes, name) != nullptr;
}

bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Compares the source name of an element that gumbo does not know.
bool HasUnknownName(const GumboElement& element, std::string_view name) {
  if (element.tag != GUMBO_TAG_UNKNOWN) return false;
  GumboStringPiece piece = element.original_tag;
  gumbo_tag_from_original_text(&piece);
  return EqualsIgnoringAsciiCase({piece.data, piece.length}, name);
}

bool IsHiddenHtmlTag(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_HEAD: case GUMBO_TAG_TITLE: case GUMBO_TAG_STYLE:
    case GUMBO_TAG_SCRIPT: case GUMBO_TAG_NOSCRIPT: case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES: case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_DATALIST:
    case GUMBO_TAG_RP: case GUMBO_TAG_AREA: case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT: case GUMBO_TAG_LINK: case GUMBO_TAG_META:
    case GUMBO_TAG_PARAM: case GUMBO_TAG_FRAME: case GUMBO_TAG_FRAMESET:
      return true;
    default:
      return false;
  }
}

bool IsHiddenInput(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_INPUT) return false;
  const GumboAttribute* type = gumbo_get_attribute(&element.attributes, "type");
  return type != nullptr && EqualsIgnoringAsciiCase(type->value, "hidden");
}

// Elements shown as a box of their own whose content (fallback, options of a
// list box, the text of a field) gives no text.
bool IsReplaced(const GumboElement& element) {
  if (element.tag_namespace != GUMBO_NAMESPACE_HTML) return false;
  switch (element.tag) {
    case GUMBO_TAG_IMG: case GUMBO_TAG_INPUT: case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_IFRAME: case GUMBO_TAG_VIDEO: case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_CANVAS: case GUMBO_TAG_EMBED: case GUMBO_TAG_METER:
    case GUMBO_TAG_PROGRESS:
      return true;
    default:
      return false;
  }
}

bool IsHidden(const GumboNode* node) {
  if (node->type == GUMBO_NODE_TEMPLATE || node->type == GUMBO_NODE_COMMENT) return true;
  if (node->type != GUMBO_NODE_ELEMENT) return false;
  const GumboElement& element = node->v.element;
  if (HasAttribute(element, "hidden")) return true;
  switch (element.tag_namespace) {
    case GUMBO_NAMESPACE_HTML:
      return IsHiddenHtmlTag(element.tag) || IsHiddenInput(element) ||
             (HasUnknownName(element, "dialog") && !HasAttribute(element, "open"));
    case GUMBO_NAMESPACE_SVG:
      return element.tag == GUMBO_TAG_TITLE || element.tag == GUMBO_TAG_DESC ||
             element.tag == GUMBO_TAG_STYLE || element.tag == GUMBO_TAG_SCRIPT ||
             HasUnknownName(element, "metadata");
    default:
      return false;
  }
}

// Whether an element holds raw text: code, or markup for browsers that
// lack a feature, which shows in no tree.
bool HoldsRawText(const GumboElement& element) {
  if (element.tag_namespace != GUMBO_NAMESPACE_HTML) return false;
  switch (element.tag) {
    case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES: case GUMBO_TAG_IFRAME:
      return true;
    default:
      return false;
  }
}

// The line breaks a block asks for before and after its content; 0 for
// inline content.
int BlockBreaks(const GumboElement& element) {
  if (element.tag_namespace != GUMBO_NAMESPACE_HTML) return 0;
  switch (element.tag) {
    case GUMBO_TAG_P:
      return 2;
    case GUMBO_TAG_ADDRESS: case GUMBO_TAG_ARTICLE: case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_CAPTION: case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DD: case GUMBO_TAG_DETAILS: case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV: case GUMBO_TAG_DL: case GUMBO_TAG_DT:
    case GUMBO_TAG_FIELDSET: case GUMBO_TAG_FIGCAPTION: case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER: case GUMBO_TAG_FORM: case GUMBO_TAG_H1:
    case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4:
    case GUMBO_TAG_H5: case GUMBO_TAG_H6: case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP: case GUMBO_TAG_HR: case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_LI: case GUMBO_TAG_LISTING: case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU: case GUMBO_TAG_NAV: case GUMBO_TAG_OL:
    case GUMBO_TAG_OPTGROUP: case GUMBO_TAG_OPTION: case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_PRE: case GUMBO_TAG_SECTION: case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TABLE: case GUMBO_TAG_UL: case GUMBO_TAG_XMP:
      return 1;
    case GUMBO_TAG_UNKNOWN:
      return HasUnknownName(element, "search") || HasUnknownName(element, "dialog") ? 1 : 0;
    default:
      return 0;
  }
}

bool IsPreformatted(const GumboElement& element) {
  if (element.tag_namespace != GUMBO_NAMESPACE_HTML) return false;
  return element.tag == GUMBO_TAG_PRE || element.tag == GUMBO_TAG_LISTING ||
         element.tag == GUMBO_TAG_PLAINTEXT || element.tag == GUMBO_TAG_XMP;
}

bool IsCell(const GumboNode* node) {
  return IsHtml(node, GUMBO_TAG_TD) || IsHtml(node, GUMBO_TAG_TH);
}

bool IsTableSection(const GumboNode* node) {
  return IsHtml(node, GUMBO_TAG_TBODY) || IsHtml(node, GUMBO_TAG_THEAD) ||
         IsHtml(node, GUMBO_TAG_TFOOT);
}

template <typename Predicate>
bool HasLaterSibling(const GumboNode* node, Predicate matches) {
  if (node->parent == nullptr) return false;
  const GumboVector& siblings = node->parent->v.element.children;
  for (unsigned i = node->index_within_parent + 1; i < siblings.length; ++i) {
    if (matches(static_cast<const GumboNode*>(siblings.data[i]))) return true;
  }
  return false;
}

bool HasRowChild(const GumboNode* section) {
  const GumboVector& children = section->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    if (IsHtml(static_cast<const GumboNode*>(children.data[i]), GUMBO_TAG_TR)) return true;
  }
  return false;
}

// Whether another row of the same table follows `row`, in its own section or
// in a later one.
bool HasLaterRow(const GumboNode* row) {
  auto is_row = [](const GumboNode* n) { return IsHtml(n, GUMBO_TAG_TR); };
  if (HasLaterSibling(row, is_row)) return true;
  const GumboNode* section = row->parent;
  if (section == nullptr || !IsTableSection(section)) return false;
  return HasLaterSibling(section, [&](const GumboNode* n) {
    return is_row(n) || (IsTableSection(n) && HasRowChild(n));
  });
}

// Which children of an element are walked (select, optgroup and closed
// details show only some of theirs).
enum class ChildFilter { kAll, kOptions, kOptionsAndGroups, kFirstSummary };

ChildFilter FilterFor(const GumboNode* node, Shown shown) {
  if (shown == Shown::kAllButRawText) return ChildFilter::kAll;
  if (IsHtml(node, GUMBO_TAG_SELECT)) return ChildFilter::kOptionsAndGroups;
  if (IsHtml(node, GUMBO_TAG_OPTGROUP)) return ChildFilter::kOptions;
  if (IsHtml(node, GUMBO_TAG_DETAILS) && !HasAttribute(node->v.element, "open")) {
    return ChildFilter::kFirstSummary;
  }
  return ChildFilter::kAll;
}

class InnerTextWalker {
 public:
  InnerTextWalker(std::string_view source, Shown shown, TextOrigins* origins)
      : builder_(source.size()), shown_(shown), source_(source), origins_(origins) {}

  std::string Walk(const GumboNode* body) {
    PushChildren(body);
    while (!stack_.empty()) {
      Step step = stack_.back();
      stack_.pop_back();
      if (step.leaving) {
        Leave(step.node);
      } else {
        Enter(step.node);
      }
    }
    return builder_.Finish();
  }

 private:
  struct Step {
    const GumboNode* node;
    bool leaving;
  };

  void PushChildren(const GumboNode* node) {
    const GumboVector& children = node->v.element.children;
    const ChildFilter filter = FilterFor(node, shown_);
    std::size_t first = stack_.size();
    for (unsigned i = 0; i < children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      if (!Passes(filter, child)) continue;
      stack_.push_back({child, false});
      if (filter == ChildFilter::kFirstSummary) break;
    }
    std::reverse(stack_.begin() + static_cast<std::ptrdiff_t>(first), stack_.end());
  }

  static bool Passes(ChildFilter filter, const GumboNode* child) {
    switch (filter) {
      case ChildFilter::kAll:
        return true;
      case ChildFilter::kOptions:
        return IsHtml(child, GUMBO_TAG_OPTION);
      case ChildFilter::kOptionsAndGroups:
        return IsHtml(child, GUMBO_TAG_OPTION) || IsHtml(child, GUMBO_TAG_OPTGROUP);
      case ChildFilter::kFirstSummary:
        return IsHtml(child, GUMBO_TAG_SUMMARY);
    }
    return false;
  }

  void Enter(const GumboNode* node) {
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE:
        AddText(node->v.text);
        return;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE:
        if (!Hides(node)) EnterElement(node);
        return;
      default:
        return;
    }
  }

  bool Hides(const GumboNode* node) const {
    if (shown_ == Shown::kAsInBrowsers) return IsHidden(node);
    return node->type == GUMBO_NODE_COMMENT ||
           (node->type == GUMBO_NODE_ELEMENT && HoldsRawText(node->v.element) &&
            !IsReplaced(node->v.element));
  }

  void EnterElement(const GumboNode* node) {
    const GumboElement& element = node->v.element;
    if (IsHtml(node, GUMBO_TAG_BR)) {
      builder_.Forced(kLineBreak);
      return;
    }
    if (IsReplaced(element)) {
      builder_.ReplacedBox();
      // Its content shows only where all does.
      if (shown_ == Shown::kAsInBrowsers || HoldsRawText(element)) return;
    }
    // A list box is a box of its own too, though its options show.
    if (IsHtml(node, GUMBO_TAG_SELECT)) builder_.ReplacedBox();
    if (int breaks = BlockBreaks(element); breaks > 0) builder_.BlockBoundary(breaks);
    if (IsCell(node)) builder_.CellStart();
    if (IsPreformatted(element)) ++preformatted_depth_;
    stack_.push_back({node, true});
    PushChildren(node);
  }

  void Leave(const GumboNode* node) {
    const GumboElement& element = node->v.element;
    if (IsPreformatted(element)) --preformatted_depth_;
    if (int breaks = BlockBreaks(element); breaks > 0) builder_.BlockBoundary(breaks);
    if (IsCell(node)) {
      builder_.DropSpace();
      if (HasLaterSibling(node, IsCell)) builder_.Forced("\t");
    } else if (IsHtml(node, GUMBO_TAG_TR) && HasLaterRow(node)) {
      builder_.Forced(kLineBreak);
    } else if (IsHtml(node, GUMBO_TAG_SELECT) || IsReplaced(element)) {
      builder_.ReplacedBox();
    }
  }

  void AddText(const GumboText& node) {
    std::string_view rest(node.text);
    if (origins_ != nullptr) {
      // A node the parser made up has no source of its own: its text stands
      // at the start of the source.
      const GumboStringPiece& original = node.original_text;
      const bool from_source = original.data != nullptr;
      node_text_ = node.text;
      node_source_at_ = from_source ? static_cast<std::size_t>(original.data - source_.data()) : 0;
      alignment_ = AlignDecodedText(
          from_source ? std::string_view(original.data, original.length) : std::string_view(), rest);
    }
    if (preformatted_depth_ > 0) {
      AddPreformattedText(rest);
    } else {
      AddNormalText(rest);
    }
  }

  static bool IsCollapsible(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
  }
  static bool StartsWithNbsp(std::string_view s) {
    return s.size() >= 2 && s[0] == '\xC2' && s[1] == '\xA0';
  }

  // Emits the text up to the next character that needs handling of its own.
  template <typename IsSpecial>
  std::size_t EmitRun(std::string_view text, IsSpecial is_special) {
    std::size_t end = 0;
    while (end < text.size() && !is_special(text, end)) ++end;
    if (end > 0) {
      builder_.Content(text.substr(0, end));
      RecordOrigin(text.substr(0, end));
    }
    return end;
  }

  // Notes where the run just written came from.
  void RecordOrigin(std::string_view run) {
    if (origins_ == nullptr) return;
    AddOrigins(alignment_, static_cast<std::size_t>(run.data() - node_text_), run.size(),
               builder_.size() - run.size(), node_source_at_, *origins_);
  }

  void AddNormalText(std::string_view text) {
    auto special = [](std::string_view s, std::size_t i) {
      return IsCollapsible(s[i]) || StartsWithNbsp(s.substr(i));
    };
    while (!text.empty()) {
      if (IsCollapsible(text[0])) {
        builder_.Space();
        text.remove_prefix(1);
      } else if (StartsWithNbsp(text)) {
        builder_.Content(" ");
        text.remove_prefix(2);
      } else {
        text.remove_prefix(EmitRun(text, special));
      }
    }
  }

  void AddPreformattedText(std::string_view text) {
    auto special = [](std::string_view s, std::size_t i) {
      return s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || StartsWithNbsp(s.substr(i));
    };
    while (!text.empty()) {
      if (text[0] == '\n') {
        builder_.Forced(kLineBreak);
        text.remove_prefix(1);
      } else if (text[0] == '\r' || text[0] == '\f') {
        builder_.Content(" ");
        text.remove_prefix(1);
      } else if (StartsWithNbsp(text)) {
        builder_.Content(" ");
        text.remove_prefix(2);
      } else {
        text.remove_prefix(EmitRun(text, special));
      }
    }
  }

  std::vector<Step> stack_;
  TextBuilder builder_;
  const Shown shown_;
  int preformatted_depth_ = 0;

  const std::string_view source_;
  TextOrigins* const origins_;
  // The text node being walked, when origins are asked for.
  const char* node_text_ = nullptr;
  std::size_t node_source_at_ = 0;
  TextOrigins alignment_;
};

}  // namespace

std::string InnerText(const GumboNode* body, std::string_view source, Shown shown,
                      TextOrigins* origins) {
  if (origins != nullptr) origins->clear();
  if (body == nullptr) return {};
  return InnerTextWalker(source, shown, origins).Walk(body);
}

}  // namespace html
