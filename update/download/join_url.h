// Builds the addresses of the launcher's requests and file downloads from a
// base URL of the active list and a path.
//
// Stateless; safe on any thread.
#pragma once

#include <string>

// The path alone when the base is empty; base + path when the base ends in
// "/"; else base + "/" + path. Nothing else is normalised: a path that starts
// with "/" after a base ending in "/" keeps both slashes. The path is used as
// given, so a request path may carry its own query ("get/urls?key=...").
std::string JoinUrl(const std::string& base, const std::string& path);

// `path` (UTF-8) with every byte outside RFC 3986's unreserved set
// (ALPHA DIGIT "-" "." "_" "~") and "/" written as "%XX" in upper-case hex, so
// a blank, "#", "?", "%", "+" or a non-ASCII letter of a file name reaches the
// server as part of the name instead of ending the path or making the URL
// malformed.
std::string PercentEncodePath(const std::string& path);

// The address of a file: JoinUrl of the base, used as given, and the
// percent-encoded relative path (a version-map key or a patch name).
std::string JoinFileUrl(const std::string& base, const std::string& relative_path);
