// The one reader and the one printer of the configuration objects. Each
// object is a table of rows, in the order its dictionary is read: the key,
// the property, the kind of reading and the default, with the field the
// row fills. The reader walks the table once; the printer walks it again.
#ifndef QMWINDOW_SRC_QMCONFIGREADER_H
#define QMWINDOW_SRC_QMCONFIGREADER_H

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "qmsdk/qmdictionary.h"

enum class QMConfigKind {
  kString,    // the value when it is a text, else nothing
  kBoolean,   // a number's truth; the default when absent; NO for any other value
  kInteger,   // a number cut toward zero; the default when absent; 0 for any other value
  kJSONText,  // a text holding a JSON object, parsed; nothing for anything else
  kSet,       // not read: the default is stored
  kNotRead,   // not read: stays at zero
};

template <class Fields>
struct QMConfigRow {
  using Text = std::optional<std::string> Fields::*;
  using Flag = bool Fields::*;
  using Number = int64_t Fields::*;
  using Dictionary = std::optional<nlohmann::json> Fields::*;

  const char* key;  // null when the dictionary is not read for the field
  const char* property;
  QMConfigKind kind;
  std::variant<Text, Flag, Number, Dictionary> field;
  int64_t number = 0;          // the default of a flag (0 or 1) or of the integer
  const char* text = nullptr;  // the text kSet stores
};

template <class Fields>
struct QMConfigTable {
  const QMConfigRow<Fields>* rows;
  size_t count;
  const QMConfigRow<Fields>* begin() const { return rows; }
  const QMConfigRow<Fields>* end() const { return rows + count; }
};

// Kind, key and field agree in every row; checked where a table is defined.
template <class Fields, size_t N>
constexpr bool QMConfigRowsAgree(const QMConfigRow<Fields> (&rows)[N]) {
  for (const QMConfigRow<Fields>& row : rows) {
    const size_t i = row.field.index();
    const bool read = row.kind != QMConfigKind::kSet && row.kind != QMConfigKind::kNotRead;
    if (read != (row.key != nullptr)) return false;
    switch (row.kind) {
      case QMConfigKind::kString:
        if (i != 0) return false;
        break;
      case QMConfigKind::kBoolean:
        if (i != 1 || (row.number != 0 && row.number != 1)) return false;
        break;
      case QMConfigKind::kInteger:
        if (i != 2) return false;
        break;
      case QMConfigKind::kJSONText:
        if (i != 3) return false;
        break;
      case QMConfigKind::kSet:
        if (i != 0 && i != 1) return false;
        break;
      case QMConfigKind::kNotRead:
        break;
    }
  }
  return true;
}

// The dictionary object under key parsed from its text; nothing when the key
// holds no text or the text is no JSON object.
std::optional<nlohmann::json> QMConfigJSONObjectForKey(const nlohmann::json& dic, const char* key);

// The dictionary to read: dic itself, or the empty dictionary for null and
// (with a log line) any other value that is no dictionary.
const nlohmann::json& QMConfigDictionary(const nlohmann::json& dic, const char* what);

// One field as the printer shows it. A secret shows as "<redacted>" when
// present; texts are cut and escaped, so the line stays short and UTF-8.
std::string QMConfigPrint(const std::optional<std::string>& value, bool secret);
std::string QMConfigPrint(bool value, bool secret);
std::string QMConfigPrint(int64_t value, bool secret);
std::string QMConfigPrint(const std::optional<nlohmann::json>& value, bool secret);
bool QMConfigIsSecret(const char* property);

// The fields read from dic by the table; what names the object in log lines.
template <class Fields>
Fields QMConfigRead(const nlohmann::json& dic, QMConfigTable<Fields> table, const char* what) {
  using Row = QMConfigRow<Fields>;
  const nlohmann::json& d = QMConfigDictionary(dic, what);
  Fields fields;
  for (const Row& row : table) {
    switch (row.kind) {
      case QMConfigKind::kString:
        fields.*std::get<typename Row::Text>(row.field) = QM_stringForKey(d, row.key);
        break;
      case QMConfigKind::kBoolean:
        fields.*std::get<typename Row::Flag>(row.field) =
            QM_boolForKey(d, row.key, row.number != 0);
        break;
      case QMConfigKind::kInteger:
        fields.*std::get<typename Row::Number>(row.field) =
            QM_integerForKey(d, row.key, row.number);
        break;
      case QMConfigKind::kJSONText:
        fields.*std::get<typename Row::Dictionary>(row.field) =
            QMConfigJSONObjectForKey(d, row.key);
        break;
      case QMConfigKind::kSet:
        if (const auto* flag = std::get_if<typename Row::Flag>(&row.field))
          fields.** flag = row.number != 0;
        else
          fields.*std::get<typename Row::Text>(row.field) = std::string(row.text);
        break;
      case QMConfigKind::kNotRead:
        break;
    }
  }
  return fields;
}

template <class Fields>
std::string QMConfigDescribe(const char* name, const Fields& fields, QMConfigTable<Fields> table) {
  std::string out(name);
  out += '{';
  bool first = true;
  for (const QMConfigRow<Fields>& row : table) {
    if (!first) out += ' ';
    first = false;
    out += row.property;
    out += '=';
    const bool secret = QMConfigIsSecret(row.property);
    std::visit([&](auto member) { out += QMConfigPrint(fields.*member, secret); }, row.field);
  }
  out += '}';
  return out;
}

#endif  // QMWINDOW_SRC_QMCONFIGREADER_H
