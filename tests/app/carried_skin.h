// The skin this test executable carries (resource 129, packed from the
// source tree at build time), member by member: an outside archive from which
// the launcher's skin cannot be built is not used, so a test puts the whole
// skin beside the launcher, with changes of its own. Empty when the
// executable carries none.
#pragma once

#include <vector>

#include "tests/ui/zip_builder.h"

namespace test {

std::vector<ZipMember> CarriedSkin();

}  // namespace test
