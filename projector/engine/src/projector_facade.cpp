/*
 * Exposes the engine as one process-wide object that forwards to the ProjectorManager it owns.
 * CreateProjector returns the same object until DestroyProjector is called, and ignores its
 * arguments while one exists.
 */
#include "engine/projector.h"

#include <mutex>

#include "engine/projector_manager.h"

namespace qmp {

namespace {
std::mutex& FacadeMutex() {
  static std::mutex mu;
  return mu;
}
// REQUIRES: FacadeMutex held. Returned by reference so that callers can replace the pointer.
QMProjecotrImpl*& Current() {
  static QMProjecotrImpl* current = nullptr;
  return current;
}
}  // namespace

QMProjecotrImpl::QMProjecotrImpl(const ProjectorUrlTable& urls, ProjectorCallback logCallback,
                                 ProjectorCallback eventCallback)
    : manager_(new ProjectorManager(urls, std::move(logCallback), std::move(eventCallback))) {}

QMProjecotrImpl::~QMProjecotrImpl() { delete manager_; }

bool QMProjecotrImpl::StartProjector(const std::string& request) {
  return manager_->StartProjector(request);
}

int QMProjecotrImpl::StopProjector() { return manager_->StopProjector(); }

QMProjector* CreateProjector(const ProjectorUrlTable& urls, ProjectorCallback logCallback,
                             ProjectorCallback eventCallback) {
  std::lock_guard<std::mutex> lock(FacadeMutex());
  if (Current() == nullptr) {
    Current() = new QMProjecotrImpl(urls, std::move(logCallback), std::move(eventCallback));
  }
  return Current();
}

void DestroyProjector() {
  QMProjecotrImpl* doomed;
  {
    std::lock_guard<std::mutex> lock(FacadeMutex());
    doomed = Current();
    Current() = nullptr;
  }
  // Deleted outside the mutex: the manager's destructor may raise events, and a callback that
  // called the facade would otherwise deadlock.
  delete doomed;
}

}  // namespace qmp
