/*
 * Pulls address lists out of two JSON replies, each of which carries a second JSON document inside
 * a text. Both functions clear their output, parse the outer reply, look up a member and then
 * parse the inner text. In the address reply the inner part is optional and trouble there still
 * gives true; in the pre-download reply it is required.
 */
#include "app/data/gate_reply.h"

#include <json/json.h>

#include "app/util/json_util.h"

namespace GateReply {

bool ParseDlcAddr(std::string_view text,
                  std::vector<std::string>* cdn,
                  std::vector<std::string>* pre_download,
                  std::string* error,
                  bool want_pre_download) {
  cdn->clear();
  // Without `want_pre_download` the list is never touched, so old contents stay.
  if (want_pre_download)
    pre_download->clear();
  Json::Value reply;
  std::string message;
  if (!JsonUtil::Parse(text, &reply, &message)) {
    if (error)
      *error = message.empty() ? "empty reply" : message;
    return false;
  }
  if (!JsonUtil::FindStringList(reply, "DlcAddr", cdn)) {
    if (error)
      *error = "Get DlcAddr failed";
    return false;
  }
  if (!want_pre_download)
    return true;
  Json::Value others;
  // The options travel as JSON inside a text; an object or array there is a
  // malformed reply part, not text to parse.
  if (!JsonUtil::FindKey(reply, "Others", &others) || !others.isString())
    return true;
  Json::Value options;
  message.clear();
  if (!JsonUtil::Parse(others.asString(), &options, &message)) {
    // The result is still true, so a filled `error` alone does not mean failure.
    if (error)
      *error = message;
    return true;
  }
  JsonUtil::FindStringList(options, "PreDlcAddr", pre_download);
  return true;
}

bool ParsePreDownloadAddr(std::string_view text,
                          std::vector<std::string>* addresses,
                          std::string* error) {
  addresses->clear();
  Json::Value reply;
  std::string message;
  if (!JsonUtil::Parse(text, &reply, &message)) {
    if (error)
      *error = message.empty() ? "empty reply" : message;
    return false;
  }
  std::vector<std::string> info;
  if (!JsonUtil::FindStringList(reply, "info", &info)) {
    if (error)
      *error = "no info in the pre-download reply";
    return false;
  }
  Json::Value first;
  message.clear();
  // front() relies on FindStringList giving true only for a list with at least one text.
  if (!JsonUtil::Parse(info.front(), &first, &message)) {
    if (error)
      *error = message.empty() ? "empty info" : message;
    return false;
  }
  // A missing "pc_addr" gives false without writing `error`.
  return JsonUtil::FindStringList(first, "pc_addr", addresses);
}

}  // namespace GateReply
