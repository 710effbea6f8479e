/*
 * Looks up texts by key directly, through a local wrapper and through one from the included
 * header.
 */
#include "demo_internal.h"

namespace {
std::string localText(const std::string& key) {
  return QMBundleText(key);
}
}  // namespace

void show(bool a) {
  label(QMBundleText("BOTH"));
  label(text(a ? "ONLY_EN" : "BOTH"));
  label(localText("NOWHERE"));
  // text("IN_A_COMMENT") is no lookup.
  label(value.text("NOT_A_LOOKUP"));
  label(QMBundleText(rowKey));
}
