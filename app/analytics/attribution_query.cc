/*
 * Builds the query string of one attribution event. Build hands the pairs to a QueryText in their
 * final order, and QueryText joins them and passes each value through PercentEncode. Names are
 * written as they stand, so a new one must consist of unreserved characters, as the literals here
 * do.
 */
#include "app/analytics/attribution_query.h"

namespace AttributionQuery {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

class QueryText {
 public:
  void Add(const char* name, const std::string& value) {
    // The "&" goes before every pair but the first, so the text neither starts nor ends with one.
    if (!text_.empty())
      text_ += '&';
    text_ += name;
    text_ += '=';
    text_ += PercentEncode(value);
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace

std::string PercentEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative, and shifting it would index
    // outside kHex. As an unsigned byte it gives 12 and 3, hence "%C3".
    unsigned char byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

bool CarriesValues(const std::string& event_name) {
  return event_name == "click_launch_pause_game" || event_name == "download_game_finish" ||
         event_name == "update_game_finish";
}

std::string Build(const AnalyticsValues& values,
                  const std::string& event_name,
                  const std::string& value1,
                  const std::string& value2,
                  const std::string& value3) {
  QueryText query;
  query.Add("activity_kind", "pc_starter");
  query.Add("install_package_type", values.installPackageType);
  query.Add("uuid", values.machineGuid);
  query.Add("gid", values.gid);
  query.Add("app_version", values.localGameVersion);
  query.Add("app_id", kAnalyticsPackageId);
  query.Add("app_name", kAnalyticsPackageId);
  query.Add("package_name", kAnalyticsPackageId);
  query.Add("created_at", std::to_string(values.unixSeconds));
  query.Add("store", "pc");
  query.Add("game_id", kAttributionGameId);
  query.Add("ip_address", values.externalIp);
  query.Add("language", values.language);
  query.Add("os_version", values.osVersion);
  query.Add("event_name", event_name);
  // For other events the three values are dropped, so the "0" texts passed with
  // "click_launch_start_open" are not sent. When present, they stand between event_name and
  // cpu_type.
  if (CarriesValues(event_name)) {
    query.Add("event_value1", value1);
    query.Add("event_value2", value2);
    query.Add("event_value3", value3);
  }
  query.Add("cpu_type", values.cpuName);
  return query.text();
}

}  // namespace AttributionQuery
