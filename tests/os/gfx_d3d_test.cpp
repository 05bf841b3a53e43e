// Direct3D device of the graphics stand-in: enumeration and creation, textured quads in each vertex
// format read back from the target, pixel centres, render-to-texture, blending and the texture stage,
// viewports, culling, depth, indexed drawing and scene brackets.
#include <cmath>

#include "gfx_fixture.h"

using namespace gfx_test;

namespace {

using GfxDevice = GfxTest;

// Callback for EnumDevices: copies each device description into the vector passed as the context,
// and returning D3DENUMRET_OK lets enumeration run on to the next device.
HRESULT CountDevice(LPSTR, LPSTR, LPD3DDEVICEDESC7 d, LPVOID context) {
  static_cast<std::vector<D3DDEVICEDESC7>*>(context)->push_back(*d);
  return D3DENUMRET_OK;
}

// Shared callback for depth and texture format enumeration: copies each pixel format into the
// vector behind the context and asks for the next one.
HRESULT CollectFormat(LPDDPIXELFORMAT f, LPVOID context) {
  static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*f);
  return D3DENUMRET_OK;
}

// The first half checks the stock description. The second half injects one through
// os::TestSetDeviceDesc, which must reach both EnumDevices and the caps of a device created
// afterwards.
TEST_F(GfxDevice, EnumeratesOneHardwareDeviceAndHonoursAnInjectedDescription) {
  std::vector<D3DDEVICEDESC7> devices;
  ASSERT_EQ(D3D()->EnumDevices(CountDevice, &devices), D3D_OK);
  ASSERT_EQ(devices.size(), 1u);
  const D3DDEVICEDESC7& d = devices[0];
  EXPECT_TRUE(d.dwDevCaps & D3DDEVCAPS_HWRASTERIZATION);
  EXPECT_TRUE(d.dpcTriCaps.dwShadeCaps & D3DPSHADECAPS_COLORGOURAUDRGB);
  EXPECT_TRUE(d.dwDeviceRenderBitDepth & DDBD_16);
  EXPECT_TRUE(d.dwDeviceRenderBitDepth & DDBD_32);
  EXPECT_GE(d.dwMaxTextureWidth, 1024u);
  EXPECT_FALSE(d.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY);

  // Both changes are opposite to what was just asserted for the stock description (at least 1024
  // wide, not square-only), so seeing them proves the injected copy is the one returned.
  D3DDEVICEDESC7 small = d;
  small.dwMaxTextureWidth = small.dwMaxTextureHeight = 512;
  small.dpcTriCaps.dwTextureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
  os::TestSetDeviceDesc(&small);
  devices.clear();
  D3D()->EnumDevices(CountDevice, &devices);
  EXPECT_EQ(devices[0].dwMaxTextureWidth, 512u);
  // The device is created after the injection, so GetCaps must report the square-only flag too,
  // not just enumeration.
  IDirect3DDevice7* device = Device(Target(8, 8));
  D3DDEVICEDESC7 caps{};
  device->GetCaps(&caps);
  EXPECT_TRUE(caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY);
}

TEST_F(GfxDevice, DepthAndTextureFormatsAreEnumerated) {
  std::vector<DDPIXELFORMAT> z;
  ASSERT_EQ(D3D()->EnumZBufferFormats(IID_IDirect3DHALDevice, CollectFormat, &z), D3D_OK);
  ASSERT_FALSE(z.empty());
  // Every depth format must be a pure z-buffer format (no other flag bits) with at least 16 bits.
  for (const DDPIXELFORMAT& f : z) {
    EXPECT_EQ(f.dwFlags, DDPF_ZBUFFER);
    EXPECT_GE(f.dwZBufferBitDepth, 16u);
  }
  // With the switch on, enumeration succeeds but hands out no formats at all; the return value is
  // not checked here.
  os::TestSetNoZBufferFormats(true);
  z.clear();
  D3D()->EnumZBufferFormats(IID_IDirect3DHALDevice, CollectFormat, &z);
  EXPECT_TRUE(z.empty());

  IDirect3DDevice7* device = Device(Target(8, 8));
  std::vector<DDPIXELFORMAT> formats;
  device->EnumTextureFormats(CollectFormat, &formats);
  // has4444 looks for a 16-bit format whose alpha mask is the top four bits; hasLuminance looks
  // for any format with the luminance flag.
  bool has4444 = false, hasLuminance = false;
  for (const DDPIXELFORMAT& f : formats) {
    has4444 = has4444 || (f.dwRGBBitCount == 16 && f.dwRGBAlphaBitMask == 0xF000);
    hasLuminance = hasLuminance || (f.dwFlags & DDPF_LUMINANCE);
  }
  EXPECT_TRUE(has4444);
  EXPECT_TRUE(hasLuminance);
  // The override replaces the whole list: exactly one format comes back, and 0xF800 is the top
  // five bits, the red field of 5-6-5.
  os::TestSetTextureFormats({Rgb565()});
  formats.clear();
  device->EnumTextureFormats(CollectFormat, &formats);
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats[0].dwRBitMask, 0xF800u);
}

TEST_F(GfxDevice, CreationFailuresAreReported) {
  IDirectDrawSurface7* target = Target(8, 8);
  IDirect3DDevice7* device = nullptr;
  // Each injected code must come back unchanged from CreateDevice, and the out pointer must stay
  // null.
  for (HRESULT code : {D3DERR_NEEDS_VIDEOMEMORY_TARGET, D3DERR_UNSUPPORTED_DESKTOP, DDERR_OUTOFVIDEOMEMORY}) {
    os::TestFailNextDx("CreateDevice", code);
    EXPECT_EQ(D3D()->CreateDevice(IID_IDirect3DHALDevice, target, &device), code);
    EXPECT_EQ(device, nullptr);
  }
  DDPIXELFORMAT f = Argb8888();
  // A plain offscreen surface is refused as a device target with DDERR_INVALIDCAPS.
  IDirectDrawSurface7* plain = Make(8, 8, DDSCAPS_OFFSCREENPLAIN, &f);
  EXPECT_EQ(D3D()->CreateDevice(IID_IDirect3DHALDevice, plain, &device), DDERR_INVALIDCAPS);
  // A GUID that matches no device gives D3DERR_INVALIDDEVICE.
  GUID unknown{1, 2, 3, {4}};
  EXPECT_EQ(D3D()->CreateDevice(unknown, target, &device), D3DERR_INVALIDDEVICE);
  // An injected failure of QueryInterface for IDirect3D7 returns that code and leaves the out
  // pointer null.
  os::TestFailNextDx("QueryInterface", DDERR_GENERIC);
  IDirect3D7* again = nullptr;
  EXPECT_EQ(dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&again)), DDERR_GENERIC);
  EXPECT_EQ(again, nullptr);
}

// A 2x2 texture of four colours, drawn over the whole 16x16 target in each vertex format.
class GfxQuad : public GfxTest {
 protected:
  // The device is made on the target before the texture is bound. Texels are written row by row:
  // red and green on top, blue and white below. The clear to opaque black gives every test a known
  // background.
  void SetUp() override {
    GfxTest::SetUp();
    target = Target(16, 16);
    device = Device(target);
    DDPIXELFORMAT f = Argb8888();
    texture = Make(2, 2, DDSCAPS_TEXTURE, &f);
    Write(texture, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    Plain(device);
    device->SetTexture(0, texture);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  }

  // The 2x2 texture stretched over 16x16 puts one texel in each 8x8 quadrant. One pixel well
  // inside each is sampled at index y * 16 + x: (3,3) red, (12,3) green, (3,12) blue, (12,12)
  // white.
  void ExpectQuadrants() {
    std::vector<uint32_t> px = Raw(target);
    // 16 * 16 = 256 pixels; the assert stops the helper before indexing a short readback.
    ASSERT_EQ(px.size(), 256u);
    EXPECT_TRUE(Near(px[3 * 16 + 3], 0xFFFF0000));
    EXPECT_TRUE(Near(px[3 * 16 + 12], 0xFF00FF00));
    EXPECT_TRUE(Near(px[12 * 16 + 3], 0xFF0000FF));
    EXPECT_TRUE(Near(px[12 * 16 + 12], 0xFFFFFFFF));
  }

  // One fan of four vertices inside its own scene. A failed ASSERT here returns only from this
  // helper; the calling test carries on.
  void Draw(DWORD fvf, const void* vertices) {
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, fvf, const_cast<void*>(vertices), 4, 0), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
  }

  IDirectDrawSurface7* target = nullptr;
  IDirectDrawSurface7* texture = nullptr;
  IDirect3DDevice7* device = nullptr;
};

// Pixel centres sit on integers, so corners at -0.5 and 15.5 are the outer pixel edges and the
// quad covers exactly the 16x16 target.
TEST_F(GfxQuad, PretransformedVerticesArePixelsOfTheTarget) {
  std::vector<TLVertex> q = TLQuad(-0.5f, -0.5f, 15.5f, 15.5f, 0xFFFFFFFF);
  Draw(D3DFVF_TLVERTEX, q.data());
  ExpectQuadrants();
}

TEST_F(GfxQuad, LitVerticesGoThroughAnOrthographicProjection) {
  D3DMATRIX ortho;
  // Left 0, right 16, bottom 16, top 0: x from 0 to 16 goes to -1..1 and y from 0 to 16 goes to
  // 1..-1. With the 16x16 viewport the vertices land on the same target coordinates as the
  // pretransformed quad.
  D3DXMatrixOrthoOffCenterLH(&ortho, 0, 16, 16, 0, 0, 1);
  device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &ortho);
  // Texture coordinates in the last two fields go (0,0), (1,0), (1,1), (0,1) from the top-left
  // corner clockwise, matching the quadrants ExpectQuadrants checks.
  LVertex q[4] = {{-0.5f, -0.5f, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0}, {15.5f, -0.5f, 0.5f, 0, 0xFFFFFFFF, 0, 1, 0},
                  {15.5f, 15.5f, 0.5f, 0, 0xFFFFFFFF, 0, 1, 1}, {-0.5f, 15.5f, 0.5f, 0, 0xFFFFFFFF, 0, 0, 1}};
  Draw(D3DFVF_LVERTEX, q);
  ExpectQuadrants();
}

TEST_F(GfxQuad, UnlitVerticesTakeTheirColourFromLightingAndMaterial) {
  D3DMATRIX ortho;
  D3DXMatrixOrthoOffCenterLH(&ortho, 0, 16, 16, 0, 0, 1);
  device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &ortho);
  // White ambient light times the material's white ambient gives white. The black diffuse adds
  // nothing whatever the normals, so lit vertices are white and the texture shows unchanged.
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
  D3DMATERIAL7 m{};
  m.ambient = {1, 1, 1, 1};
  m.diffuse = {0, 0, 0, 1};
  device->SetMaterial(&m);
  // Each vertex carries a normal of (0, 0, -1) between position and texture coordinates; with a
  // black diffuse material it does not affect the colour.
  Vertex q[4] = {{-0.5f, -0.5f, 0.5f, 0, 0, -1, 0, 0}, {15.5f, -0.5f, 0.5f, 0, 0, -1, 1, 0},
                 {15.5f, 15.5f, 0.5f, 0, 0, -1, 1, 1}, {-0.5f, 15.5f, 0.5f, 0, 0, -1, 0, 1}};
  Draw(D3DFVF_VERTEX, q);
  ExpectQuadrants();

  // Half the ambient light halves the colour.
  device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFF808080);
  Draw(D3DFVF_VERTEX, q);
  // The red texel times 0x80/0xFF ambient: 255 * 128 / 255 = 128, so 0x800000, within a tolerance
  // of 3.
  EXPECT_TRUE(Near(Raw(target)[3 * 16 + 3], 0xFF800000, 3));
}

TEST_F(GfxQuad, PixelCentresSitOnIntegerCoordinatesAndRowsRunDown) {
  // With no texture and stage 0 selecting the diffuse colour, each white square shows exactly the
  // pixels it covers.
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  // A unit square centred on (5, 7) covers that one pixel, in either vertex path.
  std::vector<TLVertex> q = TLQuad(4.5f, 6.5f, 5.5f, 7.5f, 0xFFFFFFFF);
  Draw(D3DFVF_TLVERTEX, q.data());
  D3DMATRIX ortho;
  D3DXMatrixOrthoOffCenterLH(&ortho, 0, 16, 16, 0, 0, 1);
  device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &ortho);
  LVertex l[4] = {{9.5f, 2.5f, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0}, {10.5f, 2.5f, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0},
                  {10.5f, 3.5f, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0}, {9.5f, 3.5f, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0}};
  // This second square goes through the projection set just above and must land on (10, 3), in row
  // 3 counted from the top.
  Draw(D3DFVF_LVERTEX, l);
  std::vector<uint32_t> px = Raw(target);
  // Every pixel is checked, so a square that also touches a neighbour fails here, naming its x,y.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bool lit = (x == 5 && y == 7) || (x == 10 && y == 3);
      EXPECT_EQ(px[y * 16 + x] & 0xFFFFFF, lit ? 0xFFFFFFu : 0u) << x << "," << y;
    }
}

TEST_F(GfxQuad, RenderTargetIsDrawnThenSampled) {
  // The offscreen 8x8 surface becomes the target and is later bound as a texture.
  IDirectDrawSurface7* offscreen = Target(8, 8);
  ASSERT_EQ(device->SetRenderTarget(offscreen, 0), D3D_OK);
  D3DVIEWPORT7 vp{};
  device->GetViewport(&vp);
  EXPECT_EQ(vp.dwWidth, 8u);   // the viewport follows the new target
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF202020, 1, 0);
  // The 2x2 texture is stretched over 8x4 pixels, so rows 0-1 get red on the left and green on the
  // right; rows 4-7 keep the 0x202020 clear.
  std::vector<TLVertex> half = TLQuad(-0.5f, -0.5f, 7.5f, 3.5f, 0xFFFFFFFF);
  Draw(D3DFVF_TLVERTEX, half.data());   // the red and green texels over the top half

  // GetRenderTarget hands back a reference, which the Release below drops.
  ASSERT_EQ(device->SetRenderTarget(target, 0), D3D_OK);
  IDirectDrawSurface7* current = nullptr;
  device->GetRenderTarget(&current);
  EXPECT_EQ(current, target);
  current->Release();
  device->SetTexture(0, offscreen);
  // Sampled over 16x16, each offscreen pixel covers 2x2 target pixels. (2,2) reads offscreen
  // (1,1), red; (13,2) reads (6,1), green; (8,13) reads (4,6), below the drawn half, so the grey
  // clear.
  std::vector<TLVertex> q = TLQuad(-0.5f, -0.5f, 15.5f, 15.5f, 0xFFFFFFFF);
  Draw(D3DFVF_TLVERTEX, q.data());
  std::vector<uint32_t> px = Raw(target);
  EXPECT_TRUE(Near(px[2 * 16 + 2], 0xFFFF0000));
  EXPECT_TRUE(Near(px[2 * 16 + 13], 0xFF00FF00));
  EXPECT_TRUE(Near(px[13 * 16 + 8], 0xFF202020));
  // The texture surface itself reads back what was drawn into it.
  EXPECT_TRUE(Near(Raw(offscreen)[0], 0xFFFF0000));
}

// One blending case: a name for the trace, whether alpha blending is on, the source and
// destination factors, and the expected RGB.
struct BlendCase {
  const char* name;
  bool blend;
  DWORD src, dst;
  uint32_t want;
};

TEST_F(GfxQuad, BlendStatesCombineWithTheFrameBuffer) {
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  const DWORD source = 0x80FF4000;   // half-transparent orange over a 0x404080 background
  // Source (255, 64, 0) with alpha 128/255 over (64, 64, 128). Alpha blend: 255 * 0.502 + 64 *
  // 0.498 = 160 = 0xA0, then 64 and 64. Multiply: 64 * 64/255 = 16 = 0x10 for green. One-one: 255
  // + 64 saturates at 0xFF.
  const BlendCase cases[] = {
      {"opaque", false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFF4000},
      {"alpha", true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xA04040},
      {"additive", true, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0xC06080},
      {"subtractive", true, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0x003080},
      {"multiply", true, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0x401000},
      {"one one", true, D3DBLEND_ONE, D3DBLEND_ONE, 0xFF8080},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case clears first, so it blends over the same background rather than the previous
    // result.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF404080, 1, 0);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, c.blend);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, c.src);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, c.dst);
    std::vector<TLVertex> q = TLQuad(-0.5f, -0.5f, 15.5f, 15.5f, source);
    Draw(D3DFVF_TLVERTEX, q.data());
    EXPECT_TRUE(Near(Raw(target)[8 * 16 + 8], c.want, 3));
  }
}

TEST_F(GfxQuad, TextureStageArgumentsAndAlphaTest) {
  DDPIXELFORMAT f = Argb8888();
  // One row of two texels, both red: the left one has alpha 0x40, the right one alpha 0. The
  // quad's diffuse colour is opaque green.
  IDirectDrawSurface7* tex = Make(2, 1, DDSCAPS_TEXTURE, &f);
  Write(tex, {0x40FF0000, 0x00FF0000});
  device->SetTexture(0, tex);
  std::vector<TLVertex> q = TLQuad(-0.5f, -0.5f, 15.5f, 15.5f, 0xFF00FF00);

  struct Case { const char* name; DWORD op, arg1, arg2; uint32_t left; };
  // Each expected colour is for pixel (3,8), in the left texel. 0x40 alpha replicated gives
  // 0x404040; the texture factor comes from the render state set below the table; red times green
  // is 0; the second argument is the green diffuse; the complement of red is 0x00FFFF.
  const Case cases[] = {
      {"texture alpha replicated", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_CURRENT, 0x404040},
      {"texture factor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT, 0x336699},
      {"modulate with diffuse", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x000000},
      {"second argument", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x00FF00},
      {"complement", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_CURRENT, 0x00FFFF},
  };
  // Set once before the loop; only the texture factor case reads it.
  device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xFF336699);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    Draw(D3DFVF_TLVERTEX, q.data());
    EXPECT_TRUE(Near(Raw(target)[8 * 16 + 3], c.left, 2));
  }

  // Alpha test (greater or equal 1) drops the fully transparent right half.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  // Alpha now comes from the texture. The left texel's 0x40 passes the test of greater or equal 1;
  // the right texel's 0 fails, so its pixels keep the black clear.
  device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 1);
  device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  Draw(D3DFVF_TLVERTEX, q.data());
  std::vector<uint32_t> px = Raw(target);
  EXPECT_TRUE(Near(px[8 * 16 + 3], 0xFF0000));
  EXPECT_TRUE(Near(px[8 * 16 + 12], 0x000000));
}

// A right edge through pixel centres leaves those pixels out (the top-left rule), also when the
// triangle reaches past the viewport's edge: no cut at that edge may move it. The triangle fills
// the upper left half of a viewport of 16 x 12 (its corners half a pixel past the last centres),
// so its long edge runs through the centres of (12, 7), (8, 10) and (4, 13) of the target.
TEST_F(GfxQuad, ARightEdgeThroughPixelCentresLeavesThemOutAlsoWhereItCrossesTheViewportsEdge) {
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  // X 0, Y 4, 16 wide, 12 high: rows 4 to 15 of the target.
  D3DVIEWPORT7 vp{0, 4, 16, 12, 0, 1};
  ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
  // Both paths must leave the same pixels out, so any clipping at the viewport edge in the
  // transformed path cannot move the edge.
  for (bool pretransformed : {true, false}) {
    SCOPED_TRACE(pretransformed ? "pretransformed" : "through the transforms");
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    if (pretransformed) {
      TLVertex tri[3] = {{0, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}, {16, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                         {0, 16, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
      ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tri, 3, 0), D3D_OK);
    } else {
      // Clip space straight through (identity transforms): the corners of the viewport.
      LVertex tri[3] = {{-1, 1, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0}, {1, 1, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0},
                        {-1, -1, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0}};
      ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, tri, 3, 0), D3D_OK);
    }
    ASSERT_EQ(device->EndScene(), D3D_OK);
    std::vector<uint32_t> px = Raw(target);
    ASSERT_EQ(px.size(), 256u);
    // The edge runs from (16,4) to (0,16), so y = 16 - 3x/4. That is exact in integers for these
    // x: 12 gives 7, 8 gives 10, 4 gives 13. The pixel on the edge must stay black, and the one
    // just left of it must be white.
    for (int x : {12, 8, 4}) {
      const int y = 16 - x * 3 / 4;
      EXPECT_EQ(px[y * 16 + x] & 0xFFFFFF, 0u) << "on the edge at " << x << "," << y;
      EXPECT_EQ(px[y * 16 + x - 1] & 0xFFFFFF, 0xFFFFFFu) << "inside at " << x - 1 << "," << y;
    }
  }
}

TEST_F(GfxQuad, ViewportLimitsClearsAndDrawsAndBadOnesAreRefused) {
  // Covers target pixels 4 to 11 on both axes.
  D3DVIEWPORT7 vp{4, 4, 8, 8, 0, 1};
  ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
  // Zero width; X 10 plus width 8 passes 16; height 17 passes 16; and min Z 0.8 above max Z 0.2.
  // Each is refused, and the viewport set above must survive.
  for (D3DVIEWPORT7 bad : {D3DVIEWPORT7{0, 0, 0, 8, 0, 1}, D3DVIEWPORT7{10, 0, 8, 8, 0, 1},
                           D3DVIEWPORT7{0, 0, 16, 17, 0, 1}, D3DVIEWPORT7{0, 0, 8, 8, 0.8f, 0.2f}}) {
    EXPECT_EQ(device->SetViewport(&bad), DDERR_INVALIDPARAMS);
  }
  D3DVIEWPORT7 kept{};
  device->GetViewport(&kept);
  EXPECT_EQ(kept.dwX, 4u);
  EXPECT_EQ(kept.dwWidth, 8u);

  // A clear with no rectangles fills only the viewport: (4,4) and (11,11) turn green, while (0,0)
  // and (12,12) stay black.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0);
  std::vector<uint32_t> px = Raw(target);
  EXPECT_EQ(px[0] & 0xFFFFFF, 0u);
  EXPECT_EQ(px[4 * 16 + 4] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(px[11 * 16 + 11] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(px[12 * 16 + 12] & 0xFFFFFF, 0u);

  // Pretransformed vertices stay target pixels, clipped to the viewport.
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The full-target quad only lands inside the viewport: (2,2) stays black and (5,5) turns red.
  std::vector<TLVertex> q = TLQuad(-0.5f, -0.5f, 15.5f, 15.5f, 0xFFFF0000);
  Draw(D3DFVF_TLVERTEX, q.data());
  px = Raw(target);
  EXPECT_EQ(px[2 * 16 + 2] & 0xFFFFFF, 0u);
  EXPECT_EQ(px[5 * 16 + 5] & 0xFFFFFF, 0xFF0000u);
  os::TestFailNextDx("SetViewport", DDERR_GENERIC);
  EXPECT_EQ(device->SetViewport(&vp), DDERR_GENERIC);
}

TEST_F(GfxQuad, CullModesFollowScreenWinding) {
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  // Clockwise on screen (x right, y down).
  TLVertex tri[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}, {15, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                     {0, 15, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
  struct Case { DWORD cull; bool drawn; };
  // The triangle winds clockwise, so culling counter-clockwise faces keeps it, culling clockwise
  // drops it, and no culling keeps it. Pixel (2,2) lies inside it.
  for (Case c : {Case{D3DCULL_NONE, true}, Case{D3DCULL_CCW, true}, Case{D3DCULL_CW, false}}) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, c.cull);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tri, 3, 0), D3D_OK);
    device->EndScene();
    EXPECT_EQ((Raw(target)[2 * 16 + 2] & 0xFFFFFF) != 0, c.drawn) << c.cull;
  }
}

TEST_F(GfxDevice, DepthBufferHidesFartherDrawing) {
  IDirectDrawSurface7* target = Target(8, 8, true);
  IDirect3DDevice7* device = Device(target);
  DWORD z = 0;
  device->GetRenderState(D3DRENDERSTATE_ZENABLE, &z);
  EXPECT_EQ(z, DWORD(TRUE));   // on by default with a depth buffer attached
  Plain(device);
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
  // Same square at two depths: red near at 0.2, blue far at 0.8.
  std::vector<TLVertex> near = TLQuad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFF0000, 0.2f);
  std::vector<TLVertex> far = TLQuad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF0000FF, 0.8f);
  device->BeginScene();
  device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, near.data(), 4, 0);
  // Drawn after the near quad, the far quad fails the depth test against the 0.2 already written,
  // so the red stays.
  device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, far.data(), 4, 0);
  device->EndScene();
  EXPECT_EQ(Raw(target)[3 * 8 + 3] & 0xFFFFFF, 0xFF0000u);
  // Without depth writes the far quad wins.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
  // With depth writes off, the near quad leaves the cleared depth in place, so the far quad passes
  // and its blue replaces the red.
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, near.data(), 4, 0);
  device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, far.data(), 4, 0);
  EXPECT_EQ(Raw(target)[3 * 8 + 3] & 0xFFFFFF, 0x0000FFu);
}

TEST_F(GfxDevice, IndexedDrawingChecksItsIndices) {
  IDirectDrawSurface7* target = Target(8, 8);
  IDirect3DDevice7* device = Device(target);
  Plain(device);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  std::vector<TLVertex> q = TLQuad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF00FF00);
  // Index 4 is out of range for four vertices. The whole call is refused, and the pixel checked
  // below shows nothing of it reached the target.
  WORD bad[6] = {0, 1, 2, 0, 2, 4};
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, q.data(), 4, bad, 6, 0),
            DDERR_INVALIDPARAMS);
  EXPECT_EQ(Raw(target)[3 * 8 + 3] & 0xFFFFFF, 0u);
  // Two triangles over the four vertices cover the quad, so both corner pixels, (0,0) and (7,7) at
  // index 63, turn green.
  WORD good[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, q.data(), 4, good, 6, 0), D3D_OK);
  std::vector<uint32_t> px = Raw(target);
  EXPECT_EQ(px[0] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(px[63] & 0xFFFFFF, 0x00FF00u);

  // The value 9 matches none of the D3DPRIMITIVETYPE enumerators.
  EXPECT_EQ(device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(9), D3DFVF_TLVERTEX, q.data(), 4, 0),
            D3DERR_INVALIDPRIMITIVETYPE);
  // A vertex format with a diffuse colour but no position is refused.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_DIFFUSE, q.data(), 4, 0), D3DERR_INVALIDVERTEXFORMAT);
  os::TestFailNextDx("DrawPrimitive", DDERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, q.data(), 4, 0), DDERR_OUTOFVIDEOMEMORY);
}

TEST_F(GfxDevice, SceneBracketsAreChecked) {
  IDirect3DDevice7* device = Device(Target(8, 8));
  EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
  os::TestFailNextDx("EndScene", D3DERR_SCENE_END_FAILED);
  EXPECT_EQ(device->EndScene(), D3DERR_SCENE_END_FAILED);
  // A failed end still closes the scene.
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->EndScene(), D3D_OK);
  os::TestFailNextDx("BeginScene", DDERR_SURFACELOST);
  EXPECT_EQ(device->BeginScene(), DDERR_SURFACELOST);
  // The failure is armed for two calls: the first two SetRenderTarget calls fail and the third
  // succeeds.
  os::TestFailNextDx("SetRenderTarget", DDERR_CURRENTLYNOTAVAIL, 2);
  IDirectDrawSurface7* other = Target(4, 4);
  EXPECT_EQ(device->SetRenderTarget(other, 0), DDERR_CURRENTLYNOTAVAIL);
  EXPECT_EQ(device->SetRenderTarget(other, 0), DDERR_CURRENTLYNOTAVAIL);
  EXPECT_EQ(device->SetRenderTarget(other, 0), D3D_OK);
}

TEST_F(GfxDevice, StatesAndTransformsReadBackAsSet) {
  IDirect3DDevice7* device = Device(Target(8, 8));
  D3DMATRIX m{};
  m._11 = 2;
  m._44 = 3;
  ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_VIEW, &m), D3D_OK);
  D3DMATRIX got{};
  device->GetTransform(D3DTRANSFORMSTATE_VIEW, &got);
  EXPECT_EQ(got._11, 2);
  EXPECT_EQ(got._44, 3);
  // The value 7 names no transform state, so it is refused.
  EXPECT_EQ(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(7), &m), DDERR_INVALIDPARAMS);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  DWORD v = 0;
  device->GetRenderState(D3DRENDERSTATE_SRCBLEND, &v);
  EXPECT_EQ(v, D3DBLEND_SRCALPHA);
  // D3DTSS_ADDRESS sets both the U and V modes, so reading V back gives the clamp set through it.
  device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
  device->GetTextureStageState(0, D3DTSS_ADDRESSV, &v);
  EXPECT_EQ(v, D3DTADDRESS_CLAMP);
  // Direct3D 7 has texture stages 0 to 7, so stage 8 is refused.
  EXPECT_EQ(device->SetTexture(8, nullptr), DDERR_INVALIDPARAMS);
}

}  // namespace
