// The attribution event: a query string the transport appends to the
// attribution endpoint's URL. Its pairs come in a fixed order; every value is
// percent-encoded, so a value holding "&", "=", "#", blanks or non-ASCII text
// cannot add, split or cut pairs.
//
// Pure functions; safe on any thread.
#pragma once

#include <string>

#include "app/analytics/analytics_values.h"

namespace AttributionQuery {

// `text` with every byte outside the unreserved set (ASCII letters, digits,
// "-", ".", "_", "~") written as "%" and two capital hexadecimal digits.
std::string PercentEncode(const std::string& text);

// Whether the event named `event_name` carries the caller's three values.
bool CarriesValues(const std::string& event_name);

// "activity_kind=pc_starter&install_package_type=...&...&cpu_type=...".
std::string Build(const AnalyticsValues& values,
                  const std::string& event_name,
                  const std::string& value1,
                  const std::string& value2,
                  const std::string& value3);

}  // namespace AttributionQuery
