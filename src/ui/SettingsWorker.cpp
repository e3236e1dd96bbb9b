#include "ui/SettingsWorker.h"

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
  if (job.work == Work::Save) {
    const settings::Outcome<> saved = SaveAutoRunData(job.path, job.kind, job.description);
    job.failed = !saved;
    if (!saved) job.message = saved.error().message();
    return;
  }
  const settings::Outcome<AutoRunFile> file = AutoRunFile::Open(job.path);
  job.failed = !file;
  if (!file) {
    job.message = file.error().message();
    return;
  }
  job.kind = file->ReadKind(job.kind);
  job.description = file->ReadDescription(job.description);
}

SettingsWorker::~SettingsWorker() {
  if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
}

bool SettingsWorker::Start(Job job) {
  job_ = std::make_unique<Job>(std::move(job));
  thread_.reset(CreateThread(nullptr, 0, RunSettingsJob, job_.get(), 0, nullptr));
  if (!thread_) job_.reset();
  return static_cast<bool>(thread_);
}

SettingsWorker::Job SettingsWorker::Finish() {
  WaitForSingleObject(thread_.get(), INFINITE);
  thread_.reset();
  Job job = std::move(*job_);
  job_.reset();
  return job;
}

}  // namespace ui
