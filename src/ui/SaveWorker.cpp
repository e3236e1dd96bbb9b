#include "ui/SaveWorker.h"

#include "ui/AutoRunData.h"

namespace ui {

namespace {

DWORD WINAPI RunSaveJob(void* parameter) noexcept {
  auto& job = *static_cast<SaveWorker::Job*>(parameter);
  const settings::Outcome<> saved = SaveAutoRunData(job.path, job.kind, job.description);
  if (!saved) {
    job.outcome.failed = true;
    job.outcome.message = saved.error().message();
  }
  PostToWindowUntilDelivered(job.window, kMsgSaveFinished, 0);
  return 0;
}

}  // namespace

SaveWorker::~SaveWorker() {
  if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
}

bool SaveWorker::Start(HWND window, std::u16string path, restore::RestorePointKind kind,
                       std::u16string description) {
  job_ = std::make_unique<Job>(Job{window, std::move(path), kind, std::move(description), Outcome{}});
  thread_.reset(CreateThread(nullptr, 0, RunSaveJob, job_.get(), 0, nullptr));
  if (!thread_) job_.reset();
  return static_cast<bool>(thread_);
}

SaveWorker::Outcome SaveWorker::Finish() {
  if (!thread_) return Outcome{};
  WaitForSingleObject(thread_.get(), INFINITE);
  thread_.reset();
  Outcome outcome = std::move(job_->outcome);
  job_.reset();
  return outcome;
}

}  // namespace ui
