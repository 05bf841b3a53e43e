// How the Direct3D device's state maps onto fixed-function GL: matrices, the viewport, blend and compare
// functions, texture addressing, colours, and stage 0's operations as a texture environment.
// Internal to src/os.
#pragma once
#include "os/d3d.h"
#include "os/gl.h"

namespace os::dd {

D3DMATRIX Identity();
// Row-vector product a * b.
D3DMATRIX Mul(const D3DMATRIX& a, const D3DMATRIX& b);
// Sets GL's viewport to the rectangle (GL rows, lower left corner) and `fix`, the matrix into clip
// space, to map into it, with a guard band: the viewport is made a power of two times larger around
// the same centre and `fix` shrinks x and y by as much, so that GL's clipper cuts only primitives
// reaching far past the rectangle; the caller's scissor keeps the drawing inside it. A cut
// recomputes and rounds vertices, which moves ties on edges through pixel centres, and the driver
// draws into a window without a depth buffer with a guard band of its own: without one here a
// frame drawn into a framebuffer object would differ from the same frame drawn straight into the
// window. Scaling by a power of two leaves every vertex's window position the same to the bit.
void GuardedViewport(GLint x, GLint y, GLsizei w, GLsizei h, D3DMATRIX* fix);
GLenum BlendOf(DWORD b);
GLenum CompareOf(DWORD c);
GLint AddressOf(DWORD a);
// A colour as GL floats: red, green, blue, alpha.
void ColorOf(D3DCOLOR c, float out[4]);
// One half (colour or alpha) of stage 0 as a GL_COMBINE texture environment.
void Combine(bool alpha, DWORD op, DWORD arg1, DWORD arg2);
// Whether one half (colour or alpha) of stage 0 hands on the diffuse colour unchanged when its
// texture reads as opaque white.
bool PassesDiffuse(bool alpha, DWORD op, DWORD arg1, DWORD arg2);

}  // namespace os::dd
