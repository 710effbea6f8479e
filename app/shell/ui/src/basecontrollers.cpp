#include "shellui/basecontrollers.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "shellmodel/shelllog.h"

namespace {
std::atomic<bool> g_onMasterView{false};
}

NimboPadViewController::NimboPadViewController() : alive_(std::make_shared<bool>(true)) {}

NimboPadViewController::~NimboPadViewController() {
  alive_.reset();
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

bool NimboPadViewController::getIsOnMasterView() { return g_onMasterView.load(); }
void NimboPadViewController::setIsOnMasterView(bool onMasterView) { g_onMasterView.store(onMasterView); }

std::string NimboPadViewController::className() const {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name != nullptr ? name : typeid(*this).name();
  std::free(name);
  return out;
}

void NimboPadViewController::setModelCallback() { isSetModelCallback_ = true; }

void NimboPadViewController::freshUIByLanguage() {
  ShellLog("%s需要重写－(void)freshUIByLanguage:(NSString *)language", className().c_str());
}

void ShellOnMain(std::weak_ptr<bool> token, std::function<void()> fn) {
  foundation::Queue::main().async([token, fn = std::move(fn)] {
    if (token.lock()) fn();
  });
}
