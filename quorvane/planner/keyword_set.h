// KeywordSet: finds which of a fixed set of normalised keywords occur in a
// normalised text, in one pass over the text.
//
// It gives the same answer as contains_normal_keyword() for every keyword, but
// its cost grows with the length of the text and not with the number of
// keywords, which matters for bodies of tens of thousands of characters
// scored against all categories. It is an Aho-Corasick automaton over UTF-8
// bytes with its transitions resolved in advance.

#ifndef QUORVANE_PLANNER_KEYWORD_SET_H_
#define QUORVANE_PLANNER_KEYWORD_SET_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::planner {

class KeywordSet {
 public:
  // `normal_keywords` are normal forms (see normalize()); duplicates are
  // allowed and are reported alike.
  explicit KeywordSet(std::span<const std::string> normal_keywords);

  size_t size() const { return keywords_.size(); }

  // found[i] tells whether keyword i occurs in `normal_text` by the rules of
  // contains_normal_keyword().
  std::vector<bool> find_in(std::string_view normal_text) const;

 private:
  struct Node {
    std::vector<int32_t> outputs;  // keywords that end here, suffixes included
  };

  int32_t next(int32_t state, unsigned char byte) const {
    return transitions_[static_cast<size_t>(state) * classes_ + byte_class_[byte]];
  }

  std::vector<std::string> keywords_;
  std::vector<bool> standalone_;
  std::vector<Node> nodes_;
  std::array<uint16_t, 256> byte_class_{};  // 0 for bytes in no keyword
  size_t classes_ = 1;
  std::vector<int32_t> transitions_;  // nodes_.size() x classes_
};

}  // namespace quorvane::planner

#endif  // QUORVANE_PLANNER_KEYWORD_SET_H_
