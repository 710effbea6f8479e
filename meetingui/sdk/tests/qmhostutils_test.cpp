// Host and device figures read under a temporary root, the address,
// JSON texts, the picture crop, closing the window, the command runner and
// the text tests.
#include "qmsdk/qmhostutils.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <cmath>
#include <thread>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "foundationtest/run_loop.h"
#include "nimbotest/temp_dir.h"
#include "qmhostfacts.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmdeviceinfoutils.h"
#include "qmsdk/qmhostapplication.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmsdktest/sdk_log.h"

namespace {

class HostFiles : public ::testing::Test {
 protected:
  void SetUp() override { QMHostUtils::setRootPath(root_.path()); }
  void TearDown() override { QMHostUtils::setRootPath(""); }
  nimbotest::TempDir root_;
};

TEST_F(HostFiles, OsVersionJoinsLinuxAndTheReleaseWithTwoBlanks) {
  EXPECT_EQ(QMHostUtils::osVersion(), "Linux  ");
  root_.Write("etc/os-release", "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n");
  EXPECT_EQ(QMHostUtils::osVersion(), "Linux  12");
}

TEST_F(HostFiles, AppVersionIsTheHostsWhenSetElseTheLibrarysOwn) {
  EXPECT_EQ(QMHostUtils::appVersion(), QMHostApplication::libraryVersion());
  EXPECT_FALSE(QMHostApplication::libraryVersion().empty());
  QMHostApplication::setVersion(std::string("5.2.1"));
  EXPECT_EQ(QMHostUtils::appVersion(), "5.2.1");
  QMHostApplication::setVersion(std::nullopt);
}

TEST_F(HostFiles, BatteryLevelIsTheFirstBatterysCapacityElseAHundred) {
  const struct {
    std::vector<std::pair<std::string, std::string>> files;
    int level;
  } kRows[] = {
      {{}, 100},
      {{{"AC/type", "Mains\n"}, {"AC/online", "1\n"}}, 100},
      {{{"AC/type", "Mains\n"}, {"BAT0/type", "Battery\n"}, {"BAT0/capacity", "57\n"}}, 57},
      {{{"BAT1/type", "Battery\n"},
        {"BAT1/capacity", "42\n"},
        {"BAT0/type", "Battery\n"},
        {"BAT0/capacity", "80\n"}},
       80},
      {{{"BAT0/type", "Battery\n"}, {"BAT0/capacity", "0\n"}}, 0},
      {{{"BAT0/type", "Battery\n"}, {"BAT0/capacity", "150\n"}}, 100},
      {{{"BAT0/type", "Battery\n"},
        {"BAT0/capacity", "full\n"},
        {"BAT1/type", "Battery\n"},
        {"BAT1/capacity", "9"}},
       9},
      {{{"BAT0/type", "Battery\n"}}, 100},
  };
  for (const auto& r : kRows) {
    nimbotest::TempDir root;
    QMHostUtils::setRootPath(root.path());
    for (const auto& [name, content] : r.files)
      root.Write("sys/class/power_supply/" + name, content);
    EXPECT_EQ(QMHostUtils::systemBatteryLevel(), r.level) << r.files.size();
  }
}

constexpr char kRouteHead[] =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST_F(HostFiles, WiFiInterfaceIsTheDefaultRoutesHardwareAddress) {
  const struct {
    const char* iface;    // of the default route; null: no route file
    const char* address;  // its address file; null: none
    std::optional<std::string> result;
  } kRows[] = {
      {"eth0", "AA:bb:CC:00:11:22\n", "aa:bb:cc:00:11:22"},
      {"eth0", "00:00:00:00:00:00\n", std::nullopt},
      {"eth0", "aa:bb:cc:00:11\n", std::nullopt},
      {"eth0", "aa-bb-cc-00-11-22\n", std::nullopt},
      {"eth0", nullptr, std::nullopt},
      {"..", "aa:bb:cc:00:11:22\n", std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& r : kRows) {
    nimbotest::TempDir root;
    QMHostUtils::setRootPath(root.path());
    if (r.iface != nullptr)
      root.Write("proc/net/route",
                 std::string(kRouteHead) + r.iface +
                     "\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
    if (r.address != nullptr)
      root.Write(std::string("sys/class/net/") + r.iface + "/address", r.address);
    EXPECT_EQ(QMHostUtils::wiFiInterface(), r.result) << (r.address ? r.address : "-");
  }
}

TEST(HostAddress, ThisComputersAddressIsDottedDecimal) {
  in_addr parsed{};
  EXPECT_EQ(inet_pton(AF_INET, QMHostUtils::ipAddress().c_str(), &parsed), 1);
}

TEST_F(HostFiles, ProcessorFiguresComeFromProcStatAndCpufreqInHertz) {
  EXPECT_EQ(QMDeviceInfoUtils::getCPUCount(), std::thread::hardware_concurrency());
  EXPECT_TRUE(QMDeviceInfoUtils::getPerCPUUsage().empty());
  EXPECT_EQ(QMDeviceInfoUtils::getCPUUsage(), -1);
  EXPECT_EQ(QMDeviceInfoUtils::cpuMaxFrequency(), 0);
  EXPECT_EQ(QMDeviceInfoUtils::cpuFrequency(), 0);

  root_.Write("proc/stat",
              "cpu  30 10 20 140 0 0 0 0 0 0\n"
              "cpu0 30 10 20 40 7 0 0 0 0 0\n"
              "cpu1 0 0 0 100 0 0 0 0 0 0\n"
              "cpu2 1 2\n"
              "cpux 1 2 3 4\n"
              "intr 1 2 3\n");
  root_.Write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3600000\n");
  root_.Write("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "2400000\n");
  EXPECT_EQ(QMDeviceInfoUtils::getCPUCount(), 2u);
  const std::vector<float> usage = QMDeviceInfoUtils::getPerCPUUsage();
  ASSERT_EQ(usage.size(), 2u);
  EXPECT_FLOAT_EQ(usage[0], 0.6f);
  EXPECT_FLOAT_EQ(usage[1], 0.0f);
  EXPECT_FLOAT_EQ(QMDeviceInfoUtils::getCPUUsage(), 0.6f);
  // One figure, the processor's, under both names.
  EXPECT_EQ(QMDeviceInfoUtils::cpuMaxFrequency(), 3600000000LL);
  EXPECT_FLOAT_EQ(QMDeviceInfoUtils::cpuFrequency(), 3.6e9f);
  EXPECT_EQ(QMDeviceInfoUtils::busFrequency(), 0) << "Linux gives none";
  EXPECT_EQ(QMDeviceInfoUtils::sysInfo(99), 0);

  root_.Write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "5000000\n");
  EXPECT_FLOAT_EQ(QMDeviceInfoUtils::cpuFrequency(), 4294967295.0f) << "held, not wrapped";
  EXPECT_EQ(QMDeviceInfoUtils::cpuMaxFrequency(), 5000000000LL);
  root_.Write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "fast\n");
  EXPECT_EQ(QMDeviceInfoUtils::cpuMaxFrequency(), 0);
}

// Without a cpufreq driver (virtual machines) the clock of the first
// processor in /proc/cpuinfo.
TEST_F(HostFiles, WithoutCpufreqTheFrequencyIsCpuinfosFirstClock) {
  const struct {
    const char* cpuinfo;
    int64_t hz;
  } kRows[] = {
      {"processor\t: 0\nmodel name\t: AMD EPYC\ncpu MHz\t\t: 2596.122\n"
       "processor\t: 1\ncpu MHz\t\t: 1800.000\n",
       2596122000LL},
      {"cpu MHz\t\t: 3000\n", 3000000000LL},
      {"cpu MHz : 0.5\n", 0},
      {"cpu MHz\t\t: fast\ncpu MHz\t\t: 2000.000\n", 0},
      {"cpu MHz\t\t: 1234.5678901\n", 1234567890LL},
      {"model name\t: ARM\nBogoMIPS\t: 50.00\n", 0},
      {"", 0},
  };
  for (const auto& r : kRows) {
    root_.Write("proc/cpuinfo", r.cpuinfo);
    EXPECT_EQ(QMDeviceInfoUtils::cpuMaxFrequency(), r.hz) << r.cpuinfo;
    EXPECT_FLOAT_EQ(QMDeviceInfoUtils::cpuFrequency(), static_cast<float>(r.hz)) << r.cpuinfo;
  }
  // cpufreq first.
  root_.Write("proc/cpuinfo", "cpu MHz\t\t: 2596.122\n");
  root_.Write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3600000\n");
  EXPECT_EQ(QMDeviceInfoUtils::cpuMaxFrequency(), 3600000000LL);
}

TEST(HostPrimaryInterface, TheDefaultRoutesElseTheFirstUpNonLoopbackWithAnAddress) {
  auto at = [](const char* name, bool up, bool loopback) {
    foundation::Ipv4Address a;
    a.name = name;
    a.up = up;
    a.loopback = loopback;
    a.address = htonl(0x0A000001);
    return a;
  };
  const std::vector<foundation::Ipv4Address> list = {at("lo", true, true), at("wlan0", false, false),
                                                     at("eth1", true, false), at("eth2", true, false)};
  EXPECT_EQ(qmhost::primaryInterface(std::string("eth0"), list), "eth0");
  EXPECT_EQ(qmhost::primaryInterface(std::nullopt, list), "eth1");
  EXPECT_EQ(qmhost::primaryInterface(std::nullopt, {at("lo", true, true)}), std::nullopt);
  EXPECT_EQ(qmhost::primaryInterface(std::nullopt, {}), std::nullopt);
}

// The machine's own files, where it has them: sysfs reports a page for
// each, whatever it holds.
class HostRealFiles : public ::testing::Test {
 protected:
  void SetUp() override { QMHostUtils::setRootPath(""); }
  static std::optional<std::string> Read(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(HostRealFiles, TheHardwareAddressIsThePrimaryInterfacesAsTheKernelGivesIt) {
  const std::optional<std::string> route = Read("/proc/net/route");
  const std::optional<std::string> name = qmhost::primaryInterface(
      route ? foundation::defaultRouteInterface(*route) : std::nullopt, foundation::ipv4Addresses());
  if (!name) GTEST_SKIP() << "no default route and no interface up beyond loopback";
  // The packet socket's view of the interface, apart from sysfs.
  std::string expected;
  ifaddrs* list = nullptr;
  ASSERT_EQ(getifaddrs(&list), 0);
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_PACKET || *name != i->ifa_name) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
    if (ll->sll_halen != 6) continue;
    char text[18];
    snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", ll->sll_addr[0], ll->sll_addr[1],
             ll->sll_addr[2], ll->sll_addr[3], ll->sll_addr[4], ll->sll_addr[5]);
    expected = text;
  }
  freeifaddrs(list);
  if (expected.empty() || expected == "00:00:00:00:00:00")
    GTEST_SKIP() << *name << " has no six-byte hardware address";
  EXPECT_EQ(QMHostUtils::wiFiInterface(), expected) << *name;
}

TEST_F(HostRealFiles, TheBatteryLevelIsTheKernelsCapacity) {
  std::optional<std::string> capacity;
  if (DIR* d = opendir("/sys/class/power_supply")) {
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      const std::optional<std::string> type = Read("/sys/class/power_supply/" + n + "/type");
      if (!type || type->rfind("Battery", 0) != 0) continue;
      capacity = Read("/sys/class/power_supply/" + n + "/capacity");
      break;
    }
  }
  if (!capacity) GTEST_SKIP() << "this machine has no battery";
  EXPECT_EQ(QMHostUtils::systemBatteryLevel(), std::stoi(*capacity));
}

TEST_F(HostRealFiles, TheProcessorFrequencyIsTheKernelsFigure) {
  int64_t expected = 0;
  if (const std::optional<std::string> kHz =
          Read("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")) {
    expected = std::stoll(*kHz) * 1000;
  } else if (const std::optional<std::string> cpuinfo = Read("/proc/cpuinfo")) {
    const size_t at = cpuinfo->find("cpu MHz");
    if (at != std::string::npos)
      expected = std::llround(std::stod(cpuinfo->substr(cpuinfo->find(':', at) + 1)) * 1e6);
  }
  if (expected == 0) GTEST_SKIP() << "neither cpufreq nor /proc/cpuinfo gives a clock here";
  EXPECT_NEAR(static_cast<double>(QMDeviceInfoUtils::cpuMaxFrequency()), static_cast<double>(expected),
              1000.0);
  EXPECT_GT(QMDeviceInfoUtils::cpuFrequency(), 0.0f);
}

TEST(HostJson, TextsKeepBlanksInStringsAndRefuseWhatIsNoObject) {
  qmsdktest::SdkLog log;
  const nlohmann::json object = {{"a b", "c  d"}, {"n", {1, 2}}};
  EXPECT_EQ(QMHostUtils::convertToJsonData(object), R"({"a b":"c  d","n":[1,2]})");
  EXPECT_EQ(QMHostUtils::objectToJson(object), R"({"a b":"c  d","n":[1,2]})");
  EXPECT_FALSE(QMHostUtils::objectToJson(std::nullopt));
  EXPECT_FALSE(QMHostUtils::convertToJsonData(nlohmann::json{{"bad", "\xff"}}));

  EXPECT_EQ(QMHostUtils::dictionaryWithJsonString(std::string(R"({"k": "v w"})")),
            (nlohmann::json{{"k", "v w"}}));
  EXPECT_EQ(QMHostUtils::dictionaryWithJsonString(std::string("[1]")), nlohmann::json::array({1}));
  EXPECT_FALSE(QMHostUtils::dictionaryWithJsonString(std::nullopt));
  log.clear();
  EXPECT_FALSE(QMHostUtils::dictionaryWithJsonString(std::string("{nope")));
  EXPECT_FALSE(QMHostUtils::dictionaryWithJsonString(std::string("5")));
  EXPECT_EQ(log.settledCount("json解析失败："), 2u);
}

TEST(HostImage, ResizeCropsTheMiddleWithTheTargetsProportions) {
  const struct {
    QSize source, target;
    QRect crop;
  } kRows[] = {
      {{400, 200}, {100, 100}, {100, 0, 200, 200}}, {{200, 400}, {100, 100}, {0, 100, 200, 200}},
      {{300, 300}, {100, 50}, {0, 75, 300, 150}},   {{101, 100}, {100, 100}, {0, 0, 100, 100}},
      {{100, 100}, {400, 200}, {0, 25, 100, 50}},   {{0, 100}, {10, 10}, {}},
  };
  for (const auto& r : kRows)
    EXPECT_EQ(QMHostUtils::resizeCrop(r.source, r.target), r.crop) << r.source.width();

  QImage thirds(300, 100, QImage::Format_RGB32);
  for (int x = 0; x < 300; ++x)
    for (int y = 0; y < 100; ++y)
      thirds.setPixel(x, y,
                      x < 100   ? qRgb(255, 0, 0)
                      : x < 200 ? qRgb(0, 255, 0)
                                : qRgb(0, 0, 255));
  const QImage out = QMHostUtils::resizeImage(thirds, QSize(50, 50));
  ASSERT_EQ(out.size(), QSize(50, 50));
  for (const QPoint p : {QPoint(0, 0), QPoint(49, 49), QPoint(25, 25)})
    EXPECT_EQ(QColor(out.pixel(p)), QColor(0, 255, 0));
  EXPECT_TRUE(QMHostUtils::resizeImage(QImage(), QSize(5, 5)).isNull());
  EXPECT_TRUE(QMHostUtils::resizeImage(thirds, QSize(0, 5)).isNull());
}

TEST(HostClose, CloseAppPostsOnTheMainThread) {
  foundationtest::TestRunLoop loop;
  std::atomic<int> posts{0};
  std::atomic<bool> onMain{true};
  int owner = 0;
  foundation::NotificationCenter::defaultCenter().addObserver(
      &owner, qmnotify::kQMHostUtilsCloseAppNotify, [&](const foundation::Notification& n) {
        onMain = onMain && foundation::isMainThread();
        EXPECT_EQ(n.object, nullptr);
        EXPECT_EQ(n.userInfo, nullptr);
        posts++;
      });
  QMClientConfigManager::sharedInstance().setIsStaff(true);
  QMHostUtils::closeApp();
  EXPECT_EQ(posts, 1) << "at once on the main thread";
  std::thread([] { QMHostUtils::closeApp(); }).join();
  EXPECT_EQ(posts, 1) << "queued from elsewhere";
  EXPECT_TRUE(loop.runUntil([&] { return posts == 2; }));
  EXPECT_TRUE(onMain);
  foundation::NotificationCenter::defaultCenter().removeObserver(&owner);
  QMClientConfigManager::sharedInstance().setIsStaff(false);
}

TEST(HostCommand, RunCommandPassesItsArgumentsWithoutAShell) {
  qmsdktest::SdkLog log;
  EXPECT_EQ(QMHostUtils::runCommand({"printf", "%s|%s", "a b; echo no", "$HOME"}),
            "a b; echo no|$HOME");
  EXPECT_EQ(log.settledCount("run command: printf %s|%s a b; echo no $HOME"), 1u);
  EXPECT_EQ(QMHostUtils::runCommand({"/bin/sh", "-c", "echo one; exit 3"}), "one\n")
      << "the output, whatever the status";
  EXPECT_FALSE(QMHostUtils::runCommand({"no-such-program-here"}));
  EXPECT_FALSE(QMHostUtils::runCommand({"/no/such/program"}));
  EXPECT_FALSE(QMHostUtils::runCommand({}));
  EXPECT_FALSE(QMHostUtils::runCommand({"printf", "\\377"})) << "not UTF-8";
}

TEST(HostText, WhiteSpaceIntegerAndEmojiTests) {
  const struct {
    const char* text;
    bool white, positive, emoji;
  } kRows[] = {
      {"", true, false, false},
      {" \t\n\u3000", true, false, false},
      {" a ", false, false, false},
      {"0", false, true, false},
      {"0012", false, true, false},
      {"-1", false, false, false},
      {"1.5", false, false, false},
      {"\u00a9", false, false, true},  // ©
      {"abc", false, false, false},
      {"会议", false, false, false},
      {"ok \U0001F600", false, false, true},  // 😀, a surrogate pair in range
      {"\U0001FA70", false, false, false},    // past U+1F9C0
      {"1\uFE0F\u20E3", false, false, true},  // keycap one: FE0F second
      {"\u2600", false, false, true},         // ☀
      {"\u2B1B", false, false, true},
      {"\u2B08", false, false, false},
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(QMHostUtils::isWhiteSpaceString(r.text), r.white) << r.text;
    EXPECT_EQ(QMHostUtils::isPositiveInteger(r.text), r.positive) << r.text;
    EXPECT_EQ(QMHostUtils::isEmojiCharacter(r.text), r.emoji) << r.text;
  }
  EXPECT_FALSE(QMHostUtils::isPositiveInteger(std::nullopt));
  EXPECT_FALSE(QMHostUtils::isEmojiCharacter(std::nullopt));
  QMHostUtils::removeDockItem("Nimbo");  // nothing to clean on Linux
}

}  // namespace
