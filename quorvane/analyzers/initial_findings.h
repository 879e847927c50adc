// The findings of one file judged on its own: its reading, length, garbled
// text, age, name, layout, attachment status and sensitive information.

#ifndef QUORVANE_ANALYZERS_INITIAL_FINDINGS_H_
#define QUORVANE_ANALYZERS_INITIAL_FINDINGS_H_

#include "quorvane/analyzers/analysis_input.h"
#include "quorvane/analyzers/findings.h"
#include "quorvane/calendar/iso_time.h"

namespace quorvane::analyzers {

// Applies the per-file rules in their fixed order to a fresh Findings:
//  1-2   the parse status: not readable, or needing special handling;
//  3-5   for files read normally: no content, very little, short (.xlsx exempt);
//  6-7   mostly or partly garbled text;
//  8-9   not updated for 5 or 3 years before `now`;
//  10    unclear file name or filing place;
//  11-13 spreadsheet and presentation layout warnings;
//  14    attachment or template;
//  15-16 sensitive information: high-impact kinds, or contact details only.
// The text is judged through item.summary; item.parsed.text is not read.
// Throws ValueError when the record's modified_at is not ISO-8601.
Findings initial_findings(const AnalysisInput& item, calendar::Instant now);

}  // namespace quorvane::analyzers

#endif  // QUORVANE_ANALYZERS_INITIAL_FINDINGS_H_
