// Findings: the mutable accumulator of one file's judgements.
//
// Each finding is an issue text, a recommendation text, a use status and a
// priority. The accumulator keeps each text once, in the order first added,
// and the worst status and most urgent priority of all findings.

#ifndef QUORVANE_ANALYZERS_FINDINGS_H_
#define QUORVANE_ANALYZERS_FINDINGS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/analyzers/sensitive_risks.h"
#include "quorvane/models/vocabulary.h"

namespace quorvane::analyzers {

struct Findings {
  std::string status = models::READY;
  std::vector<std::string> issues;
  std::vector<std::string> recommendations;
  std::string priority;  // "" while no finding gave one
  std::string duplicate_group;
  std::string version_group;
  // The sensitive-information result when it found anything.
  std::optional<SensitiveRisks> sensitive_risks;

  bool operator==(const Findings&) const = default;
};

// The use status and priority a finding carries.
struct Severity {
  std::string_view status = models::NEEDS_WORK;
  std::string_view priority = models::MEDIUM;
};

// Appends `issue` and (when not empty) `recommendation` unless already
// present, and raises the status and priority to `severity` where it ranks
// higher; both rise even when the texts were already there, and never fall.
void add_finding(Findings& findings, std::string_view issue, std::string_view recommendation,
                 const Severity& severity = {});

}  // namespace quorvane::analyzers

#endif  // QUORVANE_ANALYZERS_FINDINGS_H_
