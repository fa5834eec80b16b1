// The browser's OpenGL 1.1: exactly the fixed-function calls that scene/,
// assets/ and app/ make, drawn with WebGL 1, plus the three GLU calls they
// use. platform/gl.h includes this header in the browser build, so the code
// that draws keeps the GL 1.1 names (glBegin, glVertex3f, gluLookAt, ...);
// the macros below send them to the functions here.
//
// What it does: a projection and a modelview matrix stack; glBegin(GL_QUADS)
// ... glEnd with colour and texture coordinate per vertex, transformed on the
// CPU into one vertex batch that is drawn with one WebGL call per run of
// unchanged state (texture, blending, depth test, depth mask); textures with
// the GL 1.1 MODULATE texture environment; gluBuild2DMipmaps rescales to the
// nearest power of two with an area-weighted box filter and halves down to
// 1 x 1; gluPerspective and gluLookAt as the desktop GLU computes them.
// Call order: StartWebGl once the WebGL context is current (the platform's
// CreateGlContext does it), then the GL calls; FlushWebGl before the picture
// is shown or read back (the platform's swap does it).
// Threads: the page has one.
// Not done here: any other primitive than GL_QUADS, lighting, culling,
// texture environments other than MODULATE, display lists; calls outside this
// list do not exist in this build, so a new one in the scene fails to link.
#pragma once

#include <GLES2/gl2.h>  // the WebGL types and the constants both APIs share

// GL 1.1 constants WebGL does not have.
#define GL_QUADS 0x0007
#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701
#define GL_LIGHTING 0x0B50
#define GL_RGBA8 0x8058

typedef double GLdouble;

// Set-up, swap and read-back -------------------------------------------------
// Compiles the shader and makes the vertex buffer; false when WebGL refuses
// (the compile or link log is then on stderr, its first line in WebGlFailure).
bool StartWebGl();
// Why StartWebGl failed, in one line; empty after a success.
const char* WebGlFailure();
// Draws what the batch holds.
void FlushWebGl();
// The picture drawn so far, RGBA rows bottom first, 800 x 600 (for the page's test hook).
void ReadWebGlPixels(int width, int height, unsigned char* rgba);

// The GL 1.1 subset ---------------------------------------------------------
void WebGlBegin(GLenum mode);
void WebGlEnd();
void WebGlVertex2f(GLfloat x, GLfloat y);
void WebGlVertex3f(GLfloat x, GLfloat y, GLfloat z);
void WebGlTexCoord2f(GLfloat s, GLfloat t);
void WebGlColor3f(GLfloat red, GLfloat green, GLfloat blue);
void WebGlColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void WebGlMatrixMode(GLenum mode);
void WebGlLoadIdentity();
void WebGlPushMatrix();
void WebGlPopMatrix();
void WebGlOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearZ, GLdouble farZ);
void WebGlTranslatef(GLfloat x, GLfloat y, GLfloat z);
void WebGlRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void WebGlEnable(GLenum capability);
void WebGlDisable(GLenum capability);
void WebGlBlendFunc(GLenum source, GLenum destination);
void WebGlDepthFunc(GLenum function);
void WebGlDepthMask(GLboolean on);
void WebGlClear(GLbitfield mask);
void WebGlClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void WebGlViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void WebGlGenTextures(GLsizei count, GLuint* names);
void WebGlBindTexture(GLenum target, GLuint name);
void WebGlTexParameteri(GLenum target, GLenum name, GLint value);
void WebGluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);
void WebGluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY, GLdouble centreZ,
                  GLdouble upX, GLdouble upY, GLdouble upZ);
GLint WebGluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                           GLenum type, const void* pixels);

// The scene's GL names. The implementation itself calls WebGL under the same
// names, so it defines WOBIX_WEB_GL_IMPLEMENTATION first.
#ifndef WOBIX_WEB_GL_IMPLEMENTATION
#define glBegin WebGlBegin
#define glEnd WebGlEnd
#define glVertex2f WebGlVertex2f
#define glVertex3f WebGlVertex3f
#define glTexCoord2f WebGlTexCoord2f
#define glColor3f WebGlColor3f
#define glColor4f WebGlColor4f
#define glMatrixMode WebGlMatrixMode
#define glLoadIdentity WebGlLoadIdentity
#define glPushMatrix WebGlPushMatrix
#define glPopMatrix WebGlPopMatrix
#define glOrtho WebGlOrtho
#define glTranslatef WebGlTranslatef
#define glRotatef WebGlRotatef
#define glEnable WebGlEnable
#define glDisable WebGlDisable
#define glBlendFunc WebGlBlendFunc
#define glDepthFunc WebGlDepthFunc
#define glDepthMask WebGlDepthMask
#define glClear WebGlClear
#define glClearColor WebGlClearColor
#define glViewport WebGlViewport
#define glGenTextures WebGlGenTextures
#define glBindTexture WebGlBindTexture
#define glTexParameteri WebGlTexParameteri
#define gluPerspective WebGluPerspective
#define gluLookAt WebGluLookAt
#define gluBuild2DMipmaps WebGluBuild2DMipmaps
#endif
