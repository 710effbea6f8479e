/*
 * Holds the one media engine of the process behind a mutex. Installing replaces it, or removes it
 * when given null; readers get their own shared_ptr, so a replaced engine lives until its last
 * holder lets go.
 */
#include "qmrtc/qmrtcmediaengine.h"

#include <mutex>
#include <utility>

namespace qmrtc {

namespace {

// Never destroyed: framework objects may outlive static destruction.
std::mutex& engineMu() {
  static auto* mu = new std::mutex();
  return *mu;
}

std::shared_ptr<QMRTCMediaEngine>& installedEngine() {
  static auto* engine = new std::shared_ptr<QMRTCMediaEngine>();
  return *engine;
}

}  // namespace

void QMRTCMediaEngine::install(std::shared_ptr<QMRTCMediaEngine> engine) {
  std::lock_guard<std::mutex> lock(engineMu());
  installedEngine() = std::move(engine);
}

std::shared_ptr<QMRTCMediaEngine> QMRTCMediaEngine::current() {
  std::lock_guard<std::mutex> lock(engineMu());
  return installedEngine();
}

}  // namespace qmrtc
