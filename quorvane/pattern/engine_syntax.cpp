#include "quorvane/pattern/engine_syntax.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "quorvane/errors.h"
#include "quorvane/text/unicode.h"

namespace quorvane::pattern {
namespace {

// U+0130 and U+0131 are case variants of i for the pattern semantics but not
// for the engine, which only knows simple case folding.
constexpr char32_t kIFamily[] = {U'I', U'i', 0x130, 0x131};

// The escapes of one letter that stand for a control character.
struct ControlEscape {
  char32_t letter;
  char32_t character;
};
constexpr ControlEscape kControlEscapes[] = {
    {U'n', 0x0A}, {U't', 0x09}, {U'r', 0x0D}, {U'f', 0x0C}, {U'v', 0x0B}, {U'a', 0x07},
};

const CodePointRanges& ascii_digit_ranges() {
  static const CodePointRanges kRanges = {{U'0', U'9'}};
  return kRanges;
}

// Python's bytes white space: tab, line feed, vertical tab, form feed,
// carriage return and space.
const CodePointRanges& ascii_space_ranges() {
  static const CodePointRanges kRanges = {{0x09, 0x0D}, {0x20, 0x20}};
  return kRanges;
}

bool is_hex(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

bool is_octal(char32_t c) { return c >= U'0' && c <= U'7'; }

bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

std::string hex_escape(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
  return buffer;
}

// Sorts and merges overlapping or touching ranges.
CodePointRanges normalized(CodePointRanges ranges) {
  std::sort(ranges.begin(), ranges.end());
  CodePointRanges out;
  for (const auto& r : ranges) {
    if (!out.empty() && r.first <= out.back().second + 1) {
      out.back().second = std::max(out.back().second, r.second);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

bool contains(const CodePointRanges& ranges, char32_t c) {
  for (const auto& r : ranges) {
    if (r.first <= c && c <= r.second) return true;
  }
  return false;
}

// One escape sequence: a single character, a set of characters, or an engine
// token passed on unchanged (anchors and back-references).
struct Escape {
  enum class Kind { kChar, kSet, kToken };
  Kind kind = Kind::kChar;
  char32_t ch = 0;
  const CodePointRanges* set = nullptr;
  bool negated = false;
  std::string token;
};

class Translator {
 public:
  Translator(std::string_view source, const PatternOptions& options)
      : source_(source), options_(options) {}

  EngineSource run() {
    if (!text::is_valid_utf8(source_)) fail("pattern is not valid UTF-8");
    if (options_.bytes) {
      for (char c : source_) {
        if (static_cast<unsigned char>(c) >= 0x80) fail("non-ASCII character in a bytes pattern");
      }
    }
    leading_flags();
    while (!at_end()) outside_item();
    return {std::move(out_), options_};
  }

 private:
  bool at_end() const { return pos_ >= source_.size(); }

  char32_t peek() const {
    size_t i = pos_;
    return text::next_code_point(source_, i);
  }

  // The code point after the next one, or 0 at the end.
  char32_t peek_second() const {
    size_t i = pos_;
    text::next_code_point(source_, i);
    if (i >= source_.size()) return 0;
    return text::next_code_point(source_, i);
  }

  char32_t take() {
    if (at_end()) fail("pattern ends too early");
    return text::next_code_point(source_, pos_);
  }

  bool take_if(char32_t c) {
    if (at_end() || peek() != c) return false;
    take();
    return true;
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw ValueError(
        "invalid pattern at position " +
        std::to_string(text::length(source_.substr(0, std::min(pos_, source_.size())))) + ": " +
        what);
  }

  const CodePointRanges& digit_set() const {
    return options_.bytes ? ascii_digit_ranges() : decimal_digit_ranges();
  }

  const CodePointRanges& space_set() const {
    return options_.bytes ? ascii_space_ranges() : white_space_ranges();
  }

  // Flags such as (?ix) at the very start apply to the whole pattern.
  void leading_flags() {
    for (;;) {
      size_t i = pos_;
      if (source_.substr(i, 2) != "(?") return;
      i += 2;
      size_t letters = 0;
      while (i < source_.size() &&
             std::string_view("imsxuaL").find(source_[i]) != std::string_view::npos) {
        ++i;
        ++letters;
      }
      if (letters == 0 || i >= source_.size() || source_[i] != ')') return;
      for (size_t k = pos_ + 2; k < i; ++k) {
        switch (source_[k]) {
          case 'i':
            options_.ignore_case = true;
            break;
          case 'm':
            options_.multi_line = true;
            break;
          case 's':
            options_.dot_all = true;
            break;
          case 'x':
            options_.verbose = true;
            break;
          case 'u':
            break;  // Unicode matching is the default for text
          default:
            pos_ = k;
            fail("unsupported flag");
        }
      }
      pos_ = i + 1;
    }
  }

  void outside_item() {
    const char32_t c = take();
    if (options_.verbose) {
      if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f') return;
      if (c == U'#') {
        while (!at_end() && take() != U'\n') {
        }
        return;
      }
    }
    switch (c) {
      case U'\\': {
        const Escape e = escape(/*in_bracket=*/false);
        if (e.kind == Escape::Kind::kChar) {
          emit_char(e.ch);
        } else if (e.kind == Escape::Kind::kSet) {
          emit_bracket(*e.set, e.negated);
        } else {
          out_ += e.token;
        }
        return;
      }
      case U'[':
        bracket();
        return;
      case U'(':
        group_open();
        return;
      case U'{':
        quantifier_or_brace();
        return;
      case U')':
      case U'|':
      case U'^':
      case U'$':
      case U'.':
      case U'*':
      case U'+':
      case U'?':
        out_ += static_cast<char>(c);
        return;
      default:
        emit_char(c);
        return;
    }
  }

  // After "\": reads one escape sequence.
  Escape escape(bool in_bracket) {
    const char32_t c = take();
    Escape e;
    auto set = [&](const CodePointRanges& ranges, bool negated) {
      e.kind = Escape::Kind::kSet;
      e.set = &ranges;
      e.negated = negated;
      return e;
    };
    auto token = [&](const char* t) {
      if (in_bracket) fail("anchor inside brackets");
      e.kind = Escape::Kind::kToken;
      e.token = t;
      return e;
    };
    auto ch = [&](char32_t value) {
      e.ch = value;
      return e;
    };
    switch (c) {
      case U'd':
        return set(digit_set(), false);
      case U'D':
        return set(digit_set(), true);
      case U's':
        return set(space_set(), false);
      case U'S':
        return set(space_set(), true);
      case U'A':
        return token("\\A");
      case U'Z':
      case U'z':
        return token("\\z");
      case U'G':
        return token("\\G");
      case U'b':
        if (in_bracket) return ch(0x08);
        fail("\\b is not supported");
      case U'x':
        return ch(hex_digits(2));
      case U'u':
        if (options_.bytes) fail("\\u in a bytes pattern");
        return ch(hex_digits(4));
      case U'U':
        if (options_.bytes) fail("\\U in a bytes pattern");
        return ch(hex_digits(8));
      default:
        break;
    }
    for (const ControlEscape& control : kControlEscapes) {
      if (c == control.letter) return ch(control.character);
    }
    if (is_ascii_digit(c)) return numeric_escape(c, in_bracket);
    if (is_ascii_letter(c)) fail(std::string("unsupported escape \\") + static_cast<char>(c));
    return ch(c);
  }

  char32_t hex_digits(int count) {
    uint32_t value = 0;
    for (int k = 0; k < count; ++k) {
      if (at_end() || !is_hex(peek())) fail("incomplete hexadecimal escape");
      const char32_t d = take();
      value = value * 16 + static_cast<uint32_t>(d <= U'9' ? d - U'0' : (d | 0x20) - U'a' + 10);
    }
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) fail("escape beyond Unicode");
    if (options_.bytes && value > 0xFF) fail("escape beyond a byte");
    return value;
  }

  // \0, octal escapes and back-references, read as Python reads them.
  Escape numeric_escape(char32_t first, bool in_bracket) {
    Escape e;
    auto octal = [&](uint32_t value, int max_more) {
      for (int k = 0; k < max_more && !at_end() && is_octal(peek()); ++k) {
        value = value * 8 + (take() - U'0');
      }
      if (value > 0377) fail("octal escape above \\377");
      e.ch = value;
      return e;
    };
    if (first == U'0') return octal(0, 2);
    if (in_bracket) {
      if (!is_octal(first)) fail("invalid escape in brackets");
      return octal(first - U'0', 2);
    }
    if (is_octal(first) && !at_end() && is_octal(peek()) && is_octal(peek_second())) {
      return octal(first - U'0', 2);
    }
    uint32_t group = first - U'0';
    if (!at_end() && is_ascii_digit(peek())) group = group * 10 + (take() - U'0');
    e.kind = Escape::Kind::kToken;
    e.token = "\\g{" + std::to_string(group) + "}";
    return e;
  }

  // After "[": reads a bracket expression and emits it as explicit ranges.
  void bracket() {
    const bool negated = take_if(U'^');
    CodePointRanges ranges;
    bool first = true;
    for (;;) {
      if (at_end()) fail("missing ]");
      if (peek() == U']' && !first) {
        take();
        break;
      }
      first = false;
      std::optional<char32_t> low = bracket_item(ranges);
      if (!low) {
        if (peek_is_range_dash()) fail("a class escape cannot start a range");
        continue;
      }
      char32_t high = *low;
      if (peek_is_range_dash()) {
        take();
        std::optional<char32_t> end = bracket_item(ranges);
        if (!end) fail("a class escape cannot end a range");
        high = *end;
        if (high < *low) fail("bad character range");
      }
      ranges.emplace_back(*low, high);
    }
    emit_bracket(ranges, negated);
  }

  // True when the next characters are "-" followed by anything but "]".
  bool peek_is_range_dash() const {
    if (at_end() || peek() != U'-') return false;
    const char32_t after = peek_second();
    return after != 0 && after != U']';
  }

  // One bracket item: a character (returned) or a class escape (added to
  // `ranges`, nullopt returned).
  std::optional<char32_t> bracket_item(CodePointRanges& ranges) {
    const char32_t c = take();
    if (c != U'\\') return c;
    const Escape e = escape(/*in_bracket=*/true);
    if (e.kind == Escape::Kind::kSet) {
      const CodePointRanges added = e.negated ? complement(*e.set) : *e.set;
      ranges.insert(ranges.end(), added.begin(), added.end());
      return std::nullopt;
    }
    return e.ch;
  }

  // Every character outside `ranges` (which are ascending and disjoint);
  // surrogates are not characters.
  CodePointRanges complement(const CodePointRanges& ranges) const {
    const char32_t last = options_.bytes ? 0xFF : 0x10FFFF;
    CodePointRanges holes = ranges;
    if (!options_.bytes) holes.emplace_back(0xD800, 0xDFFF);
    holes = normalized(std::move(holes));
    CodePointRanges out;
    char32_t next = 0;
    for (const auto& [low, high] : holes) {
      if (low > next) out.emplace_back(next, low - 1);
      next = high + 1;
    }
    if (next <= last) out.emplace_back(next, last);
    return out;
  }

  void group_open() {
    if (take_if(U'*')) {
      std::string verb;
      while (!at_end() && peek() != U')') verb += static_cast<char>(take());
      if (!take_if(U')')) fail("missing ) after verb");
      if (verb != "SKIP" && verb != "PRUNE" && verb != "COMMIT") fail("unsupported verb");
      out_ += "(*" + verb + ")";
      return;
    }
    if (!take_if(U'?')) {
      out_ += '(';
      return;
    }
    const char32_t c = take();
    switch (c) {
      case U':':
      case U'=':
      case U'!':
      case U'>':
        out_ += "(?";
        out_ += static_cast<char>(c);
        return;
      case U'<':
        if (take_if(U'=')) {
          out_ += "(?<=";
        } else if (take_if(U'!')) {
          out_ += "(?<!";
        } else {
          out_ += "(?<" + group_name(U'>') + ">";
        }
        return;
      case U'P':
        if (take_if(U'<')) {
          out_ += "(?P<" + group_name(U'>') + ">";
        } else if (take_if(U'=')) {
          out_ += "(?P=" + group_name(U')') + ")";
        } else {
          fail("unknown (?P construct");
        }
        return;
      case U'#':
        while (take() != U')') {
        }
        return;
      case U'(':
        out_ += "(?(" + group_name(U')') + ")";
        return;
      default:
        fail("unsupported group or flags inside the pattern");
    }
  }

  // A group name or number up to `terminator`, which is consumed.
  std::string group_name(char32_t terminator) {
    std::string name;
    while (!at_end() && peek() != terminator) {
      const char32_t c = take();
      if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != U'_') fail("bad group name");
      name += static_cast<char>(c);
    }
    if (name.empty() || !take_if(terminator)) fail("bad group name");
    return name;
  }

  // After "{": a repetition {m}, {m,}, {,n}, {m,n} or else a literal brace.
  void quantifier_or_brace() {
    size_t i = pos_;
    std::string low, high;
    while (i < source_.size() && is_ascii_digit(static_cast<unsigned char>(source_[i])))
      low += source_[i++];
    bool comma = false;
    if (i < source_.size() && source_[i] == ',') {
      comma = true;
      ++i;
      while (i < source_.size() && is_ascii_digit(static_cast<unsigned char>(source_[i]))) {
        high += source_[i++];
      }
    }
    const bool valid = i < source_.size() && source_[i] == '}' && (comma || !low.empty());
    if (!valid) {
      out_ += "\\{";
      return;
    }
    pos_ = i + 1;
    out_ += "{" + (low.empty() ? std::string("0") : low);
    if (comma) out_ += "," + high;
    out_ += "}";
  }

  // A literal character.
  void emit_char(char32_t c) {
    if (options_.ignore_case && !options_.bytes && is_i_family(c)) {
      emit_bracket({{c, c}}, false);
      return;
    }
    if (c < 0x80 && (is_ascii_letter(c) || is_ascii_digit(c))) {
      out_ += static_cast<char>(c);
    } else if (c < 0x80 || options_.bytes) {
      if (options_.bytes && c > 0xFF) fail("character beyond a byte in a bytes pattern");
      out_ += hex_escape(c);
    } else {
      text::append_utf8(out_, c);
    }
  }

  static bool is_i_family(char32_t c) {
    return std::find(std::begin(kIFamily), std::end(kIFamily), c) != std::end(kIFamily);
  }

  // A bracket of explicit ranges. Under ignore_case a bracket that holds any
  // member of the i family holds them all.
  void emit_bracket(const CodePointRanges& ranges, bool negated) {
    CodePointRanges all = ranges;
    if (options_.bytes && !all.empty() && normalized(all).back().second > 0xFF) {
      fail("character beyond a byte in a bytes pattern");
    }
    if (options_.ignore_case && !options_.bytes) {
      bool has_i = false;
      for (char32_t c : kIFamily) has_i = has_i || contains(all, c);
      if (has_i) {
        for (char32_t c : kIFamily) all.emplace_back(c, c);
      }
    }
    all = normalized(std::move(all));
    out_ += negated ? "[^" : "[";
    for (const auto& [low, high] : all) {
      out_ += hex_escape(low);
      if (high != low) out_ += "-" + hex_escape(high);
    }
    out_ += "]";
  }

  std::string_view source_;
  PatternOptions options_;
  size_t pos_ = 0;
  std::string out_;
};

}  // namespace

const CodePointRanges& decimal_digit_ranges() {
  static const CodePointRanges kRanges = [] {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet set;
    set.applyIntPropertyValue(UCHAR_GENERAL_CATEGORY_MASK, U_GC_ND_MASK, status);
    if (U_FAILURE(status)) throw Error("Unicode character data is unavailable");
    CodePointRanges out;
    for (int32_t i = 0; i < set.getRangeCount(); ++i) {
      out.emplace_back(static_cast<char32_t>(set.getRangeStart(i)),
                       static_cast<char32_t>(set.getRangeEnd(i)));
    }
    return out;
  }();
  return kRanges;
}

const CodePointRanges& white_space_ranges() {
  static const CodePointRanges kRanges = {
      {0x09, 0x0D},     {0x1C, 0x20},     {0x85, 0x85},     {0xA0, 0xA0},     {0x1680, 0x1680},
      {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
  };
  return kRanges;
}

EngineSource to_engine_syntax(std::string_view source, const PatternOptions& options) {
  return Translator(source, options).run();
}

}  // namespace quorvane::pattern
