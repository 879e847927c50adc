/*
 * Checks declares_encryption, which takes the bytes of a PDF as a string and answers whether a
 * trailer dictionary, or the dictionary of a cross-reference stream, has an /Encrypt entry of its
 * own with a value other than null. One test pairs short fragments with the expected answer; the
 * other feeds inputs of a megabyte or more to pin how much work the search may do. The fragments
 * go straight to the function, so they need not be complete PDFs.
 */
#include "quorvane/parsers/pdf_trailer.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::parsers {
namespace {

TEST(DeclaresEncryption, OnlyTrailerEntriesCount) {
  const struct {
    const char* name;
    std::string data;
    bool encrypted;
  } cases[] = {
      {"reference", "xref\n0 1\ntrailer\n<< /Size 6 /Root 1 0 R /Encrypt 5 0 R >>\n", true},
      {"direct", "trailer<</Root 1 0 R/Encrypt<</Filter/Standard/V 9>>>>", true},
      {"after other entries",
       "\r\n  trailer % comment\r<< /ID [<0A1B><0A1B>] /Info (a (nested) \\) string) "
       "/Encrypt 12 0 R >>",
       true},
      {"incremental update, second trailer",
       "trailer\n<< /Size 6 >>\nstartxref\n9\n%%EOF\ntrailer\n<< /Prev 9 /Encrypt 7 0 R >>", true},
      {"cross-reference stream",
       "7 0 obj\n<< /Type /XRef /W [1 2 1] /DecodeParms << /Columns 4 >> /Encrypt 3 0 R "
       "/Length 9 >>\nstream\n",
       true},
      {"no entry", "trailer\n<< /Size 6 /Root 1 0 R >>", false},
      {"null", "trailer\n<< /Encrypt null >>", false},
      {"longer name", "trailer\n<< /EncryptMetadata 1 0 R >>", false},
      {"nested dictionary", "trailer\n<< /Info << /Encrypt 1 0 R >> >>", false},
      {"inside a string", "trailer\n<< /Info (/Encrypt 1 0 R) >>", false},
      {"inside an array", "trailer\n<< /ID [ /Encrypt 1 0 R ] >>", false},
      {"as a value", "trailer\n<< /Type /Encrypt >>", false},
      {"keyword inside a line", "BT (see trailer << /Encrypt 1 0 R >>) Tj ET", false},
      {"other object", "4 0 obj\n<< /Type /XObject /Encrypt 3 0 R >>", false},
      {"stream without /Type /XRef", "4 0 obj\n<< /Encrypt 3 0 R /Filter /XRef >>", false},
      {"unfinished", "trailer\n<< /Size 6 /Encrypt", false},
      {"empty", "", false},
  };
  // The checks do not stop the loop, so one run reports each failing row by its name.
  for (const auto& c : cases) EXPECT_EQ(declares_encryption(c.data), c.encrypted) << c.name;
}

TEST(DeclaresEncryption, FloodsOfCandidatesStayWithinTheBudget) {
  // Many complete trailers are each read once.
  std::string trailers;
  // The only /Encrypt comes after 100000 complete trailers, so the answer is true only if reading
  // them leaves budget for the last one.
  for (int i = 0; i < 100000; ++i) trailers += "trailer\n<< /Size 1 >>\n";
  EXPECT_TRUE(declares_encryption(trailers + "trailer\n<< /Encrypt 1 0 R >>\n"));
  // Each /XRef name costs a look back for its object; once a file's budget
  // is spent, nothing more is read.
  std::string names;
  // Each name takes 6 bytes, so the cut at 6000 below keeps exactly 1000 whole names, few enough
  // for the stream after them to be found. With all 200000 the same stream goes unread and the
  // answer is false.
  for (int i = 0; i < 200000; ++i) names += "/XRef ";
  const std::string stream = "\n7 0 obj\n<< /Type /XRef /Encrypt 3 0 R >>\n";
  EXPECT_TRUE(declares_encryption(names.substr(0, 6000) + stream));
  EXPECT_FALSE(declares_encryption(names + stream));
}

}  // namespace
}  // namespace quorvane::parsers
