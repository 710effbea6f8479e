#include "isv_passes.h"

#include "mtisvinner.h"

namespace isvtest {

namespace {
CMtIsvIns* Ins() { return static_cast<CMtIsvIns*>(MtIsvApp().GetInstance(1)); }
}  // namespace

bool InsExists() { return Ins() != nullptr; }

u32 Handled() {
  CMtIsvIns* pcIns = Ins();
  return pcIns != nullptr ? pcIns->Handled() : 0;
}

}  // namespace isvtest
