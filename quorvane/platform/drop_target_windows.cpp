// Windows implementation of drop_target: an OLE drop target taking the file
// list (CF_HDROP) that Explorer and other programs drag.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the OLE and shell headers build on it.
#include <ole2.h>
#include <shellapi.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/platform/drop_target.h"
#include "quorvane/platform/platform.h"

namespace quorvane::platform {

namespace {

FORMATETC file_list_format() {
  FORMATETC format{};
  format.cfFormat = CF_HDROP;
  format.dwAspect = DVASPECT_CONTENT;
  format.lindex = -1;
  format.tymed = TYMED_HGLOBAL;
  return format;
}

// The files `data` carries, each UTF-16 name converted once to UTF-8;
// none when it carries no file list.
std::vector<std::string> dropped_files(IDataObject* data) {
  std::vector<std::string> paths;
  FORMATETC format = file_list_format();
  STGMEDIUM medium{};
  if (data == nullptr || FAILED(data->GetData(&format, &medium))) return paths;
  if (auto* drop = static_cast<HDROP>(::GlobalLock(medium.hGlobal))) {
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
      std::wstring name(length + 1, L'\0');
      name.resize(::DragQueryFileW(drop, i, name.data(), length + 1));
      if (!name.empty()) paths.push_back(path_to_utf8(std::filesystem::path(name)));
    }
    ::GlobalUnlock(medium.hGlobal);
  }
  ::ReleaseStgMedium(&medium);
  return paths;
}

// The effect a taken drop reports to its source, of those it allows: a
// copy, or a link when it allows no copy. Never a move: the source must
// not delete what it dragged.
DWORD taken_effect(DWORD allowed) {
  if ((allowed & DROPEFFECT_COPY) != 0) return DROPEFFECT_COPY;
  if ((allowed & DROPEFFECT_LINK) != 0) return DROPEFFECT_LINK;
  return DROPEFFECT_NONE;
}

class FileDropTarget final : public IDropTarget {
 public:
  explicit FileDropTarget(DropHandlers handlers) : handlers_(std::move(handlers)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
      *out = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL point,
                                      DWORD* effect) override {
    FORMATETC format = file_list_format();
    carries_files_ = data != nullptr && data->QueryGetData(&format) == S_OK;
    return answer(point, effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override {
    return answer(point, effect);
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    if (carries_files_ && handlers_.leave) handlers_.leave();
    carries_files_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    if (effect == nullptr) return E_INVALIDARG;
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    if (!carries_files_) return S_OK;
    carries_files_ = false;
    const std::vector<std::string> paths = dropped_files(data);
    if (!paths.empty() && taken_effect(allowed) != DROPEFFECT_NONE && handlers_.drop &&
        handlers_.drop(point.x, point.y, paths)) {
      *effect = taken_effect(allowed);
    } else if (handlers_.leave) {
      handlers_.leave();
    }
    return S_OK;
  }

 private:
  HRESULT answer(POINTL point, DWORD* effect) {
    if (effect == nullptr) return E_INVALIDARG;
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    if (carries_files_ && handlers_.over && handlers_.over(point.x, point.y)) {
      *effect = taken_effect(allowed);
    }
    return S_OK;
  }

  const DropHandlers handlers_;
  std::atomic<ULONG> references_{1};
  bool carries_files_ = false;  // the drag under way carries a file list
};

class WindowsDropTarget final : public DropTarget {
 public:
  WindowsDropTarget(HWND window, bool ole_started) : window_(window), ole_started_(ole_started) {}
  ~WindowsDropTarget() override {
    ::RevokeDragDrop(window_);
    if (ole_started_) ::OleUninitialize();
  }
  WindowsDropTarget(const WindowsDropTarget&) = delete;
  WindowsDropTarget& operator=(const WindowsDropTarget&) = delete;

 private:
  const HWND window_;
  const bool ole_started_;
};

}  // namespace

std::unique_ptr<DropTarget> DropTarget::register_window(uintptr_t window,
                                                        const DropHandlers& handlers) {
  const auto hwnd = reinterpret_cast<HWND>(window);
  if (hwnd == nullptr || !::IsWindow(hwnd)) return nullptr;
  // OLE drag and drop needs OLE started on this thread, as a single-threaded
  // apartment; a thread already started otherwise cannot take drops.
  const HRESULT started = ::OleInitialize(nullptr);
  if (FAILED(started)) return nullptr;
  auto* target = new FileDropTarget(handlers);
  // The registration holds its own reference to the target.
  const HRESULT registered = ::RegisterDragDrop(hwnd, target);
  target->Release();
  if (FAILED(registered)) {
    ::OleUninitialize();
    return nullptr;
  }
  return std::make_unique<WindowsDropTarget>(hwnd, true);
}

}  // namespace quorvane::platform
