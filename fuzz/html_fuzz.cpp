// Fuzzes HtmlToText on any bytes, with three oracles, since every character
// of text must survive the nesting guard:
// - with a tiny depth limit the guard removes tags everywhere, yet no visible
//   character may be lost against the guard's parse at a limit never reached
//   (but where a run of svg and math elements reaches the guard's own limit
//   there, past which that parse reads their content otherwise);
// - at that limit, the guard (which also drops deep end tags that close nothing
//   and attributes the text never reads) may lose nothing against gumbo's
//   own parse of the source; left out there are sources with CDATA sections,
//   on some of which gumbo aborts, and those where the guard departs from
//   gumbo on purpose: gumbo takes an svg or math element for an HTML table
//   part or select, garbles the name of a tag right after "</>", or wraps a
//   numeric character reference past U+10FFFF round, and the guard bounds
//   runs of svg and math elements, one right in another;
// - the shortcut for markup-free sources gives exactly what a parse gives.
//
// Past the limits the text shows all that the tree holds but raw text, so
// the guard loses text only where its estimate of the tree departs from
// gumbo's about whether svg or math is open, and the two parses then read
// what follows otherwise; with the tag dictionary, long hunts on stored
// losses still find such inputs. Nearly all lose only the U+FFFD of a NUL,
// which the parser reads as U+FFFD in svg and math and drops in HTML
// content. The rest: an </i> in math after an <A> whose repair takes the
// 4th like formatting element off the list, past which gumbo reads on in
// HTML and the estimate in math (a table part there gets a name of its own
// even at limits never reached, and an xmp or plaintext reads otherwise);
// and a raw text element (noembed, iframe) that one parse reads in svg.
// Until a hunt finds none, a run that explores may name a folder in
// VARNOLT_FUZZ_GUARD_LOSSES: inputs that fail only the first two oracles are
// written there and the run goes on, so that it still stops at every other
// fault. Stored inputs are always held to every oracle.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gumbo.h>

#include "html/html_document.h"
#include "html/html_to_text.h"
#include "html/inner_text.h"
#include "html/nesting_guard.h"
#include "html/plain_text.h"
#include "text/cp1251.h"

namespace {

using ByteCounts = std::array<std::size_t, 256>;

ByteCounts VisibleByteCounts(const std::string& text) {
  ByteCounts counts{};
  for (unsigned char c : text) {
    if (c > ' ') ++counts[c];
  }
  return counts;
}

bool LosesNothing(const ByteCounts& text, const ByteCounts& reference) {
  for (std::size_t c = 0; c < text.size(); ++c) {
    if (text[c] < reference[c]) return false;
  }
  return true;
}

// Both limits on depth at `limit`. The limit on runs of svg and math
// elements stays as it is: past it the guard reads their content as it can,
// not as the parse of the whole source does.
html::ParseLimits DepthLimits(std::size_t limit) {
  html::ParseLimits limits;
  limits.nesting.max_depth = limit;
  limits.nesting.max_formatting = limit;
  return limits;
}

// The text of `source` at those limits.
std::string TextWith(const std::string& source, std::size_t limit) {
  return html::InnerText(html::ParseHtml(source, DepthLimits(limit)));
}

// What a tree holds of svg and math: the longest run of their elements, one
// right in another (counted as the elements above the last), and whether
// any is one that the guard renames.
struct ForeignContent {
  std::size_t longest_run = 0;
  bool renamed = false;
};

ForeignContent ForeignContentOf(const GumboNode* root) {
  ForeignContent content;
  std::vector<std::pair<const GumboNode*, std::size_t>> pending = {{root, 0}};
  while (!pending.empty()) {
    const auto [node, run] = pending.back();
    pending.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
    const GumboElement& element = node->v.element;
    const bool foreign = element.tag_namespace != GUMBO_NAMESPACE_HTML;
    if (foreign) {
      content.longest_run = std::max(content.longest_run, run);
      content.renamed = content.renamed || html::IsRenamedInForeignContent(element.tag);
    }
    for (unsigned i = 0; i < element.children.length; ++i) {
      pending.emplace_back(static_cast<const GumboNode*>(element.children.data[i]),
                           foreign ? run + 1 : 0);
    }
  }
  return content;
}

// Whether gumbo's tree holds an svg or math element that the guard renames,
// or a longer run of them than the guard lets stand (those that open HTML
// islands go a level earlier).
bool HasForeignContentTheGuardChanges(const GumboNode* root) {
  const ForeignContent content = ForeignContentOf(root);
  return content.renamed || content.longest_run + 1 >= html::NestingLimits{}.max_foreign_run;
}

// Whether the guard's own parse, at limits never reached, holds a run of svg
// and math elements as long as it lets stand: past it, that parse may read
// their content otherwise than a parse at small limits, which keeps fewer.
bool ReachesForeignRunLimit(const std::string& source) {
  const html::HtmlDocument document = html::ParseHtml(source, DepthLimits(1'000'000));
  return document.body() != nullptr &&
         ForeignContentOf(document.body()).longest_run + 2 >= html::NestingLimits{}.max_foreign_run;
}

// gumbo's parse of the source itself (its time grows with the square of
// some patterns, which fuzz inputs are too short to feel), or nothing where
// it is no oracle. Its tree goes block by block, since gumbo frees it
// recursively.
std::optional<std::string> UnguardedText(const std::string& source) {
  std::vector<std::unique_ptr<char[]>> blocks;
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  options.userdata = &blocks;
  options.allocator = [](void* userdata, std::size_t size) -> void* {
    auto& owned = *static_cast<std::vector<std::unique_ptr<char[]>>*>(userdata);
    owned.push_back(std::make_unique<char[]>(size));
    return owned.back().get();
  };
  options.deallocator = [](void*, void*) {};
  const GumboOutput* output = gumbo_parse_with_options(&options, source.data(), source.size());
  if (HasForeignContentTheGuardChanges(output->root)) return std::nullopt;
  const GumboNode* body = nullptr;
  const GumboVector& children = output->root->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_BODY) body = child;
  }
  return html::InnerText(body);
}

// Where to keep inputs on which the guard loses text, or nullptr to stop at
// them as at any other fault.
const char* GuardLossFolder() {
  static const char* folder = std::getenv("VARNOLT_FUZZ_GUARD_LOSSES");
  return folder;
}

void KeepGuardLoss(const std::string& source) {
  const std::string path = std::string(GuardLossFolder()) + "/loss-" +
                           std::to_string(std::hash<std::string>{}(source)) + ".html";
  std::ofstream(path, std::ios::binary) << source;
}

// gumbo aborts on some CDATA sections and on some svg or math selects; the
// guard rewrites or removes them, but gumbo's own parse of such a source is
// no oracle.
bool MayAbortGumbo(std::string_view source) {
  std::string lowered(source);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return source.find("<![CDATA[") != std::string_view::npos ||
         (lowered.find("select") != std::string::npos &&
          (lowered.find("svg") != std::string::npos || lowered.find("math") != std::string::npos));
}

// Whether the source holds a numeric character reference past U+10FFFF
// (wherever it stands: counting those in markup too only leaves out more).
bool HasReferencePastUnicode(std::string_view source) {
  for (std::size_t amp = source.find("&#"); amp != std::string_view::npos;
       amp = source.find("&#", amp + 1)) {
    if (html::ReferencePastUnicodeEnd(source, amp)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  html::HtmlToText(source);
  if (html::IsPlainText(source) &&
      html::PlainInnerText(source) != cp1251::FromUtf8(html::HtmlToUtf8Text(cp1251::ToUtf8(source)))) {
    std::abort();
  }

  const auto unlimited = VisibleByteCounts(TextWith(source, 1'000'000));
  bool loses_text = !LosesNothing(VisibleByteCounts(TextWith(source, 3)), unlimited) &&
                    !ReachesForeignRunLimit(source);
  if (!loses_text && !MayAbortGumbo(source) && source.find("</><") == std::string::npos &&
      !HasReferencePastUnicode(source)) {
    const std::optional<std::string> unguarded = UnguardedText(source);
    loses_text = unguarded && !LosesNothing(unlimited, VisibleByteCounts(*unguarded));
  }
  if (loses_text) {
    if (GuardLossFolder() == nullptr) std::abort();
    KeepGuardLoss(source);
  }
  return 0;
}
