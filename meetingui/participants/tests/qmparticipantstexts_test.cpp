// The library's text tables as the bundle holds them: the Chinese table of
// each has every key of the English one, and speaks Chinese, but for the
// few texts both languages write alike.
#include <gtest/gtest.h>

#include <QFile>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "qmparticipants/qmparticipantstexts.h"
#include "qmsdk/qmbundlebridge.h"

namespace {

std::map<std::string, std::string> tableOf(const std::string& language, const std::string& name) {
  QFile file(QString::fromStdString(":/quenta.QenMeetingUISDK/" + language + ".lproj/" + name + ".json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << language << " " << name;
  const nlohmann::json table = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
  std::map<std::string, std::string> out;
  if (!table.is_object()) return out;
  for (auto it = table.begin(); it != table.end(); ++it)
    if (it.value().is_string()) out[it.key()] = it.value().get<std::string>();
  return out;
}

bool hasLetters(const std::string& text) {
  size_t run = 0;
  for (char c : text) {
    run = ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ? run + 1 : 0;
    if (run >= 3) return true;
  }
  return false;
}

TEST(TextTables, TheChineseTablesHaveEveryKeyAndSpeakChinese) {
  QMParticipantsBundle();  // registers the bundle's resources
  struct Table {
    const char* name;
    std::set<std::string> alike;  // written the same in both languages
  };
  const Table tables[] = {
      {"QMParticipants", {}},
      {"QMViews", {"MEETING_SETTING_BEAUTY_BADGE"}},
      {"Localizable", {}},
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(t.name);
    const auto en = tableOf("en", t.name);
    const auto zh = tableOf("zh-Hans", t.name);
    ASSERT_FALSE(en.empty());
    for (const auto& [key, english] : en) {
      const auto found = zh.find(key);
      if (found == zh.end()) {
        ADD_FAILURE() << key << " has no Chinese text";
        continue;
      }
      if (t.alike.count(key) != 0) continue;
      EXPECT_FALSE(found->second == english && hasLetters(english)) << key << " is English: " << english;
    }
  }
}

}  // namespace
