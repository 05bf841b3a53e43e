// The display handler's recovery: restoring a lost device and its assets, and the switch to the
// low-video-memory mode (remembered in the display settings file) when video memory runs out,
// reported from any thread and handled on the main one.
#include "render/dxdisplayhandler.h"

#include <atomic>
#include <thread>

#include "core/config.h"
#include "core/file.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/xml.h"
#include "os/thread.h"
#include "os/time.h"
#include "render/assetmanager.h"
#include "render/directx.h"
#include "render/dxdisplayhandler_internal.h"

using namespace dxdisplay;

namespace {

// Set by ReportOutOfVideoMemory when a report arrives off the main thread or with no handler.
// HandleOutOfVideoMemoryReports clears it on the main thread and acts on it, so any number of
// reports in between lead to one OutOfVideoMemory call.
std::atomic<bool> gOutOfVideoMemorySeen{false};
// Written by BecomeProcessDisplay. Until then it holds the default id, which no running thread's
// id equals, so every report becomes a note and the note is not taken up.
std::thread::id gMainThread;

}  // namespace

// The thread id is stored before the hook is installed, so a report coming through the hook is
// compared against this thread. A note left from an earlier display is dropped.
void TDxDisplayHandler::BecomeProcessDisplay() {
  gMainThread = std::this_thread::get_id();
  gOutOfVideoMemorySeen = false;
  SetOutOfVideoMemoryHook(&TDxDisplayHandler::ReportOutOfVideoMemory);
}

void TDxDisplayHandler::LeaveProcessDisplay() { SetOutOfVideoMemoryHook(nullptr); }

void TDxDisplayHandler::RestoreDisplay() {
  TPlatformData& d = *mData;
  // A restore already running, re-entered from a call it makes, is not repeated: the display is
  // marked broken and the caller backs off 50 ms.
  if (d.mRestoreBusy) {
    MarkBroken();
    Sleep(50);
    return;
  }
  d.mRestoreBusy = true;
  // Clears mRestoreBusy on every return below, including the early ones.
  struct Clear {
    bool* flag;
    ~Clear() { *flag = false; }
  } clear{&d.mRestoreBusy};
  TPlatformImpl* impl = Impl();
  if (impl && impl->mSuspended) {
    Sleep(100);
    return;
  }
  if (TAssetManager* assets = TAssetManager::GetInstance()) assets->UnloadAll();
  // Pending out-of-video-memory notes are handled here, so mOutOfVideoMemoryReported may become
  // set just before the check below and send this restore to a full SetDisplay.
  HandleOutOfVideoMemoryReports();
  int width = d.mDisplayRect.right, height = d.mDisplayRect.bottom;
  // Rebuilds at the same size and mode with force set, so SetDisplay's inactive and same-mode
  // returns do not skip it. The first branch below also passes silent.
  auto again = [&] { SetDisplay(width, height, mFullScreen, true, false, false); };
  if (!d.mDirectDraw || d.mOutOfVideoMemoryReported) {
    LogPrintf("TPlatformData::Restore: mDirectDraw NULL. Calling SetDisplay()");
    SetDisplay(width, height, mFullScreen, true, true, false);
    return;
  }
  bool active = impl && impl->mWindowActive;
  HRESULT hr = d.mDirectDraw->TestCooperativeLevel();
  if (FAILED(hr)) {
    // Makes at most four passes, each sleeping 100 ms. Example: TestCooperativeLevel keeps giving
    // DDERR_EXCLUSIVEMODEALREADYSET and SetCooperativeLevel keeps failing: passes 1 to 3 retest
    // and continue, and pass 4 returns after its SetCooperativeLevel. A retest that succeeds
    // leaves the loop for the surface restore. A SetCooperativeLevel that succeeds rebuilds the
    // display instead.
    for (int attempt = 1;; ++attempt) {
      if (hr == DDERR_WRONGMODE) {
        again();
        return;
      }
      if (!active) return;
      Sleep(100);
      if (hr == DDERR_NOEXCLUSIVEMODE) return;
      if (hr == DDERR_EXCLUSIVEMODEALREADYSET)
        hr = d.mDirectDraw->SetCooperativeLevel(impl->mMainWindow, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
      if (attempt >= 4) return;
      if (FAILED(hr)) {
        hr = d.mDirectDraw->TestCooperativeLevel();
        if (SUCCEEDED(hr)) break;
        continue;
      }
      LogPrintf("Restore: Test Cooperative level failed. Calling SetDisplay");
      again();
      return;
    }
  }
  // SetDisplay zeroes mFrameCount, so fewer than three counted frames since then sends the display
  // back to SetDisplay. An inactive app is only marked broken and waits.
  if (d.mFrameCount < 3) {
    if (!active) {
      MarkBroken();
      return;
    }
    LogPrintf("TPlatformData::Restore: Working count too small (%d). Calling SetDisplay()", static_cast<int>(d.mFrameCount));
    again();
    return;
  }
  d.mFrameCount = 0;
  d.mBroken = false;
  SetConfig("dxbroken", "0");
  hr = d.mDirectDraw->RestoreAllSurfaces();
  if (SUCCEEDED(hr)) {
    RestoreAssets();
    if (impl) impl->RefreshCursor();
    Invalidate();
  } else if (hr == DDERR_WRONGMODE) {
    LogPrintf("Restore: RestoreAllSurfaces resulted in DDERR_WRONGMODE. Calling SetDisplay.");
    again();
  } else {
    LogPrintf("RestoreAllSurfaces failed!\n");
    DX_CHECK(hr);
    again();
  }
}

void TDxDisplayHandler::RestoreAssets() {
  // Assets need a ready device. While it is broken nothing is restored, and the next successful
  // restore calls this again.
  if (!IsReady()) {
    LogPrintf("RestoreAssets: DX broken");
    return;
  }
  if (TAssetManager* assets = TAssetManager::GetInstance()) assets->RestoreAll();
  // RunAll(0) runs the platform's queued tasks, including any handed over by the DirectX context
  // through mPlatform.addTask.
  if (TPlatform* platform = TPlatform::GetInstance())
    if (TTaskList* tasks = platform->GetTaskList()) tasks->RunAll(0);
  Invalidate();
}

void TDxDisplayHandler::OutOfVideoMemory() {
  // Counted on every call, including the repeats that return at once below.
  ++mOutOfVideoMemoryCalls;
  TPlatformData& d = *mData;
  // Acts once per low-memory switch, and not before Direct3D exists.
  if (d.mLowMemoryVideo || !d.mDirect3D) return;
  LogPrintf("OutOfVideoMemory triggered!");
  d.mLowMemoryVideo = true;
  MarkBroken();
  // Makes the next RestoreDisplay go straight to SetDisplay, which shows the reconfiguring message
  // and creates a 16-bit display.
  d.mOutOfVideoMemoryReported = true;
  // The display file is rewritten with just a Settings element carrying LowMemoryVideo="1". If it
  // cannot be opened, the switch still holds for this run.
  TXmlNode doc;
  TXmlNode* settings = doc.AddChild("Settings");
  settings->SetAttribute("LowMemoryVideo", TString("1"));
  TString text = settings->ToString();
  TFile* file = FileOpen(kDisplayFile, kFileWriteText);
  if (!file) {
    LogPrintf("Could not write %s", kDisplayFile);
    return;
  }
  FileWrite(file, text.CStr(), text.Length());
  FileClose(file);
}

void TDxDisplayHandler::ReportOutOfVideoMemory() {
  // Only the main thread may log, touch the configuration or write files: other threads leave a
  // note that the main thread takes up at its next frame or pump turn.
  TDxDisplayHandler* handler = GetInstance();
  // A report on the main thread with a handler present is handled at once; any other is left as a
  // note.
  if (handler && std::this_thread::get_id() == gMainThread) handler->OutOfVideoMemory();
  else gOutOfVideoMemorySeen = true;
}

void TDxDisplayHandler::HandleOutOfVideoMemoryReports() {
  // Asked at every draw: a plain read first, the exchange only when a note is there.
  if (!gOutOfVideoMemorySeen.load(std::memory_order_relaxed)) return;
  // Another thread leaves the note for the main thread.
  if (std::this_thread::get_id() != gMainThread) return;
  // exchange reads and clears the note in one step, so a note set between the relaxed load and
  // here is not lost.
  if (gOutOfVideoMemorySeen.exchange(false)) OutOfVideoMemory();
}
