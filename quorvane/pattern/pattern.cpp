#include "quorvane/pattern/pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <new>

#include "quorvane/errors.h"
#include "quorvane/pattern/engine_syntax.h"
#include "quorvane/platform/thread_exit.h"
#include "quorvane/text/unicode.h"

namespace quorvane::pattern {
namespace {

// Each thread matches on its own JIT stack, created on first use and freed
// when the thread ends. 1 MiB is far beyond what the program's patterns need.
pcre2_jit_stack* thread_jit_stack(void*) {
  thread_local pcre2_jit_stack* stack = nullptr;
  if (stack == nullptr) {
    pcre2_jit_stack* created = pcre2_jit_stack_create(64 * 1024, 1024 * 1024, nullptr);
    if (created == nullptr) return nullptr;  // the engine's small default stack
    try {
      platform::at_thread_exit(
          [](void* s) { pcre2_jit_stack_free(static_cast<pcre2_jit_stack*>(s)); }, created);
    } catch (const std::bad_alloc&) {
      pcre2_jit_stack_free(created);
      return nullptr;
    }
    stack = created;
  }
  return stack;
}

std::string engine_message(int code) {
  PCRE2_UCHAR buffer[256];
  if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0)
    return "error " + std::to_string(code);
  return reinterpret_cast<const char*>(buffer);
}

bool is_limit_error(int rc) {
  return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
         rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT ||
         rc == PCRE2_ERROR_NOMEMORY;
}

uint32_t check_flag(Utf8 check) { return check == Utf8::kTrusted ? PCRE2_NO_UTF_CHECK : 0; }

bool is_utf_error(int rc) {
  return (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21) ||
         rc == PCRE2_ERROR_BADUTFOFFSET;
}

struct MatchData {
  explicit MatchData(const pcre2_code* code)
      : data(pcre2_match_data_create_from_pattern(code, nullptr)) {
    if (data == nullptr) throw std::bad_alloc();
  }
  ~MatchData() { pcre2_match_data_free(data); }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;

  pcre2_match_data* data;
};

}  // namespace

// The compiled pattern and its match settings; read-only once built, so it
// is shared by every thread.
struct Pattern::Engine {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  bool utf = true;

  ~Engine() {
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }

  // One engine search from byte `start`. Returns true on a match and false
  // when there is none; throws on everything else.
  bool match(std::string_view text, size_t start, uint32_t flags, pcre2_match_data* data) const {
    return search(text, start, flags, data) == Found::kMatch;
  }

  enum class Found { kMatch, kNone, kPartial };

  // As match(), telling apart a partial match (when `flags` ask for one).
  Found search(std::string_view text, size_t start, uint32_t flags, pcre2_match_data* data) const {
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                               flags, data, context);
    if (rc >= 0) return Found::kMatch;
    if (rc == PCRE2_ERROR_NOMATCH) return Found::kNone;
    if (rc == PCRE2_ERROR_PARTIAL) return Found::kPartial;
    if (is_limit_error(rc)) {
      throw PatternLimitError("文本匹配超出资源限制（" + engine_message(rc) + "）");
    }
    if (is_utf_error(rc)) throw ValueError("text is not valid UTF-8: " + engine_message(rc));
    throw ValueError("pattern match failed: " + engine_message(rc));
  }

  // The most code points a look-behind of the pattern reaches back.
  size_t max_lookbehind() const {
    uint32_t n = 0;
    pcre2_pattern_info(code, PCRE2_INFO_MAXLOOKBEHIND, &n);
    return n;
  }
};

Pattern::Pattern(std::string_view source, const PatternOptions& options)
    : source_(source), engine_(std::make_unique<Engine>()) {
  const EngineSource translated = to_engine_syntax(source, options);
  const PatternOptions& o = translated.options;

  uint32_t flags = PCRE2_NEVER_BACKSLASH_C | PCRE2_ALT_CIRCUMFLEX;
  if (!o.bytes) flags |= PCRE2_UTF | PCRE2_UCP;
  if (o.ignore_case) flags |= PCRE2_CASELESS;
  if (o.multi_line) flags |= PCRE2_MULTILINE;
  if (o.dot_all) flags |= PCRE2_DOTALL;
  engine_->utf = !o.bytes;

  pcre2_compile_context* compile_context = pcre2_compile_context_create(nullptr);
  if (compile_context == nullptr) throw std::bad_alloc();
  // Only the line feed ends a line, for ^, $ and `.`.
  pcre2_set_newline(compile_context, PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE offset = 0;
  engine_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.source.data()),
                                translated.source.size(), flags, &error, &offset, compile_context);
  pcre2_compile_context_free(compile_context);
  if (engine_->code == nullptr) throw ValueError("invalid pattern: " + engine_message(error));

  // Without JIT support the interpreter gives the same results, more slowly.
  pcre2_jit_compile(engine_->code, PCRE2_JIT_COMPLETE | (o.in_pieces ? PCRE2_JIT_PARTIAL_HARD : 0));

  engine_->context = pcre2_match_context_create(nullptr);
  if (engine_->context == nullptr) throw std::bad_alloc();
  pcre2_jit_stack_assign(engine_->context, thread_jit_stack, nullptr);
  if (o.match_limit != 0) pcre2_set_match_limit(engine_->context, o.match_limit);
}

Pattern::~Pattern() = default;
Pattern::Pattern(Pattern&&) noexcept = default;
Pattern& Pattern::operator=(Pattern&&) noexcept = default;

bool Pattern::contains(std::string_view text, Utf8 check) const {
  MatchData data(engine_->code);
  return engine_->match(text, 0, check_flag(check), data.data);
}

size_t Pattern::count(std::string_view text, Utf8 check) const {
  MatchCursor cursor(*this, text, check);
  size_t n = 0;
  while (cursor.next()) ++n;
  return n;
}

std::string Pattern::remove_all(std::string_view text) const {
  MatchCursor cursor(*this, text);
  std::string out;
  size_t kept_from = 0;
  while (cursor.next()) {
    out.append(text.substr(kept_from, cursor.span().begin - kept_from));
    kept_from = cursor.span().end;
  }
  out.append(text.substr(kept_from));
  return out;
}

struct MatchCursor::State {
  explicit State(const pcre2_code* code) : data(code) {}
  MatchData data;
  bool text_checked = false;  // the engine validated the UTF-8 once
};

MatchCursor::MatchCursor(const Pattern& pattern, std::string_view text, Utf8 check)
    : pattern_(pattern), text_(text), state_(std::make_unique<State>(pattern.engine_->code)) {
  state_->text_checked = check == Utf8::kTrusted;
}

MatchCursor::~MatchCursor() = default;

bool MatchCursor::next() {
  if (done_) return false;
  const Pattern::Engine& engine = *pattern_.engine_;
  pcre2_match_data* data = state_->data.data;
  const uint32_t check = state_->text_checked ? PCRE2_NO_UTF_CHECK : 0;
  bool found = false;
  if (after_empty_) {
    // The previous match was empty: a non-empty match at the same place comes
    // first, else the search moves one character on.
    found = engine.match(text_, next_start_, check | PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED, data);
    state_->text_checked = true;
    if (!found) {
      if (next_start_ >= text_.size()) {
        done_ = true;
        return false;
      }
      ++next_start_;
      if (engine.utf) {
        while (next_start_ < text_.size() &&
               (static_cast<unsigned char>(text_[next_start_]) & 0xC0) == 0x80) {
          ++next_start_;
        }
      }
    }
  }
  if (!found) {
    found = engine.match(text_, next_start_, state_->text_checked ? PCRE2_NO_UTF_CHECK : 0, data);
    state_->text_checked = true;
  }
  if (!found) {
    done_ = true;
    return false;
  }
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  span_ = {ovector[0], ovector[1]};
  next_start_ = span_.end;
  after_empty_ = span_.begin == span_.end;
  return true;
}

std::optional<Span> MatchCursor::group(int number) const {
  pcre2_match_data* data = state_->data.data;
  if (number < 0 || static_cast<uint32_t>(number) >= pcre2_get_ovector_count(data)) {
    return std::nullopt;
  }
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  if (ovector[2 * number] == PCRE2_UNSET) return std::nullopt;
  return Span{ovector[2 * number], ovector[2 * number + 1]};
}

namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Whether `s` holds at least `n` code points from `offset` on.
bool has_code_points(std::string_view s, size_t offset, size_t n) {
  return n == 0 || text::forward_code_points(s, offset, n - 1) < s.size();
}

}  // namespace

struct PieceCursor::State {
  explicit State(const pcre2_code* code) : data(code) {}
  MatchData data;
};

PieceCursor::PieceCursor(const Pattern& pattern, size_t before, size_t after)
    : pattern_(&pattern),
      state_(std::make_unique<State>(pattern.engine_->code)),
      // A line start is told by the character before it, so at least one is
      // kept even for a pattern without look-behind.
      lookbehind_(std::max<size_t>(pattern.engine_->max_lookbehind(), 1) + before),
      after_(after) {}

PieceCursor::~PieceCursor() = default;
PieceCursor::PieceCursor(PieceCursor&&) noexcept = default;

std::optional<Span> PieceCursor::next(std::string_view window, bool at_end) {
  const Pattern::Engine& engine = *pattern_->engine_;
  pcre2_match_data* data = state_->data.data;
  // The window's first byte starts the text only until something is dropped.
  uint32_t flags = PCRE2_NO_UTF_CHECK | (dropped_any_ ? PCRE2_NOTBOL : 0);
  if (!at_end) flags |= PCRE2_PARTIAL_HARD;
  using Found = Pattern::Engine::Found;
  // Where the search rests until more text arrives: it starts again at
  // `from`, keeping the look-behind before it.
  auto wait_from = [&](size_t from) -> std::optional<Span> {
    next_start_ = from;
    keep_ = text::back_code_points(window, from, lookbehind_);
    return std::nullopt;
  };
  Found found = Found::kNone;
  if (after_empty_) {
    // After an empty match, a non-empty one at the same place comes first.
    found =
        engine.search(window, next_start_, flags | PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED, data);
    if (found == Found::kPartial) return wait_from(next_start_);
    if (found == Found::kNone) {
      if (next_start_ >= window.size()) {
        if (at_end) return std::nullopt;
        return wait_from(next_start_);
      }
      do {
        ++next_start_;
      } while (next_start_ < window.size() && is_continuation(window[next_start_]));
      after_empty_ = false;
    }
  }
  if (found == Found::kNone) found = engine.search(window, next_start_, flags, data);
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  switch (found) {
    case Found::kNone:
      return at_end ? std::nullopt : wait_from(window.size());
    case Found::kPartial:
      // A search from where the partial match starts finds what one from
      // the current start would: every start before it failed on its own.
      return wait_from(ovector[0]);
    case Found::kMatch:
      break;
  }
  const Span span{ovector[0], ovector[1]};
  if (!at_end && !has_code_points(window, span.end, after_)) return wait_from(next_start_);
  next_start_ = span.end;
  after_empty_ = span.begin == span.end;
  keep_ = text::back_code_points(window, next_start_, lookbehind_);
  return span;
}

void PieceCursor::dropped(size_t bytes) {
  if (bytes == 0) return;
  next_start_ -= bytes;
  keep_ -= bytes;
  dropped_any_ = true;
}

}  // namespace quorvane::pattern
