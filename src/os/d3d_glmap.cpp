// Direct3D state in GL terms (see d3d_glmap.h).
#include "os/d3d_glmap.h"

#include "os/ddraw_internal.h"

namespace os::dd {

// Made once, on the first call from the GL thread. A call from another thread before that returns
// 0 and creates nothing. After creation the texture stays bound to GL_TEXTURE_2D of the active
// unit.
GLuint WhiteTexture() {
  static GLuint tex = 0;
  if (!tex && os::gl::OnGlThread()) {
    // Every byte is 0xFF, so the pixel reads opaque white whatever byte order the BGRA upload
    // applies.
    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
  }
  return tex;
}

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

// Row-vector product a * b.
D3DMATRIX Mul(const D3DMATRIX& a, const D3DMATRIX& b) {
  // Reads each matrix as 16 floats in row order from _11, so r._ij is row i of a dotted with
  // column j of b. For a row vector v, v * Mul(a, b) equals (v * a) * b.
  const float* x = &a._11;
  const float* y = &b._11;
  D3DMATRIX r{};
  float* o = &r._11;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += x[i * 4 + k] * y[k * 4 + j];
      o[i * 4 + j] = s;
    }
  return r;
}

void GuardedViewport(GLint x, GLint y, GLsizei w, GLsizei h, D3DMATRIX* fix) {
  constexpr int kLargest = 8;   // the widest guard band: 8 times the rectangle
  static GLint maxDims[2] = {0, 0};
  // The limit is queried once and cached, so a GL context must be current on the first call.
  if (maxDims[0] == 0) glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxDims);
  // The centre stays put only where (scale - 1) * size / 2 is whole: even sizes.
  int scale = 1;
  // Tries 8, then 4, then 2, keeping the first that fits GL's limit. Example: 640 x 480 with a
  // 16384 limit takes 8, so the viewport becomes 5120 x 3840, with x moved left by 7 * 320 = 2240
  // and y down by 7 * 240 = 1680. An odd width or height keeps scale 1 and the plain rectangle.
  if (w % 2 == 0 && h % 2 == 0)
    for (int k = kLargest; k > 1 && scale == 1; k /= 2)
      if (int64_t(k) * w <= maxDims[0] && int64_t(k) * h <= maxDims[1]) scale = k;
  if (scale > 1) {
    x -= GLint((scale - 1) * (w / 2));
    y -= GLint((scale - 1) * (h / 2));
    w *= scale;
    h *= scale;
    const float shrink = 1.f / float(scale);
    // These are the first two columns, which give clip x and y under the row-vector product.
    // Dividing them by scale cancels the larger viewport exactly, as both factors are powers of
    // two.
    for (float* m : {&fix->_11, &fix->_21, &fix->_31, &fix->_41, &fix->_12, &fix->_22, &fix->_32, &fix->_42})
      *m *= shrink;
  }
  glViewport(x, y, w, h);
}

GLenum BlendOf(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

GLenum CompareOf(DWORD c) {
  // Indexed by the Direct3D compare value, 1 (never) through 8 (always); 0 and anything above 8
  // read as always.
  static const GLenum kMap[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return c < 9 ? kMap[c] : GL_ALWAYS;
}

GLint AddressOf(DWORD a) {
  if (a == D3DTADDRESS_CLAMP) return GL_CLAMP_TO_EDGE;
  if (a == D3DTADDRESS_MIRROR) return GL_MIRRORED_REPEAT;
  return GL_REPEAT;
}

void ColorOf(D3DCOLOR c, float out[4]) {
  // D3DCOLOR packs alpha in the top byte, then red, green and blue; for example 0x80FF0000 gives
  // 1, 0, 0, 128/255.
  out[0] = (c >> 16 & 0xFF) / 255.f;
  out[1] = (c >> 8 & 0xFF) / 255.f;
  out[2] = (c & 0xFF) / 255.f;
  out[3] = (c >> 24) / 255.f;
}

// One half (colour or alpha) of stage 0 as a GL_COMBINE texture environment.
void Combine(bool alpha, DWORD op, DWORD arg1, DWORD arg2) {
  // Flags above the select mask are dropped here and handled by operand. Any selection not listed
  // falls to the primary colour.
  auto source = [](DWORD arg) -> GLint {
    switch (arg & D3DTA_SELECTMASK) {
      case D3DTA_CURRENT: return GL_PREVIOUS;   // stage 0: the diffuse colour
      case D3DTA_TEXTURE: return GL_TEXTURE;
      case D3DTA_TFACTOR: return GL_CONSTANT;
      default: return GL_PRIMARY_COLOR;          // diffuse (specular is summed after the stage)
    }
  };
  // The alpha half always reads source alpha, and the colour half does so when alpha-replicate is
  // set; the complement flag picks the one-minus form.
  auto operand = [alpha](DWORD arg) -> GLint {
    bool complement = arg & D3DTA_COMPLEMENT;
    if (alpha || (arg & D3DTA_ALPHAREPLICATE)) return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
  };
  GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  GLenum src0 = alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB, src1 = alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB;
  GLenum opd0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB, opd1 = alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB;
  GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
  GLint mode = GL_MODULATE;
  DWORD a = arg1, b = arg2;
  float factor = 1;
  switch (op) {
    case D3DTOP_SELECTARG1: mode = GL_REPLACE; break;
    case D3DTOP_SELECTARG2: mode = GL_REPLACE; a = arg2; break;
    case D3DTOP_MODULATE2X: factor = 2; break;
    case D3DTOP_MODULATE4X: factor = 4; break;
    case D3DTOP_ADD: mode = GL_ADD; break;
    case D3DTOP_MODULATE: break;
    default: mode = GL_REPLACE; a = D3DTA_CURRENT; break;   // disabled: pass the diffuse on
  }
  // These calls set the active texture unit's environment. Arg2 is still written as source 1 in
  // the replace modes, which read only source 0.
  glTexEnvi(GL_TEXTURE_ENV, combine, mode);
  glTexEnvi(GL_TEXTURE_ENV, src0, source(a));
  glTexEnvi(GL_TEXTURE_ENV, opd0, operand(a));
  glTexEnvi(GL_TEXTURE_ENV, src1, source(b));
  glTexEnvi(GL_TEXTURE_ENV, opd1, operand(b));
  // The scale is 2 or 4 for the doubled and quadrupled modulates, and GL applies it after
  // combining.
  glTexEnvf(GL_TEXTURE_ENV, scale, factor);
}

// Whether one half (colour or alpha) of stage 0 hands on the diffuse colour unchanged when its
// texture reads as opaque white.
bool PassesDiffuse(bool alpha, DWORD op, DWORD arg1, DWORD arg2) {
  // Accepts only an unmodified diffuse or current colour; alpha-replicate is allowed in the alpha
  // half, where it changes nothing.
  auto diffuse = [alpha](DWORD a) {
    DWORD s = a & D3DTA_SELECTMASK;
    return (s == D3DTA_DIFFUSE || s == D3DTA_CURRENT) && !(a & D3DTA_COMPLEMENT) &&
           (alpha || !(a & D3DTA_ALPHAREPLICATE));
  };
  auto white = [](DWORD a) { return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE && !(a & D3DTA_COMPLEMENT); };
  switch (op) {
    case D3DTOP_SELECTARG1: return diffuse(arg1);
    case D3DTOP_SELECTARG2: return diffuse(arg2);
    // Modulating by an uncomplemented texel of 1 leaves the diffuse value, in either order.
    case D3DTOP_MODULATE: return (diffuse(arg1) && white(arg2)) || (white(arg1) && diffuse(arg2));
    // A disabled alpha half counts as handing the diffuse on; a disabled colour half gives false.
    case D3DTOP_DISABLE: return alpha;
    // Add and the scaled modulates change the value even against white.
    default: return false;
  }
}

}  // namespace os::dd
