// The projection facade the application holds: one process-wide projector,
// created with the service URL table and two callbacks, started with a JSON
// request, stopped, destroyed.
//
// Callbacks take (code, text). eventCallback receives the projection events
// on engine threads and on the thread inside StartProjector or StopProjector,
// so it must not block and must hop to its own thread before touching a
// window; it must not call back into the facade from inside. logCallback is
// never called in this program. An empty callback is never called.
//
// Thread safety: CreateProjector and DestroyProjector from one thread (the
// application's); StartProjector and StopProjector from the application's
// thread, never from inside a callback.
#ifndef ENGINE_PROJECTOR_H
#define ENGINE_PROJECTOR_H

#include <functional>
#include <map>
#include <string>

namespace qmp {

using ProjectorCallback = std::function<void(int code, const std::string& text)>;
using ProjectorUrlTable = std::map<int, std::string>;

class QMProjector {
 public:
  // True once the request was handled; false when it does not read (logged,
  // nothing started).
  virtual bool StartProjector(const std::string& request) = 0;
  // Always 0.
  virtual int StopProjector() = 0;
  virtual ~QMProjector() = default;
};

class ProjectorManager;

class QMProjecotrImpl final : public QMProjector {
 public:
  QMProjecotrImpl(const ProjectorUrlTable& urls, ProjectorCallback logCallback,
                  ProjectorCallback eventCallback);
  ~QMProjecotrImpl() override;
  QMProjecotrImpl(const QMProjecotrImpl&) = delete;
  QMProjecotrImpl& operator=(const QMProjecotrImpl&) = delete;

  bool StartProjector(const std::string& request) override;
  int StopProjector() override;

  // For tests.
  ProjectorManager* manager() { return manager_; }

 private:
  ProjectorManager* manager_;
};

// The process-wide projector: made by the first call, returned unchanged
// (arguments ignored) by later calls until DestroyProjector.
QMProjector* CreateProjector(const ProjectorUrlTable& urls, ProjectorCallback logCallback,
                             ProjectorCallback eventCallback);
// Deletes the process-wide projector, if any.
void DestroyProjector();

}  // namespace qmp

#endif  // ENGINE_PROJECTOR_H
