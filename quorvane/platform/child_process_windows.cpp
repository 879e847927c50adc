// Windows implementation of ChildProcess: the child runs in a job object
// that caps its memory and kills it when this process ends, at the priority
// of this process, and inherits only its two pipe handles. A file is passed by
// duplicating its handle into the child, whose value the child is told.

#define NOMINMAX
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "quorvane/platform/child_process.h"
#include "quorvane/platform/os_error.h"
#include "quorvane/platform/platform.h"
#include "quorvane/platform/windows_handle.h"

namespace quorvane::platform {

namespace {

void close_quietly(HANDLE& h) {
  if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  h = nullptr;
}

// One argument quoted for CommandLineToArgvW.
std::wstring quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

struct ChildProcess::Impl {
  // Also when the constructor fails part way: what was made is closed.
  ~Impl() {
    close_quietly(to_child);
    close_quietly(from_child);
    close_quietly(process);
    close_quietly(job);
  }
  HANDLE process = nullptr;
  HANDLE job = nullptr;
  HANDLE to_child = nullptr;
  HANDLE from_child = nullptr;
  DWORD pid = 0;
};

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, const ChildOptions& options)
    : impl_(std::make_unique<Impl>()) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  impl_->job = ::CreateJobObjectW(nullptr, nullptr);
  if (impl_->job == nullptr) throw_last_error(program);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (options.memory_cap_bytes > 0) {
    limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(options.memory_cap_bytes);
  }
  if (!::SetInformationJobObject(impl_->job, JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
    throw_last_error(program);
  }

  // The child's ends of its pipes and of its error output are closed here
  // once the child has them, or when starting it fails.
  HANDLE in = nullptr;
  if (!::CreatePipe(&in, &impl_->to_child, &inheritable, 0)) throw_last_error(program);
  const Handle child_in(in);
  HANDLE out = nullptr;
  if (!::CreatePipe(&impl_->from_child, &out, &inheritable, 0)) throw_last_error(program);
  const Handle child_out(out);
  // Only the child's ends are inherited, and only by this child.
  ::SetHandleInformation(impl_->to_child, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(impl_->from_child, HANDLE_FLAG_INHERIT, 0);
  const Handle null_out(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inheritable,
                                      OPEN_EXISTING, 0, nullptr));

  SIZE_T attribute_size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
  std::string attribute_storage(attribute_size, '\0');
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_storage.data());
  HANDLE inherited[3] = {child_in.get(), child_out.get(), null_out.get()};
  const DWORD inherited_count = null_out.valid() ? 3 : 2;
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size) ||
      !::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   inherited_count * sizeof(HANDLE), nullptr, nullptr)) {
    throw_last_error(program);
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = child_in.get();
  startup.StartupInfo.hStdOutput = child_out.get();
  startup.StartupInfo.hStdError = null_out.valid() ? null_out.get() : child_out.get();
  startup.lpAttributeList = attributes;

  std::wstring command = quoted(program.native());
  for (const std::string& arg : arguments) command += L" " + quoted(utf8_to_path(arg).native());
  PROCESS_INFORMATION info{};
  const BOOL started =
      ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                       CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                       nullptr, &startup.StartupInfo, &info);
  const DWORD error = ::GetLastError();
  ::DeleteProcThreadAttributeList(attributes);
  if (!started) {
    ::SetLastError(error);
    throw_last_error(program);
  }
  // In the job before it runs a single instruction; a child the job cannot
  // hold (no memory cap, not ended with this process) never runs.
  if (!::AssignProcessToJobObject(impl_->job, info.hProcess)) {
    const DWORD assign_error = ::GetLastError();
    ::TerminateProcess(info.hProcess, 1);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    ::SetLastError(assign_error);
    throw_last_error(program);
  }
  ::ResumeThread(info.hThread);
  ::CloseHandle(info.hThread);
  impl_->process = info.hProcess;
  impl_->pid = info.dwProcessId;
}

ChildProcess::~ChildProcess() { kill(); }

bool ChildProcess::write_all(std::string_view bytes, std::string_view more) {
  for (std::string_view part : {bytes, more}) {
    size_t done = 0;
    while (done < part.size()) {
      if (impl_->to_child == nullptr) return false;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(part.size() - done, 1 << 20));
      DWORD written = 0;
      if (!::WriteFile(impl_->to_child, part.data() + done, chunk, &written, nullptr)) {
        return false;
      }
      done += written;
    }
  }
  return true;
}

std::optional<uint64_t> ChildProcess::pass_file(const ReadOnlyFile& file) {
  if (impl_->process == nullptr) return std::nullopt;
  // Read access only and not inheritable, whatever the handle here allows;
  // it lives in the child until the child closes it or ends.
  HANDLE in_child = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), file.native_handle(), impl_->process, &in_child,
                         FILE_GENERIC_READ, FALSE, 0)) {
    return std::nullopt;
  }
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(in_child));
}

namespace {

// Ends the child when the deadline of a read passes; the blocked read then
// returns as the child's end of the pipe closes.
struct DeadlineTimer {
  HANDLE process;
  volatile LONG fired = 0;
  PTP_TIMER timer = nullptr;

  static void CALLBACK on_deadline(PTP_CALLBACK_INSTANCE, void* context, PTP_TIMER) {
    auto* self = static_cast<DeadlineTimer*>(context);
    ::InterlockedExchange(&self->fired, 1);
    ::TerminateProcess(self->process, 1);
  }

  DeadlineTimer(HANDLE child, ChildProcess::Clock::time_point deadline) : process(child) {
    timer = ::CreateThreadpoolTimer(&DeadlineTimer::on_deadline, this, nullptr);
    if (timer == nullptr) return;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - ChildProcess::Clock::now());
    // A relative due time, in negative 100-nanosecond units.
    const LONGLONG due = -std::max<LONGLONG>(wait.count(), 0) * 10000;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(due & 0xFFFFFFFF);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(due) >> 32);
    ::SetThreadpoolTimer(timer, &ft, 0, 0);
  }
  ~DeadlineTimer() {
    if (timer == nullptr) return;
    ::SetThreadpoolTimer(timer, nullptr, 0, 0);
    ::WaitForThreadpoolTimerCallbacks(timer, TRUE);
    ::CloseThreadpoolTimer(timer);
  }
};

}  // namespace

ChildProcess::ReadStatus ChildProcess::read_exact(char* out, size_t size,
                                                  Clock::time_point deadline) {
  if (Clock::now() >= deadline) return ReadStatus::kTimedOut;
  DeadlineTimer timer(impl_->process, deadline);
  // Without its timer a read could wait for ever: the child is ended and
  // the read fails as for a child that ended.
  if (timer.timer == nullptr) {
    terminate();
    return ReadStatus::kClosed;
  }
  size_t done = 0;
  while (done < size) {
    if (impl_->from_child == nullptr) return ReadStatus::kClosed;
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1 << 20));
    if (!::ReadFile(impl_->from_child, out + done, want, &got, nullptr) || got == 0) {
      return timer.fired ? ReadStatus::kTimedOut : ReadStatus::kClosed;
    }
    done += got;
  }
  return ReadStatus::kOk;
}

void ChildProcess::kill() {
  close_quietly(impl_->to_child);
  close_quietly(impl_->from_child);
  if (impl_->process != nullptr) {
    ::TerminateProcess(impl_->process, 1);
    ::WaitForSingleObject(impl_->process, INFINITE);
  }
  close_quietly(impl_->process);
  close_quietly(impl_->job);
}

void ChildProcess::terminate() {
  if (impl_->process != nullptr) ::TerminateProcess(impl_->process, 1);
}

std::optional<int> ChildProcess::wait_for_exit(Clock::time_point deadline) {
  if (impl_->process == nullptr) return std::nullopt;
  const auto wait =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (::WaitForSingleObject(impl_->process, static_cast<DWORD>(std::max<long long>(wait, 0))) !=
      WAIT_OBJECT_0) {
    ::TerminateProcess(impl_->process, 1);
    ::WaitForSingleObject(impl_->process, INFINITE);
    return std::nullopt;
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(impl_->process, &code)) return std::nullopt;
  return static_cast<int>(code);
}

bool ChildProcess::running() {
  return impl_->process != nullptr && ::WaitForSingleObject(impl_->process, 0) == WAIT_TIMEOUT;
}

int64_t ChildProcess::id() const { return impl_->pid; }

std::unique_ptr<ReadOnlyFile> receive_passed_file(uint64_t value,
                                                  const std::filesystem::path& path) {
  // The value is a handle in this process only if the parent made it so: one
  // that names no handle, or a standard handle (adopting it would close it),
  // is refused.
  // Windows ignores the two low bits of a handle value, so a value that is
  // not a multiple of four would name the handle below it: only the exact
  // value the parent made is taken.
  const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
  if (value == 0 || (value & 3) != 0 ||
      static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)) != value ||
      handle == INVALID_HANDLE_VALUE || handle == ::GetStdHandle(STD_INPUT_HANDLE) ||
      handle == ::GetStdHandle(STD_OUTPUT_HANDLE) || handle == ::GetStdHandle(STD_ERROR_HANDLE)) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    throw_last_error(path);
  }
  return ReadOnlyFile::adopt(handle, path);
}

void settle_child_process() {}

void use_binary_standard_streams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace quorvane::platform
