#include "quorvane/text/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/text/codecs.h"

namespace quorvane::text {
namespace {

TEST(Unicode, LengthAndOffsetsCountCodePoints) {
  const std::string s = "ab报告😀c";
  EXPECT_EQ(length(s), 6u);
  EXPECT_EQ(byte_offset(s, 2), 2u);
  EXPECT_EQ(byte_offset(s, 4), 8u);
  EXPECT_EQ(byte_offset(s, 5), 12u);
  EXPECT_EQ(byte_offset(s, 100), s.size());
}

TEST(Unicode, WhiteSpaceSetIsExact) {
  for (char32_t c : {0x09, 0x0D, 0x1C, 0x1F, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028,
                     0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(is_space(c)) << std::hex << static_cast<uint32_t>(c);
  }
  // Zero-width space, BOM, ideographic comma and the Mongolian vowel separator
  // are not white space.
  for (char32_t c : {0x08, 0x0E, 0x1B, 0x200B, 0xFEFF, 0x3001, 0x180E, 0x21}) {
    EXPECT_FALSE(is_space(c)) << std::hex << static_cast<uint32_t>(c);
  }
}

TEST(Unicode, TrimRemovesOnlyTheSetAtBothEnds) {
  EXPECT_EQ(trim("\u3000 \t报 告\u00a0\n"), "报 告");
  EXPECT_EQ(trim("\u200bx\u200b"), "\u200bx\u200b");
  EXPECT_EQ(trim(" \u2028 "), "");
  EXPECT_TRUE(is_blank("\u3000\u0085"));
  EXPECT_FALSE(is_blank("\u3000."));
}

TEST(Unicode, ContentCharacters) {
  struct Case {
    const char* text;
    int64_t expected;
  } cases[] = {
      {"ab，cd 12 。", 6}, {"ＡＢ１２", 0}, {"\u3400\u9fff\u33ff\ua000", 2},
      {"かな한글é", 0},    {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(count_content_characters(c.text), c.expected) << c.text;
}

TEST(Unicode, NormalFormsAndCase) {
  EXPECT_EQ(nfkc("ＡＢ１２"), "AB12");
  EXPECT_EQ(casefold("Straße"), "strasse");
  EXPECT_EQ(nfkc_casefold("ＲＥＰＯＲＴ"), "report");
  EXPECT_EQ(lower("报告.DOCX"), "报告.docx");
  // The full lower-case mapping turns capital I with dot above into two code
  // points.
  EXPECT_EQ(lower("\u0130"), "i\u0307");
  EXPECT_EQ(casefold("\u212a"), "k");
}

// Texts longer than the Unicode library takes at once are processed in
// pieces; small pieces here stand for the real size, so each mapping must
// give what one pass gives wherever the text is cut.
TEST(Unicode, PiecesGiveTheResultOfOnePass) {
  // Jamo that compose into syllables, marks that reorder and compose, and
  // compatibility forms, mixed with ideographs and spaces; no stretch
  // between two normalisation boundaries is longer than 12 bytes.
  std::string text;
  for (int i = 0; i < 20; ++i) {
    text += "\u1100\u1161\u11a8 e\u0327\u0301 A\u030a\u0323 \uff21\uff22\u2460 \ufb01 \u5831\u544a";
    text += " \u1112\u1161q\u0307\u0323\u00c5\u0301 \u3131\uff9e ";
  }
  const std::string whole = nfkc(text);
  EXPECT_NE(whole, text);
  for (size_t piece = 12; piece <= 48; ++piece) {
    EXPECT_EQ(nfkc(text, piece), whole) << piece;
  }

  // Capital sigma lower-cases to a final sigma at the end of a word, which
  // the letters around it decide, also across apostrophes and marks.
  std::string greek;
  for (int i = 0; i < 20; ++i) {
    greek += "\u039f\u0394\u039f\u03a3 \u03a3\u0391\u03a3'\u03a3 \u03a3. ";
    greek += "\u0391\u03a3\u0301\u0391 \u0130\u03a3 \u00df \u01c5 ";
  }
  const std::string lowered = lower(greek);
  const std::string folded = casefold(greek);
  EXPECT_NE(lowered.find("\u03c2"), std::string::npos);  // final sigma
  for (size_t piece = 4; piece <= 40; ++piece) {
    EXPECT_EQ(casefold(greek, piece), folded) << piece;
    if (piece >= 12) {
      EXPECT_EQ(lower(greek, piece), lowered) << piece;
    }
  }
}

// The streaming form gives nfkc_casefold() wherever it cuts, runs on past
// its aim where no boundary lies within it, and hands out pieces that follow
// the aim, not the grown text.
TEST(Unicode, NfkcCasefoldPiecesJoinToTheWholeMapping) {
  std::string text;
  for (int i = 0; i < 20; ++i) {
    text += "\u1100\u1161\u11a8 E\u0327\u0301 A\u030a\u0323 \uff21\uff22\u2460 \ufb01 \u5831";
    text += " \u1112\u1161Q\u0307\u0323\u00c5\u0301 \u03a3\u00df e";
    for (int j = 0; j < i; ++j) text += "\u0301";  // stretches longer than small aims
  }
  const std::string whole = nfkc_casefold(text);
  for (size_t aim : {size_t{1}, size_t{2}, size_t{5}, size_t{13}, size_t{64}, text.size()}) {
    std::string joined;
    nfkc_casefold_pieces(
        text, [&](std::string_view piece) { joined += piece; }, aim);
    EXPECT_EQ(joined, whole) << aim;
  }

  // U+FDFA grows elevenfold; one pass would build the whole grown text.
  std::string growing;
  for (int i = 0; i < 100000; ++i) growing += "\ufdfa";
  size_t largest = 0;
  size_t total = 0;
  nfkc_casefold_pieces(
      growing,
      [&](std::string_view piece) {
        largest = std::max(largest, piece.size());
        total += piece.size();
      },
      3000);
  EXPECT_EQ(total, nfkc_casefold(growing).size());
  EXPECT_LE(largest, 3000u * 12);
}

TEST(Unicode, UncuttableStretchLongerThanAPieceIsRefused) {
  std::string marks = "e";
  for (int i = 0; i < 10; ++i) marks += "\u0301";
  EXPECT_THROW(nfkc(marks, 8), TextLimitError);
  EXPECT_EQ(nfkc(marks, 64), nfkc(marks));
}

TEST(Unicode, CategoriesAndDigits) {
  EXPECT_STREQ(general_category('A'), "Lu");
  EXPECT_STREQ(general_category(0x0663), "Nd");
  EXPECT_STREQ(general_category(0x4E00), "Lo");
  EXPECT_TRUE(is_decimal_digit(0xFF11));
  EXPECT_EQ(decimal_value(0x0663), 3);
  EXPECT_EQ(decimal_value(0xFF19), 9);
  EXPECT_EQ(decimal_value(0x2460), -1);  // circled one is No, not Nd
}

TEST(Unicode, SanitizeReplacesEachInvalidByte) {
  EXPECT_EQ(sanitize_utf8("a\xff\xfe b"), "a\uFFFD\uFFFD b");
  EXPECT_EQ(sanitize_utf8("\xed\xa0\x80"), "\uFFFD\uFFFD\uFFFD");  // surrogate
  EXPECT_EQ(sanitize_utf8("报告"), "报告");
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));  // overlong
}

TEST(Unicode, GroupThousands) {
  EXPECT_EQ(group_thousands(0), "0");
  EXPECT_EQ(group_thousands(999), "999");
  EXPECT_EQ(group_thousands(1000), "1,000");
  EXPECT_EQ(group_thousands(1234567), "1,234,567");
  EXPECT_EQ(group_thousands(-1234), "-1,234");
}

TEST(Codecs, Utf8DropsOneBom) {
  EXPECT_EQ(decode_utf8("\xEF\xBB\xBFok"), "ok");
  EXPECT_EQ(decode_utf8("\xEF\xBB\xBF\xEF\xBB\xBFok"), "\uFEFFok");
  EXPECT_FALSE(decode_utf8("\xFF\xFE"));
  EXPECT_FALSE(decode_utf8("\xb1\xa8\xb8\xe6"));  // GBK for 报告
}

TEST(Codecs, Gb18030IsStrict) {
  EXPECT_EQ(decode_gb18030("\xb1\xa8\xb8\xe6"), "报告");
  EXPECT_EQ(decode_gb18030("\x81\x30\x81\x30"), "\u0080");      // four-byte form
  EXPECT_EQ(decode_gb18030("\x90\x30\x81\x30"), "\U00010000");  // supplementary
  EXPECT_FALSE(decode_gb18030("\xFF\xFE"));
  EXPECT_FALSE(decode_gb18030("\xb1"));  // truncated
}

TEST(Codecs, Gb18030InPieces) {
  // Two-byte and four-byte sequences, cut at every position.
  std::string bytes;
  for (int i = 0; i < 10; ++i)
    bytes +=
        "\xb1\xa8\xb8\xe6 \x81\x30\x81\x30\x90\x30\x81\x30"
        "a";
  const std::optional<std::string> whole = decode_gb18030(bytes);
  ASSERT_TRUE(whole);
  for (size_t piece = 1; piece <= 9; ++piece) {
    EXPECT_EQ(decode_gb18030(bytes, piece), whole) << piece;
    EXPECT_FALSE(decode_gb18030(bytes + "\xb1", piece)) << piece;  // truncated at the end
  }
}

TEST(Codecs, Utf16BomDecidesOrder) {
  EXPECT_EQ(decode_utf16(std::string("\xFF\xFE\x41\x00", 4)), "A");
  EXPECT_EQ(decode_utf16(std::string("\xFE\xFF\x00\x41", 4)), "A");
  EXPECT_EQ(decode_utf16(std::string("\x41\x00", 2)), "A");  // little-endian default
  EXPECT_EQ(decode_utf16(std::string("\xFF\xFE", 2)), "");
  EXPECT_FALSE(decode_utf16(std::string("\x41\x00\x42", 3)));      // odd length
  EXPECT_FALSE(decode_utf16(std::string("\x00\xD8\x41\x00", 4)));  // lone surrogate
  EXPECT_EQ(decode_utf16(std::string("\x3D\xD8\x00\xDE", 4)), "😀");
}

// The whole decoding of `bytes` in `encoding`, for comparison.
std::optional<std::string> decode_whole(Encoding encoding, const std::string& bytes) {
  switch (encoding) {
    case Encoding::kUtf8:
      return decode_utf8(bytes);
    case Encoding::kGb18030:
      return decode_gb18030(bytes);
    case Encoding::kUtf16:
      return decode_utf16(bytes);
  }
  return std::nullopt;
}

// Decodes `bytes` with a StreamDecoder fed pieces of `piece` bytes.
std::optional<std::string> decode_streamed(Encoding encoding, std::string_view bytes,
                                           size_t piece) {
  StreamDecoder decoder(encoding);
  std::string out;
  do {
    const size_t take = std::min(piece, bytes.size());
    const bool last = take == bytes.size();
    const size_t before = out.size();
    if (!decoder.add(bytes.substr(0, take), last, out)) return std::nullopt;
    EXPECT_TRUE(is_valid_utf8(std::string_view(out).substr(before)));  // whole code points
    bytes.remove_prefix(take);
  } while (!bytes.empty());
  return out;
}

// Decoding in pieces cut anywhere, even inside a byte-order mark, a
// multi-byte sequence or a surrogate pair, gives the whole decoding, and
// fails where it fails.
TEST(Codecs, StreamDecoderCutAnywhereMatchesTheWholeDecoding) {
  const std::vector<std::pair<Encoding, std::string>> cases = {
      {Encoding::kUtf8, "\xEF\xBB\xBF报告😀ok"},
      {Encoding::kUtf8, "\xEF\xBB\xBF\xEF\xBB\xBF"},
      {Encoding::kUtf8, "\xEF\xBB"},
      {Encoding::kUtf8, "ab\xE6\x8A"},        // cut off at the end
      {Encoding::kUtf8, "ab\xED\xA0\x80"},    // a surrogate
      {Encoding::kUtf8, "\xb1\xa8\xb8\xe6"},  // GBK
      {Encoding::kGb18030, "\xb1\xa8\xb8\xe6\x81\x30\x81\x30\x90\x30\x81\x30"},
      {Encoding::kGb18030, "ok\xb1"},
      {Encoding::kUtf16, std::string("\xFF\xFE\x41\x00\x3D\xD8\x00\xDE", 8)},
      {Encoding::kUtf16, std::string("\xFE\xFF\x00\x41\xD8\x3D\xDE\x00", 8)},
      {Encoding::kUtf16, std::string("\x41\x00\x42", 3)},      // odd length
      {Encoding::kUtf16, std::string("\x3D\xD8\x41\x00", 4)},  // unpaired high
      {Encoding::kUtf16, std::string("\x41\x00\x3D\xD8", 4)},  // high at the end
      {Encoding::kUtf16, std::string("\x00\xDE\x41\x00", 4)},  // lone low
      {Encoding::kUtf16, ""},
  };
  for (const auto& [encoding, bytes] : cases) {
    const std::optional<std::string> whole = decode_whole(encoding, bytes);
    for (size_t piece = 1; piece <= bytes.size() + 1; ++piece) {
      EXPECT_EQ(decode_streamed(encoding, bytes, piece), whole)
          << static_cast<int>(encoding) << " " << bytes.size() << " bytes, pieces of " << piece;
    }
  }
}

// The stream folds several MiB of text with combining marks, ligatures and
// a character NFKC grows eighteen-fold to exactly the whole mapping, cut
// wherever its pieces end.
TEST(Unicode, NfkcCasefoldStreamJoinsToTheWholeMapping) {
  std::string text;
  while (text.size() < 3 * kNfkcStreamPieceBytes) text += "Ａe\u0301\u0301ﬁ\uFDFA한\u1100\u1161ß";
  const std::string whole = nfkc_casefold(text);
  for (size_t piece : {size_t{7}, size_t{65536}, text.size()}) {
    std::string joined;
    NfkcCasefoldStream stream([&joined](std::string_view folded) { joined += folded; });
    for (size_t at = 0; at < text.size();) {
      const size_t end =
          std::min(text.size(), byte_offset(std::string_view(text).substr(at), piece) + at);
      stream.add(std::string_view(text).substr(at, end - at));
      at = end;
    }
    stream.finish();
    EXPECT_TRUE(joined == whole) << "pieces of " << piece;
  }
}

}  // namespace
}  // namespace quorvane::text
