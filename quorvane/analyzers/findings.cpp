/*
 * Merges findings one by one into a file's result: texts stay unrepeated in order of arrival,
 * while status and priority only rise.
 */
#include "quorvane/analyzers/findings.h"

#include <algorithm>

#include "quorvane/analyzers/analysis_input.h"

namespace quorvane::analyzers {
namespace {

void append_once(std::vector<std::string>& texts, std::string_view text) {
  if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.emplace_back(text);
}

}  // namespace

void add_finding(Findings& findings, std::string_view issue, std::string_view recommendation,
                 const Severity& severity) {
  append_once(findings.issues, issue);
  // The two lists may differ in length, so their entries do not pair by index.
  if (!recommendation.empty()) append_once(findings.recommendations, recommendation);
  // A status outside the table ranks -1, so even READY (0) replaces it; an equal rank changes
  // nothing.
  if (status_rank(severity.status) > status_rank(findings.status)) {
    findings.status = severity.status;
  }
  if (priority_rank(severity.priority) > priority_rank(findings.priority)) {
    findings.priority = severity.priority;
  }
}

}  // namespace quorvane::analyzers
