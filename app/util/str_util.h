// Splitting text at delimiter characters, in narrow and wide form; the version
// texts "a_b_c" of the store and the update states are split with it.
//
// Stateless; safe on any thread.
#pragma once

#include <string>
#include <vector>

namespace StrUtil {

// Replaces `parts` with the pieces of `text` between occurrences of any of the
// characters in `delimiters`. Empty pieces between adjacent delimiters are
// kept; a delimiter at the very end adds no empty piece. Without any delimiter
// in the text, the whole text is the only piece. An empty text or an empty
// delimiter set gives no pieces. Returns the number of pieces.
int SplitA(const std::string& text, const std::string& delimiters, std::vector<std::string>* parts);
int Split(const std::wstring& text,
          const std::wstring& delimiters,
          std::vector<std::wstring>* parts);

}  // namespace StrUtil
