// Joins a base URL and a relative path the way every request and file
// download of the launcher builds its address.
#pragma once

#include <string>

// The path alone when the base is empty; base + path when the base ends in
// "/"; else base + "/" + path. Nothing else is normalised: a path that starts
// with "/" after a base ending in "/" keeps both slashes.
std::string JoinUrl(const std::string& base, const std::string& path);
