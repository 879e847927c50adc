// Collects a document's texts in reading order and normalises them as they
// come, so a document of millions of small texts (spreadsheet cells) does not
// keep millions of separate strings alive.
//
// finish() returns exactly what normalize_text would return for the whole
// list of parts added: every part stripped of white space, empty ones
// dropped, the rest joined with "\n".

#ifndef QUORVANE_PARSERS_OOXML_TEXT_PARTS_H_
#define QUORVANE_PARSERS_OOXML_TEXT_PARTS_H_

#include <string>
#include <vector>

namespace quorvane::ooxml {

class TextParts {
 public:
  void add(std::string part);
  // The normalised text of every part added so far. Leaves the collector
  // empty.
  std::string finish();

 private:
  void flush();

  std::vector<std::string> pending_;
  std::string text_;
};

}  // namespace quorvane::ooxml

#endif  // QUORVANE_PARSERS_OOXML_TEXT_PARTS_H_
