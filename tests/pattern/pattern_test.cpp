/*
 * Checks what Pattern matches, refuses and reports as an error, then checks that PieceCursor finds
 * in cut text what MatchCursor finds in the whole. A bad source throws when the Pattern is built,
 * while bad text or an exhausted limit throws when it is searched. A cursor is moved with next,
 * and its span and groups are read after a success. Spans are half-open byte offsets, also for
 * UTF-8 text. For pieces the order is fixed: take matches until there are none, ask what is still
 * needed, drop the rest and report the drop.
 */
#include "quorvane/pattern/pattern.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/text/unicode.h"

namespace quorvane::pattern {
namespace {

PatternOptions ignore_case() {
  PatternOptions o;
  o.ignore_case = true;
  return o;
}

PatternOptions multi_line() {
  PatternOptions o;
  o.multi_line = true;
  return o;
}

// The label is printed when a row fails, since many rows share a pattern and would be hard to tell
// apart by it.
struct CountCase {
  const char* what;
  const char* pattern;
  PatternOptions options;
  std::string text;
  size_t expected;
};

// The semantics pattern.h promises, one row per rule.
TEST(Pattern, CountsFollowTheProgramsSemantics) {
  // Counts include empty matches. x* over abxd finds an empty match at 0 and 1, then x, then an
  // empty match at 3 and at the end: 5. After an empty match, a non-empty one may still start at
  // the same place, so |a over a gives 3. a{,2} over five letters takes 2, 2 and 1, then an empty
  // match at the end: 4. A single $ also matches before one final line feed, while \Z does not.
  const CountCase cases[] = {
      // \d is any Nd digit of Unicode 15.0, [0-9] only ASCII.
      {"ascii digit", "\\d", {}, "7", 1},
      {"full-width digit", "\\d", {}, "１", 1},
      {"Arabic-Indic digit", "\\d", {}, "٣", 1},
      {"Kawi digit (new in Unicode 15.0)", "\\d", {}, "\U00011F50", 1},
      {"superscript two is not Nd", "\\d", {}, "²", 0},
      {"ideographic numeral is not Nd", "\\d", {}, "一", 0},
      {"\\D is the rest", "\\D", {}, "a1１b", 2},
      {"[0-9] is ASCII only", "[0-9]", {}, "1１", 1},
      {"\\d inside brackets", "[\\d,]+", {}, "1,２", 1},
      // \s is exactly the white-space set.
      {"\\s: tab to CR, 1C-1F, space", "\\s", {}, "\t\n\x0b\x0c\r\x1c\x1f ", 8},
      {"\\s: NEL, NBSP, U+1680, U+2000-200A", "\\s", {}, "\u0085\u00a0\u1680\u2000\u200a", 5},
      {"\\s: U+2028, 2029, 202F, 205F, 3000", "\\s", {}, "\u2028\u2029\u202f\u205f\u3000", 5},
      {"\\s: not ZWSP, BOM, U+180E, U+0008", "\\s", {}, "\u200b\ufeff\u180e\x08", 0},
      {"\\s inside brackets", "[\\s_]+", {}, "a_\u3000_b", 1},
      {"\\S", "\\S+", {}, "ab\u3000cd", 2},
      {"\\S inside brackets", "[^\\S\n]+", {}, " \t\u3000\n\u2028x", 2},
      {"\\D inside brackets", "[\\Da]+", {}, "ab1２c", 2},
      // Case-insensitive [A-Z] and letters.
      {"[A-Z] ci: the four extra letters", "[A-Z]", ignore_case(), "\u0130\u0131\u017f\u212a", 4},
      {"[A-Z] ci: lower case", "[A-Z]", ignore_case(), "az", 2},
      {"[A-Z] ci: not other letters", "[A-Z]", ignore_case(), "é\u00df", 0},
      {"[A-Z] without ci", "[A-Z]", {}, "aZ\u0130\u212a", 1},
      {"[a-z] ci covers upper case", "[a-z]+", ignore_case(), "ABC", 1},
      {"literal i ci", "final", ignore_case(), "FINAL fınal FİNAL", 3},
      {"literal s and k ci", "sk", ignore_case(), "\u017f\u212a", 1},
      {"RMB any case", "RMB", ignore_case(), "rmb RmB rMb", 3},
      {"negated class ci excludes the i family", "[^I]", ignore_case(), "i\u0130\u0131x", 1},
      {"ideographs have no case", "模板", ignore_case(), "模板模版", 1},
      // Lines end at line feeds only.
      {"^ and $ per line", "^a$", multi_line(), "a\na\r\na", 2},
      {"\\r is not a line end", "^a$", multi_line(), "a\r", 0},
      {"U+2028 is not a line end", "^a$", multi_line(), "a\u2028a", 0},
      {"^ after a final line feed", "^", multi_line(), "a\n", 2},
      {"$ before a final line feed", "a$", {}, "a\n", 1},
      {"$ not before an inner line feed", "a$", {}, "a\n\n", 0},
      {". skips only the line feed", ".", {}, "a\r\n", 2},
      {"\\s* crosses lines in multi-line mode", "^\\s*x\\s*$", multi_line(), "\n \nx \n", 1},
      // Look-around.
      {"look-behind", "(?<!\\d)1", {}, "21 1", 1},
      {"look-behind sees full-width digits", "(?<!\\d)1", {}, "２1", 0},
      {"look-ahead", "1(?!\\d)", {}, "12 1", 1},
      // Counting.
      {"non-overlapping", "aa", {}, "aaaaa", 2},
      {"empty matches", "x*", {}, "abxd", 5},
      {"non-empty match right after an empty one", "|a", {}, "a", 3},
      {"{,n} repeats up to n", "a{,2}", {}, "aaaaa", 4},
      {"brace that is no repetition is literal", "a{x}", {}, "a{x}", 1},
      {"{m,n}", "a{2,3}", {}, "aaaaaaa", 2},
      {"back-reference", "(a)\\1", {}, "aaa", 1},
      {"named group and reference", "(?P<q>b)(?P=q)", {}, "bbb", 1},
      // Escapes and flags.
      {"\\u and \\U escapes", "[\\u3400-\\u9fff]+\\U0001F600", {}, "报告😀", 1},
      {"\\x escape", "\\x41", {}, "A", 1},
      {"\\v is vertical tab", "\\v", {}, "\x0b\n", 1},
      {"\\Z is end of text", "a\\Z", {}, "a\n", 0},
      {"leading (?i)", "(?i)abc", {}, "ABC", 1},
      {"verbose ignores white space and comments", "(?x) a b # c\n c", {}, "abc", 1},
      {"verbose keeps escaped space", "(?x) a\\ b", {}, "a b", 1},
      {"comment group", "a(?#note)b", {}, "ab", 1},
      {"ranges with escaped bracket characters", "[\\s_\\-（(\\[]+", {}, "_-（([ ", 1},
      {"] first in brackets is literal", "[]a]+", {}, "]a", 1},
      {"- last in brackets is literal", "[a-]+", {}, "a-", 1},
      {"possessive repetition", "a*+a", {}, "aaa", 0},
      {"atomic group", "(?>a+)a", {}, "aaa", 0},
  };
  for (const CountCase& c : cases) {
    // A source that fails to compile throws here, which ends the test without running the rows
    // after it.
    EXPECT_EQ(Pattern(c.pattern, c.options).count(c.text), c.expected) << c.what;
  }
}

// The span of the first match of `source` in `text`, or nullopt.
std::optional<Span> first_match(const char* source, std::string_view text) {
  const Pattern p(source);
  MatchCursor cursor(p, text);
  if (!cursor.next()) return std::nullopt;
  // The span is handed back as offsets, so it keeps its meaning after the pattern and the cursor
  // are gone.
  return cursor.span();
}

TEST(Pattern, AlternativesAreTriedInWrittenOrder) {
  // The first alternative that matches wins, not the longest, so only the a is taken.
  EXPECT_EQ(first_match("a|ab", "ab"), (Span{0, 1}));
  // The first alternative needs a b and fails at offset 0. The second is then tried from the same
  // start and takes all three letters, before any later start is considered.
  EXPECT_EQ(first_match("a+?b|a+", "aaa"), (Span{0, 3}));
}

TEST(Pattern, GroupsAndContains) {
  const Pattern p("(\\d+)-(x)?(\\d+)");
  MatchCursor cursor(p, "ab12-34");
  ASSERT_TRUE(cursor.next());
  EXPECT_EQ(cursor.group(1), (Span{2, 4}));
  // A group that took no part in the match gives nullopt, not an empty span. A group number the
  // pattern does not have gives nullopt too, so the two cannot be told apart from the result.
  EXPECT_EQ(cursor.group(2), std::nullopt);
  EXPECT_EQ(cursor.group(3), (Span{5, 7}));
  EXPECT_EQ(cursor.group(4), std::nullopt);

  EXPECT_TRUE(Pattern("报").contains("周报"));
  EXPECT_FALSE(Pattern("报").contains("周"));
}

TEST(Pattern, RemoveAllDropsEveryMatch) {
  EXPECT_EQ(Pattern("[^\\u3400-\\u9fffA-Za-z0-9]+").remove_all("员工_手册-v1（定稿）"),
            "员工手册v1定稿");
  // Empty matches remove nothing, and the search still has to move on past them to reach the later
  // letters.
  EXPECT_EQ(Pattern("x*").remove_all("axbxx"), "ab");
  EXPECT_EQ(Pattern("z").remove_all(""), "");
}

TEST(Pattern, CursorReportsByteSpans) {
  const std::string text = "ab报告c报告";
  const Pattern p("报告");
  MatchCursor cursor(p, text);
  std::vector<Span> bytes;
  while (cursor.next()) bytes.push_back(cursor.span());
  // Each of these ideographs takes three bytes in UTF-8, so the first match covers 2 to 8 rather
  // than 2 to 4, and the c at byte 8 puts the second at 9.
  EXPECT_EQ(bytes, (std::vector<Span>{{2, 8}, {9, 15}}));
}

TEST(Pattern, BytesPatternsMatchRawBytes) {
  PatternOptions bytes;
  bytes.bytes = true;
  const Pattern merge("<mergeCell\\s+ref=\"([A-Z]+)(\\d+):([A-Z]+)(\\d+)\"", bytes);
  // The last byte is not valid UTF-8. In bytes mode it is ordinary data, so the third search below
  // simply ends without a match instead of throwing.
  const std::string xml = "<mergeCell\x0b\n ref=\"A1:B12\"/><mergeCell ref=\"C3:D3\"/>\xff";
  MatchCursor cursor(merge, xml);
  ASSERT_TRUE(cursor.next());
  const auto row = cursor.group(4);
  ASSERT_TRUE(row);
  EXPECT_EQ(xml.substr(row->begin, row->end - row->begin), "12");
  ASSERT_TRUE(cursor.next());
  EXPECT_FALSE(cursor.next());
  // Only ASCII digits and ASCII white space in bytes mode.
  EXPECT_EQ(Pattern("\\d", bytes).count("1１"), 1u);
  // Only the space counts. U+3000 is three bytes here, none of them white space, and 1C is white
  // space in text mode but not in bytes mode.
  EXPECT_EQ(Pattern("\\s", bytes).count(" \u3000\x1c"), 1u);
  EXPECT_EQ(Pattern("[a-z]",
                    [] {
                      PatternOptions o;
                      o.bytes = o.ignore_case = true;
                      return o;
                    }())
                .count("aZ\xc4\xb0"),
            2u);
}

TEST(Pattern, WhiteSpaceAndDigitsAgreeWithTheTextLayerOnEveryCodePoint) {
  std::string all;
  size_t spaces = 0, digits = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates have no UTF-8 form, and putting them into the text would make it invalid, which
    // is an error for a text pattern.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    text::append_utf8(all, c);
    spaces += text::is_space(c);
    digits += text::is_decimal_digit(c);
  }
  EXPECT_EQ(Pattern("\\s").count(all), spaces);
  // The class is tried inside brackets as well, so both ways of writing it are held to the same
  // set.
  EXPECT_EQ(Pattern("[\\s]").count(all), spaces);
  EXPECT_EQ(Pattern("\\d").count(all), digits);
  // Every code point is either a digit or not, so the two counts must add up to the length in code
  // points, not in bytes.
  EXPECT_EQ(Pattern("\\D").count(all) + digits, text::length(all));
}

TEST(Pattern, RefusesSyntaxWithoutAFixedMeaning) {
  // Flags are refused inside a group or after the start, although a leading (?i) is accepted
  // above. Other rows cover a class used as the end of a range, unclosed brackets, hex escapes
  // that are too short, a repetition with its bounds reversed, a look-behind of open length and a
  // source that is not UTF-8.
  const char* refused[] = {
      "\\w",      "\\b",   "\\p{L}",  "(?i:a)",  "a(?i)",  "[a-\\d]", "[\\d-z]",
      "(",        "[abc",  "\\x1",    "(*FAIL)", "\\N{X}", "\\K",     "a{3,2}",
      "(?<=a+)b", "\\u12", "(?P<>a)", "*",       "\xff",
  };
  for (const char* source : refused) {
    // The braces matter: with parentheses this statement would declare a new variable named source
    // instead of building a pattern from it.
    EXPECT_THROW(Pattern{source}, ValueError) << source;
  }
  PatternOptions bytes;
  bytes.bytes = true;
  // In bytes mode one unit is one byte, so neither the ideograph itself nor its escape can stand
  // for a single unit.
  EXPECT_THROW(Pattern("报", bytes), ValueError);
  EXPECT_THROW(Pattern("\\u3400", bytes), ValueError);
}

TEST(Pattern, InvalidUtf8TextIsAnError) {
  const Pattern p("a");
  // The a before the bad byte would match, but the text as a whole is refused rather than counted
  // up to that point.
  EXPECT_THROW(p.count("a\xff"), ValueError);
  // These are the first two bytes of a three-byte character, as a cut in the middle of a character
  // would leave them.
  EXPECT_THROW(p.contains("\xe6\x8a"), ValueError);
}

// A match that runs out of engine resources must fail loudly, never count as
// "no match".
TEST(Pattern, ResourceLimitIsAnErrorNotAMiss) {
  PatternOptions tiny;
  tiny.match_limit = 50;
  const Pattern limited("(?:a|aa)+$", tiny);
  // Forty letters can be divided into ones and twos in over a hundred million ways, and the final
  // b makes each of them fail at the $. That drives the search past a limit of 50. With the 20
  // letters used below there are 10,946 ways from the first letter.
  const std::string text = std::string(40, 'a') + "b";
  EXPECT_THROW(limited.count(text), PatternLimitError);
  EXPECT_THROW(limited.contains(text), PatternLimitError);

  // The same pattern with the default limits finishes with the right answer.
  EXPECT_EQ(Pattern("(?:a|aa)+$").count(std::string(20, 'a') + "b"), 0u);
}

TEST(Pattern, OnePatternServesManyThreads) {
  const Pattern p("(?<!\\d)1[3-9]\\d{9}(?!\\d)");
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "电话13812345678，";
  // The vector has its full size before any thread starts, so the elements do not move while they
  // are written.
  std::vector<size_t> counts(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < counts.size(); ++t) {
    // The index is captured by value because the loop goes on changing it. Each thread writes only
    // its own element, so no lock is needed, and the joins below come before the counts are read.
    threads.emplace_back([&, t] { counts[t] = p.count(text); });
  }
  for (auto& t : threads) t.join();
  for (size_t n : counts) EXPECT_EQ(n, 2000u);
}

// The matches of `p` over `text` as a PieceCursor finds them when the text
// comes in pieces of `piece` code points, dropping all the cursor lets go,
// as spans of the whole text.
std::vector<Span> spans_in_pieces(const Pattern& p, std::string_view text, size_t piece,
                                  size_t before = 0, size_t after = 0) {
  // The context sizes are in code points, while the spans and the dropped amounts are in bytes.
  PieceCursor cursor(p, before, after);
  std::vector<Span> spans;
  std::string window;
  size_t window_start = 0;  // offset of window[0] in the text
  size_t taken = 0;
  for (;;) {
    // Pieces end between characters, never inside one. The minimum keeps the end within the text
    // when fewer code points than a piece remain.
    const size_t end = std::min(text.size(), text::byte_offset(text.substr(taken), piece) + taken);
    window.append(text.substr(taken, end - taken));
    taken = end;
    const bool at_end = taken == text.size();
    // One piece can complete several matches, so the cursor is asked until it has none. An empty
    // answer before the end means only that more text is needed.
    while (const std::optional<Span> span = cursor.next(window, at_end)) {
      // The context asked for is inside the window.
      EXPECT_TRUE(window_start == 0 ||
                  text::length(std::string_view(window).substr(0, span->begin)) >= before);
      EXPECT_TRUE(at_end || text::length(std::string_view(window).substr(span->end)) >= after);
      // The cursor counts from the start of the window. If 9 bytes are gone, a match at 0 to 6 is
      // recorded as 9 to 15.
      spans.push_back({span->begin + window_start, span->end + window_start});
    }
    if (at_end) break;
    // This is asked only after the matches are used up. The same amount then leaves the window,
    // moves its start and is reported to the cursor; if one of the three differed, later spans
    // would be shifted.
    const size_t drop = cursor.needed_from();
    window.erase(0, drop);
    window_start += drop;
    cursor.dropped(drop);
  }
  return spans;
}

std::vector<Span> whole_spans(const Pattern& p, std::string_view text) {
  std::vector<Span> spans;
  MatchCursor cursor(p, text);
  while (cursor.next()) spans.push_back(cursor.span());
  return spans;
}

// There is no expected result here, because it is computed from the whole text.
struct PieceCase {
  const char* what;
  const char* pattern;
  PatternOptions options;
  std::string text;
};

// Matches found in pieces are those found over the whole text, however the
// text is cut: a match cut in two, a look-around or line end at a cut, a
// greedy run reaching a cut, empty matches and skipped runs.
TEST(PieceCursor, FindsTheMatchesOfTheWholeTextWhereverItIsCut) {
  // The dollar row shows the danger of a cut: a window holding x and a line feed looks like the
  // end of the text, yet the first x must not match, since more follows. In the skipped-run row, a
  // run without an @ is given up as a whole instead of being retried from each of its letters.
  const std::vector<PieceCase> cases = {
      {"look-around",
       R"((?<!\d)1[3-9]\d{9}(?!\d))",
       {},
       "电话13812345678，又138123456789，和x15900001111"},
      {"greedy run", R"(\d[\d,.]*\s*元)", {}, "合计 1,234.56 元，另 7 元 8 9,0 元"},
      {"line shaped", R"(^\s*(?:内部机密|禁止外传)\s*$)", multi_line(),
       "标题\n  内部机密  \n正文禁止外传\n禁止外传\n\n禁止外传"},
      {"end of text", R"(结束\z|^)", multi_line(), "开始\n结束\n结束"},
      {"empty matches", R"(a*)", {}, "baaab中aa"},
      {"skipped runs", R"([A-Z0-9._%+-]++(*SKIP)@[a-z]+\.[a-z]{2,}+(?![a-z]))", ignore_case(),
       "mail a.b@ex.com, x@y.cn and aaaaaaaaaaaa and q@w.org.cn"},
      {"dollar", R"(x$)", {}, "x\nx\n"},
  };
  for (const PieceCase& c : cases) {
    PatternOptions options = c.options;
    options.in_pieces = true;
    const Pattern p(c.pattern, options);
    const std::vector<Span> expected = whole_spans(p, c.text);
    // The largest size is longer than each of the texts, so it covers the case of a single piece.
    for (size_t piece : {1, 2, 3, 5, 8, 1000}) {
      EXPECT_EQ(spans_in_pieces(p, c.text, piece), expected) << c.what << ", pieces of " << piece;
    }
    // The same without the fast form prepared for pieces.
    const Pattern plain(c.pattern, c.options);
    EXPECT_EQ(spans_in_pieces(plain, c.text, 2), expected) << c.what;
  }
}

TEST(PieceCursor, KeepsTheContextAskedForAroundEachMatch) {
  PatternOptions options;
  options.in_pieces = true;
  const Pattern digits(R"(\d{4})", options);
  // Exactly five code points stand before 1234, the context asked for below. The five before 5678
  // reach back into 1234, so text that has already been matched has to stay in the window.
  const std::string text = "银行卡号 1234 和 5678 以及后文一二三四五六七八九十";
  for (size_t piece : {1, 3, 7}) {
    EXPECT_EQ(spans_in_pieces(digits, text, piece, 5, 6), whole_spans(digits, text));
  }
}

}  // namespace
}  // namespace quorvane::pattern
