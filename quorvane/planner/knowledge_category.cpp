/*
 * Finds a category by its exact name, returning a pointer into the constant tables that the caller
 * must not free.
 */
#include "quorvane/planner/knowledge_category.h"

namespace quorvane::planner {

const KnowledgeCategory* find_category(std::string_view name) {
  for (const KnowledgeCategory& category : CATEGORIES) {
    if (category.name == name) return &category;
  }
  for (const KnowledgeCategory& category : SPECIALIZED_CATEGORIES) {
    if (category.name == name) return &category;
  }
  return nullptr;
}

}  // namespace quorvane::planner
