// KnowledgeBasePlan: one proposed knowledge base, shown to the customer.

#ifndef QUORVANE_MODELS_KNOWLEDGE_BASE_PLAN_H_
#define QUORVANE_MODELS_KNOWLEDGE_BASE_PLAN_H_

#include <cstdint>
#include <string>

namespace quorvane::models {

struct KnowledgeBasePlan {
  std::string name;  // or PENDING for the files that cannot be placed
  std::string description;
  int64_t document_count = 0;
  std::string current_situation;
  std::string main_issue;

  bool operator==(const KnowledgeBasePlan&) const = default;
};

}  // namespace quorvane::models

#endif  // QUORVANE_MODELS_KNOWLEDGE_BASE_PLAN_H_
