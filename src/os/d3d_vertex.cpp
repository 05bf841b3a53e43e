// Vertex layouts and primitive lists of the Direct3D device (see d3d_vertex.h).
#include "os/d3d_vertex.h"

#include <algorithm>
#include <mutex>

namespace os::dd {

bool LayoutOf(DWORD fvf, Layout* l) {
  // Parts absent from the format must read as absent, not as left by the layout filled before.
  *l = Layout{};
  DWORD position = fvf & 0xE;
  if (position == D3DFVF_XYZRHW) {
    l->transformed = true;
    l->stride = 16;
  } else if (position == D3DFVF_XYZ) {
    l->stride = 12;
  } else {
    return false;
  }
  if (fvf & D3DFVF_RESERVED1) l->stride += 4;
  if (fvf & D3DFVF_NORMAL) { l->normal = l->stride; l->stride += 12; }
  if (fvf & D3DFVF_DIFFUSE) { l->diffuse = l->stride; l->stride += 4; }
  if (fvf & D3DFVF_SPECULAR) { l->specular = l->stride; l->stride += 4; }
  int texCount = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  if (texCount > 0) { l->tex = l->stride; l->stride += 8 * texCount; }
  return true;
}

GLenum PrimitiveOf(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
  }
  return GL_INVALID_ENUM;
}

GLenum ListOf(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST:
    case D3DPT_LINESTRIP: return GL_LINES;
    default: return GL_TRIANGLES;
  }
}

namespace {
constexpr size_t kSpareBuffers = 4;
constexpr size_t kSmallestKept = 4096;                 // smaller ones regrow at no real cost
constexpr size_t kLargestKept = size_t(64) << 20;      // a one-off huge batch is given back
std::mutex gSpareMutex;
std::vector<VertexBytes> gSpare;  // under gSpareMutex
}  // namespace

VertexBytes SpareVertices() {
  std::lock_guard<std::mutex> lock(gSpareMutex);
  if (gSpare.empty()) return {};
  VertexBytes v = std::move(gSpare.back());
  gSpare.pop_back();
  return v;
}

void RecycleVertices(VertexBytes* vertices) {
  const size_t capacity = vertices->capacity();
  if (capacity < kSmallestKept || capacity > kLargestKept) return;
  vertices->clear();
  std::lock_guard<std::mutex> lock(gSpareMutex);
  if (gSpare.size() < kSpareBuffers) {
    gSpare.push_back(std::move(*vertices));
    return;
  }
  // Full: the buffer takes the place of the smallest kept one if it is larger.
  auto smallest = std::min_element(gSpare.begin(), gSpare.end(), [](const VertexBytes& a, const VertexBytes& b) {
    return a.capacity() < b.capacity();
  });
  if (smallest->capacity() < capacity) smallest->swap(*vertices);
}

void Unroll(D3DPRIMITIVETYPE type, DWORD n, int stride, const uint8_t* v, VertexBytes* out) {
  if (IsList(type)) {
    const size_t bytes = UnrolledCount(type, n) * size_t(stride), at = out->size();
    out->resize(at + bytes);
    if (bytes) std::memcpy(out->data() + at, v, bytes);
    return;
  }
  Unroll(type, n, stride, [&](DWORD i) { return v + size_t(i) * size_t(stride); }, out);
}

}  // namespace os::dd
