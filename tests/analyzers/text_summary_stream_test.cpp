/*
 * Checks that text fed to a stream piece by piece gives the same result as the whole text handled
 * in one call. A helper cuts the text into views at code point boundaries; the pieces go to add()
 * in order, and finish() comes last, when nothing more can follow an open match. Random short
 * texts and megabyte runs do this for the sensitive counts, and a text of at least 5 MiB does it
 * for the complete summary.
 */
#include "quorvane/analyzers/text_summary_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/analyzers/sensitive_risks.h"
#include "quorvane/analyzers/text_summary.h"
#include "quorvane/text/unicode.h"

namespace quorvane::analyzers {
namespace {

// The pieces of `text` of `piece` code points each.
std::vector<std::string_view> cut(std::string_view text, size_t piece) {
  std::vector<std::string_view> pieces;
  // Each pass removes one piece, so `piece` has to be at least 1 for the loop to end; empty text
  // gives no pieces. The views point into the caller's text, which has to outlive them.
  while (!text.empty()) {
    const size_t end = text::byte_offset(text, piece);
    pieces.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return pieces;
}

RiskCounts stream_risks(const std::vector<std::string_view>& pieces) {
  SensitiveRiskStream stream;
  for (std::string_view piece : pieces) stream.add(piece);
  return stream.finish();
}

std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Random texts made of the pieces of every kind's matches and near-matches,
// cut into pieces of a few code points, so that matches, look-arounds, line
// ends and the bank-card context window keep falling across cuts.
TEST(SensitiveRiskStream, CountsWhatTheWholeTextCountsWhereverItIsCut) {
  // Tokens join into things that none is alone: 110105194912310 counts as an identity number by
  // its 15 digits, with 02X behind it becomes a valid 18-character one, and with a single 5 behind
  // it is 16 digits and no identity number. The stream can decide only after seeing what follows.
  const std::vector<std::string> tokens = {"13812345678",
                                           "1",
                                           "3",
                                           "8",
                                           "5",
                                           "0",
                                           "110105194912310",
                                           "02X",
                                           "x",
                                           "6222",
                                           " ",
                                           "-",
                                           "卡号",
                                           "收款账号",
                                           "啊啊啊啊啊啊",
                                           "a@",
                                           "b.cd",
                                           "@",
                                           ".",
                                           "com",
                                           "\n",
                                           "机密",
                                           "★",
                                           "【",
                                           "】",
                                           "密级",
                                           "：",
                                           "秘密",
                                           "禁止外传",
                                           "月薪",
                                           "元",
                                           "万元",
                                           "本合同金额为",
                                           "人民币",
                                           "¥",
                                           "。",
                                           "\r\n",
                                           "\u3000",
                                           "５"};
  std::mt19937 random(20261217);
  std::uniform_int_distribution<size_t> pick(0, tokens.size() - 1);
  std::uniform_int_distribution<int> length(0, 60);
  // At most 9 code points a piece is less than the 11 digits of 13812345678, so each such token is
  // split by at least one cut.
  std::uniform_int_distribution<size_t> piece(1, 9);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += tokens[pick(random)];
    const size_t p = piece(random);
    ASSERT_EQ(stream_risks(cut(text, p)), count_sensitive_risks(text))
        << "round " << round << ", pieces of " << p << ": " << text;
  }
}

// Runs a match may still grow over are carried across pieces whole, however
// long: the counts are those of the whole text.
TEST(SensitiveRiskStream, LongRunsAcrossManyPieces) {
  const size_t mb = 1 << 20;
  // With the three characters around it this run makes 1048579 code points, or 17 pieces of 65536,
  // and the one pay match spans all of them.
  const std::string digits(mb, '5');
  const std::vector<std::string> texts = {
      "月薪" + digits + "元",
      "月薪" + repeat("1,", mb / 2) + "元",
      repeat("卡号" + std::string("6222021234567894") + "，", 40000),
      std::string(mb, 'a') + " b@c.de",
      "x@" + repeat("b.", mb / 2) + "1 c@d.ef",
      std::string(mb, '\n') + "机密★",
      "机密★" + repeat(" \n", mb / 2) + "x",
      "机密★" + std::string(mb, ' '),
      "本合同金额为" + std::string(mb, ' ') + "100元",
  };
  for (const std::string& text : texts) {
    // The first 12 bytes identify the text in a failure message without printing a megabyte.
    EXPECT_EQ(stream_risks(cut(text, 65536)), count_sensitive_risks(text)) << text.substr(0, 12);
  }
}

// The whole summary (garbled count, sensitive counts, normalised hash) of
// several MiB of text is the one-pass summary, however the text is cut.
TEST(TextSummaryStream, SummarisesAsTheWholeText) {
  std::string text;
  while (text.size() < (size_t{5} << 20)) {
    // Ａ, e with its combining accent, the ligature and U+FDFA all change under Unicode
    // compatibility normalisation, so a hash of normalised text depends on how they are handled at
    // a cut.
    text += "电话13812345678，Ａe\u0301ﬁ\uFDFA \u3000\x01\uFFFD\uE000 卡号6222021234567894\n";
  }
  const TextSummary whole = summarize_for_analysis(text);
  // A line has 44 code points and 44 % 3 = 2, so with pieces of 3 the cuts shift from line to line
  // and within three lines fall at every position, also between e and U+0301. Pieces of 100000
  // hold thousands of lines each.
  for (size_t piece : {size_t{3}, size_t{100000}}) {
    TextSummaryStream stream;
    for (std::string_view p : cut(text, piece)) stream.add(p);
    EXPECT_EQ(stream.content_characters(), text::count_content_characters(text));
    EXPECT_EQ(stream.finish(), whole) << "pieces of " << piece;
  }
  // A stream that was never given a piece has to equal the summary of empty text.
  EXPECT_EQ(TextSummaryStream().finish(), summarize_for_analysis(""));
}

}  // namespace
}  // namespace quorvane::analyzers
