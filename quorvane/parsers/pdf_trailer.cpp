#include "quorvane/parsers/pdf_trailer.h"

#include <algorithm>

namespace quorvane::parsers {

namespace {

// A trailer dictionary longer than this is not read to its end.
constexpr size_t kMaxDictionaryBytes = 64 * 1024;
// How far before a /XRef name its object's "obj" keyword is looked for.
constexpr size_t kMaxObjectHeadBytes = 1024;

bool is_space(char c) {
  return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool is_delimiter(char c) {
  switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
      return true;
    default:
      return false;
  }
}

bool is_regular(char c) { return !is_space(c) && !is_delimiter(c); }

// Reads what one scan may read, out of the whole file's budget.
class Budget {
 public:
  explicit Budget(size_t bytes) : left_(bytes) {}
  // Takes `n` bytes; false once the budget is spent.
  bool take(size_t n) {
    if (n > left_) {
      left_ = 0;
      return false;
    }
    left_ -= n;
    return true;
  }

 private:
  size_t left_;
};

// Skips white space and comments from `i`.
size_t skip_space(std::string_view data, size_t i) {
  while (i < data.size()) {
    if (is_space(data[i])) {
      ++i;
    } else if (data[i] == '%') {
      while (i < data.size() && data[i] != '\n' && data[i] != '\r') ++i;
    } else {
      break;
    }
  }
  return i;
}

struct DictionaryFacts {
  bool encrypt = false;  // an /Encrypt entry with a dictionary or reference
  bool xref = false;     // a /Type /XRef entry
  size_t end = 0;        // where reading stopped
};

// Reads the top-level entries of the dictionary whose "<<" is at `start`,
// up to its closing ">>" or the size limit.
DictionaryFacts read_dictionary(std::string_view data, size_t start) {
  DictionaryFacts facts;
  const size_t limit = std::min(data.size(), start + kMaxDictionaryBytes);
  int depth = 0;         // dictionaries and arrays open
  std::string_view key;  // a top-level key waiting for its value
  bool have_key = false;
  size_t i = start;
  // Called with the first character of each top-level token.
  const auto top_level_token = [&](std::string_view name, char first) {
    if (!have_key) {
      if (!name.empty()) {
        key = name;
        have_key = true;
      }
      return;  // the rest of a value ("0 R" of a reference)
    }
    have_key = false;
    if (key == "Encrypt" && (first == '<' || (first >= '0' && first <= '9'))) facts.encrypt = true;
    if (key == "Type" && name == "XRef") facts.xref = true;
  };
  while (i < limit) {
    i = skip_space(data, i);
    if (i >= limit) break;
    const char c = data[i];
    if (c == '<' && i + 1 < limit && data[i + 1] == '<') {
      if (depth == 1) top_level_token({}, '<');
      ++depth;
      i += 2;
    } else if (c == '>' && i + 1 < limit && data[i + 1] == '>') {
      --depth;
      i += 2;
      if (depth == 0) break;
    } else if (c == '[') {
      if (depth == 1) top_level_token({}, '[');
      ++depth;
      ++i;
    } else if (c == ']') {
      --depth;
      ++i;
      if (depth <= 0) break;  // not a dictionary after all
    } else if (c == '(') {
      if (depth == 1) top_level_token({}, '(');
      // A literal string: balanced parentheses, backslash escapes.
      int parentheses = 0;
      for (; i < limit; ++i) {
        if (data[i] == '\\') {
          ++i;
        } else if (data[i] == '(') {
          ++parentheses;
        } else if (data[i] == ')' && --parentheses == 0) {
          ++i;
          break;
        }
      }
    } else if (c == '<') {
      if (depth == 1) top_level_token({}, '<');
      while (i < limit && data[i] != '>') ++i;  // a hexadecimal string
      ++i;
    } else if (c == '/') {
      const size_t name_start = ++i;
      while (i < limit && is_regular(data[i])) ++i;
      if (depth == 1) top_level_token(data.substr(name_start, i - name_start), '/');
    } else if (is_regular(c)) {
      const size_t token_start = i;
      while (i < limit && is_regular(data[i])) ++i;
      if (depth == 1) top_level_token({}, data[token_start]);
    } else {
      ++i;  // a stray ')', '>', '{' or '}'
    }
  }
  facts.end = i;
  return facts;
}

// Positions of `word` in `data` that stand as a whole token.
template <typename Visit>
void for_each_token(std::string_view data, std::string_view word, Visit visit) {
  for (size_t at = data.find(word); at != std::string_view::npos; at = data.find(word, at + 1)) {
    const size_t after = at + word.size();
    const bool ends = after >= data.size() || !is_regular(data[after]);
    if (ends && !visit(at)) return;
  }
}

// True when a `trailer` keyword that starts a line (after white space) is
// followed by a dictionary with an /Encrypt entry.
bool trailer_declares_encryption(std::string_view data, Budget& budget) {
  bool found = false;
  size_t resume = 0;
  for_each_token(data, "trailer", [&](size_t at) {
    if (at < resume) return true;
    size_t line = at;
    while (line > 0 && (data[line - 1] == ' ' || data[line - 1] == '\t')) --line;
    if (line > 0 && data[line - 1] != '\n' && data[line - 1] != '\r') return true;
    const size_t open = skip_space(data, at + 7);
    if (data.substr(open, 2) != "<<") return true;
    const DictionaryFacts facts = read_dictionary(data, open);
    resume = facts.end;
    found = facts.encrypt;
    return !found && budget.take(facts.end - at);
  });
  return found;
}

// True when an object whose dictionary has /Type /XRef (a cross-reference
// stream) also has an /Encrypt entry.
bool xref_stream_declares_encryption(std::string_view data, Budget& budget) {
  bool found = false;
  size_t resume = 0;
  for_each_token(data, "/XRef", [&](size_t at) {
    if (at < resume) return true;
    // The object's "obj" keyword, shortly before.
    const size_t from = at > kMaxObjectHeadBytes ? at - kMaxObjectHeadBytes : 0;
    if (!budget.take(at - from)) return false;
    const size_t obj = data.substr(from, at - from).rfind("obj");
    if (obj == std::string_view::npos || (from + obj > 0 && is_regular(data[from + obj - 1]))) {
      return true;
    }
    const size_t open = skip_space(data, from + obj + 3);
    if (open >= at || data.substr(open, 2) != "<<") return true;
    const DictionaryFacts facts = read_dictionary(data, open);
    resume = facts.end;
    found = facts.xref && facts.encrypt;
    return !found && budget.take(facts.end - open);
  });
  return found;
}

}  // namespace

bool declares_encryption(std::string_view data) {
  Budget budget(kMaxTrailerScanBytes);
  return trailer_declares_encryption(data, budget) || xref_stream_declares_encryption(data, budget);
}

}  // namespace quorvane::parsers
