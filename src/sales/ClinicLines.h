#pragma once

// The treatment lines gathered in ClinicTmp before they are settled.
namespace sales {

// The sum of the lines' amounts (0 with no line).
double clinicLinesTotal();

} // namespace sales
