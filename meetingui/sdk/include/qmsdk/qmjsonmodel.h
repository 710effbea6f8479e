// Reading records from dictionaries whose keys equal the field names.
//
// A field declared a number takes a JSON number (cut toward zero) or a
// decimal text ("12", "-3"); a text field takes a JSON text. A value of any
// other kind reads as absent, with one log line naming the record and the
// key, so a wrong type never reaches the comparisons made on the record. A
// stored null reads as absent without a line.
//
// Thread safety: pure functions (the log line is queued).
#ifndef QMSDK_QMJSONMODEL_H
#define QMSDK_QMJSONMODEL_H

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

std::optional<int64_t> QMJSONModelNumber(const nlohmann::json& dict, const char* record,
                                         const char* key);
std::optional<std::string> QMJSONModelString(const nlohmann::json& dict, const char* record,
                                             const char* key);
// The value under key when it is a dictionary; absent for a missing key or
// null, absent with a log line for any other kind.
std::optional<nlohmann::json> QMJSONModelObject(const nlohmann::json& dict, const char* record,
                                                const char* key);

// One field of a record: its key and the member it fills, a text or a number.
template <class Record>
struct QMJSONModelField {
  const char* key;
  std::optional<std::string> Record::*text;
  std::optional<int64_t> Record::*number;
};
template <class Record>
constexpr QMJSONModelField<Record> QMJSONModelText(const char* key,
                                                   std::optional<std::string> Record::*field) {
  return {key, field, nullptr};
}
template <class Record>
constexpr QMJSONModelField<Record> QMJSONModelInteger(const char* key,
                                                      std::optional<int64_t> Record::*field) {
  return {key, nullptr, field};
}

// Fills every field of the table from the dictionary; record names the
// record in log lines.
template <class Record, size_t N>
void QMJSONModelFill(Record& target, const nlohmann::json& dict, const char* record,
                     const QMJSONModelField<Record> (&fields)[N]) {
  for (const QMJSONModelField<Record>& f : fields) {
    if (f.text != nullptr) {
      target.*f.text = QMJSONModelString(dict, record, f.key);
    } else {
      target.*f.number = QMJSONModelNumber(dict, record, f.key);
    }
  }
}

#endif  // QMSDK_QMJSONMODEL_H
