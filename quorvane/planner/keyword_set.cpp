/*
 * Builds a byte-level keyword automaton once and then scans texts with one table lookup per byte.
 * The constructor numbers the bytes in use, lays the keywords out as a trie, and fills the missing
 * edges breadth-first, so find_in() never has to step back in the text. After construction the
 * tables are only read, and each scan keeps its state in local variables.
 */
#include "quorvane/planner/keyword_set.h"

#include <deque>

#include "quorvane/planner/keyword_match.h"

namespace quorvane::planner {

KeywordSet::KeywordSet(std::span<const std::string> normal_keywords)
    : keywords_(normal_keywords.begin(), normal_keywords.end()) {
  for (const std::string& keyword : keywords_) {
    standalone_.push_back(is_standalone_keyword(keyword));
    for (char c : keyword) {
      uint16_t& cls = byte_class_[static_cast<unsigned char>(c)];
      // Numbering starts at 1; class 0 stays with bytes in no keyword and leads back to the root
      // from every state.
      if (cls == 0) cls = static_cast<uint16_t>(classes_++);
    }
  }

  // The trie, with -1 for a missing edge.
  nodes_.emplace_back();
  transitions_.assign(classes_, -1);
  for (size_t k = 0; k < keywords_.size(); ++k) {
    int32_t state = 0;
    for (char c : keywords_[k]) {
      const size_t slot =
          static_cast<size_t>(state) * classes_ + byte_class_[static_cast<unsigned char>(c)];
      // Edges are addressed by slot, not by reference, because the resize below may move the
      // table.
      if (transitions_[slot] < 0) {
        transitions_[slot] = static_cast<int32_t>(nodes_.size());
        nodes_.emplace_back();
        transitions_.resize(nodes_.size() * classes_, -1);
      }
      state = transitions_[slot];
    }
    nodes_[static_cast<size_t>(state)].outputs.push_back(static_cast<int32_t>(k));
  }

  // Breadth-first: resolve every missing edge through the failure link and
  // inherit the outputs of the longest proper suffix that is a trie node.
  std::vector<int32_t> fail(nodes_.size(), 0);
  std::deque<int32_t> queue;
  for (size_t cls = 0; cls < classes_; ++cls) {
    int32_t& target = transitions_[cls];
    if (target < 0) {
      target = 0;
    } else {
      queue.push_back(target);
    }
  }
  while (!queue.empty()) {
    const int32_t state = queue.front();
    queue.pop_front();
    // The failure state is shallower than this one, so breadth-first order has already completed
    // its outputs and its row.
    const std::vector<int32_t>& inherited =
        nodes_[static_cast<size_t>(fail[static_cast<size_t>(state)])].outputs;
    std::vector<int32_t>& outputs = nodes_[static_cast<size_t>(state)].outputs;
    outputs.insert(outputs.end(), inherited.begin(), inherited.end());
    for (size_t cls = 0; cls < classes_; ++cls) {
      const size_t slot = static_cast<size_t>(state) * classes_ + cls;
      const int32_t fallback =
          transitions_[static_cast<size_t>(fail[static_cast<size_t>(state)]) * classes_ + cls];
      if (transitions_[slot] < 0) {
        transitions_[slot] = fallback;
      } else {
        // With keywords 保密协议 and 协议, the node for the longer one fails to the node for the
        // shorter, so reaching it reports both.
        fail[static_cast<size_t>(transitions_[slot])] = fallback;
        queue.push_back(transitions_[slot]);
      }
    }
  }
}

std::vector<bool> KeywordSet::find_in(std::string_view normal_text) const {
  std::vector<bool> found(keywords_.size(), false);
  // The empty keyword occurs in every text.
  for (int32_t k : nodes_[0].outputs) found[static_cast<size_t>(k)] = true;
  int32_t state = 0;
  for (size_t i = 0; i < normal_text.size(); ++i) {
    state = next(state, static_cast<unsigned char>(normal_text[i]));
    for (int32_t k : nodes_[static_cast<size_t>(state)].outputs) {
      const size_t index = static_cast<size_t>(k);
      if (found[index]) continue;
      if (standalone_[index]) {
        const size_t end = i + 1;
        const size_t begin = end - keywords_[index].size();
        // A blocked occurrence leaves found unset, so a later one can still count: "audit it"
        // rejects the "it" after "d" and accepts the last.
        if (begin > 0 && is_word_byte(normal_text[begin - 1])) continue;
        if (end < normal_text.size() && is_word_byte(normal_text[end])) continue;
      }
      found[index] = true;
    }
  }
  return found;
}

}  // namespace quorvane::planner
