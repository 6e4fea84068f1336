// The short size texts of the install-folder and pre-download windows: at
// least 2^30 bytes as "%5.2fG" of gibibytes, else at least 2^20 bytes as
// "%5.2fM" of mebibytes, else "%5.2fKB" of kibibytes, computed in single
// precision as the windows always showed them (so 4 GiB reads " 4.00G", with
// the leading blank of the five-wide field).
//
// Stateless; any thread.
#pragma once

#include <stdint.h>

#include <string>

namespace DialogText {

std::wstring SizeText(uint64_t bytes);

}  // namespace DialogText
