// Throughput of HtmlToText on plain text, clean markup, messy markup and deep
// nesting, with the process's peak memory. Targets: at least 15 MB/s on plain
// text and clean markup, no 10 MB input over 3 seconds.
//
// The adversarial family (BM_Adversarial/<name>) feeds about 1 MB of each
// pattern that could make the parser's work grow faster than its input, and
// reports the CPU seconds per MB beside the ceiling of 1 s/MB as a ratio
// (ratio_to_ceiling above 1 misses it).

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/bench_support.h"
#include "html/html_to_text.h"

namespace {

constexpr std::size_t kMegabyte = 1 << 20;

// Splits the prose into its CR LF paragraphs and hands each to `wrap`.
template <typename Wrap>
std::string Markup(std::size_t bytes, Wrap wrap) {
  const std::string text = bench::MakeRussianLikeText(bytes, 7);
  std::string html = "<!DOCTYPE html><html><head><title>t</title></head><body>";
  std::size_t start = 0;
  for (int n = 0; start < text.size(); ++n) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    html += wrap(text.substr(start, end - start), n);
    start = end + 2;
  }
  return html + "</body></html>";
}

// Well-formed: sections, headings, paragraphs with inline markup, tables.
std::string CleanMarkup(std::size_t bytes) {
  return Markup(bytes, [](const std::string& paragraph, int n) {
    const std::size_t cut = paragraph.find(' ', paragraph.size() / 2);
    const std::string first = paragraph.substr(0, cut);
    const std::string rest = cut == std::string::npos ? "" : paragraph.substr(cut);
    if (n % 10 == 0) return "<div class=\"s\"><h2>" + first + "</h2><p>" + rest + "</p></div>";
    if (n % 10 == 5) {
      return "<table><tr><td>" + first + "</td><td><a href=\"/x\">" + rest + "</a></td></tr></table>";
    }
    return "<div><p class=\"t\">" + first + " <b>" + rest + "</b></p></div>";
  });
}

// Broken the way old pages are: unclosed b and a reopened in every paragraph,
// cut tags, stray end tags, unclosed font and li.
std::string MessyMarkup(std::size_t bytes) {
  return Markup(bytes, [](const std::string& paragraph, int n) {
    const std::size_t cut = paragraph.find(' ', paragraph.size() / 2);
    const std::string first = paragraph.substr(0, cut);
    const std::string rest = cut == std::string::npos ? "" : paragraph.substr(cut);
    switch (n % 4) {
      case 0: return "<p><b>" + first + "<a href=x>" + rest;
      case 1: return "<font face=Arial><li>" + first + "</div></span>" + rest + "<br>";
      case 2: return "<p>" + first + "<i " + rest + "</td>";
      default: return "<div><p>" + first + "</b></a>" + rest + "</font>";
    }
  });
}

void Run(benchmark::State& state, const std::string& input) {
  for (auto _ : state) benchmark::DoNotOptimize(html::HtmlToText(input));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["peak_MB"] = static_cast<double>(bench::PeakMemoryBytes()) / kMegabyte;
}

void BM_PlainText(benchmark::State& state) {
  const std::string input = bench::MakeRussianLikeText(state.range(0) * kMegabyte, 1);
  Run(state, input);
}

void BM_CleanMarkup(benchmark::State& state) {
  const std::string input = CleanMarkup(state.range(0) * kMegabyte);
  Run(state, input);
}

void BM_MessyMarkup(benchmark::State& state) {
  const std::string input = MessyMarkup(state.range(0) * kMegabyte);
  Run(state, input);
}

void BM_NestedDivs(benchmark::State& state) {
  std::string input;
  for (int i = 0; i < 100'000; ++i) input += "<div>\xF1\xEB\xEE\xE2\xEE ";
  Run(state, input);
}

// Formatting elements reopened inside every level, the costliest pattern for
// the parser's per-character checks.
void BM_NestedFormatting(benchmark::State& state) {
  std::string input;
  for (int i = 0; i < 10'000; ++i) input += "<div><b id=" + std::to_string(i) + ">";
  input += bench::MakeRussianLikeText(10 * kMegabyte, 3);
  Run(state, input);
}

std::string Repeat(const std::string& part, std::size_t bytes) {
  std::string result;
  while (result.size() < bytes) result += part;
  return result;
}

// `count` tags `<name prefix0 prefix1 ...>`, each with `per_tag` attributes.
std::string TagsWithAttributes(const std::string& name, std::size_t count, std::size_t per_tag) {
  std::string result;
  for (std::size_t t = 0; t < count; ++t) {
    result += "<" + name;
    for (std::size_t a = 0; a < per_tag; ++a) {
      result += " a" + std::to_string(t) + "_" + std::to_string(a);
    }
    result += ">";
  }
  return result;
}

struct Adversary {
  const char* name;
  std::function<std::string()> make;  // about 1 MB
};

const std::vector<Adversary>& Adversaries() {
  static const std::vector<Adversary> adversaries = {
      {"attributes_of_one_tag", [] { return TagsWithAttributes("div", 1, 90'000) + "x"; }},
      // The same tag, never finished.
      {"attributes_of_an_unfinished_tag",
       [] {
         std::string tag = TagsWithAttributes("div", 1, 90'000);
         tag.pop_back();
         return tag;
       }},
      {"attributes_of_repeated_body", [] { return TagsWithAttributes("body", 5'000, 20); }},
      {"attributes_of_repeated_html", [] { return TagsWithAttributes("html", 5'000, 20); }},
      {"attributes_of_reopened_formatting",
       [] { return "<p><b class='" + std::string(200, 'c') + "'>" + Repeat("<p>x", kMegabyte); }},
      {"nested_div", [] { return Repeat("<div>", kMegabyte); }},
      {"nested_list_items", [] { return Repeat("<ul><li>", kMegabyte); }},
      // A list item of one kind opens in one of the other.
      {"list_items_in_definitions", [] { return Repeat("<li><dt>", kMegabyte); }},
      {"nested_formatting", [] { return Repeat("<b>", kMegabyte); }},
      // Each button closes the last with the b in it, and reopens the b.
      {"buttons_in_formatting", [] { return Repeat("<b><button>", kMegabyte); }},
      {"nested_svg", [] { return "<svg>" + Repeat("<g>", kMegabyte); }},
      {"formatting_reopened_per_paragraph",
       [] { return "<b><i><u><s>" + Repeat("<p>x", kMegabyte); }},
      {"adoption_of_blocks", [] { return Repeat("<a>x<div>", kMegabyte); }},
      {"adoption_of_paragraphs", [] { return Repeat("<b><p>x</b>", kMegabyte); }},
      // Each <a> moves 8 blocks out of the last one and leaves the rest open.
      {"adoption_past_eight_blocks",
       [] { return Repeat("<a>" + Repeat("<div>", 50) + "<span>x", kMegabyte); }},
      // Each </A> moves 8 blocks and leaves a copy open above them, which
      // the next 8 blocks open in.
      {"repairs_stopping_at_eighth_block",
       [] {
         return Repeat("<a>" + Repeat("<div>", 40) + std::string("<svg></A>\0", 10), kMegabyte);
       }},
      // Each </i> moves 8 of the blocks above the copy that the last one
      // left, and leaves the rest open under 10 more: they pile up.
      {"repairs_under_blocks_left_open",
       [] { return "<i>" + Repeat(Repeat("<div>", 50) + "</i>x", kMegabyte); }},
      // The same, with an inline element below each block, which the repair
      // drops.
      {"repairs_under_blocks_and_inline_left_open",
       [] { return "<i>" + Repeat(Repeat("<span><div>", 110) + "</i>x", kMegabyte); }},
      // Or a formatting element below the 3 right under each block, which
      // it drops too.
      {"repairs_under_blocks_and_formatting_left_open",
       [] { return "<i>" + Repeat(Repeat("<u><n><n><n><div>", 20) + "</i>x", kMegabyte); }},
      // The same repairs of an i that went past the limit.
      {"removed_repairs_under_blocks_left_open",
       [] {
         return Repeat("<div>", 600) + "<i>" + Repeat(Repeat("<div>", 50) + "</i>x", kMegabyte);
       }},
      {"anchors_out_of_scope", [] { return Repeat("<a><t><svg><title>", kMegabyte); }},
      // Each div in the nested svg titles may be moved out by a repair of
      // the i.
      {"repairs_under_nested_svg_titles",
       [] { return Repeat("<svg><svg><title><e><i><div></div></f></svg>", kMegabyte); }},
      // Formatting elements right above an a, which stay past their limit
      // so that the repair below a block counts them as the whole source.
      {"formatting_above_anchors",
       [] { return Repeat("<i></h1><a><i><bb><n><b><p><A><h1></i>", kMegabyte); }},
      // Blocks that go in svg titles above formatting elements.
      {"blocks_in_svg_titles",
       [] {
         return Repeat("<div>", 600) + "<i>" +
                Repeat("<svg><svg><title><i><div>x</div></i></svg>y</svg>", kMegabyte);
       }},
      {"nested_tables", [] { return Repeat("<table><tr><td>", kMegabyte); }},
      // A row in a template opens in it, as in a table of its own.
      {"templates_in_rows", [] { return "<table><tr>" + Repeat("<template><tr>", kMegabyte); }},
      {"tables_in_template_parts", [] { return Repeat("<table><template><tfoot>", kMegabyte); }},
      {"table_end_tags_in_templates",
       [] { return Repeat("<table><td><template><td></table>", kMegabyte); }},
      {"nested_tables_under_svg_select",
       [] { return "<svg><select><foreignObject>" + Repeat("<table><tr><td>", kMegabyte); }},
      {"nested_svg_selects", [] { return Repeat("<svg><select><foreignObject><table>", kMegabyte); }},
      {"reopened_removed_formatting",
       [] { return Repeat("<div>", 600) + Repeat("<x><b><i><u><s></x>t", kMegabyte); }},
      {"table_foster_parenting", [] { return "<table>" + Repeat("x<b>", kMegabyte); }},
      // Each row end tag closes a row, and what follows is foster parented;
      // the parser looks for where to put it down its whole stack.
      {"foster_parenting_under_nested_tables",
       [] {
         return Repeat("<table><tr><td>", kMegabyte / 2) + Repeat("</x></p></tr>", kMegabyte / 2);
       }},
      // Each table closes the last with its applet, whose marker stays in
      // the list of formatting elements, before the i that closes with it.
      {"applets_closed_by_tables",
       [] { return "<b><table>" + Repeat("<applet><i>x<table>", kMegabyte); }},
      // A table keeps </object> from closing the object, so each cell that
      // an svg title opens in the table holds the next object.
      {"object_end_tags_past_tables",
       [] { return Repeat("<object><d><table></object><svg><title><td>y", kMegabyte); }},
      // A template ignores a form in a row, so the rows nest in templates.
      {"forms_in_template_rows", [] { return Repeat("<form><template><tr>", kMegabyte); }},
      // A select in a template in a select opens, rather than close the
      // outer one.
      {"selects_in_templates_in_selects",
       [] { return Repeat("<select><iframe><template>", kMegabyte); }},
      // A template whose first start tag is no table part ignores cells.
      {"cells_in_template_bodies",
       [] { return "x<template>" + Repeat("<t><td><div>", kMegabyte); }},
      {"nested_annotation_xml", [] { return "<math>" + Repeat("<annotation-xml>x", kMegabyte); }},
      // Math roots in MathML text, through a formatting element there, which
      // gumbo looks for down the whole stack before each tag.
      {"math_in_math_text", [] { return Repeat("><math><mi><i", kMegabyte); }},
      {"templates_in_math_text", [] { return "x" + Repeat("<math><mi><i><template>", kMegabyte); }},
      {"anchors_in_math_text", [] { return Repeat("><math><mn><a><m", kMegabyte); }},
      {"ignored_end_tags", [] { return Repeat("<span>", 3'600) + Repeat("</x>", kMegabyte); }},
      // Short of 128 open elements, while no tag went, such end tags stay.
      {"ignored_end_tags_while_shallow",
       [] { return Repeat("<span>", 6 * 127) + Repeat("</x>", kMegabyte); }},
      // Past the limit, each NUL in svg is written as U+FFFD.
      {"nuls_in_svg_past_the_limit",
       [] { return Repeat("<div>", 600) + "<svg>" + Repeat(std::string("\0x", 2), kMegabyte); }},
      {"ignored_end_tags_in_svg",
       [] { return "<svg>" + Repeat("<g>", 1'800) + Repeat("</x>", kMegabyte); }},
      // In math in a table, the first after text stays (it ends gumbo's
      // mode for table text).
      {"ignored_end_tags_in_math_in_table",
       [] {
         return "<table><math>" + Repeat("<mrow>", 1'800) + Repeat("<mi>x</mi></x>", kMegabyte);
       }},
      {"paragraph_end_tags", [] { return Repeat("<span>", 3'600) + Repeat("</p>", kMegabyte); }},
      // End tags among svg and math elements that svg and math roots and
      // their HTML islands nest without end.
      {"paragraph_end_tags_in_svg",
       [] { return "<svg>" + Repeat("<g>", 1'800) + Repeat("</p>", kMegabyte); }},
      {"end_tags_in_nested_svg", [] { return Repeat("<svg></b>x", kMegabyte); }},
      {"end_tags_in_nested_islands",
       [] { return Repeat("<svg><foreignObject><math><mi></p>x", kMegabyte); }},
      {"rules_under_inline", [] { return Repeat("<span>", 3'600) + Repeat("<hr>", kMegabyte); }},
      {"comments", [] { return Repeat("<!--x-->", kMegabyte); }},
      {"cdata_in_svg", [] { return "<svg>" + Repeat("<![CDATA[a<]]>", kMegabyte); }},
      {"options", [] { return "<select>" + Repeat("<option>x", kMegabyte); }},
      // Outside a select optgroups nest, and gumbo looks down the whole
      // stack for a template at each <html>.
      {"optgroups_outside_select", [] { return Repeat("<optgroup><html>", kMegabyte); }},
      {"character_references", [] { return Repeat("&amp;&#1090;&nbsp", kMegabyte); }},
  };
  return adversaries;
}

void BM_Adversarial(benchmark::State& state, const Adversary& adversary) {
  constexpr double kCeilingSecondsPerMegabyte = 1.0;
  const std::string input = adversary.make();
  double cpu_seconds = 0;
  for (auto _ : state) {
    const std::clock_t start = std::clock();
    benchmark::DoNotOptimize(html::HtmlToText(input));
    cpu_seconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  }
  const double megabytes = static_cast<double>(state.iterations() * input.size()) / kMegabyte;
  const double seconds_per_megabyte = cpu_seconds / megabytes;
  state.counters["s_per_MB"] = seconds_per_megabyte;
  state.counters["ratio_to_ceiling"] = seconds_per_megabyte / kCeilingSecondsPerMegabyte;
  state.counters["peak_MB"] = static_cast<double>(bench::PeakMemoryBytes()) / kMegabyte;
}

const bool kAdversariesRegistered = [] {
  for (const Adversary& adversary : Adversaries()) {
    benchmark::RegisterBenchmark((std::string("BM_Adversarial/") + adversary.name).c_str(),
                                 BM_Adversarial, adversary)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  return true;
}();

}  // namespace

BENCHMARK(BM_PlainText)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CleanMarkup)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MessyMarkup)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NestedDivs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NestedFormatting)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
