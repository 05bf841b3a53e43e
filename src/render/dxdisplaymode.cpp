// The display handler's mode setting: SetDisplay with its checks that force full screen (paletted
// desktop, too small a desktop, low video memory), the device's initial states, and the fallback
// chain between windowed and full-screen modes when making the display fails.
#include "render/dxdisplayhandler.h"

#include <cstring>

#include "core/commandline.h"
#include "core/config.h"
#include "core/log.h"
#include "core/timer.h"
#include "os/gdi.h"
#include "os/thread.h"
#include "os/time.h"
#include "os/winuser.h"
#include "render/assetmanager.h"
#include "render/directx.h"
#include "render/drawcontext.h"
#include "render/dxdisplayhandler_internal.h"
#include "services/portal.h"

using namespace dxdisplay;

namespace {

// Shown by Fatal when low video memory or a lack of memory for a window rules out the display of a
// host-driven or hosted application.
constexpr const char kOutOfMemoryText[] =
    "You cannot run this application at your current screen resolution or bit depth (out of memory). Change your "
    "display settings and run again. Closing other applications might also help.";

// The application counts as active when its window is and no pending activation change says no.
bool AppActive(const TPlatformImpl* impl) {
  // With no pending activation change the window flag decides alone. With one pending, mAppActive
  // must also be true.
  return impl->mWindowActive && (!impl->mActivationChangedPending || impl->mAppActive);
}

// Exits with code -1 (0xFFFFFFFF as UINT) after the optional message box, so nothing after a call
// runs.
[[noreturn]] void Fatal(const char* text) {
  if (text) MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONWARNING);
  ExitProcess(static_cast<UINT>(-1));
}

// Centres the window on the screen (the whole screen stands for the single monitor); a window
// larger than the screen is left alone.
void CentreWindow(HWND window) {
  RECT r{};
  if (!GetWindowRect(window, &r)) return;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w > sw || h > sh) return;
  // Example: an 800x600 window on a 1024x768 screen moves to (112, 84), keeping its size and
  // z-order.
  SetWindowPos(window, nullptr, (sw - w) / 2, (sh - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Releases the mouse mutex and the busy flag on every way out of SetDisplay.
struct SetDisplayScope {
  // mutex is null when the context has none. busy stays null until this call owns mSetDisplayBusy,
  // so a call that returns because another is busy does not clear the other's flag.
  HANDLE mutex;
  bool* busy = nullptr;
  ~SetDisplayScope() {
    if (busy) *busy = false;
    if (mutex) ReleaseMutex(mutex);
  }
};

}  // namespace

bool TDxDisplayHandler::SetFullScreen(bool fullScreen) {
  if (!mSetUp) {  // no display yet: the flag is all there is
    mFullScreen = fullScreen;
    return true;
  }
  TDXContext& ctx = *mData->mContext;
  if (!fullScreen) {
    // A desktop of at most 256 colours, a window that would not fit, or a known lack of memory for
    // a window makes windowed mode impossible. False is returned and the mode is left as it is. A
    // colour count of -1 is excluded from the colour check.
    bool paletted = ctx.mDesktopColors != -1 && ctx.mDesktopColors <= 256;
    if (paletted || ctx.WindowDoesNotFit(mData->mDisplayRect.right, mData->mDisplayRect.bottom) ||
        ctx.mWindowedOutOfMemory || mData->mLowMemoryVideo)
      return false;
  }
  // force is not set, so SetDisplay drops an inactive app's request even though true is returned.
  // SetDisplay may also still pick full screen.
  SetDisplay(mData->mDisplayRect.right, mData->mDisplayRect.bottom, fullScreen, false, false, false);
  return true;
}

// force skips the inactive-app and same-mode returns. silent suppresses the failure path's message
// boxes. child makes the context create a child display.
void TDxDisplayHandler::SetDisplay(int32_t width, int32_t height, bool fullScreen, bool force, bool silent, bool child) {
  TPlatformData& d = *mData;
  TDXContext& ctx = *d.mContext;
  // Stays false on each early return below except the same-mode one. Only a fully set-up, ready
  // device sets it true at the end.
  d.mDisplayReady = false;
  SetDisplayScope scope{ctx.GetMouseMutex()};
  // The mouse mutex is held for the whole call and released by scope's destructor on every return.
  if (scope.mutex) WaitForSingleObject(scope.mutex, INFINITE);
  // A nested call returns here without touching the flag, because scope.busy is still null.
  if (d.mSetDisplayBusy) {
    Sleep(50);
    return;
  }
  d.mSetDisplayBusy = true;
  scope.busy = &d.mSetDisplayBusy;

  // When PortalIsZylom reports true, windowed mode is imposed and failure messages are suppressed,
  // before any other check.
  if (PortalIsZylom()) {
    fullScreen = false;
    silent = true;
  }
  TPlatformImpl* impl = Impl();
  if (!impl || !impl->mMainWindow) return;
  HWND own = impl->mMainWindow;
  if (impl->mSuspended) {
    Sleep(100);
    return;
  }
  bool hostDriven = CommandLineHas(kSwitchHostDriven);
  // Low video memory allows only full screen. A host-driven run cannot switch and exits instead.
  if (d.mLowMemoryVideo) {
    if (hostDriven) Fatal(kOutOfMemoryText);
    LogPrintf("SetDisplay Forcing Fullscreen (MEMORY)");
    fullScreen = true;
  }
  bool active = AppActive(impl);
  // An inactive app changes its display only when forced, as RestoreDisplay and the fallbacks do.
  if (!active && !force) return;

  bool hosted = impl->mHosted;
  HWND host = impl->mHostWindow;
  // Outside host test mode, a hosted window is reparented first. Full screen detaches it as a
  // top-level popup. Windowed makes it a visible child filling the host's client area and forces
  // child creation.
  if (hosted && !impl->mHostTestMode) {
    if (host && !IsWindow(host)) {
      LogPrintf("Error: mExternalWindowParent is lost, exiting!");
      ExitProcess(static_cast<UINT>(-1));
    }
    if (fullScreen) {
      SetParent(own, nullptr);
    } else {
      SetParent(own, host);
      child = true;
      SetWindowLongA(own, GWL_EXSTYLE, 0);
      SetWindowLongA(own, GWL_STYLE, static_cast<LONG>(WS_CHILD | WS_VISIBLE));
      RECT hc{};
      if (host) GetClientRect(host, &hc);
      MoveWindow(own, 0, 0, hc.right, hc.bottom, TRUE);
    }
    ctx.SetClipperWindow(host ? own : nullptr);
    SetWindowLongA(own, GWL_EXSTYLE, fullScreen ? WS_EX_TOPMOST : 0);
    SetWindowLongA(own, GWL_STYLE, static_cast<LONG>(fullScreen ? WS_POPUP : WS_CHILD | WS_VISIBLE));
  }
  bool hostedWithHost = hosted && host;
  // After mFatal is set by a fatal setup failure, any later call exits.
  if (d.mFatal) ExitProcess(static_cast<UINT>(-1));
  // A hosted display waits a second after DirectX was marked broken before trying again.
  if (hostedWithHost && d.mBroken && GetFrameworkTimer() - d.mBrokenTime < 1000) return;
  // Restarts the frame count that RestoreDisplay needs to reach three before it restores surfaces
  // instead of rebuilding.
  d.mFrameCount = 0;

  // A paletted desktop cannot show a window. A hosted display cannot leave its host, so it exits
  // with a message.
  if (!fullScreen && ctx.mDesktopColors != -1 && ctx.mDesktopColors <= 256) {
    if (hostedWithHost)
      Fatal("You cannot run this application when your video mode is 8 bits or less. Change your display settings "
            "and run again.");
    LogPrintf("SetDisplay Forcing Fullscreen (PALLETTED)");
    fullScreen = true;
  }
  // Nothing changes when the mode and size are the same, force is off and a display was set
  // before; right > 0 rules out the first call.
  if (fullScreen == mFullScreen && width == d.mDisplayRect.right && height == d.mDisplayRect.bottom && !force &&
      d.mDisplayRect.right > 0) {
    d.mDisplayReady = true;
    return;
  }
  // The window must fit at its scaled size: 800x600 at a scale of 1.5 is tested as 1200x900. A
  // host-driven run skips this test.
  float scale = impl->mViewportScale[0];
  if (!hostDriven && !fullScreen &&
      ctx.WindowDoesNotFit(static_cast<int>(width * scale), static_cast<int>(height * scale))) {
    if (hostedWithHost)
      Fatal("You cannot run this application at your current screen resolution. Change your display settings and "
            "run again.");
    LogPrintf("SetDisplay Forcing Fullscreen (SMALL)");
    fullScreen = true;
  }
  // The context's record that windowed creation ran out of memory also forces full screen.
  if (!fullScreen && ctx.mWindowedOutOfMemory) {
    if (hostedWithHost) Fatal(kOutOfMemoryText);
    LogPrintf("SetDisplay Forcing Fullscreen (MEMORY)");
    fullScreen = true;
  }

  // Assets are unloaded before the device goes away, and RestoreAssets reloads them once the new
  // device is ready.
  if (TAssetManager* assets = TAssetManager::GetInstance()) assets->UnloadAll();
  impl->mDisplayChangedPending = true;
  if (!hosted) {
    SetWindowLongA(own, GWL_EXSTYLE, WS_EX_APPWINDOW | (fullScreen ? WS_EX_TOPMOST : 0));
    SetWindowLongA(own, GWL_STYLE,
                   static_cast<LONG>(fullScreen ? WS_POPUP : WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX));
  }

  mSetUp = true;
  mFullScreen = fullScreen;
  mWidth = width;
  mHeight = height;
  TDrawContext::GetInstance()->SetViewport(width, height);
  // All four rectangles restart at the full new size and the viewport stack is emptied, so no
  // viewport from the old display survives.
  d.mViewport = d.mSurfaceRect = d.mDisplayRect = d.mClipRect = TRect(0, 0, width, height);
  d.mViewportStack.clear();
  // The old interface pointers are dropped before the context releases its device. The cleared
  // texture and applied stage make the next SetTexture bind again.
  d.mDirectDraw = nullptr;
  d.mDirect3D = nullptr;
  d.mDevice = nullptr;
  d.mRenderTarget = nullptr;
  d.mInScene = false;
  d.mProjectionDirty = true;
  d.mBroken = false;
  SetConfig("dxbroken", "0");
  mTexture.reset();
  mAppliedStage.reset();
  ctx.ReleaseDevice();

  // The message tied to OutOfVideoMemory is shown once, then the report is cleared.
  if (d.mOutOfVideoMemoryReported) {
    MessageBoxA(own,
                "Your video card doesn't have enough memory in the current mode. Changing to another mode. This "
                "setting will be saved so you won't see this box again. This will take less than a minute. Press OK "
                "to continue.",
                "Reconfiguring", MB_OK | MB_ICONWARNING);
    d.mOutOfVideoMemoryReported = false;
  }

  // Low-memory mode asks for 16 bits per pixel, half the bytes of a 32-bit display.
  int bits = d.mLowMemoryVideo ? 16 : 32;
  int flags = child ? TDXContext::kCreateAlways | TDXContext::kCreateChild : TDXContext::kCreateAlways;
  if (d.mHintAntialias) flags |= TDXContext::kCreateAntialias;
  ctx.mPlatform.hosted = hosted;
  ctx.mPlatform.scaling = scale != 1.0f;
  ctx.mPlatform.scale = scale;
  ctx.mPlatform.movieMode = MovieMode();
  // Tasks the context hands over are queued on the platform, and RestoreAssets runs them through
  // RunAll.
  ctx.mPlatform.addTask = [](std::unique_ptr<TTask> task) {
    if (TPlatform* platform = TPlatform::GetInstance()) platform->AddTask(std::move(task));
  };
  bool created = ctx.Create(own, fullScreen, width, height, bits, flags);
  // Antialiasing is the first thing dropped. The loop retries once without it and clears both
  // antialias flags, so later calls do not ask again.
  while (!created && (flags & TDXContext::kCreateAntialias)) {
    d.mAntialias = d.mHintAntialias = false;
    flags &= ~TDXContext::kCreateAntialias;
    created = ctx.Create(own, fullScreen, width, height, bits, flags);
  }
  if (!created) {
    // The flag is released before the fallbacks re-enter SetDisplay, or their busy check would
    // return at once. scope.busy is cleared so this call's destructor does not touch the flag
    // after the nested calls.
    scope.busy = nullptr;
    d.mSetDisplayBusy = false;  // the fallbacks call SetDisplay again
    SetDisplayFailed(width, height, fullScreen, silent, active);
    return;
  }

  // Success ends a fallback chain, so a later failure starts over instead of being taken as a
  // failed fallback.
  d.mFallbackInProgress = false;
  if (!child) {
    RECT wr{};
    GetWindowRect(own, &wr);
    // A windowed display still at (0, 0) is centred; a window already moved keeps its place.
    if (wr.left == 0 && wr.top == 0 && !fullScreen) CentreWindow(own);
    ShowWindow(own, SW_SHOW);
    if (fullScreen) SetActiveWindow(own);
  }
  d.mDirectDraw = ctx.GetDirectDraw();
  d.mDirect3D = ctx.GetDirect3D();
  d.mDevice = ctx.GetDevice();
  IDirect3DDevice7* dev = d.mDevice;

  D3DDEVICEDESC7 caps{};
  if (SUCCEEDED(DX_CHECK(dev->GetCaps(&caps)))) {
    // Device capabilities are read on each setup. A maximum texture aspect ratio under 64 counts
    // as square-only, for example a device limited to 8:1.
    d.mSeparateTextureMemories = (caps.dwDevCaps & D3DDEVCAPS_SEPARATETEXTUREMEMORIES) != 0;
    d.mNoSpecularGouraud = !(caps.dpcTriCaps.dwShadeCaps & D3DPSHADECAPS_SPECULARGOURAUDRGB);
    d.mSquareTexturesOnly =
        (caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY) || caps.dwMaxTextureAspectRatio < 64;
  }
  IDirectDrawSurface7* target = nullptr;
  // GetRenderTarget adds a reference that is released at once. The context's back buffer is used
  // as the render target.
  if (SUCCEEDED(DX_CHECK(dev->GetRenderTarget(&target))) && target) target->Release();
  d.mRenderTarget = ctx.GetDisplay().GetBackBuffer();

  auto rs = [&](D3DRENDERSTATETYPE state, DWORD value) { DX_CHECK(dev->SetRenderState(state, value)); };
  auto tss = [&](D3DTEXTURESTAGESTATETYPE state, DWORD value) { DX_CHECK(dev->SetTextureStageState(0, state, value)); };
  // Initial state: lighting with every material colour taken from the material, and depth test and
  // write on. Blending is by source alpha. The alpha test passes alpha of at least 1, so fully
  // transparent texels are not drawn. Stage 0 uses linear filtering and modulates texture with
  // current.
  rs(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFFu);
  rs(D3DRENDERSTATE_ZENABLE, 1);
  rs(D3DRENDERSTATE_ZWRITEENABLE, 1);
  d.mDepthTest = d.mDepthWrite = true;
  rs(D3DRENDERSTATE_COLORVERTEX, 1);
  rs(D3DRENDERSTATE_LIGHTING, 1);
  rs(D3DRENDERSTATE_NORMALIZENORMALS, 1);
  rs(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  rs(D3DRENDERSTATE_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
  rs(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  rs(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
  rs(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  rs(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  rs(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  rs(D3DRENDERSTATE_WRAP0, 0);
  tss(D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  tss(D3DTSS_MINFILTER, D3DTFN_LINEAR);
  tss(D3DTSS_MIPFILTER, D3DTFP_LINEAR);
  tss(D3DTSS_COLORARG1, D3DTA_TEXTURE);
  tss(D3DTSS_COLORARG2, D3DTA_CURRENT);
  tss(D3DTSS_COLOROP, D3DTOP_MODULATE);
  tss(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  tss(D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  tss(D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  rs(D3DRENDERSTATE_ALPHATESTENABLE, 1);
  rs(D3DRENDERSTATE_ALPHAREF, 1);
  rs(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  rs(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
  // -1 matches no blend kind and records that no SetBlendMode has run on this device. The applied
  // stage is reset again because states were just set directly.
  d.mBlendMode = -1;
  mAppliedStage.reset();

  TAssetManager* assets = TAssetManager::GetInstance();
  // One present shows the cleared display straight away when assets exist, a window manager runs
  // and no movie plays.
  if (assets && assets->GetCount() > 0 && WindowManager() && !MovieMode()) ctx.Present();

  if (IsReady()) {
    D3DMATRIX identity = Identity();
    DX_CHECK(dev->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity));
    DX_CHECK(dev->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity));
    TRect clipped;
    clipped.Intersect(d.mViewport, d.mClipRect);
    // The aspect comes from the viewport clipped to the clip rectangle: 800x600 gives 1.333, and
    // an empty height falls back to 1. The field of view passed is pi/4, that is 45 degrees.
    float aspect = clipped.bottom > clipped.top
                       ? float(clipped.right - clipped.left) / float(clipped.bottom - clipped.top)
                       : 1.0f;
    TMat4 perspective;
    perspective.SetPerspective(d.mNear, d.mFar, 0.7853982f, aspect, TVec2(0, 0));
    D3DMATRIX projection;
    // Copies the bytes of a D3DMATRIX, so TMat4 has to begin with 16 floats in the same order.
    std::memcpy(&projection, &perspective, sizeof projection);
    DX_CHECK(dev->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection));
    rs(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFFu);
    D3DMATERIAL7 material{};
    material.diffuse = {1, 1, 1, 1};
    material.ambient = {0.5f, 0.5f, 0.5f, 1};
    material.specular = {1, 1, 1, 1};
    material.emissive = {0, 0, 0, 0};
    DX_CHECK(dev->SetMaterial(&material));
    RestoreAssets();
    Invalidate();
    // Once full screen has worked, SetDisplayFailed treats a later full-screen failure as passing
    // and marks the display broken instead of falling back to a window.
    if (fullScreen) d.mFullScreenHasWorked = true;
    DWORD hertz = 0;
    // The monitor frequency is saved to the configuration. The bits per pixel read below feed the
    // "16bitmode" render option.
    if (SUCCEEDED(DX_CHECK(d.mDirectDraw->GetMonitorFrequency(&hertz))))
      SetConfig("monitorfrequency", TString::Format("%d", static_cast<int>(hertz)));
    DDSURFACEDESC2 mode{};
    mode.dwSize = sizeof mode;
    if (SUCCEEDED(DX_CHECK(d.mDirectDraw->GetDisplayMode(&mode))))
      d.mDisplayBitsPerPixel = static_cast<int32_t>(mode.ddpfPixelFormat.dwRGBBitCount);
    d.mDisplayReady = true;
  }
  mWindow = own;
  RefreshCursorRect();
}

// Called only after creation failed, with the busy flag already released. The checks below run in
// order, and the first that matches decides.
void TDxDisplayHandler::SetDisplayFailed(int width, int height, bool fullScreen, bool silent, bool active) {
  TPlatformData& d = *mData;
  TDXContext& ctx = *d.mContext;
  TPlatformImpl* impl = Impl();
  HWND own = impl->mMainWindow;
  // A 16-colour desktop cannot run DirectX, so the process exits, with a message unless silent.
  if (ctx.mSixteenColors) {
    if (!silent)
      MessageBoxA(nullptr,
                  "DirectX requires that you have your screen set to 256 color mode or higher for any DirectX "
                  "application to run. Please go to your control panel and select 256 color mode or install new "
                  "video drivers to run this game. Exiting.",
                  "Error", MB_OK);
    d.mFatal = true;
    ExitProcess(static_cast<UINT>(-1));
  }
  // A hosted display with a host never falls back. It is marked broken, and a later RestoreDisplay
  // retries after SetDisplay's one-second wait.
  if (impl->mHosted && impl->mHostWindow) {
    MarkBroken();
    return;
  }
  // Full screen has worked before, so the failure is taken as passing: the display is marked
  // broken with a 150 ms back-off.
  if (d.mFullScreenHasWorked && fullScreen) {
    MarkBroken();
    Sleep(150);
    return;
  }
  bool foreground = GetForegroundWindow() == own;
  // Outside a fallback, only an active app whose window is in the foreground starts one. Otherwise
  // the display is marked broken and recovery waits.
  if (!d.mFallbackInProgress && !(active && foreground)) {
    LogPrintf("SetDisplay marking DirectX Broken: %s, %s", active ? "ACTIVE" : "INACTIVE",
              foreground ? "BACKGROUND" : "FOREGROUND");
    MarkBroken();
    return;
  }
  // A windowed failure with a known cause goes straight to forced full screen and counts as a
  // fallback.
  if (!fullScreen) {
    float scale = ViewportScale();
    const char* cause = nullptr;
    if (ctx.mDesktopColors != -1 && ctx.mDesktopColors <= 256)
      cause = "Cannot run in 256 color mode or lower in a window. Switching to full screen.";
    else if (ctx.WindowDoesNotFit(static_cast<int>(width * scale), static_cast<int>(height * scale)))
      cause = "Cannot run in a window when your desktop is set to 800x600 or lower resolution. Switching to full "
              "screen.";
    else if (ctx.mWindowedOutOfMemory)
      cause = "Cannot run in a window: Insufficient video memory. Switching to full screen.";
    if (cause) {
      if (!silent) MessageBoxA(nullptr, cause, "Error", MB_OK | MB_ICONWARNING);
      d.mFallbackInProgress = true;
      SetDisplay(width, height, true, true, false, false);
      return;
    }
  }
  // A failure during a fallback ends the app. Quit is posted, and mFatal makes the next SetDisplay
  // exit.
  if (d.mFallbackInProgress) {
    LogPrintf("ERROR FALLBACK FAILED");
    MessageBoxA(own,
                "Failed to initialize window. Please try running the game again. If that doesn't help, try changing "
                "the screen resolution and color depth. If that fails, then your video card does not support this "
                "game.",
                "Error", MB_OK | MB_ICONERROR);
    PostQuitMessage(0);
    d.mFatal = true;
    return;
  }
  // A first failure with no known cause tries the other mode once; if that attempt fails, it lands
  // in the branch above.
  d.mFallbackInProgress = true;
  if (fullScreen) {
    // The windowed attempt is forced past the inactive-app check, and its message follows the
    // attempt. The full-screen attempt below is not forced, and its message comes first.
    SetDisplay(width, height, false, true, false, false);
    if (!silent)
      MessageBoxA(nullptr, "Failed to initialize full screen mode. Your video card is not supported. Trying to run in a window.",
                  "Error", MB_OK);
  } else {
    if (!silent) MessageBoxA(nullptr, "Failed to initialize windowed mode. Trying full screen.", "Error", MB_OK);
    SetDisplay(width, height, true, false, false, false);
  }
}
