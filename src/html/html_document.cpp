#include "html/html_document.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "text/cp1251.h"
#include "port/port.h"

namespace html {

// A bump allocator whose frees do nothing: the whole tree goes at once when
// the arena does. When a block cannot be had (the budget is spent or the
// system has no memory) it jumps back to the start of the parse, since gumbo
// would use a null pointer; everything the parse allocated belongs to the
// arena, so the jump leaks nothing.
class Arena {
 public:
  // The tree of a source takes several times its size, so the first block
  // is about as large as the source.
  Arena(std::size_t budget, std::size_t source_size)
      : budget_(budget), block_size_(std::clamp(source_size, kFirstBlock, kLargestBlock)) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    for (const Block& block : blocks_) Release(block);
  }

  static void* Allocate(void* arena, std::size_t size) {
    return static_cast<Arena*>(arena)->Allocate(size);
  }
  static void Deallocate(void*, void*) {}

  std::jmp_buf& failure() { return failure_; }

 private:
  struct Block {
    void* memory;
    std::size_t size;
    bool paged;  // from port::AllocatePages
  };

  static constexpr std::size_t kAlignment = alignof(std::max_align_t);
  // Blocks start small for a short text, so that it costs little, and double
  // up to the largest size. Large blocks are pages of their own, in whole
  // huge pages, since a big document's arena is touched page by page.
  static constexpr std::size_t kFirstBlock = std::size_t{64} << 10;
  static constexpr std::size_t kLargestBlock = std::size_t{8} << 20;
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;

  void* Allocate(std::size_t size) {
    size = (size + kAlignment - 1) / kAlignment * kAlignment;
    if (size > block_size_ / 4) return NewBlock(size);
    if (size > left_) {
      next_ = NewBlock(block_size_);
      left_ = block_size_;
      block_size_ = std::min(2 * block_size_, kLargestBlock);
    }
    void* result = next_;
    next_ += size;
    left_ -= size;
    return result;
  }

  char* NewBlock(std::size_t size) {
    const bool paged = size >= port::kHugePageWorthy;
    if (paged) size = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* block = size <= budget_ - used_ ? Get(size, paged) : nullptr;
    if (block == nullptr || !TryRecord({block, size, paged})) {
      if (block != nullptr) Release({block, size, paged});
      std::longjmp(failure_, 1);
    }
    used_ += size;
    return static_cast<char*>(block);
  }

  // A block from the system, or null when it has none.
  static void* Get(std::size_t size, bool paged) noexcept {
    if (!paged) return std::malloc(size);
    try {
      return port::AllocatePages(size);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  static void Release(const Block& block) {
    if (block.paged) {
      port::FreePages(block.memory, block.size);
    } else {
      std::free(block.memory);
    }
  }

  bool TryRecord(const Block& block) noexcept {
    try {
      blocks_.push_back(block);
      return true;
    } catch (...) {
      return false;
    }
  }

  const std::size_t budget_;
  std::size_t used_ = 0;
  std::vector<Block> blocks_;
  std::size_t block_size_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
  std::jmp_buf failure_;
};

namespace {

const char kOutOfMemory[] = "Not enough memory to remove the HTML of the text";

// Holds no C++ object with a destructor, so the arena may jump back into it.
const GumboOutput* ParseInArena(const GumboOptions* options, Arena* arena, const char* data,
                                std::size_t size) {
  if (setjmp(arena->failure()) != 0) return nullptr;
  return gumbo_parse_with_options(options, data, size);
}

const GumboNode* FindBody(const GumboOutput* output) {
  const GumboNode* root = output->root;
  if (root == nullptr || root->type != GUMBO_NODE_ELEMENT) return nullptr;
  const GumboVector& children = root->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_BODY &&
        child->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
      return child;
    }
  }
  return nullptr;
}

}  // namespace

HtmlDocument::HtmlDocument(std::unique_ptr<const std::string> source,
                           std::unique_ptr<Arena> arena, const GumboOutput* output,
                           Shown shown)
    : source_(std::move(source)),
      arena_(std::move(arena)),
      body_(FindBody(output)),
      shown_(shown) {}

HtmlDocument::HtmlDocument(HtmlDocument&&) noexcept = default;
HtmlDocument& HtmlDocument::operator=(HtmlDocument&&) noexcept = default;
HtmlDocument::~HtmlDocument() = default;

HtmlDocument ParseHtml(std::string utf8, const ParseLimits& limits,
                       std::vector<KeptRun>* kept_runs) {
  if (utf8.size() > limits.max_input_bytes) throw HtmlError(kTooLargeForHtml);
  try {
    bool restructured = false;
    auto source = std::make_unique<const std::string>(
        LimitNesting(std::move(utf8), limits.nesting, kept_runs, &restructured));
    auto arena = std::make_unique<Arena>(limits.max_memory_bytes, source->size());
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &Arena::Allocate;
    options.deallocator = &Arena::Deallocate;
    options.userdata = arena.get();
    options.max_errors = 0;
    const GumboOutput* output = ParseInArena(&options, arena.get(), source->data(), source->size());
    if (output == nullptr) throw HtmlError(kOutOfMemory);
    return HtmlDocument(std::move(source), std::move(arena), output,
                        restructured ? Shown::kAllButRawText : Shown::kAsInBrowsers);
  } catch (const std::bad_alloc&) {
    throw HtmlError(kOutOfMemory);
  }
}

std::string InnerText(const HtmlDocument& document, TextOrigins* origins) {
  return InnerText(document.body(), document.source(), document.shown(), origins);
}

HtmlDocument LoadHtmlDocument(const Text& source) {
  return ParseHtml(cp1251::ToUtf8(source));
}

}  // namespace html
