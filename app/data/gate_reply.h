// Reading the two directory-service replies that carry download addresses: the
// address reply (CDN bases and, inside its server options, the pre-download
// CDN bases) and the pre-download reply.
//
// Stateless; safe on any thread. Replies come from the network: any shape of
// JSON is answered with a result, never an exception.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace GateReply {

// Address reply: `cdn` := the texts of "DlcAddr" (a text or an array of
// texts); false with "Get DlcAddr failed" when there are none. With
// `want_pre_download`, `pre_download` := the texts of "PreDlcAddr" inside the
// JSON text held by "Others"; a missing or malformed "Others" leaves it empty
// (a malformed one leaves the parser's message in `error`) and is no failure.
bool ParseDlcAddr(std::string_view text,
                  std::vector<std::string>* cdn,
                  std::vector<std::string>* pre_download,
                  std::string* error,
                  bool want_pre_download);

// Pre-download reply: the first text of "info" is JSON whose "pc_addr" (a
// text or an array of texts) lists the addresses. True when it lists any.
bool ParsePreDownloadAddr(std::string_view text,
                          std::vector<std::string>* addresses,
                          std::string* error);

}  // namespace GateReply
