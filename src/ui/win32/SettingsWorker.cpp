#include "ui/win32/SettingsWorker.h"

#include "support/win32/StepDeadline.h"
#include "ui/AutoRunData.h"

namespace ui {

namespace {

DWORD WINAPI RunSettingsJob(void* parameter) noexcept {
  auto& job = *static_cast<SettingsWorker::Job*>(parameter);
  SettingsWorker::Do(job);
  PostToWindowUntilDelivered(job.window, kMsgSettingsDone, 0);
  return 0;
}

}  // namespace

void SettingsWorker::Do(Job& job) {
  if (job.work == Work::Finish) {
    // Not reported: the next read or save tries again, and says what stops it.
    settings::SettingsFile::finishInterruptedChange(job.path).ignore();
    return;
  }
  if (job.work == Work::Save) {
    const settings::Outcome<> saved = SaveAutoRunData(job.path, job.kind, job.description);
    job.failed = !saved.has_value();
    if (job.failed) job.message = saved.error().message();
    return;
  }
  const settings::Outcome<AutoRunFile> file = AutoRunFile::open(job.path);
  job.failed = !file.has_value();
  if (job.failed) {
    job.message = file.error().message();
    return;
  }
  job.kind = file->readKind(job.kind);
  job.description = file->readDescription(job.description);
}

SettingsWorker::~SettingsWorker() { Abandon(); }

std::optional<SettingsWorker::Job> SettingsWorker::Start(Job job) {
  job_ = std::make_unique<Job>(std::move(job));
  thread_.reset(CreateThread(nullptr, 0, RunSettingsJob, job_.get(), 0, nullptr));
  if (thread_) return std::nullopt;
  const DWORD error = GetLastError();
  Job failed = std::move(*job_);
  job_.reset();
  failed.failed = true;
  const std::u16string cause = settings::systemCause(error);
  failed.message = (failed.work == Work::Save ? settings::cannotWrite(failed.path, cause)
                                              : settings::cannotOpen(failed.path, cause))
                       .message();
  return failed;
}

bool SettingsWorker::Abandon() {
  if (!thread_) return false;
  // The thread may use the job until the process ends.
  static_cast<void>(job_.release());
  thread_.reset();
  return true;
}

bool SettingsWorker::WaitFor(DWORD milliseconds) const {
  if (!thread_) return true;
  for (DWORD waited = 0; waited < milliseconds; waited += kWatchEveryMs) {
    if (WaitForSingleObject(thread_.get(), kWatchEveryMs) == WAIT_OBJECT_0) return true;
    Kelmor::CancelLateSteps();
  }
  return false;
}

SettingsWorker::Job SettingsWorker::Finish() {
  WaitForSingleObject(thread_.get(), INFINITE);
  thread_.reset();
  Job job = std::move(*job_);
  job_.reset();
  return job;
}

}  // namespace ui
