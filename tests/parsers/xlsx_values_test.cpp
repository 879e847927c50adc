// Value texts, number formats, references, shared-formula moves and the
// merge-cell byte scan of the spreadsheet reader.

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "quorvane/parsers/xlsx/cell_reference.h"
#include "quorvane/parsers/xlsx/formula_shift.h"
#include "quorvane/parsers/xlsx/merge_scan.h"
#include "quorvane/parsers/xlsx/number_format.h"
#include "quorvane/parsers/xlsx/value_text.h"

namespace quorvane::parsers::xlsx {
namespace {

// Text made only of a sign and digits keeps its digits exactly, even 30 of them, and loses just a
// plus, leading zeros or the sign of zero. A point or an exponent turns the value into a double,
// so 1E3 prints as 1000.0. Exponent form is used from 1e16 upwards and below 0.0001. Overflow
// gives inf and underflow gives 0.0 instead of a refusal.
TEST(ValueText, StoredNumbers) {
  const std::pair<const char*, const char*> cases[] = {
      {"42", "42"},
      {"-7", "-7"},
      {"+5", "5"},
      {"007", "7"},
      {"-0", "0"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"3.0", "3.0"},
      {"1E3", "1000.0"},
      {"2.5", "2.5"},
      {"0.1", "0.1"},
      {"-0.5", "-0.5"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"1e-05", "1e-05"},
      {"0.00001", "1e-05"},
      {"0.0001", "0.0001"},
      {"0.00012345", "0.00012345"},
      {"1e16", "1e+16"},
      {"9999999999999998", "9999999999999998"},  // whole text stays whole
      {"9999999999999998.0", "9999999999999998.0"},
      {"1.5e16", "1.5e+16"},
      {"123456789.125", "123456789.125"},
      {"-1.25E-7", "-1.25e-07"},
      {"1e308", "1e+308"},
      {"1e400", "inf"},
      {"-1e400", "-inf"},
      {"1e-400", "0.0"},
      {" 12 ", "12"},
  };
  for (const auto& [stored, expected] : cases) {
    const auto number = parse_stored_number(stored);
    // This has to be an assertion rather than an expectation, because the next line dereferences
    // the optional.
    ASSERT_TRUE(number) << stored;
    EXPECT_EQ(number_text(*number), expected) << stored;
  }
  // The whole text has to be a number. Spaces around digits are accepted above, but a space alone
  // holds no number, 1e has no exponent digits and 12abc has a tail that is not skipped.
  for (const char* bad : {"", " ", "abc", "1,5", "--1", "+-1", "1e", "0x10", "12abc"}) {
    EXPECT_FALSE(parse_stored_number(bad)) << bad;
  }
}

TEST(ValueText, DateSerials) {
  // The whole part of a serial is the day and the fraction is the share of 24 hours: 0.5625 * 24 =
  // 13.5, hence 13:30. Below 1 there is no date, only a time, in both systems. The same day is
  // 45296 in the 1900 system and 43834 in the 1904 system, 1462 apart. The row ending in
  // .99999999999 lies under a microsecond before midnight, so rounding has to carry into the date.
  const struct {
    double serial;
    bool date1904;
    const char* expected;
  } cases[] = {
      {45296, false, "2024-01-05 00:00:00"},
      {45296.5625, false, "2024-01-05 13:30:00"},
      {45296.0000115740740740, false, "2024-01-05 00:00:01"},
      {45296.5000057870370370, false, "2024-01-05 12:00:00.500000"},
      {45296.99999999999, false, "2024-01-06 00:00:00"},  // rounds up to midnight
      {0.5625, false, "13:30:00"},                        // time alone
      {0, false, "00:00:00"},
      {0.25, true, "06:00:00"},
      {1, false, "1900-01-01 00:00:00"},
      {59, false, "1900-02-28 00:00:00"},
      {60, false, "1900-02-29 00:00:00"},  // the 1900 system's phantom day
      {61, false, "1900-03-01 00:00:00"},
      {2958465, false, "9999-12-31 00:00:00"},
      {1, true, "1904-01-02 00:00:00"},
      {43834, true, "2024-01-05 00:00:00"},
  };
  for (const auto& c : cases) {
    const auto text = serial_datetime_text(c.serial, c.date1904);
    ASSERT_TRUE(text) << c.serial;
    EXPECT_EQ(*text, c.expected) << c.serial;
  }
  // A serial outside the calendar gives no text at all. 1e300 fits no 64-bit integer, so its range
  // has to be tested before a conversion to whole days.
  EXPECT_FALSE(serial_datetime_text(-1, false));
  EXPECT_FALSE(serial_datetime_text(2958466, false));  // past 9999-12-31
  EXPECT_FALSE(serial_datetime_text(1e300, false));
}

TEST(ValueText, DurationsIsoDatesAndEscapes) {
  // Hours run on past 24 instead of turning into days: 1.5 * 24 = 36. A negative length is written
  // as one leading minus before the absolute value, so -0.0625 days is -1.5 hours and gives
  // -01:30:00.
  EXPECT_EQ(duration_text(1.5), "36:00:00");
  EXPECT_EQ(duration_text(-0.0625), "-01:30:00");
  EXPECT_EQ(duration_text(0.5 / 86400), "00:00:00.500000");

  // A zone suffix is dropped without moving the clock, so 13:30:15+08:00 stays 13:30:15. A date
  // alone gains midnight, a time alone gains no date, and text that cannot be read comes back
  // unchanged.
  const std::pair<const char*, const char*> iso[] = {
      {"2024-01-05", "2024-01-05 00:00:00"},
      {"2024-01-05T13:30:15", "2024-01-05 13:30:15"},
      {"2024-01-05T13:30:15.25Z", "2024-01-05 13:30:15.250000"},
      {"2024-01-05T13:30:15+08:00", "2024-01-05 13:30:15"},
      {"13:30:15", "13:30:15"},
      {"not a date", "not a date"},
  };
  for (const auto& [stored, expected] : iso) EXPECT_EQ(iso_datetime_text(stored), expected);

  // Each escape is one UTF-16 unit written with exactly four hex digits. The pair D83D DE00 joins
  // into one character, while a lone half becomes the replacement character. _x005F_ decodes to an
  // underscore, and the result is not scanned again, which is how a literal _x000D_ survives.
  const std::pair<const char*, const char*> escapes[] = {
      {"a_x000D_b", "a\rb"},      {"_x005F_x000D_", "_x000D_"},
      {"_x4E2D__x6587_", "中文"}, {"_xD83D__xDE00_", "\U0001F600"},
      {"_xD83D_", "\uFFFD"},      {"_x12_ and _xZZZZ_", "_x12_ and _xZZZZ_"},
      {"plain", "plain"},
  };
  for (const auto& [stored, expected] : escapes) {
    EXPECT_EQ(decode_escaped_text(stored), expected) << stored;
  }
}

TEST(NumberFormat, BuiltinAndCustomCodes) {
  for (const int id : {14, 15, 22, 27, 31, 36, 45, 47, 50, 58}) {
    EXPECT_EQ(builtin_format_kind(id), NumberFormatKind::kDateTime) << id;
  }
  // 46 lies between 45 and 47, which are date-time ids, so a plain range test over those ids would
  // misplace it.
  EXPECT_EQ(builtin_format_kind(46), NumberFormatKind::kDuration);
  for (const int id : {0, 1, 2, 9, 10, 11, 12, 13, 37, 44, 48, 49, 164}) {
    EXPECT_EQ(builtin_format_kind(id), NumberFormatKind::kNumber) << id;
  }

  // A date letter counts only where it would be printed as part of a date, so the d of [Red], of
  // "days" and of \d is ignored. An hour or minute letter alone in brackets means elapsed time and
  // gives a duration instead.
  const std::pair<const char*, NumberFormatKind> codes[] = {
      {"yyyy-mm-dd", NumberFormatKind::kDateTime},
      {"yyyy\"年\"m\"月\"d\"日\"", NumberFormatKind::kDateTime},
      {"[$-F800]dddd, mmmm dd, yyyy", NumberFormatKind::kDateTime},
      {"h:mm AM/PM", NumberFormatKind::kDateTime},
      {"[Red]d/m/yy", NumberFormatKind::kDateTime},
      {"[h]:mm:ss", NumberFormatKind::kDuration},
      {"[MM]:SS", NumberFormatKind::kDuration},
      {"General", NumberFormatKind::kNumber},
      {"0.00", NumberFormatKind::kNumber},
      {"#,##0.00_);[Red](#,##0.00)", NumberFormatKind::kNumber},
      {"0.00E+00", NumberFormatKind::kNumber},
      {"0 \"days\"", NumberFormatKind::kNumber},    // quoted text
      {"0\\d", NumberFormatKind::kNumber},          // escaped letter
      {"0_s*h", NumberFormatKind::kNumber},         // padding and fill
      {"[Red][>100]0", NumberFormatKind::kNumber},  // colour and condition
      {"0;yyyy", NumberFormatKind::kNumber},        // only the first section counts
      {"@", NumberFormatKind::kNumber},
  };
  for (const auto& [code, kind] : codes) EXPECT_EQ(classify_format_code(code), kind) << code;
}

TEST(CellReference, ColumnsAndCells) {
  EXPECT_EQ(column_number("A"), 1);
  EXPECT_EQ(column_number("z"), 26);
  EXPECT_EQ(column_number("AA"), 27);
  EXPECT_EQ(column_number("XFD"), 16384);
  EXPECT_FALSE(column_number("XFE"));
  EXPECT_FALSE(column_number("ABCD"));
  EXPECT_FALSE(column_number(""));
  // The values sit on the edges where the number of letters changes: 26 is Z and 27 is AA, 702 is
  // ZZ and 703 is AAA. There is no zero digit in this numbering, which makes these steps easy to
  // get wrong by one.
  for (const int64_t c : {1, 26, 27, 52, 702, 703, 16384}) {
    EXPECT_EQ(column_number(column_letters(c)), c);
  }
  // CellPosition takes the row first, the reverse of the written order, so B12 is row 12, column
  // 2.
  EXPECT_EQ(parse_cell_reference("B12"), (CellPosition{12, 2}));
  EXPECT_EQ(parse_cell_reference("XFD1048576"), (CellPosition{1048576, 16384}));
  // Dollar signs, leading zeros, a missing half, trailing letters and the row just past 1048576
  // are all refused.
  for (const char* bad : {"", "A", "12", "A0", "A01", "$A$1", "A1048577", "A1B"}) {
    EXPECT_FALSE(parse_cell_reference(bad)) << bad;
  }
}

TEST(FormulaShift, MovesRelativePartsOnly) {
  // Rows come before columns. With 3 rows and 2 columns, $A1 becomes $A4 and A$1 becomes C$1,
  // since a dollar pins only the part after it. Whole columns ignore the row move and whole rows
  // the column move. LOG10 looks like a cell but is followed by a parenthesis. Strings and
  // bracketed table references are copied as they are. A reference pushed off the sheet becomes
  // #REF! by itself, and the rest of the formula still moves.
  const struct {
    const char* formula;
    int64_t rows;
    int64_t columns;
    const char* expected;
  } cases[] = {
      {"SUM(A1:B2)", 2, 1, "SUM(B3:C4)"},
      {"$A$1+$A1+A$1+A1", 3, 2, "$A$1+$A4+C$1+C4"},
      {"A:A", 5, 1, "B:B"},
      {"$A:B", 5, 1, "$A:C"},
      {"1:3", 2, 9, "3:5"},
      {"$1:3", 2, 9, "$1:5"},
      {"Sheet1!A1*'My Sheet'!B2", 1, 0, "Sheet1!A2*'My Sheet'!B3"},
      {"数据!C3", 1, 1, "数据!D4"},
      {"\"A1\"&A1", 1, 0, "\"A1\"&A2"},
      {"\"say \"\"A1\"\"\"&B1", 1, 0, "\"say \"\"A1\"\"\"&B2"},
      {"LOG10(A1)+ATAN2(B1,C1)", 1, 0, "LOG10(A2)+ATAN2(B2,C2)"},
      {"Table1[[#This Row],[A1]]*2", 1, 0, "Table1[[#This Row],[A1]]*2"},
      {"IF(A1>1.5E+3,TRUE,#N/A)", 1, 0, "IF(A2>1.5E+3,TRUE,#N/A)"},
      {"税率*A1", 0, 1, "税率*B1"},
      {"XFD1+A1", 0, 1, "#REF!+B1"},
      {"A1048576", 1, 0, "#REF!"},
      {"ROUND(A1, 2)", 0, 0, "ROUND(A1, 2)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shift_formula(c.formula, c.rows, c.columns), c.expected) << c.formula;
  }
}

// Cuts must be in ascending order and within the text. With cuts {3} on ten bytes the scanner is
// fed bytes 0 to 2, then 3 to 9. No closing call follows, because a match is complete at its final
// quote.
std::vector<MergeRows> scan_in_pieces(const std::string& bytes, const std::vector<size_t>& cuts) {
  std::vector<MergeRows> found;
  // The callback holds a reference to the result vector, so the vector is declared first and
  // outlives the scanner.
  MergeCellScanner scanner([&found](const MergeRows& rows) { found.push_back(rows); });
  size_t start = 0;
  for (const size_t cut : cuts) {
    scanner.feed(std::string_view(bytes).substr(start, cut - start));
    start = cut;
  }
  scanner.feed(std::string_view(bytes).substr(start));
  return found;
}

int64_t saturating_row(const std::string& digits) {
  int64_t row = 0;
  for (const char c : digits) {
    // The limit leaves room for a last digit of 9, so the multiplication never overflows. Once the
    // row is INT64_MAX it is above the limit and stays there for the remaining digits.
    row = row > (INT64_MAX - 9) / 10 ? INT64_MAX : row * 10 + (c - '0');
  }
  return row;
}

std::vector<MergeRows> scan_with_regex(const std::string& bytes) {
  // The iterator keeps a pointer to the expression, so the expression must outlive it; being
  // static, it is also compiled only once. White space is listed byte by byte to keep it
  // independent of the locale.
  static const std::regex kPattern(
      "<mergeCell[ \\t\\n\\v\\f\\r]+ref=\"([A-Z]+)([0-9]+):([A-Z]+)([0-9]+)\"");
  std::vector<MergeRows> found;
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), kPattern);
       it != std::sregex_iterator(); ++it) {
    found.push_back(MergeRows{saturating_row((*it)[2]), saturating_row((*it)[4])});
  }
  return found;
}

TEST(MergeScan, FindsExactlyTheMatchesOfAWholeScan) {
  // The near misses are lower-case letters, a second cell without a row, and no space before ref.
  // The doubled < checks that a failed start can itself begin a match, and the last element
  // matches although its tag is never closed.
  const std::string sample =
      "<mergeCells count=\"3\"><mergeCell ref=\"A1:E1\"/><mergeCell\n\tref=\"B02:C010\"/>"
      "<mergeCell ref=\"a1:b2\"/><mergeCell  ref=\"A1:B\"/><mergeCellref=\"A1:B2\"/>"
      "<<mergeCell ref=\"AA12:AB13\"/><mergeCell ref=\"A1:B2\" ";
  const std::vector<MergeRows> expected = {{1, 1}, {2, 10}, {12, 13}, {1, 2}};
  EXPECT_EQ(scan_in_pieces(sample, {}), expected);
  // The expression is held to the handwritten list here before it serves as the reference for the
  // random texts.
  EXPECT_EQ(scan_with_regex(sample), expected);
  // Every single cut point, and every byte on its own.
  for (size_t cut = 0; cut <= sample.size(); ++cut) {
    EXPECT_EQ(scan_in_pieces(sample, {cut}), expected) << cut;
  }
  std::vector<size_t> every;
  for (size_t i = 1; i < sample.size(); ++i) every.push_back(i);
  EXPECT_EQ(scan_in_pieces(sample, every), expected);

  // Random texts built from pieces of the pattern, cut at random points,
  // against a regular-expression search over the whole text.
  const char* fragments[] = {"<",
                             "<mergeCell",
                             " ",
                             "\n",
                             "ref=\"",
                             "A",
                             "Z",
                             "1",
                             "0",
                             ":",
                             "\"",
                             "x",
                             "<mergeCell ref=\"A1:B2\"",
                             "r",
                             "ef=",
                             "9"};
  // The standard fixes the output of this generator for a given seed, so a failing round can be
  // repeated on another platform.
  std::mt19937 random(12345);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int count = 5 + static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) text += fragments[random() % std::size(fragments)];
    std::vector<size_t> cuts;
    for (size_t i = 1; i < text.size(); ++i) {
      // Positions are visited in rising order, which gives scan_in_pieces the sorted cuts it
      // needs.
      if (random() % 4 == 0) cuts.push_back(i);
    }
    EXPECT_EQ(scan_in_pieces(text, cuts), scan_with_regex(text)) << text;
  }
}

TEST(MergeScan, HugeRowNumbersSaturate) {
  // Only the end row is too long for 64 bits; the start row of the same match must keep its exact
  // value.
  const auto found = scan_in_pieces("<mergeCell ref=\"A5:B99999999999999999999999\"", {});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].start_row, 5);
  EXPECT_EQ(found[0].end_row, INT64_MAX);
}

}  // namespace
}  // namespace quorvane::parsers::xlsx
