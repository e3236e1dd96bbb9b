#include "ui/win32/RestoreWorker.h"

#include "restore/win32/RestoreService.h"

#include <memory>

namespace ui {
namespace {

struct RestoreJob {
  HWND window;
  restore::RestorePointKind kind;
  std::wstring description;
};

DWORD WINAPI RunRestoreJob(void* parameter) noexcept {
  const std::unique_ptr<RestoreJob> job(static_cast<RestoreJob*>(parameter));
  bool accepted = false;
  {
    const Kelmor::ComApartment com(COINIT_MULTITHREADED);
    accepted = restore::CreateRestorePoint(job->kind, job->description);
  }
  PostToWindowUntilDelivered(job->window, kMsgRestoreFinished, accepted ? 1 : 0);
  return 0;
}

}  // namespace

bool RestoreWorker::Start(HWND window, restore::RestorePointKind kind,
                          const std::wstring& description) {
  auto job = std::make_unique<RestoreJob>(RestoreJob{window, kind, description});
  thread_.reset(CreateThread(nullptr, 0, RunRestoreJob, job.get(), 0, nullptr));
  if (!thread_) return false;
  job.release();  // the thread owns it now
  return true;
}

void RestoreWorker::Finish() {
  if (!thread_) return;
  WaitForSingleObject(thread_.get(), INFINITE);
  thread_.reset();
}

}  // namespace ui
