#include "html/nesting_guard.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <gumbo.h>

#include "port/port.h"
#include "text/utf8.h"

namespace html {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Keeps the bytes on either side of a rewrite from joining into one token.
constexpr std::string_view kSeparator = "<!---->";
// The reference of U+FFFD, in decimal, that stands in for one past U+10FFFF.
constexpr std::string_view kReplacementReference = "&#65533";
// The same, closed, where a digit may follow.
constexpr std::string_view kReplacementCharacterReference = "&#65533;";
// The name of an end tag that the rules of a table, its bodies and its rows
// ignore, whatever is open.
constexpr std::string_view kIgnoredByTable = "caption";
constexpr int kTagCount = GUMBO_TAG_LAST + 1;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}
bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// gumbo turns CR and CR LF into LF before tokenizing, so CR counts here too.
bool IsTagSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }


// Tag sets of the tree builder (HTML Standard, "parsing HTML documents").
constexpr GumboTag kVoid[] = {
    GUMBO_TAG_AREA,  GUMBO_TAG_BASE,  GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_BR,
    GUMBO_TAG_COL,   GUMBO_TAG_EMBED, GUMBO_TAG_FRAME,    GUMBO_TAG_HR,      GUMBO_TAG_IMAGE,
    GUMBO_TAG_IMG,   GUMBO_TAG_INPUT, GUMBO_TAG_KEYGEN,   GUMBO_TAG_LINK,    GUMBO_TAG_META,
    GUMBO_TAG_PARAM, GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK,   GUMBO_TAG_WBR,     GUMBO_TAG_ISINDEX};
constexpr GumboTag kRawText[] = {GUMBO_TAG_SCRIPT,  GUMBO_TAG_STYLE,    GUMBO_TAG_XMP,
                                 GUMBO_TAG_IFRAME,  GUMBO_TAG_NOEMBED,  GUMBO_TAG_NOFRAMES,
                                 GUMBO_TAG_TEXTAREA, GUMBO_TAG_TITLE,   GUMBO_TAG_PLAINTEXT};
constexpr GumboTag kFormatting[] = {
    GUMBO_TAG_A,    GUMBO_TAG_B,     GUMBO_TAG_BIG,    GUMBO_TAG_CODE,   GUMBO_TAG_EM,
    GUMBO_TAG_FONT, GUMBO_TAG_I,     GUMBO_TAG_NOBR,   GUMBO_TAG_S,      GUMBO_TAG_SMALL,
    GUMBO_TAG_STRIKE, GUMBO_TAG_STRONG, GUMBO_TAG_TT,  GUMBO_TAG_U};
constexpr GumboTag kClosesParagraph[] = {
    GUMBO_TAG_ADDRESS, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE,  GUMBO_TAG_BLOCKQUOTE,
    GUMBO_TAG_CENTER,  GUMBO_TAG_DETAILS, GUMBO_TAG_DIR,    GUMBO_TAG_DIV,
    GUMBO_TAG_DL,      GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE,
    GUMBO_TAG_FOOTER,  GUMBO_TAG_HEADER,  GUMBO_TAG_HGROUP, GUMBO_TAG_MAIN,
    GUMBO_TAG_MENU,    GUMBO_TAG_NAV,     GUMBO_TAG_OL,     GUMBO_TAG_P,
    GUMBO_TAG_SECTION, GUMBO_TAG_SUMMARY, GUMBO_TAG_UL,     GUMBO_TAG_H1,
    GUMBO_TAG_H2,      GUMBO_TAG_H3,      GUMBO_TAG_H4,     GUMBO_TAG_H5,
    GUMBO_TAG_H6,      GUMBO_TAG_PRE,     GUMBO_TAG_LISTING, GUMBO_TAG_FORM,
    GUMBO_TAG_LI,      GUMBO_TAG_DD,      GUMBO_TAG_DT,     GUMBO_TAG_TABLE};
// Blocks whose start tags only close a paragraph before they open them.
constexpr GumboTag kPlainBlocks[] = {
    GUMBO_TAG_ADDRESS, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE,  GUMBO_TAG_BLOCKQUOTE,
    GUMBO_TAG_CENTER,  GUMBO_TAG_DIR,     GUMBO_TAG_DIV,    GUMBO_TAG_DL,
    GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE, GUMBO_TAG_FOOTER,
    GUMBO_TAG_HEADER,  GUMBO_TAG_HGROUP,  GUMBO_TAG_MENU,   GUMBO_TAG_NAV,
    GUMBO_TAG_OL,      GUMBO_TAG_SECTION, GUMBO_TAG_UL};
// Elements whose end tags the parser implies, before </form> for one.
constexpr GumboTag kImpliedEndTag[] = {
    GUMBO_TAG_DD, GUMBO_TAG_DT, GUMBO_TAG_LI, GUMBO_TAG_OPTION, GUMBO_TAG_OPTGROUP,
    GUMBO_TAG_P,  GUMBO_TAG_RB, GUMBO_TAG_RP, GUMBO_TAG_RT,     GUMBO_TAG_RTC};
constexpr GumboTag kHeadings[] = {GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3,
                                  GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6};
// gumbo 0.10.1 counts main and menuitem as ordinary elements; main still
// closes a paragraph, and its end tag closes it in scope as a block's does.
constexpr GumboTag kSpecial[] = {
    GUMBO_TAG_ADDRESS, GUMBO_TAG_APPLET,  GUMBO_TAG_AREA,     GUMBO_TAG_ARTICLE,
    GUMBO_TAG_ASIDE,   GUMBO_TAG_BASE,    GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND,
    GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BODY, GUMBO_TAG_BR,       GUMBO_TAG_BUTTON,
    GUMBO_TAG_CAPTION, GUMBO_TAG_CENTER,  GUMBO_TAG_COL,      GUMBO_TAG_COLGROUP,
    GUMBO_TAG_DD,      GUMBO_TAG_DETAILS, GUMBO_TAG_DIR,      GUMBO_TAG_DIV,
    GUMBO_TAG_DL,      GUMBO_TAG_DT,      GUMBO_TAG_EMBED,    GUMBO_TAG_FIELDSET,
    GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE, GUMBO_TAG_FOOTER, GUMBO_TAG_FORM,
    GUMBO_TAG_FRAME,   GUMBO_TAG_FRAMESET, GUMBO_TAG_H1,      GUMBO_TAG_H2,
    GUMBO_TAG_H3,      GUMBO_TAG_H4,      GUMBO_TAG_H5,       GUMBO_TAG_H6,
    GUMBO_TAG_HEAD,    GUMBO_TAG_HEADER,  GUMBO_TAG_HGROUP,   GUMBO_TAG_HR,
    GUMBO_TAG_HTML,    GUMBO_TAG_IFRAME,  GUMBO_TAG_IMG,      GUMBO_TAG_INPUT,
    GUMBO_TAG_ISINDEX, GUMBO_TAG_LI,      GUMBO_TAG_LINK,     GUMBO_TAG_LISTING,
    GUMBO_TAG_MARQUEE, GUMBO_TAG_MENU,    GUMBO_TAG_META,     GUMBO_TAG_NAV,
    GUMBO_TAG_NOEMBED, GUMBO_TAG_NOFRAMES,
    GUMBO_TAG_NOSCRIPT, GUMBO_TAG_OBJECT, GUMBO_TAG_OL,       GUMBO_TAG_P,
    GUMBO_TAG_PARAM,   GUMBO_TAG_PLAINTEXT, GUMBO_TAG_PRE,    GUMBO_TAG_SCRIPT,
    GUMBO_TAG_SECTION, GUMBO_TAG_SELECT,  GUMBO_TAG_SOURCE,   GUMBO_TAG_STYLE,
    GUMBO_TAG_SUMMARY, GUMBO_TAG_TABLE,   GUMBO_TAG_TBODY,    GUMBO_TAG_TD,
    GUMBO_TAG_TEMPLATE, GUMBO_TAG_TEXTAREA, GUMBO_TAG_TFOOT,  GUMBO_TAG_TH,
    GUMBO_TAG_THEAD,   GUMBO_TAG_TITLE,   GUMBO_TAG_TR,       GUMBO_TAG_TRACK,
    GUMBO_TAG_UL,      GUMBO_TAG_WBR,     GUMBO_TAG_XMP};
constexpr GumboTag kScopeBoundary[] = {GUMBO_TAG_APPLET, GUMBO_TAG_CAPTION, GUMBO_TAG_HTML,
                                       GUMBO_TAG_TABLE,  GUMBO_TAG_TD,      GUMBO_TAG_TH,
                                       GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TEMPLATE};
constexpr GumboTag kTableParts[] = {GUMBO_TAG_CAPTION, GUMBO_TAG_COLGROUP, GUMBO_TAG_TBODY,
                                    GUMBO_TAG_THEAD,   GUMBO_TAG_TFOOT,    GUMBO_TAG_TR,
                                    GUMBO_TAG_TD,      GUMBO_TAG_TH};
// Start tags that a template's content reads as a head does.
constexpr GumboTag kReadAsInHead[] = {GUMBO_TAG_BASE,     GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND,
                                      GUMBO_TAG_LINK,     GUMBO_TAG_META,     GUMBO_TAG_NOFRAMES,
                                      GUMBO_TAG_SCRIPT,   GUMBO_TAG_STYLE,    GUMBO_TAG_TEMPLATE,
                                      GUMBO_TAG_TITLE};
// HTML start tags that end foreign content (font only with color, face or size).
constexpr GumboTag kBreakout[] = {
    GUMBO_TAG_B,      GUMBO_TAG_BIG,   GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BODY,  GUMBO_TAG_BR,
    GUMBO_TAG_CENTER, GUMBO_TAG_CODE,  GUMBO_TAG_DD,     GUMBO_TAG_DIV,   GUMBO_TAG_DL,
    GUMBO_TAG_DT,     GUMBO_TAG_EM,    GUMBO_TAG_EMBED,  GUMBO_TAG_H1,    GUMBO_TAG_H2,
    GUMBO_TAG_H3,     GUMBO_TAG_H4,    GUMBO_TAG_H5,     GUMBO_TAG_H6,    GUMBO_TAG_HEAD,
    GUMBO_TAG_HR,     GUMBO_TAG_I,     GUMBO_TAG_IMG,    GUMBO_TAG_LI,    GUMBO_TAG_LISTING,
    GUMBO_TAG_MENU,   GUMBO_TAG_META,  GUMBO_TAG_NOBR,   GUMBO_TAG_OL,    GUMBO_TAG_P,
    GUMBO_TAG_PRE,    GUMBO_TAG_RUBY,  GUMBO_TAG_S,      GUMBO_TAG_SMALL, GUMBO_TAG_SPAN,
    GUMBO_TAG_STRONG, GUMBO_TAG_STRIKE, GUMBO_TAG_SUB,   GUMBO_TAG_SUP,   GUMBO_TAG_TABLE,
    GUMBO_TAG_TT,     GUMBO_TAG_U,     GUMBO_TAG_UL,     GUMBO_TAG_VAR};
// Elements inside math whose text and tags are parsed as HTML again.
constexpr GumboTag kMathTextIntegrationPoint[] = {GUMBO_TAG_MI, GUMBO_TAG_MO, GUMBO_TAG_MN,
                                                  GUMBO_TAG_MS, GUMBO_TAG_MTEXT};
// The elements that set the parser's mode when it looks for one after a
// table, a select or a template ends (head and body end svg and math, so
// none is ever of their name).
constexpr GumboTag kModeSetting[] = {
    GUMBO_TAG_SELECT, GUMBO_TAG_TD,      GUMBO_TAG_TH,       GUMBO_TAG_TR,
    GUMBO_TAG_TBODY,  GUMBO_TAG_THEAD,   GUMBO_TAG_TFOOT,    GUMBO_TAG_CAPTION,
    GUMBO_TAG_COLGROUP, GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE, GUMBO_TAG_FRAMESET,
    GUMBO_TAG_HTML};
// The formatting repair moves at most this many blocks.
constexpr std::size_t kMovedBlocks = 8;
// Makes the name of such an element one that gumbo does not know.
constexpr std::string_view kRenamedSuffix = "-";
// Membership of a tag in one of the sets above, by table.
template <const auto& kSet>
bool In(GumboTag tag) {
  static const std::array<bool, kTagCount> table = [] {
    std::array<bool, kTagCount> t{};
    for (GumboTag member : kSet) t[member] = true;
    return t;
  }();
  return table[tag];
}

// The attributes that decide what text shows or how the source is read:
// hidden, input type=hidden, open details and dialogs, the encoding that
// makes an annotation-xml hold HTML, the prompt an isindex shows, and the
// font attributes that end svg or math. The parser compares each attribute
// of a tag with all the earlier ones, and copies formatting elements with all
// theirs into every block that reopens them, so every other attribute goes.
constexpr std::string_view kReadAttributes[] = {"hidden", "type",  "open", "encoding",
                                                "prompt", "color", "face", "size"};
// Only these need their values.
bool ValueIsRead(std::string_view name) {
  return name == "type" || name == "encoding" || name == "prompt";
}

// An attribute as written in the source: its name, and with its value when
// it has one.
struct AttributeSpan {
  std::size_t begin = 0;
  std::size_t name_end = 0;
  std::size_t end = 0;
};

// One tag as the tokenizer reads it.
struct Tag {
  GumboTag name = GUMBO_TAG_UNKNOWN;
  std::string_view written_name;  // as in the source
  bool end = false;
  bool self_closing = false;
  bool font_breakout = false;  // has a color, face or size attribute
  std::size_t begin = 0;       // '<'
  std::size_t finish = 0;      // one past '>'
  std::size_t attribute_count = 0;
  std::size_t attribute_names = 0;  // different ones
  // The first of each read attribute, by its index in kReadAttributes.
  std::array<std::optional<AttributeSpan>, std::size(kReadAttributes)> read;
  // Equal for two tags whose attributes the parser takes for the same, in
  // any order (character references aside, which it decodes first).
  std::uint64_t attributes = 0;
};

// An element that the source opens, as the guard estimates the tree.
struct Entry {
  GumboTag name;
  bool removed;      // its tags are taken out of the source
  GumboNamespaceEnum space;
  bool foreign;      // in the svg or math namespace
  bool integration;  // foreign, but its content is HTML
  std::string_view written_name;  // as in the source
  // Taken off the parser's stack, though still the parent of what follows.
  bool detached = false;
  // Taken off the parser's stack by a repair that leaves a long run above
  // it open: it keeps its place here, so that the run need not move, and
  // counts as open nowhere (see DropInPlace).
  bool gone = false;
  bool renamed = false;  // written with kRenamedSuffix, as are its end tags
  std::size_t opened = 0;  // its order among the elements opened
  std::uint64_t attributes = 0;  // as Tag::attributes
  std::size_t source = 0;        // where its start tag begins
  // A formatting element in the parser's list of those it reopens and
  // repairs (see TakeEarliestLikeOffList).
  bool listed = true;
  // An HTML element kept past the limit only as it stands right in MathML
  // text: the run of svg and math elements that it carries on, itself
  // included (see ForeignRun).
  std::size_t carried_run = 0;
  // An HTML element right in MathML text, which stays whatever the depth.
  bool right_in_math_text = false;
  // A template: whether its first start tag (none of those read as in a
  // head) made the parser read its content by a body's rules, where table
  // parts are ignored, or by a table's; nothing until then.
  std::optional<bool> body_content = std::nullopt;
};

class NestingGuard {
 public:
  NestingGuard(std::string_view source, const NestingLimits& limits,
               std::vector<KeptRun>* kept_runs)
      : in_(source), limits_(limits), kept_runs_(kept_runs), quirks_(QuirksMode()) {}

  // The source with tags removed, or nothing when no tag had to go.
  std::optional<std::string> Run() {
    std::size_t pos = 0;
    while ((pos = in_.find('<', pos)) != std::string_view::npos) {
      if (!OpensMarkup(pos)) {
        ++pos;  // the '<' is text
        continue;
      }
      if (text_from_ < pos && InTableMode() && !InForeignContentOfWholeSource()) {
        table_text_pending_ = true;
      }
      if (ShowsTextBetween(text_from_, pos)) {
        text_since_tag_ = true;
        frameset_ok_ = false;
        EndColumnGroup();
      } else if (HasSpaceBetween(text_from_, pos) && !ReadsSpaceAsTableText()) {
        space_since_tag_ = true;
      }
      RewriteText(text_from_, pos);
      text_from_ = pos = AtLessThan(pos);
    }
    RewriteText(text_from_, in_.size());
    if (!changed_) return std::nullopt;
    KeepUpTo(in_.size());
    return std::move(out_);
  }

  bool restructured() const { return restructured_; }

 private:
  // Index stacks: the positions (1-based) of the entries of one kind, so that
  // each scope question takes constant time.
  using Positions = std::vector<std::size_t>;
  static std::size_t Top(const Positions& p) { return p.empty() ? 0 : p.back(); }
  // The greatest of `positions` below `position`, or 0.
  static std::size_t NearestBelow(const Positions& positions, std::size_t position) {
    const auto at = std::lower_bound(positions.begin(), positions.end(), position);
    return at == positions.begin() ? 0 : *std::prev(at);
  }

  // ---- Tokenizer -------------------------------------------------------

  // A numeric character reference past U+10FFFF reads as U+FFFD, but gumbo
  // wraps some of them round to NUL, which ends its text there: everything
  // after it in the same text node was lost. Such a reference is written as
  // the one of U+FFFD in decimal, which the character after it (no digit,
  // as the reference took all) cannot continue.
  //
  // Once the guard has restructured the source, a NUL that the whole source
  // reads in svg or math, as U+FFFD, is written so too: the guarded parse
  // may read it in HTML content, where the parser drops it. One that the
  // whole source drops stays, since U+FFFD text would reopen formatting
  // elements there.
  void RewriteText(std::size_t from, std::size_t to) {
    const std::string_view upto = in_.substr(0, to);
    const std::string_view rewritten = RewritesNul() ? std::string_view("&\0", 2) : "&";
    for (std::size_t at = upto.find_first_of(rewritten, from); at != std::string_view::npos;
         at = upto.find_first_of(rewritten, at + 1)) {
      if (upto[at] == '\0') {
        Rewrite(at, at + 1, kReplacementCharacterReference);
      } else if (const std::optional<std::size_t> end = ReferencePastUnicodeEnd(upto, at)) {
        Rewrite(at, *end, kReplacementReference);
      }
    }
  }

  bool RewritesNul() const { return restructured_ && InForeignContentOfWholeSource(); }

  bool OpensMarkup(std::size_t pos) const {
    if (pos + 1 >= in_.size()) return false;
    const char c = in_[pos + 1];
    return IsAsciiAlpha(c) || c == '/' || c == '!' || c == '?';
  }

  // Returns where scanning goes on after the markup at `pos`.
  std::size_t AtLessThan(std::size_t pos) {
    const char c = in_[pos + 1];
    if (IsAsciiAlpha(c)) return StartTagAt(pos);
    if (c == '/') return EndTagAt(pos);
    if (c == '!') return MarkupDeclarationAt(pos);
    return PastFirst(pos, ">");  // "<?"
  }

  // White space reopens remembered formatting elements as text does, but
  // where the parser reads it right in a table, a table part that holds
  // rows, or a column group: there it reopens nothing.
  bool ReadsSpaceAsTableText() const {
    if (entries_.empty() || entries_.back().foreign) return false;
    switch (entries_.back().name) {
      case GUMBO_TAG_TABLE: case GUMBO_TAG_TBODY: case GUMBO_TAG_THEAD: case GUMBO_TAG_TFOOT:
      case GUMBO_TAG_TR: case GUMBO_TAG_COLGROUP:
        return true;
      default:
        return false;
    }
  }

  // Whether the source between two tags holds more than white space. The
  // parser ignores NUL in HTML content, which then reopens nothing, unless
  // the guard writes it as U+FFFD (see RewriteText).
  bool ShowsTextBetween(std::size_t from, std::size_t to) const {
    for (std::size_t i = from; i < to; ++i) {
      if (!IsTagSpace(in_[i]) && (in_[i] != '\0' || RewritesNul())) return true;
    }
    return false;
  }

  bool HasSpaceBetween(std::size_t from, std::size_t to) const {
    return std::any_of(in_.begin() + static_cast<std::ptrdiff_t>(from),
                       in_.begin() + static_cast<std::ptrdiff_t>(to), IsTagSpace);
  }

  std::size_t PastFirst(std::size_t from, std::string_view end) const {
    std::size_t found = in_.find(end, from);
    return found == std::string_view::npos ? in_.size() : found + end.size();
  }

  std::size_t MarkupDeclarationAt(std::size_t pos) {
    std::string_view rest = in_.substr(pos);
    if (rest.starts_with("<!--")) return CommentEnd(pos + 4);
    if (rest.starts_with("<![CDATA[")) return CdataAt(pos);
    return PastFirst(pos + 2, ">");  // doctype or bogus comment
  }

  // "<![CDATA[" opens a CDATA section only where the current node is not
  // HTML, and elsewhere a bogus comment up to the first '>'. No section ever
  // reaches the parser: gumbo asserts on some (a section in an svg title
  // inside a table), so a section becomes the text it holds and a bogus
  // comment a real one. Each is decided by what the whole source means,
  // whatever tags the guard removes.
  std::size_t CdataAt(std::size_t pos) {
    constexpr std::size_t kOpenerSize = 9;  // "<![CDATA["
    const bool cdata = !entries_.empty() && entries_.back().foreign;
    if (!cdata) {
      const std::size_t close = in_.find('>', pos + 2);
      const std::size_t end = close == std::string_view::npos ? in_.size() : close + 1;
      const std::string_view inside = in_.substr(pos + 2, std::min(close, in_.size()) - pos - 2);
      Rewrite(pos, end, "<!--" + std::string(inside) + "-->");
      return end;
    }
    const std::size_t found = in_.find("]]>", pos + kOpenerSize);
    const std::size_t text_end = found == std::string_view::npos ? in_.size() : found;
    const std::size_t end = found == std::string_view::npos ? in_.size() : found + 3;
    Rewrite(pos, end, Escaped(in_.substr(pos + kOpenerSize, text_end - pos - kOpenerSize)));
    return end;
  }

  // The text of a CDATA section as character data that reads the same:
  // markup and references escaped, and NUL as the parser reads it in svg
  // or math (U+FFFD).
  static std::string Escaped(std::string_view text) {
    std::string escaped;
    for (char c : text) {
      if (c == '<') {
        escaped += "&lt;";
      } else if (c == '&') {
        escaped += "&amp;";
      } else if (c == '\0') {
        escaped += "\xEF\xBF\xBD";
      } else {
        escaped += c;
      }
    }
    return escaped;
  }

  // Puts `replacement` in place of the source from `begin` to `end`, with an
  // empty comment on either side where the bytes around would join.
  void Rewrite(std::size_t begin, std::size_t end, std::string_view replacement) {
    KeepUpTo(begin);
    if (!replacement.starts_with('<')) SeparateFromWhatFollows();
    out_.append(replacement);
    if (EndsInsideUtf8Sequence()) out_ += kSeparator;
    kept_from_ = end;
    changed_ = true;
  }

  std::size_t CommentEnd(std::size_t body) const {
    std::string_view rest = in_.substr(body);
    if (rest.starts_with(">")) return body + 1;
    if (rest.starts_with("->")) return body + 2;
    // One forward search for "--", so that many comments cost linear time.
    for (std::size_t dashes = in_.find("--", body); dashes != std::string_view::npos;
         dashes = in_.find("--", dashes + 1)) {
      const std::string_view after = in_.substr(dashes + 2);
      if (after.starts_with(">")) return dashes + 3;
      if (after.starts_with("!>")) return dashes + 4;
    }
    return in_.size();
  }

  std::size_t EndTagAt(std::size_t pos) {
    const std::size_t name = pos + 2;
    if (name >= in_.size()) return in_.size();
    if (in_[name] == '>') {
      // "</>" gives nothing, but gumbo keeps it in the source text of the
      // next tag, where it reads the name of an svg or math element; so
      // named, the element matches no end tag, which no browser does.
      Rewrite(pos, name + 1, "");
      return name + 1;
    }
    if (!IsAsciiAlpha(in_[name])) return PastFirst(name, ">");
    Tag tag;
    tag.end = true;
    tag.begin = pos;
    if (!ReadTag(name, tag)) return DropUnfinishedTag(pos);
    BeginTag(tag);
    EndTag(tag);
    TrimAttributesIfKept(tag);
    return tag.finish;
  }

  // A tag that the source never finishes gives nothing: the parser drops it
  // at the end. So it goes, before gumbo checks each of its attributes
  // against all before it, which takes time with the square of their count.
  std::size_t DropUnfinishedTag(std::size_t pos) {
    Rewrite(pos, in_.size(), "");
    return in_.size();
  }

  std::size_t StartTagAt(std::size_t pos) {
    Tag tag;
    tag.begin = pos;
    if (!ReadTag(pos + 1, tag)) return DropUnfinishedTag(pos);
    BeginTag(tag);
    const std::size_t next = StartTag(tag);
    TrimAttributesIfKept(tag);
    return next;
  }

  void BeginTag(Tag& tag) {
    current_tag_ = tag.begin;
    const bool space_before = std::exchange(space_since_tag_, false);
    text_before_ = std::exchange(text_since_tag_, false) || space_before;
    reopened_kept_ = false;
    stopped_at_last_block_ = false;
    kept_popped_ = 0;
    detached_kept_ = false;
    repaired_kept_old_ = false;
    ended_by_tag_.clear();
    FollowLeftOpen(tag);
    closed_removed_heading_ = false;
  }

  // The kept formatting elements that the end tags right before `tag` left
  // open in the guarded parse stay open there until text or a start tag
  // (which the whole source reopens them for), or an end tag of their name.
  void FollowLeftOpen(const Tag& tag) {
    if (!tag.end || text_before_) left_open_before_tag_.clear();
    if (tag.end && !text_before_) {
      left_open_before_tag_.insert(left_open_before_tag_.end(), left_open_by_tag_.begin(),
                                   left_open_by_tag_.end());
      std::erase_if(left_open_before_tag_, [&](const Entry& e) { return e.name == tag.name; });
    }
    left_open_by_tag_.clear();
  }

  // Trims the attributes of a tag that is neither removed nor rewritten yet.
  void TrimAttributesIfKept(const Tag& tag) {
    if (kept_from_ <= tag.begin && (HasUnreadAttributes(tag) || CarriesAttributeHash(tag)) &&
        !MatchesPastNul(tag)) {
      WriteTag(tag);
    }
  }

  // gumbo matches an end tag in svg or math by its name up to a NUL, and by
  // the length of all it holds (see ForeignName): past a NUL in the name,
  // one with a few attributes stays as written.
  static bool MatchesPastNul(const Tag& tag) {
    return tag.end && tag.attribute_count <= kEndTagAttributesKept &&
           tag.written_name.find('\0') != std::string_view::npos;
  }

  // The parser tells formatting elements apart by their attributes (see
  // TakeEarliestLikeOffList). Without those the text never reads, a kept
  // one could no longer be told apart, so it carries the hash of all of
  // them instead; one with only read attributes keeps their values.
  bool CarriesAttributeHash(const Tag& tag) const {
    return tag.begin == formatting_tag_ && HasUnreadNames(tag);
  }
  bool KeepsReadValues(const Tag& tag) const {
    return tag.begin == formatting_tag_ && !HasUnreadNames(tag);
  }
  static bool HasUnreadNames(const Tag& tag) {
    return tag.attribute_names > ReadCount(tag);
  }

  // Reads a tag name and its attributes up to the closing '>', as the
  // tokenizer's tag states do. False when the source ends first (the tag
  // then gives nothing).
  bool ReadTag(std::size_t pos, Tag& tag) {
    const std::size_t name_begin = pos;
    while (pos < in_.size() && !IsTagSpace(in_[pos]) && in_[pos] != '/' && in_[pos] != '>') ++pos;
    tag.written_name = in_.substr(name_begin, pos - name_begin);
    tag.name = Lookup(tag.written_name);
    enum class State { kBeforeName, kName, kAfterName, kBeforeValue, kQuoted, kUnquoted,
                       kAfterQuoted, kSelfClosing };
    State state = State::kBeforeName;
    char quote = 0;
    AttributeSpan attribute;
    std::size_t read_index = kNone;  // of the attribute being read
    // gumbo keeps the name of a repeated attribute without a value and puts
    // it before the next attribute's name ("a a hidden" reads "ahidden").
    std::unordered_set<std::string> names;
    std::string repeated_without_value;
    std::string glue;
    // The parser keeps the first attribute of each name. Each adds the hash
    // of its name and value to the tag's, once its value is read.
    std::optional<std::string> unhashed_name;
    std::size_t value_begin = 0;
    auto hash_attribute = [&](std::string_view value) {
      if (!unhashed_name) return;
      *unhashed_name += '=';
      *unhashed_name += Normalized(value, /*lowercase=*/false);
      tag.attributes += std::hash<std::string>{}(*unhashed_name);
      unhashed_name.reset();
    };
    // gumbo may read the names after a NUL in one in ways of its own; past
    // one, only "open" is taken for a read attribute, as only keeping that
    // one and dropping the others can only show more.
    bool after_nul = false;
    auto start_attribute = [&](std::size_t at) {
      hash_attribute({});
      attribute = {at, at, at};
      ++tag.attribute_count;
      glue = std::move(repeated_without_value);
      repeated_without_value.clear();
    };
    auto end_name = [&](std::size_t at) {
      attribute.name_end = attribute.end = at;
      std::string_view written = in_.substr(attribute.begin, at - attribute.begin);
      if (written.starts_with('\0')) written.remove_prefix(1);  // gumbo drops it
      after_nul = after_nul || written.find('\0') != std::string_view::npos;
      std::string name = glue + NormalizedAttributeName(written);
      const bool glued = !glue.empty() || (after_nul && name != "open");
      glue.clear();
      if (names.insert(name).second) {
        unhashed_name = name;
      } else {
        repeated_without_value = name;
      }
      read_index = glued ? kNone : ReadAttributeIndex(name);
      if (read_index == kNone || tag.read[read_index]) {
        read_index = kNone;  // a repeated attribute counts no more
        return;
      }
      tag.read[read_index] = attribute;
      if (kReadAttributes[read_index] == "color" || kReadAttributes[read_index] == "face" ||
          kReadAttributes[read_index] == "size") {
        tag.font_breakout = true;
      }
    };
    // A value ends at `value_end`, and with its closing quote at `at`.
    auto end_value = [&](std::size_t value_end, std::size_t at) {
      hash_attribute(in_.substr(value_begin, value_end - value_begin));
      if (read_index != kNone) tag.read[read_index]->end = at;
    };
    auto finish = [&](std::size_t gt, bool self_closing) {
      hash_attribute({});
      tag.attribute_names = names.size();
      return Finish(tag, gt, self_closing);
    };
    for (; pos < in_.size(); ++pos) {
      const char c = in_[pos];
      switch (state) {
        case State::kBeforeName:
          if (IsTagSpace(c)) break;
          if (c == '/') { state = State::kSelfClosing; break; }
          if (c == '>') return finish(pos, false);
          state = State::kName;
          start_attribute(pos);
          break;
        case State::kName:
          if (IsTagSpace(c)) { end_name(pos); state = State::kAfterName; break; }
          if (c == '/') { end_name(pos); state = State::kSelfClosing; break; }
          if (c == '=') { end_name(pos); state = State::kBeforeValue; break; }
          if (c == '>') { end_name(pos); return finish(pos, false); }
          break;
        case State::kAfterName:
          if (IsTagSpace(c)) break;
          if (c == '/') { state = State::kSelfClosing; break; }
          if (c == '=') { state = State::kBeforeValue; break; }
          if (c == '>') return finish(pos, false);
          state = State::kName;
          start_attribute(pos);
          break;
        case State::kBeforeValue:
          repeated_without_value.clear();
          if (IsTagSpace(c)) break;
          if (c == '"' || c == '\'') {
            quote = c;
            value_begin = pos + 1;
            state = State::kQuoted;
            break;
          }
          if (c == '>') return finish(pos, false);
          value_begin = pos;
          state = State::kUnquoted;
          break;
        case State::kQuoted:
          if (c == quote) { end_value(pos, pos + 1); state = State::kAfterQuoted; }
          break;
        case State::kUnquoted:
          if (IsTagSpace(c)) { end_value(pos, pos); state = State::kBeforeName; break; }
          if (c == '>') { end_value(pos, pos); return finish(pos, false); }
          break;
        case State::kAfterQuoted:
          if (IsTagSpace(c)) { state = State::kBeforeName; break; }
          if (c == '/') { state = State::kSelfClosing; break; }
          if (c == '>') return finish(pos, false);
          state = State::kBeforeName;
          --pos;  // read the character again
          break;
        case State::kSelfClosing:
          if (c == '>') return finish(pos, true);
          state = State::kBeforeName;
          --pos;
          break;
      }
    }
    return false;
  }

  // An attribute name as the tokenizer makes it: ASCII letters lowercased,
  // and NUL, control characters and broken UTF-8 as U+FFFD.
  static std::string NormalizedAttributeName(std::string_view written) {
    return Normalized(written, /*lowercase=*/true);
  }

  // Characters as the tokenizer reads them: NUL, control characters and
  // broken UTF-8 as U+FFFD, and line breaks as LF.
  static std::string Normalized(std::string_view written, bool lowercase) {
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string normalized;
    normalized.reserve(written.size());
    for (std::size_t i = 0; i < written.size();) {
      if (written[i] == '\r') {
        normalized += '\n';
        i += written.substr(i).starts_with("\r\n") ? 2 : 1;
        continue;
      }
      const std::size_t length = utf8::SequenceLength(written, i);
      const std::string_view character = written.substr(i, length);
      if (length == 0) {
        normalized += kReplacement;
        i += utf8::IllFormedLength(written, i);
        continue;
      }
      if (IsReplacedControl(character)) {
        normalized += kReplacement;
      } else {
        for (char c : character) normalized += lowercase ? AsciiLower(c) : c;
      }
      i += length;
    }
    return normalized;
  }

  // NUL, C0 controls other than white space, DEL and the C1 controls.
  static bool IsReplacedControl(std::string_view character) {
    const auto lead = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) {
      return (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\f' && lead != '\r') ||
             lead == 0x7F;
    }
    return lead == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0;
  }

  // The index in kReadAttributes of a normalized attribute name.
  static std::size_t ReadAttributeIndex(std::string_view name) {
    const auto* found = std::find(std::begin(kReadAttributes), std::end(kReadAttributes), name);
    return found == std::end(kReadAttributes)
               ? kNone
               : static_cast<std::size_t>(found - std::begin(kReadAttributes));
  }

  // Whether the tag carries an attribute that the text never reads, or one
  // twice: it is then written again with only the first of each read one.
  static bool HasUnreadAttributes(const Tag& tag) { return tag.attribute_count > ReadCount(tag); }
  static std::size_t ReadCount(const Tag& tag) {
    return static_cast<std::size_t>(std::count_if(
        tag.read.begin(), tag.read.end(), [](const auto& span) { return span.has_value(); }));
  }

  // Writes `tag` with only its read attributes, and `suffix` after its name,
  // where it stands.
  void WriteTag(const Tag& tag, std::string_view suffix = {}) {
    Rewrite(tag.begin, tag.finish,
            Trimmed(tag, suffix, CarriesAttributeHash(tag), KeepsReadValues(tag)));
  }

  std::string Trimmed(const Tag& tag, std::string_view suffix, bool with_hash,
                      bool read_values) const {
    std::string trimmed = tag.end ? "</" : "<";
    trimmed += tag.written_name;
    trimmed += suffix;
    if (!tag.end) {
      for (std::size_t i = 0; i < tag.read.size(); ++i) {
        if (!tag.read[i]) continue;
        const AttributeSpan& span = *tag.read[i];
        trimmed += ' ';
        const bool value = read_values || ValueIsRead(kReadAttributes[i]);
        trimmed += in_.substr(span.begin, (value ? span.end : span.name_end) - span.begin);
      }
      if (with_hash) trimmed += AttributeHash(tag.attributes);
      if (tag.self_closing) trimmed += " /";
    } else if (tag.attribute_count > 0) {
      // gumbo matches an end tag in svg or math by all it holds, so one
      // that had attributes must still differ from the bare name, and still
      // have one: gumbo reads some without any otherwise.
      trimmed += " a";
    }
    trimmed += '>';
    return trimmed;
  }

  // Written as an attribute that no read one is named like.
  static std::string AttributeHash(std::uint64_t hash) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string written = " v=";
    for (int shift = 60; shift >= 0; shift -= 4) written += kDigits[(hash >> shift) & 0xF];
    return written;
  }

  static bool Finish(Tag& tag, std::size_t gt, bool self_closing) {
    tag.finish = gt + 1;
    tag.self_closing = self_closing;
    return true;
  }

  static GumboTag Lookup(std::string_view name) {
    std::array<char, 16> lower{};
    if (name.empty() || name.size() > lower.size()) return GUMBO_TAG_UNKNOWN;
    std::transform(name.begin(), name.end(), lower.begin(), AsciiLower);
    return gumbo_tagn_enum(lower.data(), static_cast<unsigned>(name.size()));
  }

  // Skips the content of a raw text element up to its end tag, which may
  // carry attributes; returns where scanning goes on.
  std::size_t SkipRawText(const Tag& start) {
    TrimAttributesIfKept(start);
    if (start.name == GUMBO_TAG_PLAINTEXT) return in_.size();
    const std::string_view tag_name = gumbo_normalized_tagname(start.name);
    const std::size_t end = start.name == GUMBO_TAG_SCRIPT ? ScriptEnd(start.finish)
                                                           : FindEndTag(tag_name, start.finish);
    if (end == kNone) return in_.size();
    Tag tag;
    tag.end = true;
    tag.begin = end;
    if (!ReadTag(end + 2, tag)) return DropUnfinishedTag(end);
    TrimAttributesIfKept(tag);
    return tag.finish;
  }

  // Whether "</name" followed by a space, '/' or '>' stands at `pos`.
  bool IsEndTagAt(std::string_view name, std::size_t pos) const {
    if (pos + 2 + name.size() >= in_.size() || in_[pos] != '<' || in_[pos + 1] != '/') return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (AsciiLower(in_[pos + 2 + i]) != name[i]) return false;
    }
    const char after = in_[pos + 2 + name.size()];
    return IsTagSpace(after) || after == '/' || after == '>';
  }

  std::size_t FindEndTag(std::string_view name, std::size_t pos) const {
    while ((pos = in_.find("</", pos)) != std::string_view::npos) {
      if (IsEndTagAt(name, pos)) return pos;
      pos += 2;
    }
    return kNone;
  }

  bool IsScriptStartAt(std::size_t pos) const {
    constexpr std::string_view kName = "script";
    if (pos + 1 + kName.size() >= in_.size() || in_[pos] != '<') return false;
    for (std::size_t i = 0; i < kName.size(); ++i) {
      if (AsciiLower(in_[pos + 1 + i]) != kName[i]) return false;
    }
    const char after = in_[pos + 1 + kName.size()];
    return IsTagSpace(after) || after == '/' || after == '>';
  }

  // The end of script data, through its escaped ("<!--") and double escaped
  // ("<!--<script>") states.
  std::size_t ScriptEnd(std::size_t pos) const {
    enum class State { kData, kEscaped, kDoubleEscaped } state = State::kData;
    for (; pos < in_.size(); ++pos) {
      if (in_[pos] == '-' && in_.substr(pos).starts_with("-->")) {
        if (state != State::kData) state = State::kData;
        pos += 2;
        continue;
      }
      if (in_[pos] != '<') continue;
      switch (state) {
        case State::kData:
          if (IsEndTagAt("script", pos)) return pos;
          if (in_.substr(pos).starts_with("<!--")) {
            state = State::kEscaped;
            pos += 1;  // the dashes may also close at once: "<!-->"
          }
          break;
        case State::kEscaped:
          if (IsEndTagAt("script", pos)) return pos;
          if (IsScriptStartAt(pos)) state = State::kDoubleEscaped;
          break;
        case State::kDoubleEscaped:
          if (IsEndTagAt("script", pos)) state = State::kEscaped;
          break;
      }
    }
    return kNone;
  }

  // ---- Tree estimate ---------------------------------------------------

  // Whether gumbo reads the source in quirks mode, where a table does not
  // close an open paragraph. The doctype decides it, when it comes before
  // all but white space and comments, by rules that gumbo itself applies to
  // it alone here.
  bool QuirksMode() const {
    std::size_t pos = 0;
    for (;;) {
      while (pos < in_.size() && IsTagSpace(in_[pos])) ++pos;
      if (!in_.substr(pos).starts_with("<!--")) break;
      pos = CommentEnd(pos + 4);
    }
    if (!EqualIgnoringAsciiCase(in_.substr(pos, 9), "<!doctype")) return true;
    const std::string_view doctype = in_.substr(pos, PastFirst(pos, ">") - pos);
    GumboOutput* output =
        gumbo_parse_with_options(&kGumboDefaultOptions, doctype.data(), doctype.size());
    const bool quirks = output->document->v.document.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS;
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return quirks;
  }

  // Whether a template is open; outside one, forms follow the parser's form
  // element pointer.
  bool InTemplate() { return Top(ByName(GUMBO_TAG_TEMPLATE)) != 0; }

  // The current node of the guarded parse, if any.
  const Entry* CurrentKept() const {
    return kept_.empty() ? nullptr : &entries_[kept_.back() - 1];
  }

  // Whether the svg or math element `entry` would open past the longest run
  // of them that the guarded parse may have (see max_foreign_run). One that
  // decides what an svg or math tag right in it opens (an HTML island or an
  // annotation-xml) goes a level earlier, so that a root in it can stay: its
  // content is then read as svg or math, as in the whole source, where read
  // as HTML a textarea, say, would hide its text.
  bool PastForeignRun(const Entry& entry) const {
    if (entry.space == GUMBO_NAMESPACE_HTML) return false;
    const bool opens_roots = entry.integration || (entry.space == GUMBO_NAMESPACE_MATHML &&
                                                   entry.name == GUMBO_TAG_ANNOTATION_XML);
    return ForeignRun() + (opens_roots ? 1 : 0) >= limits_.max_foreign_run;
  }

  // The kept svg and math elements above the nearest kept HTML one. Past
  // the limit, an HTML element kept as it stands right in MathML text does
  // not end the run but carries it on, or math roots in such ones would
  // nest without end, and gumbo looks through all that nesting for the
  // formatting elements it reopens.
  std::size_t ForeignRun() const {
    const std::size_t html = Top(kept_html_);
    const std::size_t carried = html == 0 ? 0 : entries_[html - 1].carried_run;
    const auto above = std::upper_bound(kept_.begin(), kept_.end(), html);
    return carried + static_cast<std::size_t>(kept_.end() - above);
  }

  bool InForeignContent() const {
    const Entry* top = CurrentKept();
    return top != nullptr && top->foreign && !top->integration;
  }

  // mglyph and malignmark stay MathML in the math elements that hold text.
  bool IsGlyphInMathText(GumboTag name) const {
    return (name == GUMBO_TAG_MGLYPH || name == GUMBO_TAG_MALIGNMARK) && InMathText();
  }

  bool InAnnotationXml() const {
    const Entry* top = CurrentKept();
    return top != nullptr && top->space == GUMBO_NAMESPACE_MATHML &&
           top->name == GUMBO_TAG_ANNOTATION_XML;
  }

  // Whether the current node of the parse of the whole source is an HTML
  // element that went, such as a removed formatting element reopened.
  bool InRemovedHtmlElement() const {
    return !entries_.empty() && entries_.back().removed && !entries_.back().foreign;
  }

  // Whether the current node of the guarded parse is a MathML element that
  // holds text.
  bool InMathText() const {
    const Entry* top = CurrentKept();
    return top != nullptr && top->space == GUMBO_NAMESPACE_MATHML &&
           In<kMathTextIntegrationPoint>(top->name);
  }

  // Text read as HTML makes the parser reopen the remembered formatting
  // elements there and then, so the tag after it finds them open: an mglyph
  // is then HTML in a reopened a, though the a stands in MathML text. Read
  // by a table's rules, gumbo holds the text back until the next tag, and
  // reopens nothing where it reads that tag by the rules of svg and math
  // (`read_as_foreign`): an end tag, or an mglyph, right in one.
  void ReopenAfterText(bool read_as_foreign) {
    if (text_before_ && !InForeignContent() && !(read_as_foreign && InTableMode())) {
      ReopenRemembered();
    }
  }

  std::size_t StartTag(const Tag& tag) {
    ReopenAfterText(IsGlyphInMathText(tag.name));
    const GumboTag name = tag.name;
    bool foreign = false;
    if (InForeignContent() || (IsGlyphInMathText(name) && !InRemovedHtmlElement())) {
      if (!In<kBreakout>(name) && !(name == GUMBO_TAG_FONT && tag.font_breakout)) {
        if (!tag.self_closing) Push(tag, name, true);
        return tag.finish;
      }
      EndForeignContent();
    }
    table_text_pending_ = false;
    DecideTemplateContent(name);
    if (IgnoredInTemplateBody(name)) {
      Remove(tag);
      return tag.finish;
    }
    if (name != GUMBO_TAG_COL && name != GUMBO_TAG_TEMPLATE) EndColumnGroup();
    if (!AllowedInSelect(tag)) return tag.finish;
    if (EndsFramesetOk(tag)) frameset_ok_ = false;
    if (name == GUMBO_TAG_FRAMESET && !frameset_ok_) {
      // The parser ignores it; kept, it could replace the body in the
      // guarded parse, where a start tag that rules out a frameset went.
      Remove(tag);
      return tag.finish;
    }
    if (ReopensFormatting(name)) ReopenRemembered();
    const bool sets_form_pointer = name == GUMBO_TAG_FORM && !InTemplate();
    if (sets_form_pointer) {
      // Until the end tag of the last form it opened, the parser ignores a
      // form; one that goes where the guarded parse would open it.
      if (form_pointer_) {
        if (!form_kept_) Remove(tag);
        return tag.finish;
      }
      form_pointer_ = 0;  // until the form opens
      form_kept_ = true;  // until it goes past the limit
    }
    // Read by a table's rules, a form is put in and closed at once, so the
    // pointer names a form that is no longer open. In a removed table, the
    // guarded parse would read it by the rules of what encloses the table,
    // and leave it open: so it goes, and the forms after it (see above).
    // In a template, such a form is ignored; it goes, as the guarded parse,
    // short of a table part that went, may read it by the template's body
    // rules, where forms nest.
    if (name == GUMBO_TAG_FORM && InTableMode()) {
      if (InTemplate()) {
        Remove(tag);
      } else if (InRemovedTable()) {
        form_kept_ = false;
        Remove(tag);
      }
      return tag.finish;
    }
    if (name == GUMBO_TAG_SVG || name == GUMBO_TAG_MATH) {
      foreign = true;
    } else if (In<kRawText>(name)) {
      if (name == GUMBO_TAG_XMP || name == GUMBO_TAG_PLAINTEXT) {
        CloseParagraph();
        if (restructured_) BreakOutOfForeignContent(tag);
      }
      return SkipRawText(tag);
    } else if (In<kVoid>(name)) {
      if (name == GUMBO_TAG_HR) CloseParagraph();
      // A col in a table goes into a column group: it ends the open cell,
      // row and tbody first, as a table part does, and goes with a removed
      // table as one does.
      if (name == GUMBO_TAG_COL && CloseForTablePart(name) && InRemovedTable()) Remove(tag);
      return tag.finish;
    } else if (name == GUMBO_TAG_HTML || name == GUMBO_TAG_HEAD || name == GUMBO_TAG_BODY ||
               name == GUMBO_TAG_FRAMESET) {
      return tag.finish;
    } else if (name == GUMBO_TAG_SELECT && SelectInMode() > 0) {
      // A select inside a select only closes the open one, as its end tag
      // would, and goes if that one went.
      CloseByEndTag(tag, SelectInMode());
      return tag.finish;
    } else if (name == GUMBO_TAG_TABLE && InTableMode() &&
               Top(ByName(GUMBO_TAG_TEMPLATE)) > Top(ByName(GUMBO_TAG_TABLE))) {
      // Read by the rules of a table part in a template, where no table is
      // in table scope, a table closes all that stands in the template, and
      // nothing opens. Where some of that went, the guarded parse gets end
      // tags for the rest, and no table.
      const std::size_t in_template = Top(ByName(GUMBO_TAG_TEMPLATE));
      const bool all_kept = !RemovedAbove(in_template);
      closing_ = all_kept ? Closing::kByTheParser : Closing::kExplicitly;
      PopTo(in_template + 1);
      closing_ = Closing::kExplicitlyPastRemovals;
      if (!all_kept) Remove(tag);
      return tag.finish;
    } else if (!CloseImplied(name)) {
      return tag.finish;
    }
    // The repair for an old a or nobr may close formatting elements, and a
    // button the old button with those in it, which the parser reopens
    // before it inserts the new one.
    if (RepairsOldOne(name) || name == GUMBO_TAG_BUTTON) ReopenRemembered();
    if (!(foreign && tag.self_closing)) Push(tag, name, foreign);
    if (sets_form_pointer) form_pointer_ = entries_.back().opened;
    return tag.finish;
  }

  // An HTML start tag in svg or math ends the elements up to the nearest HTML
  // one or island; the parser closes them, and the guard notes the kept ones
  // in case the tag goes (see EndWhatRemovedTagEnded).
  void EndForeignContent() {
    const Closing closing = closing_;
    closing_ = Closing::kByTheParser;
    while (InForeignContent()) {
      if (!entries_.back().removed) ended_by_tag_.push_back(entries_.back());
      Pop();
    }
    closing_ = closing;
  }

  // Kept elements that a removed start tag ended get end tags of their own,
  // which close them as the tag would.
  void EndWhatRemovedTagEnded() {
    for (const Entry& entry : ended_by_tag_) WriteEndTag(entry);
  }

  // Start tags after which the parser ignores a frameset in the body (as it
  // does after text): those of elements that only a body holds.
  bool EndsFramesetOk(const Tag& tag) const {
    switch (tag.name) {
      case GUMBO_TAG_LI: case GUMBO_TAG_DD: case GUMBO_TAG_DT: case GUMBO_TAG_PRE:
      case GUMBO_TAG_LISTING: case GUMBO_TAG_BUTTON: case GUMBO_TAG_TABLE:
      case GUMBO_TAG_APPLET: case GUMBO_TAG_MARQUEE: case GUMBO_TAG_OBJECT: case GUMBO_TAG_AREA:
      case GUMBO_TAG_BR: case GUMBO_TAG_EMBED: case GUMBO_TAG_IMG: case GUMBO_TAG_IMAGE:
      case GUMBO_TAG_KEYGEN: case GUMBO_TAG_WBR: case GUMBO_TAG_HR: case GUMBO_TAG_XMP:
      case GUMBO_TAG_IFRAME: case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_SELECT:
      case GUMBO_TAG_ISINDEX:
        return true;
      case GUMBO_TAG_INPUT:
        return !HasHiddenType(tag);
      default:
        return false;
    }
  }

  // Closes what the start tag `name` implies; false when the tree builder
  // ignores the tag.
  bool CloseImplied(GumboTag name) {
    if (In<kTableParts>(name)) return CloseForTablePart(name);
    if (name == GUMBO_TAG_TABLE && InTableMode()) PopTo(Top(ByName(GUMBO_TAG_TABLE)));
    const std::size_t definition = std::max(Top(ByName(GUMBO_TAG_DD)), Top(ByName(GUMBO_TAG_DT)));
    if (name == GUMBO_TAG_LI) {
      CloseListItem(Top(ByName(GUMBO_TAG_LI)), definition);
    } else if (name == GUMBO_TAG_DD || name == GUMBO_TAG_DT) {
      CloseListItem(definition, Top(ByName(GUMBO_TAG_LI)));
    }
    if (In<kClosesParagraph>(name) && !(name == GUMBO_TAG_TABLE && quirks_)) CloseParagraph();
    if (In<kHeadings>(name) && !entries_.empty() && In<kHeadings>(entries_.back().name)) {
      closed_removed_heading_ = entries_.back().removed;
      Pop();
    }
    if (name == GUMBO_TAG_BUTTON) {
      // A button in scope ends, with all in it.
      if (const std::size_t open = Top(ByName(name)); open > Top(scope_)) PopTo(open);
    } else if (name == GUMBO_TAG_A && ForgetIfLastOnList(name).has_value()) {
      // The old a is one the parser closed: the repair only takes it off
      // the list.
    } else if (RepairsOldOne(name)) {
      // Before the last marker, the old one is not even looked for; an a is
      // looked for on the list, a nobr on the stack.
      const std::size_t open =
          name == GUMBO_TAG_A ? NearestListed(name) : OpenSinceLastMarker(name);
      repaired_kept_old_ = open != 0 && !entries_[open - 1].removed;
      if (open != 0 && open < Top(scope_)) {
        // Out of scope, the repair does nothing, and an old a leaves the
        // parser's stack, its content staying where it is.
        if (name == GUMBO_TAG_A) Detach(open);
      } else if (open > Top(special_)) {
        closed_by_own_end_ = open;
        PopTo(open);
        closed_by_own_end_ = 0;
      } else if (open > Top(scope_)) {
        RepairFormatting(open, /*keeps_copy=*/name == GUMBO_TAG_NOBR);
      }
    }
    // An option or optgroup closes an option that is the current node; in a
    // select, an optgroup closes an optgroup too, but not outside one.
    if (name == GUMBO_TAG_OPTION || name == GUMBO_TAG_OPTGROUP) {
      if (!entries_.empty() && entries_.back().name == GUMBO_TAG_OPTION) Pop();
      if (name == GUMBO_TAG_OPTGROUP && SelectInMode() > 0 && !entries_.empty() &&
          entries_.back().name == GUMBO_TAG_OPTGROUP) {
        Pop();
      }
    }
    return true;
  }

  // The first start tag right in a template decides how the parser reads
  // the rest of it (see Entry::body_content).
  void DecideTemplateContent(GumboTag name) {
    if (entries_.empty()) return;
    Entry& current = entries_.back();
    if (current.foreign || current.name != GUMBO_TAG_TEMPLATE || current.body_content ||
        In<kReadAsInHead>(name)) {
      return;
    }
    current.body_content = !In<kTableParts>(name) && name != GUMBO_TAG_COL;
  }

  // Whether the parser ignores the table part `name` (or col) right in a
  // template whose content it reads by a body's rules. Such a tag goes, as
  // the guarded parse, short of the template, may read it otherwise.
  bool IgnoredInTemplateBody(GumboTag name) {
    const std::size_t in_template = Top(ByName(GUMBO_TAG_TEMPLATE));
    return (In<kTableParts>(name) || name == GUMBO_TAG_COL) &&
           in_template > Top(ByName(GUMBO_TAG_TABLE)) &&
           entries_[in_template - 1].body_content.value_or(false);
  }

  // A table part closes what stands above the table, the part that holds
  // it, or a template: in a template, the parser reads it as the template's
  // content, as in a table of its own.
  bool CloseForTablePart(GumboTag name) {
    const std::size_t table = Top(ByName(GUMBO_TAG_TABLE));
    const std::size_t in_template = Top(ByName(GUMBO_TAG_TEMPLATE));
    if (table == 0 && in_template == 0) return false;
    const std::size_t owner = std::max(table, in_template);
    std::size_t context = owner;
    if (name == GUMBO_TAG_TR || name == GUMBO_TAG_TD || name == GUMBO_TAG_TH) {
      context = std::max({context, Top(ByName(GUMBO_TAG_TBODY)), Top(ByName(GUMBO_TAG_THEAD)),
                          Top(ByName(GUMBO_TAG_TFOOT))});
    }
    if (name == GUMBO_TAG_TD || name == GUMBO_TAG_TH) {
      context = std::max(context, Top(ByName(GUMBO_TAG_TR)));
    }
    // Under a kept table or template the parser clears the stack back to it
    // on its own; an end tag written for an svg title would let the tag land
    // in the svg.
    const Closing closing = closing_;
    if (!entries_[owner - 1].removed) closing_ = Closing::kByTheParser;
    while (entries_.size() > context) Pop();
    closing_ = closing;
    OpenImpliedTableParts(name, entries_[context - 1].name,
                          entries_[(table > 0 ? table : in_template) - 1].removed);
    return true;
  }

  // A row right in a table implies a tbody, and a cell a tbody and a row
  // (or a row only, in a tbody): their end tags close these as any other.
  // They stand or go with their table (or, with none, their template), as
  // the guarded parse implies them only in a kept one. Right in a template,
  // the parser reads a row or a cell as its content, and implies nothing.
  void OpenImpliedTableParts(GumboTag name, GumboTag context, bool removed) {
    const bool cell = name == GUMBO_TAG_TD || name == GUMBO_TAG_TH;
    if ((!cell && name != GUMBO_TAG_TR) || context == GUMBO_TAG_TEMPLATE) return;
    if (context == GUMBO_TAG_TABLE) {
      Open({GUMBO_TAG_TBODY, removed, GUMBO_NAMESPACE_HTML, false, false, "tbody"});
    }
    if (cell && context != GUMBO_TAG_TR) {
      Open({GUMBO_TAG_TR, removed, GUMBO_NAMESPACE_HTML, false, false, "tr"});
    }
  }

  // Whether the parser reads the current content by a table's rules (not a
  // cell's, a caption's or a select's), where a table start tag ends the
  // open table instead of nesting a new one.
  bool InTableMode() {
    const std::size_t table_context =
        std::max({Top(ByName(GUMBO_TAG_TABLE)), Top(ByName(GUMBO_TAG_TBODY)),
                  Top(ByName(GUMBO_TAG_THEAD)), Top(ByName(GUMBO_TAG_TFOOT)),
                  Top(ByName(GUMBO_TAG_TR))});
    const std::size_t other_context =
        std::max({Top(ByName(GUMBO_TAG_TD)), Top(ByName(GUMBO_TAG_TH)),
                  Top(ByName(GUMBO_TAG_CAPTION)), Top(ByName(GUMBO_TAG_TEMPLATE)),
                  Top(ByName(GUMBO_TAG_SELECT))});
    return table_context > other_context;
  }

  // A column group takes only cols, templates and white space: anything else
  // makes the parser end it first.
  void EndColumnGroup() {
    if (entries_.empty() || entries_.back().foreign ||
        entries_.back().name != GUMBO_TAG_COLGROUP) {
      return;
    }
    const Closing closing = closing_;
    closing_ = Closing::kByTheParser;
    Pop();
    closing_ = closing;
  }

  // The parser closes the nearest list item of the kind a start tag opens
  // (li, or dd and dt), unless a special element stands in between: an
  // item of the other kind among them.
  void CloseListItem(std::size_t item, std::size_t other_kind) {
    if (item > std::max(Top(list_item_stop_), other_kind)) PopTo(item);
  }

  // Their content shows as text where the whole source reads an xmp or
  // plaintext as HTML, but as markup in svg or math, where the guarded
  // parse, short of tags that went, may read it: a <p> first ends any svg
  // or math there, and the tag then closes that p, as it does any other.
  void BreakOutOfForeignContent(const Tag& tag) {
    WriteMarkupAt(tag.begin);
    out_ += "<p>";
  }

  void CloseParagraph() {
    const std::size_t p = Top(ByName(GUMBO_TAG_P));
    if (p > std::max(Top(scope_), Top(ByName(GUMBO_TAG_BUTTON)))) PopTo(p);
  }

  void EndTag(const Tag& tag) {
    if (EndForeignTag(tag)) return;
    ends_table_text_ = std::exchange(table_text_pending_, false);
    if (tag.name != GUMBO_TAG_COLGROUP && tag.name != GUMBO_TAG_COL &&
        tag.name != GUMBO_TAG_TEMPLATE) {
      EndColumnGroup();
    }
    ReopenAfterText(CurrentKept() != nullptr && CurrentKept()->foreign);
    const GumboTag name = tag.name;
    if (const std::size_t select = SelectInMode();
        select > 0 && IsTableTagClosingSelect(name) && InSelectInTable(select)) {
      const std::size_t open = Top(ByName(name));
      const bool in_table_scope = open > 0 && open >= Top(ByName(GUMBO_TAG_TABLE)) &&
                                  open > Top(ByName(GUMBO_TAG_TEMPLATE));
      if (in_table_scope) PopTo(select);
    }
    if (const std::size_t select = SelectInMode();
        select > 0 && name != GUMBO_TAG_OPTION && name != GUMBO_TAG_OPTGROUP &&
        name != GUMBO_TAG_SELECT && name != GUMBO_TAG_TEMPLATE) {
      return IgnoreInSelect(tag, select);  // an open select ignores every other end tag
    }
    if (name == GUMBO_TAG_FORM && !InTemplate()) return EndForm(tag);
    if (name == GUMBO_TAG_UNKNOWN && !InForeignContent()) return EndGeneric(tag);
    std::size_t open = 0;
    std::size_t bound = 0;
    if (In<kHeadings>(name)) {
      for (GumboTag h : kHeadings) open = std::max(open, Top(ByName(h)));
      bound = Top(scope_);
    } else {
      open = Top(ByName(name));
      if (name == GUMBO_TAG_P) {
        bound = std::max(Top(scope_), Top(ByName(GUMBO_TAG_BUTTON)));
      } else if (name == GUMBO_TAG_LI) {
        bound = std::max({Top(scope_), Top(ByName(GUMBO_TAG_OL)), Top(ByName(GUMBO_TAG_UL))});
      } else if (In<kTableParts>(name) || name == GUMBO_TAG_APPLET ||
                 name == GUMBO_TAG_MARQUEE || name == GUMBO_TAG_OBJECT) {
        // In table scope, which a template bounds too: gumbo looks for an
        // applet, marquee or object there as well, past other boundaries.
        bound = std::max(Top(ByName(GUMBO_TAG_TABLE)), Top(ByName(GUMBO_TAG_TEMPLATE)));
      } else if (name == GUMBO_TAG_TABLE) {
        bound = Top(ByName(GUMBO_TAG_TEMPLATE));
      } else if (In<kScopeBoundary>(name)) {
        bound = 0;
      } else if (In<kSpecial>(name) || name == GUMBO_TAG_MAIN) {
        bound = Top(scope_);
      } else {
        return EndGeneric(tag);
      }
    }
    if (open > bound) {
      CloseByEndTag(tag, open);
    } else {
      RemoveIgnored(tag);
    }
  }

  // Outside a template, </form> takes the form that the parser's form
  // pointer names off the stack, when it is in scope, after closing the
  // elements whose end tags it implies; what stands above the form stays
  // open. Either way the pointer is cleared.
  void EndForm(const Tag& tag) {
    const std::optional<std::size_t> named = std::exchange(form_pointer_, std::nullopt);
    const std::size_t form = Top(ByName(GUMBO_TAG_FORM));
    if (!named || form == 0 || form <= Top(scope_) || entries_[form - 1].opened != *named) return;
    while (entries_.size() > form && !entries_.back().foreign &&
           In<kImpliedEndTag>(entries_.back().name)) {
      Pop();
    }
    if (entries_.size() == form) return CloseByEndTag(tag, form);
    entries_[form - 1].detached = true;
    LeaveListsAsDetached(form);
    if (entries_[form - 1].removed) Remove(tag);
  }

  // Inside an open select the parser takes only options, option groups,
  // scripts and templates; input, keygen and textarea close the select first,
  // and every other start tag is ignored. False when the tag is ignored.
  bool AllowedInSelect(const Tag& tag) {
    const GumboTag name = tag.name;
    const std::size_t select = SelectInMode();
    if (select == 0) return true;
    if (name == GUMBO_TAG_INPUT || name == GUMBO_TAG_KEYGEN || name == GUMBO_TAG_TEXTAREA ||
        (IsTableTagClosingSelect(name) && InSelectInTable(select))) {
      PopTo(select);
      return true;
    }
    if (name == GUMBO_TAG_OPTION || name == GUMBO_TAG_OPTGROUP || name == GUMBO_TAG_SELECT ||
        name == GUMBO_TAG_SCRIPT || name == GUMBO_TAG_TEMPLATE) {
      return true;
    }
    IgnoreInSelect(tag, select);
    return false;
  }

  // The open select by whose rules the parser reads, or 0: a template
  // above it reads its content by rules of its own.
  std::size_t SelectInMode() {
    const std::size_t select = Top(ByName(GUMBO_TAG_SELECT));
    return select > Top(ByName(GUMBO_TAG_TEMPLATE)) ? select : 0;
  }

  // A select opened in a table gives way to the table's own tags.
  bool InSelectInTable(std::size_t select) {
    const std::size_t table = Top(ByName(GUMBO_TAG_TABLE));
    return table > 0 && table < select && table > Top(ByName(GUMBO_TAG_TEMPLATE));
  }
  static bool IsTableTagClosingSelect(GumboTag name) {
    return name == GUMBO_TAG_TABLE || (In<kTableParts>(name) && name != GUMBO_TAG_COLGROUP);
  }

  // A tag that the select at `select` makes the parser ignore. Where that
  // select went, the tag would count outside it, so it goes too.
  void IgnoreInSelect(const Tag& tag, std::size_t select) {
    if (entries_[select - 1].removed) Remove(tag);
  }

  // While the current node is svg or math content, an end tag closes the
  // nearest open element of its name as written (ignoring case) among the
  // foreign elements above the nearest HTML one; when there is none, the
  // HTML rules decide. Returns true when the tag closed an element here.
  //
  // gumbo compares the element's name with everything between "</" and ">",
  // so an end tag with attributes or spaces never closes a foreign element.
  bool EndForeignTag(const Tag& tag) {
    if (entries_.empty() || !entries_.back().foreign) return false;
    const auto found =
        foreign_by_name_.find(ForeignName(in_.substr(tag.begin + 2, tag.finish - tag.begin - 3)));
    if (found == foreign_by_name_.end()) return false;
    const std::size_t open = Top(found->second);
    if (open <= Top(html_)) return false;
    for (const Entry& left_open : std::exchange(left_open_before_tag_, {})) WriteEndTag(left_open);
    CloseByEndTag(tag, open);
    return true;
  }

  // The key of an svg or math element in foreign_by_name_.
  static std::string ForeignKey(const Entry& entry) { return ForeignName(entry.written_name); }

  // gumbo compares those names of equal length as C strings, up to the
  // first NUL: past it, only the length tells them apart.
  static std::string ForeignName(std::string_view written) {
    const std::size_t nul = written.find('\0');
    if (nul == std::string_view::npos) return Lowercase(written);
    return Lowercase(written.substr(0, nul + 1)) + std::to_string(written.size());
  }

  static std::string Lowercase(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
    return lower;
  }

  // An end tag that closes the nearest open element of its name unless a
  // special element stands in between.
  void EndGeneric(const Tag& tag) {
    std::size_t open = Top(ByName(tag.name));
    const bool current_off_list =
        open != 0 && open == entries_.size() && !entries_[open - 1].listed;
    if (In<kFormatting>(tag.name) && !current_off_list) {
      if (const std::optional<bool> went = ForgetIfLastOnList(tag.name)) {
        // The guarded parse would repair another in place of one that went.
        if (*went) Remove(tag);
        return;
      }
    }
    // Only one opened since the last marker is repaired; out of scope (past
    // an svg title, the one scope boundary that is not special), it stays
    // as it is.
    const bool repaired = In<kFormatting>(tag.name) && open == OpenSinceLastMarker(tag.name);
    if (repaired && open != 0 && !entries_[open - 1].listed && open != entries_.size()) {
      // One off the list is closed only as the current node; else the
      // parser repairs the nearest listed one, or with none ignores the tag.
      open = NearestListed(tag.name);
      if (open == 0) return Remove(tag);
    }
    if (repaired && open != 0 && open < Top(scope_)) return;
    if (open > Top(special_)) {
      if (repaired && !entries_[open - 1].removed) CloseCurrentOffListAlike(tag.name, open);
      CloseByEndTag(tag, open);
    } else if (repaired) {
      // The end tag of a removed element goes too, or the guarded parse
      // would repair a kept element of its name in its place. So does one
      // whose repair stops at its 8th block where any it moves went, and
      // kept elements stand above that block: the parse of the whole source
      // leaves the element (a copy) and all above it open, which the
      // guarded parse, short of those blocks, would move on past, or close.
      // Where what stands kept above that block opens again alike (svg or
      // math, a plain block, an inline element), the guarded parse closes
      // it first, so that its repair, short of blocks, closes the element
      // and no more; it opens again after the tag, and the copy, which the
      // guarded parse then lacks, counts as removed.
      const std::size_t last_moved = open > Top(scope_) ? LastMovedBlock(open) : 0;
      const bool stops_short = open != 0 && !entries_[open - 1].removed && last_moved != 0 &&
                               Top(kept_) > last_moved &&
                               !MovesOnly(open, last_moved, /*removed=*/false);
      const std::vector<std::size_t> reopened_above =
          stops_short ? KeptReopenedAlikeAbove(last_moved) : std::vector<std::size_t>{};
      const bool goes = open != 0 && (entries_[open - 1].removed ||
                                      (stops_short && reopened_above.empty() &&
                                       !StopsAtNextKeptBlock(open, last_moved)));
      std::string reopened;
      for (auto at = reopened_above.rbegin(); at != reopened_above.rend(); ++at) {
        WriteEndTag(entries_[*at - 1]);
      }
      for (const std::size_t at : reopened_above) reopened += StartTagOf(entries_[at - 1]);
      // A kept like element off the list, with only removed ones above it,
      // would be the guarded parse's current node, which it would pop
      // rather than repair: such ones close first, as they leave the stack
      // anyway in a repair that moves all its blocks.
      if (open > Top(scope_) && !entries_[open - 1].removed && last_moved == 0) {
        CloseCurrentOffListAlike(tag.name, open);
      }
      if (open > Top(scope_)) RepairFormatting(open, /*keeps_copy=*/true);
      if (!stopped_at_last_block_) Uncount(tag.name);  // else its copy stays open
      if (!reopened.empty()) {
        CountAsRemoved(Top(ByName(tag.name)));
        Rewrite(tag.begin, tag.finish, Trimmed(tag, {}, false, false) + reopened);
        restructured_ = true;
      } else if (goes) {
        Remove(tag);
      } else if (!kept_blocks_written_.empty()) {
        Rewrite(tag.begin, tag.finish,
                Trimmed(tag, {}, false, false) + std::exchange(kept_blocks_written_, {}));
        restructured_ = true;
      }
    } else {
      RemoveIgnored(tag);
    }
  }

  // The kept elements above `position`, in order, where all open again
  // alike by their start tags (see ReopensAlike); none where any does not,
  // or where more than kMovedBlocks stand there, so that each repair writes
  // only a few tags.
  std::vector<std::size_t> KeptReopenedAlikeAbove(std::size_t position) {
    std::vector<std::size_t> above(std::upper_bound(kept_.begin(), kept_.end(), position),
                                   kept_.end());
    if (above.size() > kMovedBlocks) return {};
    for (const std::size_t at : above) {
      if (!ReopensAlike(entries_[at - 1])) return {};
    }
    return above;
  }

  // svg and math elements; plain blocks and p where no p is in button scope
  // below to close (those above close first), and headings too where the
  // kept element right below is none; and inline HTML elements that close
  // nothing and are no formatting ones.
  bool ReopensAlike(const Entry& entry) {
    if (entry.detached) return false;
    if (entry.foreign) return true;
    const std::size_t position = PositionOf(entry);
    if (In<kPlainBlocks>(entry.name) || entry.name == GUMBO_TAG_P) {
      return !HasParagraphInButtonScopeBelow(position);
    }
    if (In<kHeadings>(entry.name)) {
      const std::size_t below = NearestBelow(kept_, position);
      return !HasParagraphInButtonScopeBelow(position) &&
             (below == 0 || entries_[below - 1].foreign ||
              !In<kHeadings>(entries_[below - 1].name));
    }
    return !IsSpecial(entry) && !In<kFormatting>(entry.name) && !In<kImpliedEndTag>(entry.name) &&
           entry.name != GUMBO_TAG_MAIN;
  }

  bool HasParagraphInButtonScopeBelow(std::size_t position) {
    const std::size_t below = NearestBelow(ByName(GUMBO_TAG_P), position);
    return below > std::max(NearestBelow(scope_, position),
                            NearestBelow(ByName(GUMBO_TAG_BUTTON), position));
  }

  std::size_t PositionOf(const Entry& entry) const {
    return static_cast<std::size_t>(&entry - entries_.data()) + 1;
  }

  // The start tag of `entry`, read again from the source.
  Tag StartTagRead(const Entry& entry) {
    Tag tag;
    tag.begin = entry.source;
    ReadTag(entry.source + 1, tag);
    return tag;
  }

  // The start tag that opens `entry` again, as it was written.
  std::string StartTagOf(const Entry& entry) {
    const Tag tag = StartTagRead(entry);
    return Trimmed(tag, entry.renamed ? kRenamedSuffix : std::string_view(),
                   CarriesAttributeHash(tag), KeepsReadValues(tag));
  }

  // Formatting elements that an end tag of another element closed: the
  // parser reopens them before the next text or inline tag (not past a cell,
  // caption, object or template), and an <a>, <nobr> or formatting end tag
  // later closes such a copy with everything above it. The guard follows
  // them to pair end tags and to count depth as the parser does; the kept
  // ones the guarded parse reopens alike, so they reopen kept.
  // A cell, caption, object or template opens a new list of them: those
  // remembered before it wait until it closes, and those after it go then.
  // An element stays in the list where it was opened: after those opened
  // before it (though the parser closes it first), and before any marker
  // opened after it that is still there.
  void Remember(const Entry& entry) {
    const auto opened_before = [](std::size_t opened, const auto& later) {
      return opened < later.opened;
    };
    const auto newer =
        std::upper_bound(markers_.begin(), markers_.end(), entry.opened, opened_before);
    std::vector<Entry>& remembered = std::prev(newer)->remembered;
    if (remembered.size() == kRememberedCap) {
      if (!remembered.front().removed) Uncount(remembered.front().name);
      remembered.erase(remembered.begin());
    }
    remembered.insert(
        std::upper_bound(remembered.begin(), remembered.end(), entry.opened, opened_before),
        entry);
  }

  // The parser repairs the last element of a formatting element's name on
  // its list (for an end tag, unless the current node is one off the list).
  // Where that is one it closed and remembers, it only takes that one off
  // the list: so does this, and tells whether that one went; nothing where
  // the last is open, or there is none.
  std::optional<bool> ForgetIfLastOnList(GumboTag name) {
    std::vector<Entry>& remembered = markers_.back().remembered;
    const auto last = std::find_if(remembered.rbegin(), remembered.rend(),
                                   [name](const Entry& e) { return e.name == name; });
    if (last == remembered.rend()) return std::nullopt;
    const std::size_t listed = NearestListed(name);
    if (listed != 0 && entries_[listed - 1].opened > last->opened) return std::nullopt;
    const bool removed = last->removed;
    if (!removed) Uncount(name);
    remembered.erase(std::next(last).base());
    return removed;
  }

  // Not in an open select, which takes no formatting elements.
  void ReopenRemembered() {
    if (SelectInMode() != 0) return;
    for (const Entry& entry : std::exchange(markers_.back().remembered, {})) {
      reopened_kept_ = reopened_kept_ || !entry.removed;
      Reopen(entry);
    }
  }

  void OpenMarker() { markers_.push_back({opened_count_, {}}); }

  void CloseMarker() {
    for (const Entry& entry : markers_.back().remembered) {
      if (!entry.removed) Uncount(entry.name);
    }
    markers_.pop_back();
  }

  // The topmost open element of a formatting `name`, or 0 when there is none
  // or it was opened before the last marker.
  std::size_t OpenSinceLastMarker(GumboTag name) {
    const std::size_t open = Top(ByName(name));
    return open != 0 && entries_[open - 1].opened > markers_.back().opened ? open : 0;
  }

  // The nearest open element of a formatting `name` opened since the last
  // marker that is still listed; 0 when there is none among the
  // kLikeLookup nearest.
  std::size_t NearestListed(GumboTag name) {
    return NearestSinceLastMarker(name, [](const Entry& e) { return e.listed; });
  }

  // The nearest open element of `name` opened since the last marker for
  // which `wanted` holds; 0 when there is none among the kLikeLookup
  // nearest.
  template <typename Wanted>
  std::size_t NearestSinceLastMarker(GumboTag name, Wanted wanted) {
    const Positions& open = ByName(name);
    for (std::size_t i = open.size(); i > 0 && open.size() - i < kLikeLookup; --i) {
      const Entry& entry = entries_[open[i - 1] - 1];
      if (entry.opened <= markers_.back().opened) break;
      if (!entry.gone && wanted(entry)) return open[i - 1];
    }
    return 0;
  }

  // The parser keeps at most 3 like formatting elements (the same name and
  // attributes) after the last marker in its list, open or remembered, and
  // takes the earliest off when a fourth comes: that one is then neither
  // reopened nor repaired, though it may stay open. Where it is kept and the
  // guarded parse, which does not see the removed ones, would keep it on its
  // list, that parse is given like elements closed at once that take it off
  // there too. Returns how many. Only the kLikeLookup nearest open elements
  // of the name are looked at: those kept are few.
  std::size_t TakeEarliestLikeOffList(const Entry& entry) {
    const std::vector<Entry*> alike = ListedLike(entry);
    if (alike.size() < 3) return 0;
    const std::size_t kept = KeptAmong(alike);
    Entry& earliest = *alike.front();
    earliest.listed = false;
    const bool earliest_kept = !earliest.removed;
    std::vector<Entry>& remembered = markers_.back().remembered;
    if (std::erase_if(remembered, [](const Entry& e) { return !e.listed; }) > 0 && earliest_kept) {
      Uncount(entry.name);
    }
    // Nor where more than 3 kept ones are listed: the guarded parse, which
    // keeps 3 alike at most, took others off already (and 4 less than
    // those would go below none).
    if (!earliest_kept || RepairsOldOne(entry.name) || kept > 3) return 0;
    return entry.removed || kept < 3 ? 4 - kept : 0;
  }

  static std::size_t KeptAmong(const std::vector<Entry*>& entries) {
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [](const Entry* e) { return !e->removed; }));
  }

  // The elements like `entry` on the parser's list after the last marker,
  // open or remembered, earliest first.
  std::vector<Entry*> ListedLike(const Entry& entry) {
    const auto like = [&entry](const Entry& e) {
      return e.listed && !e.gone && e.name == entry.name && e.attributes == entry.attributes;
    };
    std::vector<Entry*> alike;
    const Positions& named = ByName(entry.name);
    for (std::size_t i = named.size(); i > 0 && named.size() - i < kLikeLookup; --i) {
      Entry& open = entries_[named[i - 1] - 1];
      if (open.opened <= markers_.back().opened) break;
      if (like(open)) alike.push_back(&open);
    }
    for (Entry& closed : markers_.back().remembered) {
      if (like(closed)) alike.push_back(&closed);
    }
    std::sort(alike.begin(), alike.end(),
              [](const Entry* a, const Entry* b) { return a->opened < b->opened; });
    return alike;
  }

  // A repair drops the listed kept formatting element `entry`, which the
  // guarded parse, not seeing the removed elements between, would copy:
  // like elements closed at once before the tag take it off that parse's
  // list first, so that the repair drops it there too. Only where it is the
  // earliest of them, and no remembered element waits to be reopened, which
  // those would reopen before the repair rather than after; nor in svg or
  // math, which they would end.
  void DropInGuardedParse(const Entry& entry) {
    if (RepairsOldOne(entry.name) || !markers_.back().remembered.empty() || InForeignContent() ||
        kept_from_ > current_tag_) {
      return;
    }
    const std::vector<Entry*> alike = ListedLike(entry);
    if (alike.empty() || alike.front()->opened != entry.opened) return;
    const std::size_t kept = KeptAmong(alike);
    if (kept > 3) return;
    WriteClosedAtOnce(StartTagRead(entry), 4 - kept, current_tag_);
  }

  // An <a> start tag, or a <nobr> one while a nobr is in scope, first
  // repairs the old one: like ones written closed at once would repair it
  // rather than take it off the list.
  static bool RepairsOldOne(GumboTag name) {
    return name == GUMBO_TAG_A || name == GUMBO_TAG_NOBR;
  }

  // Writes `count` elements like the one `tag` opens, closed at once, at
  // `at`.
  void WriteClosedAtOnce(const Tag& tag, std::size_t count, std::size_t at) {
    if (count == 0) return;
    const bool hashed = HasUnreadNames(tag);
    const std::string start = Trimmed(tag, {}, hashed, !hashed);
    const std::string end = "</" + std::string(tag.written_name) + ">";
    std::string written;
    for (std::size_t i = 0; i < count; ++i) written += start;
    for (std::size_t i = 0; i < count; ++i) written += end;
    Rewrite(at, at, written);
    restructured_ = true;
  }

  // The parser takes a marker off its list only where it closes a cell or a
  // caption, or an applet, marquee or object by its end tag. One that a
  // table closes with all above it leaves its marker there, before which no
  // element is reopened or repaired.
  bool ClearsMarker(const Entry& entry, std::size_t position) const {
    if (entry.foreign || !IsMarker(entry.name)) return false;
    const bool own_end_only = entry.name == GUMBO_TAG_APPLET ||
                              entry.name == GUMBO_TAG_MARQUEE || entry.name == GUMBO_TAG_OBJECT;
    return !own_end_only || silent_ || position == closed_by_own_end_;
  }

  // Opens an entry that was open before, counted as it was (whatever the
  // count of its name, which may have been taken to 0). A form that the
  // form pointer names is still the one it names.
  void Reopen(const Entry& entry) {
    const std::size_t count = formatting_[entry.name];
    const std::size_t total = formatting_total_;
    Open(entry);
    formatting_[entry.name] = count;
    formatting_total_ = total;
    if (form_pointer_ == entry.opened) form_pointer_ = entries_.back().opened;
  }

  // Takes a kept formatting element off the count of those open or to be
  // reopened.
  void Uncount(GumboTag name) {
    if (formatting_[name] == 0) return;
    --formatting_[name];
    --formatting_total_;
  }

  // Start tags before which the parser reopens remembered formatting
  // elements: inline ones, as opposed to blocks and table parts.
  static bool ReopensFormatting(GumboTag name) {
    switch (name) {
      case GUMBO_TAG_APPLET: case GUMBO_TAG_MARQUEE: case GUMBO_TAG_OBJECT:
      case GUMBO_TAG_SELECT: case GUMBO_TAG_BR: case GUMBO_TAG_IMG: case GUMBO_TAG_IMAGE:
      case GUMBO_TAG_INPUT: case GUMBO_TAG_EMBED: case GUMBO_TAG_AREA: case GUMBO_TAG_WBR:
      case GUMBO_TAG_KEYGEN: case GUMBO_TAG_XMP:
        return true;
      case GUMBO_TAG_MAIN:
        return false;
      default:
        return !In<kSpecial>(name);
    }
  }

  // Elements that stop the reopening of formatting elements opened before.
  static bool IsMarker(GumboTag name) {
    return name == GUMBO_TAG_TD || name == GUMBO_TAG_TH || name == GUMBO_TAG_CAPTION ||
           name == GUMBO_TAG_APPLET || name == GUMBO_TAG_OBJECT ||
           name == GUMBO_TAG_MARQUEE || name == GUMBO_TAG_TEMPLATE;
  }

  // The formatting repair for the kept formatting element at `open`, below
  // a block: the parser moves the elements above it into copies, block by
  // block, and ends by closing everything above the last block. The guarded
  // parse does the same but for the removed blocks, which stay open in the
  // parse of the whole source.
  //
  // The parser moves at most kMovedBlocks blocks (see
  // LeaveOpenPastMovedBlocks).
  void RepairFormatting(std::size_t open, bool keeps_copy) {
    if (entries_[open - 1].removed) return RepairRemovedFormatting(open, keeps_copy);
    const Closing closing = closing_;
    closing_ = Closing::kByTheParser;
    if (Top(special_) > open) {
      // Only the blocks stay open, moved out of the element and of all
      // between, and the formatting elements on the list between (see
      // RepairBetween). The rest above the last block closes.
      const std::size_t last_moved = LastMovedBlock(open);
      stopped_at_last_block_ = last_moved != 0;
      const bool long_run = LeavesLongRunOpen(last_moved, keeps_copy);
      if (long_run && RepairsInPlace(open, last_moved)) {
        kept_popped_ += KeptBetween(open - 1, last_moved);
        DropInPlace(open, last_moved, RepairBetween(open, last_moved));
        MoveAboveLastBlock(open, last_moved);
        closing_ = closing;
        return;
      }
      std::vector<Entry> moved;
      const std::vector<std::size_t> moving =
          RepairBetween(open, last_moved == 0 ? Top(special_) : last_moved);
      for (const std::size_t i : moving) moved.push_back(entries_[i]);
      const std::size_t segment = moving.empty() ? open : moving.back() + 1;
      const std::vector<std::size_t> orders = OrdersInPlace(moving, last_moved, keeps_copy);
      std::vector<Entry> staying = LeaveOpenPastMovedBlocks(open, last_moved, keeps_copy);
      if (keeps_copy && !long_run && MovesOnly(open, last_moved, /*removed=*/false)) {
        KeepRemovedBlocks(std::span(staying).subspan(1));
      }
      closed_by_own_end_ = open;
      PopTo(segment + 1);
      leaving_list_ = true;
      PopTo(open);
      leaving_list_ = false;
      closed_by_own_end_ = 0;
      ReopenAfterRepair(moved, staying, orders);
    } else {
      PopTo(open);
    }
    closing_ = closing;
  }

  // The entries that the repair of the kept formatting element at `open`
  // leaves on the stack up to the block at `end`, in order: the blocks, and
  // before each the formatting elements on the list between. Those among
  // the 3 elements right below a block it copies; the others gumbo takes
  // off the list but, unlike the HTML Standard, leaves open where they are.
  // Those that the guarded parse alone would copy it is made to take off
  // its list too. The kept formatting elements off the list that stand
  // between leave the count.
  std::vector<std::size_t> RepairBetween(std::size_t open, std::size_t end) {
    std::vector<std::size_t> moved;
    std::size_t segment = open;  // the entries since the last block
    for (std::size_t i = open; i < end; ++i) {
      if (!IsMovedBlock(entries_[i])) continue;
      const std::size_t copied = CopiedFrom(segment, i);
      DropInGuardedParseBelow(segment, copied, i);
      for (std::size_t j = segment; j < i; ++j) {
        Entry& between = entries_[j];
        if (between.gone || between.foreign || between.detached ||
            !In<kFormatting>(between.name)) {
          continue;
        }
        if (between.listed) {
          between.listed = j >= copied;
          moved.push_back(j);
        } else if (!between.removed) {
          Uncount(between.name);
        }
      }
      moved.push_back(i);
      segment = i + 1;
    }
    return moved;
  }

  // Where the 3 elements right below the block at `block` begin, though not
  // below `segment`: the repair copies the formatting elements among them.
  std::size_t CopiedFrom(std::size_t segment, std::size_t block) const {
    std::size_t from = block;
    for (std::size_t below = 0; from > segment && below < 3;) {
      if (!entries_[--from].gone) ++below;
    }
    return from;
  }

  // Whether a repair that stops at `last_moved` leaves a run longer than
  // kLongLeftOpen open above its last block, with a copy of the element
  // under it. Those gone in place count.
  bool LeavesLongRunOpen(std::size_t last_moved, bool keeps_copy) const {
    return keeps_copy && last_moved != 0 && entries_.size() - last_moved > kLongLeftOpen;
  }

  // Whether that repair can be followed where it stands (see DropInPlace):
  // all it takes off the stack between is HTML the parser drops unseen,
  // neither svg nor math (whose ends may decide how the rest reads) nor
  // detached, and it moves no marker.
  bool RepairsInPlace(std::size_t open, std::size_t last_moved) const {
    for (std::size_t i = open; i < last_moved; ++i) {
      if (entries_[i].foreign || entries_[i].detached) return false;
    }
    return markers_.back().opened < entries_[open - 1].opened;
  }

  // The kept elements among the entries from `begin` to `end`.
  std::size_t KeptBetween(std::size_t begin, std::size_t end) const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin() + static_cast<std::ptrdiff_t>(begin),
                      entries_.begin() + static_cast<std::ptrdiff_t>(end),
                      [](const Entry& e) { return !e.removed && !e.gone; }));
  }

  // A repair that leaves a long run open above its last block takes what it
  // does not move off the stack below that block. Taking it out of the
  // estimate and the lists would move the run above, and repeated, take time
  // with the square of the input; so it stays where it is, gone, and the
  // lists of all that was ever open (html_, removed_formatting_, those by
  // name) drop it only once it comes to their top. The kept ones leave the
  // lists of kept elements at once: those are short. Then the element's copy
  // moves above the last block (MoveAboveLastBlock).
  void DropInPlace(std::size_t open, std::size_t last_moved,
                   const std::vector<std::size_t>& moved) {
    auto next_moved = moved.begin();
    for (std::size_t i = open; i < last_moved; ++i) {
      if (next_moved != moved.end() && *next_moved == i) {
        ++next_moved;
        continue;
      }
      Entry& entry = entries_[i];
      if (entry.gone) continue;
      entry.gone = true;
      ++gone_;
      if (entry.removed) continue;
      for (Positions* p : {&kept_, &kept_formatting_, &kept_inline_, &kept_html_}) {
        Erase(*p, i + 1);
      }
    }
  }

  static void Erase(Positions& positions, std::size_t position) {
    const auto at = std::lower_bound(positions.begin(), positions.end(), position);
    if (at != positions.end() && *at == position) positions.erase(at);
  }

  // Where the repair leaves a long run open above its last block, the
  // element's copy is moved above that block where it stands, rather than
  // taking all the run off the estimate and opening it again, which
  // repeated would take time with the square of the input. Each entry from
  // the element to the last block moves one down, and the element takes the
  // last place, with the order of opening that the place had; the run keeps
  // its own.
  void MoveAboveLastBlock(std::size_t open, std::size_t last_moved) {
    const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(open - 1);
    const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(last_moved);
    std::vector<std::size_t> order;
    std::vector<GumboTag> names;
    for (auto it = first; it != end; ++it) {
      order.push_back(it->opened);
      if (std::find(names.begin(), names.end(), it->name) == names.end()) names.push_back(it->name);
    }
    std::rotate(first, first + 1, end);
    // Each new order was another entry's: the form pointer moves once, to
    // the new order of the form it names.
    std::optional<std::size_t> form_pointer = form_pointer_;
    for (auto it = first; it != end; ++it) {
      const std::size_t was = std::exchange(it->opened, order[it - first]);
      if (form_pointer_ == was) form_pointer = it->opened;
    }
    form_pointer_ = form_pointer;
    for (const GumboTag name : names) MoveDownByOne(ByName(name), open, last_moved);
    for (Positions* p : {&html_, &kept_, &special_, &scope_, &list_item_stop_, &kept_formatting_,
                         &removed_formatting_, &kept_special_, &kept_inline_, &kept_scope_,
                         &kept_html_}) {
      MoveDownByOne(*p, open, last_moved);
    }
    for (const GumboTag name : names) DropGoneTop(ByName(name));
    DropGoneTop(html_);
    DropGoneTop(removed_formatting_);
  }

  // The positions from `open` to `last` move one down, and `open` itself, if
  // there, to `last`.
  static void MoveDownByOne(Positions& positions, std::size_t open, std::size_t last) {
    const auto first = std::lower_bound(positions.begin(), positions.end(), open);
    const auto end = std::upper_bound(first, positions.end(), last);
    if (first == end) return;
    const bool holds_open = *first == open;
    for (auto it = first; it != end; ++it) --*it;
    if (holds_open) {
      std::rotate(first, first + 1, end);
      *std::prev(end) = last;
    }
  }

  // The guarded parse copies the formatting elements among the 3 kept
  // elements right below the block at `block`; those before `copied`, which
  // the parse of the whole source drops, it must drop too.
  void DropInGuardedParseBelow(std::size_t segment, std::size_t copied, std::size_t block) {
    std::size_t kept = 0;
    for (std::size_t j = block; j-- > segment && kept < 3;) {
      const Entry& below = entries_[j];
      if (below.removed) continue;
      ++kept;
      if (j < copied && below.listed && !below.foreign && !below.detached &&
          In<kFormatting>(below.name)) {
        DropInGuardedParse(below);
      }
    }
  }

  // The same repair for a removed formatting element, which the guarded
  // parse does not see: the parser of the whole source closes everything
  // above the last block (those kept get end tags of their own), and takes
  // the element and what it holds below the blocks off its stack but for
  // the formatting elements it copies (see RepairFormatting). Nothing else
  // kept stands there (see ReachedByRemovedFormatting) but svg and math and
  // what stands right in a details, which stay open in the guarded parse,
  // and so in the estimate, as do the kept formatting elements.
  void RepairRemovedFormatting(std::size_t open, bool keeps_copy) {
    const std::size_t last_moved = LastMovedBlock(open);
    if (LeavesLongRunOpen(last_moved, keeps_copy) && RepairsInPlace(open, last_moved)) {
      DropInPlace(open, last_moved, StayingAfterRemovedRepair(open, last_moved));
      MoveAboveLastBlock(open, last_moved);
      return;
    }
    const std::vector<Entry> left_open = LeaveOpenPastMovedBlocks(open, last_moved, keeps_copy);
    if (last_moved == 0) PopTo(std::max(open, Top(special_)) + 1);
    CloseRightInMathTextBeforeRepair(open);
    const std::vector<std::size_t> below = StayingAfterRemovedRepair(open, entries_.size());
    std::vector<Entry> staying;
    for (const std::size_t i : below) staying.push_back(entries_[i]);
    const std::vector<std::size_t> orders = OrdersInPlace(below, last_moved, keeps_copy);
    silent_ = true;
    PopTo(open);
    silent_ = false;
    ReopenAfterRepair(staying, left_open, orders);
  }

  // An HTML element kept as it stands right in MathML text, though the
  // repair of a removed formatting element reaches it, stays open in the
  // guarded parse; the whole source takes it off its stack. Where nothing
  // kept stands above it, it ends in the guarded parse too, by an end tag of
  // its own: else an end tag that the whole source ignores could close it
  // there, and the math around it, so that what follows reads as HTML in
  // one parse and as MathML in the other.
  void CloseRightInMathTextBeforeRepair(std::size_t open) {
    for (std::size_t top = Top(kept_); top > open; top = Top(kept_)) {
      const Entry& entry = entries_[top - 1];
      if (!entry.right_in_math_text || entry.detached || IsSpecial(entry) ||
          In<kFormatting>(entry.name)) {
        return;
      }
      WriteEndTag(entry);
      CountAsRemoved(top);
    }
  }

  // Where a repair leaves a run open above its last block, `last_moved`,
  // with a copy of the element under it, the orders of opening of what it
  // leaves below (the entries at `below`, then the copy) are those it would
  // take where the repair is followed in place (MoveAboveLastBlock): each
  // that of the entry under it, the copy that of the last block. The run
  // keeps its own, and stays after the elements the list holds closed that
  // were opened later. Empty where the repair leaves no such run.
  std::vector<std::size_t> OrdersInPlace(const std::vector<std::size_t>& below,
                                         std::size_t last_moved, bool keeps_copy) const {
    std::vector<std::size_t> orders;
    if (!keeps_copy || last_moved == 0) return orders;
    for (const std::size_t i : below) orders.push_back(entries_[i - 1].opened);
    orders.push_back(entries_[last_moved - 1].opened);
    return orders;
  }

  // Opens again what a repair took off the estimate: `below`, and then
  // `left_open`, the first ones with `orders` (see OrdersInPlace) and the
  // rest as they were opened, or all anew where `orders` is empty. The form
  // pointer follows its form.
  void ReopenAfterRepair(const std::vector<Entry>& below, const std::vector<Entry>& left_open,
                         const std::vector<std::size_t>& orders) {
    const std::optional<std::size_t> pointer = form_pointer_;
    std::optional<std::size_t> moved_pointer = pointer;
    std::size_t next = 0;
    for (const auto* part : {&below, &left_open}) {
      for (const Entry& entry : *part) {
        Reopen(entry);
        if (orders.empty()) continue;
        entries_.back().opened = next < orders.size() ? orders[next++] : entry.opened;
        if (pointer == entry.opened) moved_pointer = entries_.back().opened;
      }
    }
    if (!orders.empty()) form_pointer_ = moved_pointer;
  }

  // The entries from `open` up to `end` that the repair of a removed
  // formatting element leaves on the stack, in order: the blocks, the kept
  // elements, and the formatting elements on the list, of which it copies
  // those among the 3 right below each block, or above them all, and takes
  // the others off the list (see RepairBetween).
  std::vector<std::size_t> StayingAfterRemovedRepair(std::size_t open, std::size_t end) {
    std::vector<std::size_t> staying;
    bool above_blocks = true;
    std::size_t below_block = 0;  // entries between here and the nearest block above
    for (std::size_t i = end; i-- > open;) {
      Entry& entry = entries_[i];
      if (entry.gone) continue;
      if (IsMovedBlock(entry)) {
        above_blocks = false;
        below_block = 0;
      } else {
        ++below_block;
      }
      if (entry.detached) continue;
      const bool formatting = !entry.foreign && In<kFormatting>(entry.name);
      const bool listed = formatting && entry.listed;
      if (listed && !above_blocks && below_block > 3) entry.listed = false;
      if (IsSpecial(entry) || !entry.removed || (formatting && (above_blocks || listed))) {
        staying.push_back(i);
      }
    }
    std::reverse(staying.begin(), staying.end());
    return staying;
  }

  // The blocks that the repair moves are HTML special elements.
  static bool IsMovedBlock(const Entry& e) { return IsSpecial(e) && !e.foreign; }

  // The position of the kMovedBlocks-th block above the formatting element
  // at `open`, the last that its repair moves; 0 when fewer stand there, so
  // that it moves them all.
  std::size_t LastMovedBlock(std::size_t open) const {
    std::size_t blocks = 0;
    for (std::size_t i = open; i < Top(special_); ++i) {
      if (IsMovedBlock(entries_[i]) && ++blocks == kMovedBlocks) return i + 1;
    }
    return 0;
  }

  // Whether the guarded parse, short of the blocks that went, stops the
  // repair of the kept element at `open` at its own 8th block right past
  // where the whole source stops, at `last_moved`: at the kept element right
  // above that, a block. Both then leave a copy open there, and what stands
  // above it, so that the copy's next repair ends alike.
  bool StopsAtNextKeptBlock(std::size_t open, std::size_t last_moved) const {
    std::size_t kept_blocks = 0;
    for (std::size_t i = open; i < last_moved; ++i) {
      if (IsMovedBlock(entries_[i]) && !entries_[i].removed) ++kept_blocks;
    }
    const auto above = std::upper_bound(kept_.begin(), kept_.end(), last_moved);
    return kept_blocks + 1 == kMovedBlocks && above != kept_.end() &&
           IsMovedBlock(entries_[*above - 1]);
  }

  // Where a repair leaves its copy open under blocks that went, a later
  // repair of that copy moves them in the parse of the whole source, and
  // stops at its 8th block sooner than the guarded parse would, leaving
  // what stands above open. So those blocks (in `left_open`, above the
  // copy) are written again after the end tag, as kept, where all there
  // went: the guarded parse then reads them in the copy as the whole
  // source did. Only plain blocks, fewer than kMovedBlocks, and outside a
  // table's rules: the depth grows by less than the repair moved. Nor in a
  // long run (see LeavesLongRunOpen), which is not looked through.
  void KeepRemovedBlocks(std::span<Entry> left_open) {
    std::size_t blocks = 0;
    for (const Entry& entry : left_open) {
      if (!entry.removed || entry.foreign || In<kTableParts>(entry.name) ||
          entry.name == GUMBO_TAG_TABLE) {
        return;
      }
      if (!IsMovedBlock(entry)) continue;
      if (!In<kPlainBlocks>(entry.name)) return;
      ++blocks;
    }
    if (blocks == 0 || blocks >= kMovedBlocks || InTableMode() ||
        kept_.size() + blocks >= limits_.max_depth + limits_.max_formatting + 2 * kMovedBlocks) {
      return;
    }
    for (Entry& entry : left_open) {
      if (!IsMovedBlock(entry)) continue;
      entry.removed = false;
      kept_blocks_written_ += "<" + std::string(entry.written_name) + ">";
    }
  }

  // Whether the repair of the formatting element at `open` stops at its last
  // block, `last_moved`, and every block it moves went (`removed`) or is kept.
  bool MovesOnly(std::size_t open, std::size_t last_moved, bool removed) const {
    if (last_moved == 0) return false;
    for (std::size_t i = open; i < last_moved; ++i) {
      if (IsMovedBlock(entries_[i]) && entries_[i].removed != removed) return false;
    }
    return true;
  }

  // Where the repair stops at its last block, what stands above that block
  // stays open as it is, on a copy of the formatting element that an <a>
  // start tag then takes off the stack, and that other tags (`keeps_copy`)
  // leave. Takes those off the estimate, to be reopened after the repair.
  std::vector<Entry> LeaveOpenPastMovedBlocks(std::size_t open, std::size_t last_moved,
                                              bool keeps_copy) {
    std::vector<Entry> left_open;
    if (last_moved == 0) return left_open;
    if (keeps_copy) left_open.push_back(entries_[open - 1]);
    std::copy_if(entries_.begin() + static_cast<std::ptrdiff_t>(last_moved), entries_.end(),
                 std::back_inserter(left_open), [](const Entry& e) { return !e.gone; });
    silent_ = true;
    PopTo(last_moved + 1);
    silent_ = false;
    return left_open;
  }

  // A </p> with no p in scope makes an empty one. Where a removed scope
  // boundary (a table, say) stands above a kept p, the guarded parse would
  // close that one instead, with all above it; so the tag goes, and with
  // it only the empty p. Only the kLikeLookup nearest p are looked at; past
  // them, it goes too.
  bool ClosesKeptParagraphOnly() {
    const Positions& open = ByName(GUMBO_TAG_P);
    for (std::size_t i = open.size(); i > 0 && open[i - 1] > Top(kept_scope_); --i) {
      if (open.size() - i >= kLikeLookup) return true;
      const Entry& entry = entries_[open[i - 1] - 1];
      if (!entry.removed && !entry.gone) return true;
    }
    return false;
  }

  // gumbo reads text in a table by the mode for table text, which only a
  // token read by the table's rules ends: a tag read as svg or math, or text
  // in them, leaves that mode on. The first end tag in svg or math there
  // that closes nothing, read by the table's rules, still ends it, and with
  // it how NUL and the rest of the text there read; so it stays, as an end
  // tag that the table's rules ignore, since with elements gone between,
  // its own name might close one in the guarded parse. Not in a removed
  // table, whose rules the guarded parse does not follow.
  bool ReadsOnAsTableText() {
    const std::size_t table = Top(ByName(GUMBO_TAG_TABLE));
    return ends_table_text_ && InForeignContentOfWholeSource() && table > 0 &&
           !entries_[table - 1].removed && InTableMode();
  }

  bool InForeignContentOfWholeSource() const {
    return !entries_.empty() && entries_.back().foreign && !entries_.back().integration;
  }

  // An end tag that closes nothing costs the parser a walk down the stack of
  // open elements, so it goes; except those that still act: </p> and </br>
  // make elements, the document-level ones switch the parser's mode, and
  // </tbody>, </tr> and </colgroup> in a kept table may close a part that
  // the parser implied where the guard does not follow it (a colgroup for a
  // col, a tbody in a template). In a removed table, the parser of the whole
  // source reads them by that table's rules, so they go with it: the guarded
  // parse would read them by the rules of what encloses it (a kept cell).
  void RemoveIgnored(const Tag& tag) {
    const bool ends_table_text = ReadsOnAsTableText();
    switch (tag.name) {
      case GUMBO_TAG_P:
        if (!ends_table_text && ClosesKeptParagraphOnly()) Remove(tag);
        return;
      case GUMBO_TAG_BR: case GUMBO_TAG_HTML: case GUMBO_TAG_HEAD:
      case GUMBO_TAG_BODY: case GUMBO_TAG_FRAMESET: case GUMBO_TAG_NOSCRIPT:
      case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_FORM:
        return;
      case GUMBO_TAG_TBODY: case GUMBO_TAG_TR: case GUMBO_TAG_COLGROUP:
        if (!ends_table_text && IsPartOfRemovedTable(tag.name, false)) Remove(tag);
        return;
      default:
        if (In<kFormatting>(tag.name)) return;
        if (!ends_table_text) {
          Remove(tag);
        } else if (!foreign_by_name_.contains(std::string(kIgnoredByTable))) {
          Rewrite(tag.begin, tag.finish, "</" + std::string(kIgnoredByTable) + ">");
        }
    }
  }

  // gumbo pops the current node alone, rather than repair, where it has
  // the end tag's name and is off the list. Where elements that went stand
  // above such kept ones, the guarded parse would stop at them: end tags of
  // their own close them first, so that the tag repairs the element at
  // `open`, as in the whole source.
  void CloseCurrentOffListAlike(GumboTag name, std::size_t open) {
    for (std::size_t at = Top(kept_); at > open; at = NearestBelow(kept_, at)) {
      const Entry& entry = entries_[at - 1];
      if (entry.foreign || entry.detached || entry.listed || entry.name != name) return;
      WriteEndTag(entry);
    }
  }

  // The end tag of a removed element goes; the kept elements it closes on
  // its way get end tags of their own, since the parser cannot find it.
  void CloseByEndTag(const Tag& tag, std::size_t open) {
    const Entry entry = entries_[open - 1];
    if (!entry.removed && In<kFormatting>(entry.name)) Uncount(entry.name);
    closing_ = entry.removed ? Closing::kExplicitly : Closing::kByTheParser;
    closed_by_own_end_ = open;
    PopTo(open);
    closed_by_own_end_ = 0;
    closing_ = Closing::kExplicitlyPastRemovals;
    if (entry.removed) {
      Remove(tag);
    } else if (entry.renamed) {
      WriteTag(tag, kRenamedSuffix);
    }
  }

  void Push(const Tag& tag, GumboTag name, bool foreign) {
    const bool formatting = !foreign && In<kFormatting>(name);
    const bool past_limit =
        kept_.size() >= limits_.max_depth ||
        (formatting && formatting_total_ >= limits_.max_formatting);
    // An svg tag right in an annotation-xml opens an svg root.
    const bool svg_in_annotation = name == GUMBO_TAG_SVG && InAnnotationXml();
    const GumboNamespaceEnum space =
        !foreign                                   ? GUMBO_NAMESPACE_HTML
        : InForeignContent() && !svg_in_annotation ? CurrentKept()->space
        : name == GUMBO_TAG_SVG                    ? GUMBO_NAMESPACE_SVG
                                                   : GUMBO_NAMESPACE_MATHML;
    const bool integration = IsIntegrationPoint(space, tag);
    // svg and math roots and their HTML islands decide how the rest is read;
    // so may an svg or math tag inside svg or math, where the parser's
    // formatting repair closed the outer one without the guard seeing it;
    // and an annotation-xml, which makes an svg tag right in it an svg root,
    // with the element right in it, past which an svg tag opens none.
    // An HTML element right in a MathML element that holds text stays too,
    // whatever the depth: gone, an mglyph or malignmark in it would be read
    // as MathML.
    const bool right_in_math_text = !foreign && InMathText();
    // An mglyph or malignmark that the whole source reads as HTML, in a
    // removed element right in MathML text, goes: the guarded parse would
    // read it as MathML, and what it holds no longer as HTML.
    const bool glyph_read_as_html = !foreign && IsGlyphInMathText(name);
    const bool keeps_context =
        name == GUMBO_TAG_SVG || name == GUMBO_TAG_MATH || integration ||
        (space == GUMBO_NAMESPACE_MATHML && name == GUMBO_TAG_ANNOTATION_XML) ||
        (foreign && InAnnotationXml()) ||
        IsGlyphInMathText(name) || right_in_math_text;
    Entry entry{name, false, space, foreign, integration, tag.written_name};
    entry.attributes = tag.attributes;
    entry.source = tag.begin;
    entry.right_in_math_text = right_in_math_text;
    // A tag that closed kept elements adds no depth, and the parser must see
    // it to close them. The blocks that the repair of a kept formatting
    // element moves stay too: it may move one, with its text, out of a
    // hidden element, and past its 8th block the repair leaves the rest open,
    // which it would close in the guarded parse if that saw fewer blocks.
    // Only as many as all formatting elements may move, past the limit: a
    // repair that stops at its 8th block leaves a copy open above the last,
    // so that a pattern that repeats one would otherwise nest without end.
    const bool moved_block =
        IsMovedByFormattingRepair(entry) &&
        kept_.size() < limits_.max_depth + limits_.max_formatting * kMovedBlocks;
    // Likewise the first block above a kept inline element, while a kept
    // formatting element is in scope: the repair of that element, block
    // after block, moves the block out of the inline one (which may hide its
    // content, or stand in a closed details outside its summary), and the
    // blocks that go past the limit with it.
    const bool leaves_inline = IsSpecial(entry) && Top(kept_inline_) > Top(kept_special_) &&
                               Top(kept_formatting_) > Top(kept_scope_);
    // So does the first scope boundary above a kept formatting element (a
    // table, a cell, an object): past it the element is out of scope, so
    // its end tag, or a new <a>, does not repair it as it would without.
    // Only a few levels past the limit, as with the tags that closed kept
    // elements below: a template in an i right in MathML text, repeated,
    // would otherwise nest without end.
    const bool bounds_formatting = IsScopeBoundary(entry) &&
                                   Top(kept_formatting_) > Top(kept_scope_) &&
                                   kept_.size() < limits_.max_depth + limits_.max_formatting;
    // A tag that closed kept elements stays only a few levels past the
    // limit, since a pattern that repeats one (an <a> that moves a block out
    // and opens again) would otherwise nest without end. Not a part of a
    // removed table, though: the guarded parse would read it by the rules of
    // whatever encloses that table (a row there ends a kept cell), so it goes
    // with its table and the kept elements it closed get end tags instead.
    const bool closed_kept = kept_popped_ > 0 &&
                             kept_.size() < limits_.max_depth + limits_.max_formatting &&
                             !IsPartOfRemovedTable(name, foreign);
    const bool removed = (past_limit && !keeps_context && !ShownOnlyIfKept(name) &&
                          !closed_kept && !moved_block && !leaves_inline &&
                          !bounds_formatting && !IsPartOfKeptTable(name, foreign) &&
                          !SpacesOutAnchor(entry)) ||
                         (ReachedByRemovedFormatting(entry) && !right_in_math_text) ||
                         PastForeignRun(entry) || glyph_read_as_html ||
                         ClosesKeptHeadingOnly(name) || RepairKeptRemovedBlocks(name);
    entry.removed = removed;
    if (!removed && right_in_math_text && past_limit) entry.carried_run = ForeignRun() + 1;
    if (!removed && IsSpecial(entry) && !foreign && Top(kept_formatting_) > Top(kept_scope_)) {
      KeepRemovedRightBelow(tag.begin);
    }
    const std::size_t like_copies = formatting ? TakeEarliestLikeOffList(entry) : 0;
    if (removed) {
      if (name == GUMBO_TAG_FORM && !foreign) form_kept_ = false;
      EndWhatRemovedTagEnded();
      WriteClosedAtOnce(tag, like_copies, tag.begin);
      RemoveStartTag(tag, formatting);
    } else if (formatting) {
      WriteClosedAtOnce(tag, like_copies, tag.begin);
      formatting_tag_ = tag.begin;
    } else if (foreign && In<kModeSetting>(name)) {
      entry.renamed = true;
      WriteTag(tag, kRenamedSuffix);
    }
    Open(entry);
  }

  // Whether an element that went stands above `position`.
  bool RemovedAbove(std::size_t position) const {
    const auto kept_above = kept_.end() - std::upper_bound(kept_.begin(), kept_.end(), position);
    return entries_.size() - position > static_cast<std::size_t>(kept_above);
  }

  // The kept entry at `position`, which the guarded parse no longer has,
  // counts as removed from here on.
  void CountAsRemoved(std::size_t position) {
    Entry& entry = entries_[position - 1];
    entry.removed = true;
    for (Positions* p : {&kept_, &kept_formatting_, &kept_inline_, &kept_html_, &kept_special_,
                         &kept_scope_}) {
      Erase(*p, position);
    }
    if (!entry.foreign && In<kFormatting>(entry.name)) {
      Uncount(entry.name);
      removed_formatting_.insert(
          std::lower_bound(removed_formatting_.begin(), removed_formatting_.end(), position),
          position);
    }
  }

  // A heading start tag closes a heading that is the current node. Where a
  // removed element stands above a kept heading, or the heading it closed
  // was one, it would close that kept one in the guarded parse only; so it
  // goes, whatever the depth, and what it holds joins the kept heading.
  bool ClosesKeptHeadingOnly(GumboTag name) const {
    const Entry* top = CurrentKept();
    return In<kHeadings>(name) && top != nullptr &&
           (top != &entries_.back() || closed_removed_heading_) && !top->foreign &&
           In<kHeadings>(top->name);
  }

  // The repair of a formatting element copies those of the 3 elements right
  // below each block it moves that are on the list. Where removed elements
  // stand between, the guarded parse would find a kept one there that the
  // whole source finds further down, and copy it: a hidden a, say, whose
  // copy would then hold the block. Other formatting elements it is made to
  // take off its list (see DropInGuardedParseBelow), but an a or a nobr that
  // an element like it repaired instead; so the elements among the 3 right
  // above a kept a or nobr stay, whatever the depth. Formatting elements
  // too, past their own limit: the repair counts them whether it copies
  // them or not.
  bool SpacesOutAnchor(const Entry& entry) const {
    // As many as 3 for each formatting element, past the limit: an a in
    // MathML text, say, that each new one takes off the stack, would
    // otherwise let them nest without end. And formatting elements only 3
    // past their own limit, or the list that gumbo walks for each tag grows.
    if (entry.foreign || IsSpecial(entry) || RepairsOldOne(entry.name) ||
        kept_.size() >= limits_.max_depth + 3 * limits_.max_formatting ||
        (In<kFormatting>(entry.name) && formatting_total_ >= limits_.max_formatting + 3)) {
      return false;
    }
    std::size_t anchor = 0;
    for (auto it = kept_formatting_.rbegin(); it != kept_formatting_.rend(); ++it) {
      if (*it < Top(special_)) break;
      const Entry& kept = entries_[*it - 1];
      if (RepairsOldOne(kept.name) && kept.listed) {
        anchor = *it;
        break;
      }
    }
    if (anchor == 0) return false;
    std::size_t above = 0;
    for (std::size_t i = anchor; i < entries_.size() && above < 3; ++i) {
      if (!entries_[i].gone) ++above;
    }
    return above < 3;
  }

  // Whether the repair of a kept formatting element in scope would move
  // `entry`: it is a block among the first kMovedBlocks above the topmost
  // one, and so among the first above every one below.
  bool IsMovedByFormattingRepair(const Entry& entry) const {
    const std::size_t formatting = Top(kept_formatting_);
    if (!IsSpecial(entry) || entry.foreign || formatting <= Top(kept_scope_)) return false;
    const auto above = std::upper_bound(kept_special_.begin(), kept_special_.end(), formatting);
    return static_cast<std::size_t>(kept_special_.end() - above) < kMovedBlocks;
  }

  // The repair of a removed formatting element (by a second <a> or its end
  // tag) takes the elements above it off the parser's stack, but for the
  // blocks and formatting elements, which it moves; the guarded parse, which
  // does not see that element, cannot. So any other HTML element opened where
  // the repair can reach goes, whatever the depth: then neither parse has it
  // on its stack, and its content shows in the enclosing element.
  bool ReachedByRemovedFormatting(const Entry& entry) const {
    return !entry.foreign && Top(removed_formatting_) > Top(scope_) && !IsSpecial(entry) &&
           !In<kFormatting>(entry.name) && !ShownOnlyIfKept(entry.name);
  }

  // Takes the element at `position`, the topmost of its name, off the
  // stack as the parser does, though elements above it stay open.
  void Detach(std::size_t position) {
    Entry& entry = entries_[position - 1];
    entry.detached = true;
    LeaveListsAsDetached(position);
    if (!entry.removed) {
      Uncount(entry.name);
      detached_kept_ = true;
    }
  }

  // Takes the detached HTML element at `position` out of the lists that
  // find what the parser has on its stack: those by name, and for a form
  // that </form> took off, all of them. Where a repair opens it again in
  // the estimate, it stays out.
  void LeaveListsAsDetached(std::size_t position) {
    const Entry& entry = entries_[position - 1];
    if (entry.name == GUMBO_TAG_FORM) {
      for (Positions* p : {&html_, &special_, &list_item_stop_, &kept_, &kept_special_}) {
        Erase(*p, position);
      }
    }
    Erase(ByName(entry.name), position);
    DropGoneTop(ByName(entry.name));
    DropGoneTop(html_);
  }

  // Puts an entry on the estimated stack of open elements.
  void Open(const Entry& entry) {
    const GumboTag name = entry.name;
    const bool foreign = entry.foreign;
    const bool formatting = !foreign && In<kFormatting>(name);
    entries_.push_back(entry);
    entries_.back().opened = ++opened_count_;
    const std::size_t position = entries_.size();
    if (foreign) {
      foreign_by_name_[ForeignKey(entry)].push_back(position);
    } else {
      ByName(name).push_back(position);
      html_.push_back(position);
    }
    if (!entry.removed) {
      kept_.push_back(position);
      if (formatting) {
        ++formatting_[name];
        ++formatting_total_;
        kept_formatting_.push_back(position);
      }
      if (IsSpecial(entry)) kept_special_.push_back(position);
      if (!foreign && !formatting && !IsSpecial(entry)) kept_inline_.push_back(position);
      if (IsScopeBoundary(entry)) kept_scope_.push_back(position);
      if (!foreign) kept_html_.push_back(position);
    } else if (formatting) {
      removed_formatting_.push_back(position);
    }
    if (IsSpecial(entry)) special_.push_back(position);
    if (!foreign && IsMarker(name)) OpenMarker();
    if (IsScopeBoundary(entry)) scope_.push_back(position);
    if (IsSpecial(entry) && !IsListItemPassable(entry)) list_item_stop_.push_back(position);
    if (entry.detached && !foreign) LeaveListsAsDetached(position);
  }

  // The repair of a formatting element in scope visits the 3 elements
  // right below each block it moves, and copies those on the list. Where
  // some of those right below a kept block went, the guarded parse would
  // visit others further down instead, a formatting element that the whole
  // source leaves as it is, or takes off its list, say. So the inline
  // elements among them that went, above all kept ones, open again right
  // before the block, and are kept from there on: formatting elements too,
  // but only 3 past their limit (see SpacesOutAnchor), and not while the
  // parser waits to reopen some, which their tags would reopen first.
  void KeepRemovedRightBelow(std::size_t at) {
    std::vector<std::size_t> reopened;
    std::size_t formatting = 0;
    for (std::size_t i = entries_.size(); i > Top(kept_) && entries_.size() - i < 3; --i) {
      const Entry& entry = entries_[i - 1];
      if (entry.gone || entry.foreign) return;
      if (In<kFormatting>(entry.name)) {
        if (!ReopensFormattingAlike(entry, formatting)) return;
        ++formatting;
      } else if (!ReopensAlike(entry)) {
        return;
      }
      reopened.push_back(i);
    }
    // Not where the repair of a removed formatting element further down may
    // reach them (see ReachedByRemovedFormatting).
    if (reopened.empty() || NearestBelow(removed_formatting_, reopened.back()) > Top(scope_) ||
        !VisitsFurtherFormattingBelow()) {
      return;
    }
    // The kept svg or math elements that the block's tag ends close first,
    // or the tags would open in them.
    for (const Entry& entry : std::exchange(ended_by_tag_, {})) WriteEndTag(entry);
    WriteMarkupAt(at);
    for (auto it = reopened.rbegin(); it != reopened.rend(); ++it) {
      Entry& entry = entries_[*it - 1];
      out_ += StartTagOf(entry);
      entry.removed = false;
      for (Positions* p : {&kept_, &kept_html_}) p->push_back(*it);
      if (In<kFormatting>(entry.name)) {
        Erase(removed_formatting_, *it);
        kept_formatting_.push_back(*it);
        ++formatting_[entry.name];
        ++formatting_total_;
      } else {
        kept_inline_.push_back(*it);
      }
    }
  }

  // Whether the removed formatting element `entry` may open again as kept,
  // with `others` before it.
  bool ReopensFormattingAlike(const Entry& entry, std::size_t others) const {
    return entry.listed && !entry.detached && !RepairsOldOne(entry.name) &&
           markers_.back().remembered.empty() &&
           formatting_total_ + others < limits_.max_formatting + 3;
  }

  // Whether among the 3 kept elements right below a block opened now is a
  // listed formatting element that the whole source's repair would not
  // visit, as it stands past the 3 there.
  bool VisitsFurtherFormattingBelow() const {
    auto kept = kept_.rbegin();
    for (std::size_t visited = 0; visited < 3 && kept != kept_.rend(); ++visited, ++kept) {
      const Entry& entry = entries_[*kept - 1];
      if (entries_.size() - *kept >= 3 && !entry.foreign && entry.listed &&
          In<kFormatting>(entry.name)) {
        return true;
      }
    }
    return false;
  }

  // The parts of a kept table decide how the parser reads the tags in it
  // (a cell's rules or a row's), so they stay: a few levels past the limit,
  // as a table past it goes with all its parts.
  bool IsPartOfKeptTable(GumboTag name, bool foreign) {
    const std::size_t table = Top(ByName(GUMBO_TAG_TABLE));
    return !foreign && In<kTableParts>(name) && table > 0 && !entries_[table - 1].removed;
  }
  bool IsPartOfRemovedTable(GumboTag name, bool foreign) {
    return !foreign && In<kTableParts>(name) && InRemovedTable();
  }
  bool InRemovedTable() {
    const std::size_t table = Top(ByName(GUMBO_TAG_TABLE));
    return table > 0 && entries_[table - 1].removed;
  }

  // An <a> or <nobr> while one is remembered first runs the parser's
  // formatting repair for the old one, which may move a block out of a hidden
  // element; its end tag runs the same repair without opening a new element.
  // Only an <a> takes an old one out of scope off the stack: it stays, and
  // its end tag closes the new a at once.
  // Where the tag reopened kept formatting elements, an empty span stands in
  // for it, so that the guarded parse reopens them there too: the next tag
  // may be one that reopens nothing, as a heading, which would then close a
  // heading below them.
  void RemoveStartTag(const Tag& tag, bool formatting) {
    restructured_ = true;
    if (detached_kept_) {
      const std::string name(tag.written_name);
      return Rewrite(tag.begin, tag.finish, "<" + name + "></" + name + ">");
    }
    const std::string_view reopening = reopened_kept_ ? "<span></span>" : "";
    if (!formatting || !RepairsOldOne(tag.name) ||
        (!repaired_kept_old_ && !KeptOneSinceLastMarker(tag.name))) {
      if (!reopening.empty()) return Rewrite(tag.begin, tag.finish, reopening);
      return Remove(tag);
    }
    const std::string name(tag.written_name);
    if (tag.name == GUMBO_TAG_A && stopped_at_last_block_) {
      // Where the repair stops at its last block, only an <a> takes the
      // copy of the old one off the stack: a new a stands in, closed at once.
      Rewrite(tag.begin, tag.finish, "<" + name + "></" + name + ">");
    } else {
      Rewrite(tag.begin, tag.finish,
              "</" + name + ">" + std::exchange(kept_blocks_written_, {}) + std::string(reopening));
    }
    Uncount(tag.name);
  }

  // Whether a kept element of the formatting `name` was opened since the
  // last marker, open or remembered. Where the whole source has none on its
  // list, the guarded parse, short of the elements that went, may still list
  // a copy that a repair left: the end tag that stands in for a removed <a>
  // repairs it there, as the whole source repaired it before.
  bool KeptOneSinceLastMarker(GumboTag name) {
    const std::vector<Entry>& remembered = markers_.back().remembered;
    return NearestSinceLastMarker(name, [](const Entry& e) { return !e.removed; }) != 0 ||
           std::any_of(remembered.begin(), remembered.end(),
                       [name](const Entry& e) { return e.name == name && !e.removed; });
  }

  // Whether the repair that a <nobr> ran for the old one kept blocks that
  // went, to be written again after it (see KeepRemovedBlocks). The new
  // nobr goes then, and its end tag stands in for the repair, with the
  // blocks after it: kept, it would repair once more in the guarded parse
  // before them.
  bool RepairKeptRemovedBlocks(GumboTag name) const {
    return name == GUMBO_TAG_NOBR && !kept_blocks_written_.empty();
  }

  // A select or an optgroup shows only its options and optgroups: removing
  // those would hide their text. Not an optgroup in an optgroup (which nest
  // without end outside a select): gone, it leaves its options to the outer.
  bool ShownOnlyIfKept(GumboTag name) const {
    if (kept_.empty() || (name != GUMBO_TAG_OPTION && name != GUMBO_TAG_OPTGROUP)) return false;
    std::size_t parent = kept_.back();
    if (IsFosterParent(entries_[parent - 1])) {
      // The parser puts it before the table, in what holds the table.
      const std::size_t table = Top(by_name_[GUMBO_TAG_TABLE]);
      const auto below = std::lower_bound(kept_.begin(), kept_.end(), table);
      if (below == kept_.begin()) return false;
      parent = *std::prev(below);
    }
    const Entry& holder = entries_[parent - 1];
    return !holder.foreign && (holder.name == GUMBO_TAG_SELECT ||
                               (holder.name == GUMBO_TAG_OPTGROUP && name == GUMBO_TAG_OPTION));
  }

  // Elements in which the parser puts an option (and what is not a table
  // part) before the table instead.
  static bool IsFosterParent(const Entry& e) {
    return !e.foreign && (e.name == GUMBO_TAG_TABLE || e.name == GUMBO_TAG_TBODY ||
                          e.name == GUMBO_TAG_THEAD || e.name == GUMBO_TAG_TFOOT ||
                          e.name == GUMBO_TAG_TR);
  }

  // Where the content of an svg or math element is read as HTML.
  bool IsIntegrationPoint(GumboNamespaceEnum space, const Tag& tag) const {
    switch (space) {
      case GUMBO_NAMESPACE_SVG:
        return tag.name == GUMBO_TAG_FOREIGNOBJECT || tag.name == GUMBO_TAG_DESC ||
               tag.name == GUMBO_TAG_TITLE;
      case GUMBO_NAMESPACE_MATHML:
        return In<kMathTextIntegrationPoint>(tag.name) ||
               (tag.name == GUMBO_TAG_ANNOTATION_XML && HasHtmlEncoding(tag));
      default:
        return false;
    }
  }

  bool HasHtmlEncoding(const Tag& tag) const {
    const std::string_view value = ReadValue(tag, "encoding");
    return EqualIgnoringAsciiCase(value, "text/html") ||
           EqualIgnoringAsciiCase(value, "application/xhtml+xml");
  }

  bool HasHiddenType(const Tag& tag) const {
    return EqualIgnoringAsciiCase(ReadValue(tag, "type"), "hidden");
  }

  // The value of one of a tag's read attributes, unquoted (empty when the
  // tag has none).
  std::string_view ReadValue(const Tag& tag, std::string_view name) const {
    const auto& span = tag.read[ReadAttributeIndex(name)];
    if (!span) return {};
    std::string_view value = in_.substr(span->name_end, span->end - span->name_end);
    while (!value.empty() && (IsTagSpace(value.front()) || value.front() == '=')) {
      value.remove_prefix(1);
    }
    if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
      value = value.substr(1, value.size() >= 2 ? value.size() - 2 : 0);
    }
    return value;
  }


  // gumbo counts an svg title as a scope boundary but not as special.
  static bool IsSpecial(const Entry& e) {
    if (!e.foreign) return In<kSpecial>(e.name);
    return e.space == GUMBO_NAMESPACE_SVG
               ? e.name == GUMBO_TAG_FOREIGNOBJECT || e.name == GUMBO_TAG_DESC
               : In<kMathTextIntegrationPoint>(e.name) || e.name == GUMBO_TAG_ANNOTATION_XML;
  }
  static bool IsScopeBoundary(const Entry& e) {
    if (!e.foreign) return In<kScopeBoundary>(e.name);
    return IsSpecial(e) || (e.space == GUMBO_NAMESPACE_SVG && e.name == GUMBO_TAG_TITLE);
  }
  // The search for an open li, dd or dt passes these special elements.
  static bool IsListItemPassable(const Entry& e) {
    return !e.foreign && (e.name == GUMBO_TAG_ADDRESS || e.name == GUMBO_TAG_DIV ||
                          e.name == GUMBO_TAG_P || e.name == GUMBO_TAG_LI ||
                          e.name == GUMBO_TAG_DD || e.name == GUMBO_TAG_DT);
  }

  // Pops the current node, and then what the parser took off its stack
  // below it in place (see DropInPlace).
  void Pop() {
    PopCurrent();
    while (!entries_.empty() && entries_.back().gone) {
      entries_.pop_back();
      --gone_;
    }
  }

  void PopCurrent() {
    const std::size_t position = entries_.size();
    const Entry entry = entries_.back();
    bool remembered = false;
    if (!silent_ && !leaving_list_ && !entry.foreign && !entry.detached &&
        In<kFormatting>(entry.name) && position != closed_by_own_end_) {
      if (entry.listed) {
        Remember(entry);
        remembered = true;
      } else if (!entry.removed) {
        Uncount(entry.name);
      }
    }
    if (ClearsMarker(entry, position)) CloseMarker();
    // A form that </form> took off the stack is closed already.
    if (!entry.removed && !silent_ && !(entry.detached && entry.name == GUMBO_TAG_FORM)) {
      ++kept_popped_;
      // Not a formatting element that the parser closes with what holds it
      // (a removed element, or one past removals) and reopens later: an end
      // tag of its own would take it off the guarded parse's list, which
      // leaves it open instead, as if reopened at once.
      const bool explicitly =
          closing_ == Closing::kExplicitly ||
          (closing_ == Closing::kExplicitlyPastRemovals && kept_.size() < entries_.size() - gone_);
      if (explicitly && remembered) {
        left_open_by_tag_.push_back(entry);
      } else if (explicitly) {
        WriteEndTag(entry);
      }
    }
    entries_.pop_back();
    if (entry.foreign) {
      const auto named = foreign_by_name_.find(ForeignKey(entry));
      named->second.pop_back();
      if (named->second.empty()) foreign_by_name_.erase(named);
    } else if (!entry.detached) {
      ByName(entry.name).pop_back();
      DropGoneTop(ByName(entry.name));
    }
    if (!kept_.empty() && kept_.back() == position) kept_.pop_back();
    for (Positions* p : {&special_, &scope_, &list_item_stop_, &kept_formatting_,
                          &removed_formatting_, &kept_special_, &kept_scope_, &kept_inline_,
                          &kept_html_, &html_}) {
      if (!p->empty() && p->back() == position) p->pop_back();
    }
    DropGoneTop(html_);
    DropGoneTop(removed_formatting_);
  }

  // The lists that may hold entries gone in place (html_, removed_formatting_
  // and those by name) keep them until they come to the top, so that no
  // list has to move what stands above them; at the top they go, so that
  // the topmost of a list is always open.
  void DropGoneTop(Positions& positions) {
    while (!positions.empty() && entries_[positions.back() - 1].gone) positions.pop_back();
  }

  // Closes a kept element with an end tag of its own, written before the
  // current tag. Once elements below are removed, the parser may not close
  // it as the whole source would (a removed table makes it ignore a row that
  // would close an svg).
  // The end tag of an svg or math element closes nothing while an HTML
  // element stands open above it: those left open go first.
  void WriteEndTag(const Entry& entry) {
    if (entry.foreign) {
      for (const Entry& open : std::exchange(left_open_before_tag_, {})) WriteEndTag(open);
      for (const Entry& open : std::exchange(left_open_by_tag_, {})) WriteEndTag(open);
    }
    WriteMarkupAt(current_tag_);
    out_ += "</";
    out_ += entry.written_name;
    if (entry.renamed) out_ += kRenamedSuffix;
    out_ += '>';
  }

  // Copies the source up to `at`, where markup of the guard's own follows,
  // which changes the tree the parser builds.
  void WriteMarkupAt(std::size_t at) {
    KeepUpTo(at);
    kept_from_ = at;
    changed_ = true;
    restructured_ = true;
  }

  // Pops entries down to and including the one at `position`.
  void PopTo(std::size_t position) {
    while (entries_.size() >= position) Pop();
  }

  Positions& ByName(GumboTag name) { return by_name_[name]; }

  void Remove(const Tag& tag) {
    // Until a start tag goes, the guarded parse is that of the whole source,
    // where an end tag acts alike whatever the guard estimates it does; but
    // gumbo looks for the element an end tag closes down the whole stack,
    // so from kShallow open elements on it goes all the same.
    if (tag.end && !restructured_ && kept_.size() < kShallow) return;
    KeepUpTo(tag.begin);
    kept_from_ = tag.finish;
    changed_ = true;
    if (!tag.end) restructured_ = true;
    SeparateFromWhatFollows();
  }

  // Copies the source from kept_from_ up to `end` into the result.
  void KeepUpTo(std::size_t end) {
    if (out_.empty()) ReserveResult();
    CopyRun(end);
  }

  void CopyRun(std::size_t end) {
    if (end <= kept_from_) return;
    if (kept_runs_ != nullptr) {
      kept_runs_->push_back({out_.size(), kept_from_, end - kept_from_});
    }
    out_.append(in_.substr(kept_from_, end - kept_from_));
    kept_from_ = end;
  }

  // The result is about as long as the source, tags shrinking and a few
  // written ones growing it: room for it at once, in huge pages where large,
  // saves copying it as it grows and faulting its pages in one by one.
  void ReserveResult() {
    port::ReserveInHugePages(out_, in_.size() + in_.size() / 16);
  }

  // Whether the kept text ends inside a multi-byte UTF-8 sequence, which
  // bytes after the removed tag could continue: the parser would then read
  // one replacement character where the whole source gives two.
  bool EndsInsideUtf8Sequence() const {
    for (std::size_t back = 1; back <= 3 && back <= out_.size(); ++back) {
      const auto byte = static_cast<unsigned char>(out_[out_.size() - back]);
      if (byte < 0x80) return false;
      if (byte >= 0xC0) return utf8::ExpectedLength(byte) > back;
    }
    return false;
  }

  // Ends the result with an empty comment where the text kept so far would
  // join with what follows it. Not where a tag that the guard writes
  // follows: its '<' ends a reference or a broken UTF-8 sequence, as the
  // source's own tags do, and after a '<' it is still a tag. A comment there
  // would change no text, but gumbo puts the text before it in the tree at
  // once, not after the tag: where the tag runs a formatting repair, that
  // may be in the copy of a hidden element.
  void SeparateFromWhatFollows() {
    if (WouldJoinWithWhatFollows() || EndsInsideUtf8Sequence()) out_ += kSeparator;
  }

  // Whether the text kept so far ends in a '<' or an unfinished character
  // reference, which the text after the removed tag could complete ("<<b>p"
  // must not become "<p").
  bool WouldJoinWithWhatFollows() {
    const std::size_t i = ReferenceTailBegin();
    if (i == 0) return false;
    return out_[i - 1] == '&' || (i == out_.size() && out_[i - 1] == '<');
  }

  // Where the letters, digits and '#' that end the result begin. A
  // reference may be of any length ("&#0000...65"), so each byte is looked
  // at once: the tail found last time is still one as long as the result
  // only grew by such bytes.
  std::size_t ReferenceTailBegin() {
    const auto in_reference = [](char c) {
      return IsAsciiAlpha(c) || (c >= '0' && c <= '9') || c == '#';
    };
    std::size_t i = out_.size();
    while (i > tail_checked_ && in_reference(out_[i - 1])) --i;
    if (i == tail_checked_) i = tail_begin_;
    tail_begin_ = i;
    tail_checked_ = out_.size();
    return i;
  }

  const std::string_view in_;
  const NestingLimits limits_;
  std::vector<KeptRun>* const kept_runs_;
  const bool quirks_;  // see QuirksMode
  std::string out_;
  std::size_t kept_from_ = 0;  // the source from here on is not yet in out_
  bool changed_ = false;

  std::vector<Entry> entries_;
  std::size_t gone_ = 0;  // entries gone in place, still in entries_
  std::array<Positions, kTagCount> by_name_;  // HTML elements only
  std::unordered_map<std::string, Positions> foreign_by_name_;  // by lowercase name
  Positions html_;
  Positions kept_;
  Positions special_;
  Positions scope_;
  Positions list_item_stop_;
  Positions kept_formatting_;
  Positions removed_formatting_;
  Positions kept_special_;
  Positions kept_inline_;
  Positions kept_scope_;
  Positions kept_html_;
  std::array<std::size_t, kTagCount> formatting_{};
  // How the elements that the current tag closes are closed in the output.
  enum class Closing { kByTheParser, kExplicitly, kExplicitlyPastRemovals };
  Closing closing_ = Closing::kExplicitlyPastRemovals;
  std::size_t current_tag_ = 0;  // where the tag being read begins
  std::size_t kept_popped_ = 0;  // kept elements it closed
  bool detached_kept_ = false;   // it took a kept a off the stack
  bool repaired_kept_old_ = false;  // its repair was for a kept a or nobr
  bool closed_removed_heading_ = false;  // it closed a removed heading, the current node
  bool reopened_kept_ = false;   // it reopened kept formatting elements
  bool stopped_at_last_block_ = false;  // its repair left elements open
  std::vector<Entry> ended_by_tag_;  // kept svg or math elements it ended, innermost first
  // Kept formatting elements it closed that the guarded parse leaves open,
  // innermost first; and those the end tags right before it left so (see
  // FollowLeftOpen), above them, which would keep an svg or math end tag
  // from closing anything.
  std::vector<Entry> left_open_by_tag_;
  std::vector<Entry> left_open_before_tag_;
  std::size_t formatting_total_ = 0;
  static constexpr std::size_t kRememberedCap = 12;
  static constexpr std::size_t kLikeLookup = 64;
  static constexpr std::size_t kLongLeftOpen = 64;
  // While no start tag went, an end tag that closes nothing stays where
  // fewer elements than this are open.
  static constexpr std::size_t kShallow = 128;
  // The most attributes of an end tag kept as written (see MatchesPastNul):
  // gumbo compares each with all before it.
  static constexpr std::size_t kEndTagAttributesKept = 8;
  // The markers in the parser's list of formatting elements, oldest first
  // after one that stands for its start: when each was opened, and the
  // elements remembered after it, oldest first.
  struct Marker {
    std::size_t opened;
    std::vector<Entry> remembered;
  };
  std::vector<Marker> markers_ = std::vector<Marker>(1);
  std::size_t opened_count_ = 0;  // elements opened so far
  std::size_t closed_by_own_end_ = 0;  // the entry an end tag is closing
  bool silent_ = false;  // pops only move entries, closing nothing
  bool leaving_list_ = false;  // popped formatting elements are not reopened
  std::size_t text_from_ = 0;          // where the text after the last markup begins
  bool text_since_tag_ = false;        // between the last tag and here, past comments
  bool space_since_tag_ = false;       // only white space there
  // gumbo reads text by the mode for table text, which no tag ended yet
  // (see ReadsOnAsTableText); and the current end tag ends it.
  bool table_text_pending_ = false;
  bool ends_table_text_ = false;
  bool text_before_ = false;           // the current tag follows text or white space
  // The parser's form element pointer, while it is set (by a form kept or
  // not): the order among those opened of the form it names, or 0 for one
  // no longer open.
  std::optional<std::size_t> form_pointer_;
  bool form_kept_ = false;
  std::string kept_blocks_written_;  // by KeepRemovedBlocks, to follow the end tag
  std::size_t formatting_tag_ = kNone;  // where the last kept formatting element's tag begins
  bool frameset_ok_ = true;  // the parser would still let a frameset replace the body
  // The tail of ReferenceTailBegin, as found when the result had
  // tail_checked_ bytes.
  std::size_t tail_begin_ = 0;
  std::size_t tail_checked_ = 0;
  // The guard removed a start tag or closed an element the source leaves open.
  bool restructured_ = false;
};

}  // namespace

bool IsRenamedInForeignContent(GumboTag tag) { return In<kModeSetting>(tag); }

std::optional<std::size_t> ReferencePastUnicodeEnd(std::string_view text, std::size_t amp) {
  constexpr std::uint32_t kLastCodePoint = 0x10FFFF;
  if (amp + 2 >= text.size() || !text.substr(amp).starts_with("&#")) return std::nullopt;
  const bool hex = text[amp + 2] == 'x' || text[amp + 2] == 'X';
  const int base = hex ? 16 : 10;
  std::size_t end = amp + (hex ? 3 : 2);
  std::uint32_t value = 0;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    const char lower = AsciiLower(c);
    const int digit = c >= '0' && c <= '9'                       ? c - '0'
                      : hex && lower >= 'a' && lower <= 'f'      ? lower - 'a' + 10
                                                                 : -1;
    if (digit < 0) break;
    if (value <= kLastCodePoint) value = value * base + static_cast<std::uint32_t>(digit);
  }
  if (value <= kLastCodePoint) return std::nullopt;
  return end;
}

std::string LimitNesting(std::string source, const NestingLimits& limits,
                         std::vector<KeptRun>* kept_runs, bool* restructured) {
  if (kept_runs != nullptr) kept_runs->clear();
  NestingGuard guard(source, limits, kept_runs);
  std::optional<std::string> limited = guard.Run();
  if (restructured != nullptr) *restructured = guard.restructured();
  if (limited) return std::move(*limited);
  if (kept_runs != nullptr) {
    kept_runs->clear();
    if (!source.empty()) kept_runs->push_back({0, 0, source.size()});
  }
  return source;
}

}  // namespace html
