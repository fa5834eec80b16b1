// The GL 1.1 subset on WebGL 1: matrix stacks and the current colour and
// texture coordinate kept here, quads transformed on the CPU into one batch
// of clip-space vertices, drawn with one WebGL call per run of unchanged state.
#define WOBIX_WEB_GL_IMPLEMENTATION
#include "platform/web/gl11.h"

#include <cstdio>  // the shader's compile log on stderr (the page's console)
#include <cstring>
#include <vector>

#include "platform/web/fixed_function.h"

// Constants -------------------------------------------------------------------------
enum : int { kStackDepth = 32, kVertexFloats = 10 };  // clip x y z w, s t, r g b a

// Positions arrive already multiplied by both matrices, so there is no matrix uniform, and quads
// drawn under different matrices can share one batch.
static const char kVertexShader[] =
    "attribute vec4 position;\n"
    "attribute vec2 texCoord;\n"
    "attribute vec4 colour;\n"
    "varying vec2 vTexCoord;\n"
    "varying vec4 vColour;\n"
    "void main() {\n"
    "  gl_Position = position;\n"
    "  vTexCoord = texCoord;\n"
    "  vColour = colour;\n"
    "}\n";
// GL 1.1's MODULATE environment: the fragment colour times the texel.
static const char kFragmentShader[] =
    "precision highp float;\n"
    "uniform sampler2D picture;\n"
    "uniform float textured;\n"
    "varying vec2 vTexCoord;\n"
    "varying vec4 vColour;\n"
    "void main() {\n"
    "  vec4 colour = vColour;\n"
    "  if (textured > 0.5) colour *= texture2D(picture, vTexCoord);\n"
    "  gl_FragColor = colour;\n"
    "}\n";

// State -------------------------------------------------------------------------------

// What a draw depends on; the batch is drawn when it changes.
struct DrawState {
    bool texturing;
    // Remembered while texturing is off too, so enabling it again brings back the last bound
    // texture.
    GLuint texture;
    bool blending;
    GLenum blendSource, blendDestination;
    bool depthTest;
    GLboolean depthMask;
    GLenum depthFunction;
};

// Static storage starts zeroed, so before StartWebGl started is false and the failure text is
// empty. Draw settings pass through three copies: the setters write current, WebGlBegin copies it
// to batched, and ApplyState brings WebGL and applied into line with that.
static struct {
    bool started;
    GLuint program, buffer;
    GLint texturedUniform;
    Matrix4 modelview[kStackDepth];
    Matrix4 projection[kStackDepth];
    // Indices of the matrices in use, not counts: 0 means a stack holding one matrix.
    int modelviewTop, projectionTop;
    GLenum matrixMode;
    float colour[4];
    float texCoord[2];
    DrawState current;  // as the scene set it
    DrawState batched;  // what the batch was collected under
    DrawState applied;  // what WebGL holds
    // While false, applied says nothing reliable about WebGL, and the next ApplyState sends every
    // setting.
    bool appliedValid;
    bool inside;        // between glBegin and glEnd
    Matrix4 transform;  // projection x modelview, fixed at glBegin
    // Corners of the quad being collected, already in clip space; they enter the batch once the
    // fourth arrives.
    float corners[4][kVertexFloats];
    int cornerCount;
    // Finished quads, each 6 vertices of 10 floats, so 60 floats.
    std::vector<float> batch;
    char failure[240];  // WebGlFailure: why StartWebGl failed, one line
} gl;

// Helpers -------------------------------------------------------------------------------

static Matrix4* CurrentMatrix() {
    return gl.matrixMode == GL_PROJECTION ? &gl.projection[gl.projectionTop] : &gl.modelview[gl.modelviewTop];
}

// The new matrix goes on the right, so the transformation given last acts on the vertices first. A
// change between glBegin and glEnd does not affect that run, whose transform is already fixed.
static void MultiplyCurrent(const Matrix4& matrix) {
    Matrix4* target = CurrentMatrix();
    *target = MultiplyMatrices(*target, matrix);
}

// Settings without effect are ignored so that more quads share a batch: two untextured states
// match whatever texture is bound, and the blend factors count just while blending is on.
static bool SameState(const DrawState& a, const DrawState& b) {
    return a.texturing == b.texturing && (!a.texturing || a.texture == b.texture) && a.blending == b.blending &&
           (!a.blending || (a.blendSource == b.blendSource && a.blendDestination == b.blendDestination)) &&
           a.depthTest == b.depthTest && a.depthMask == b.depthMask && a.depthFunction == b.depthFunction;
}

// GL clamps the current colour to 0..1 before it is used (an infinite alpha
// is fully opaque); NaN counts as 0.
static float Clamped(float value) {
    // The test is negated on purpose: any comparison with NaN is false, so NaN takes this branch,
    // which value <= 0.0f would miss.
    if (!(value > 0.0f)) return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

// Sends WebGL the settings that differ from applied, then records the new state. Code that changes
// one of these settings directly must update applied as well, or a needed call would be skipped
// here later.
static void ApplyState(const DrawState& state) {
    bool all = !gl.appliedValid;
    DrawState& was = gl.applied;
    if (all || state.blending != was.blending) state.blending ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    if (all || state.blendSource != was.blendSource || state.blendDestination != was.blendDestination)
        glBlendFunc(state.blendSource, state.blendDestination);
    if (all || state.depthTest != was.depthTest) state.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    if (all || state.depthMask != was.depthMask) glDepthMask(state.depthMask);
    if (all || state.depthFunction != was.depthFunction) glDepthFunc(state.depthFunction);
    if (all || state.texture != was.texture) glBindTexture(GL_TEXTURE_2D, state.texture);
    // glUniform1f acts on the program in use, which StartWebGl selects once and leaves selected.
    if (all || state.texturing != was.texturing) glUniform1f(gl.texturedUniform, state.texturing ? 1.0f : 0.0f);
    gl.applied = state;
    gl.appliedValid = true;
}

// Prints the whole log on stderr and keeps its first line as the failure:
// "the vertex shader does not compile: ERROR: 0:3: ...".
static void KeepLog(const char* what, const char* log) {
    const char* text = log[0] ? log : "WebGL gave no log";
    fprintf(stderr, "wobix: %s:\n%s\n", what, text);
    // strcspn gives the length up to the first line break, which the precision uses to cut the
    // text; snprintf shortens anything too long for the buffer and still ends it with a zero.
    snprintf(gl.failure, sizeof gl.failure, "%s: %.*s", what, int(std::strcspn(text, "\r\n")), text);
}

static GLuint CompileShader(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    // Starting at 0 makes a query that writes nothing count as a failed compile.
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) return shader;
    // The empty start lets KeepLog notice that no log was written.
    char log[1024] = "";
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    KeepLog(kind == GL_VERTEX_SHADER ? "the vertex shader does not compile" : "the fragment shader does not compile",
            log);
    glDeleteShader(shader);
    // 0 is not a valid shader name, so StartWebGl can use it as the sign of failure.
    return 0;
}

static void AddVertex(float x, float y, float z) {
    // Drops vertices outside glBegin and glEnd, including those after a glBegin whose mode was
    // refused.
    if (!gl.inside) return;
    float* corner = gl.corners[gl.cornerCount];
    TransformPoint(gl.transform, x, y, z, corner);
    // Colour and texture coordinate are copied as they stand now, so they must be set before the
    // vertex they belong to.
    corner[4] = gl.texCoord[0];
    corner[5] = gl.texCoord[1];
    for (int k = 0; k < 4; k++) corner[6 + k] = gl.colour[k];
    if (++gl.cornerCount < 4) return;
    // A quad is the triangles (0, 1, 2) and (0, 2, 3).
    static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
    // WebGL has no quads, so corners 0 and 2 are stored twice. Resetting the count afterwards lets
    // the next four vertices form another quad within the same glBegin.
    for (int index : kOrder) gl.batch.insert(gl.batch.end(), gl.corners[index], gl.corners[index] + kVertexFloats);
    gl.cornerCount = 0;
}

// Public functions ------------------------------------------------------------------------

const char* WebGlFailure() {
    return gl.failure;
}

bool StartWebGl() {
    gl.failure[0] = 0;
    GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexShader);
    GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader);
    // Both shaders are compiled before this test, so stderr shows the logs of both. If both fail,
    // WebGlFailure keeps the fragment shader's line, as it was written last.
    if (!vertex || !fragment) return false;
    gl.program = glCreateProgram();
    glAttachShader(gl.program, vertex);
    glAttachShader(gl.program, fragment);
    // Attribute locations take effect at linking, so they are bound before it. The numbers 0, 1
    // and 2 must match the glVertexAttribPointer calls below.
    glBindAttribLocation(gl.program, 0, "position");
    glBindAttribLocation(gl.program, 1, "texCoord");
    glBindAttribLocation(gl.program, 2, "colour");
    glLinkProgram(gl.program);
    GLint linked = 0;
    glGetProgramiv(gl.program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = "";
        glGetProgramInfoLog(gl.program, sizeof log, nullptr, log);
        KeepLog("the shaders do not link", log);
        return false;
    }
    // The program must be in use before glUniform1i can set the sampler, which reads texture unit
    // 0.
    glUseProgram(gl.program);
    glUniform1i(glGetUniformLocation(gl.program, "picture"), 0);
    gl.texturedUniform = glGetUniformLocation(gl.program, "textured");
    glGenBuffers(1, &gl.buffer);
    // The buffer stays bound from here on: the attribute pointers below refer to it, and
    // FlushWebGl refills it without binding it again.
    glBindBuffer(GL_ARRAY_BUFFER, gl.buffer);
    const GLsizei stride = kVertexFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // One vertex is 40 bytes: position at byte 0, texture coordinate at 16, colour at 24.
    // AddVertex fills the floats in the same order, so a change to the layout has to be made in
    // both places.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL 1.1's initial state.
    for (int i = 0; i < kStackDepth; i++) gl.modelview[i] = gl.projection[i] = IdentityMatrix();
    gl.modelviewTop = gl.projectionTop = 0;
    gl.matrixMode = GL_MODELVIEW;
    gl.colour[0] = gl.colour[1] = gl.colour[2] = gl.colour[3] = 1.0f;
    gl.texCoord[0] = gl.texCoord[1] = 0.0f;
    gl.current = {false, 0, false, GL_ONE, GL_ZERO, false, GL_TRUE, GL_LESS};
    gl.batched = gl.current;
    // Forces the first ApplyState to send every setting, whatever WebGL's defaults are.
    gl.appliedValid = false;
    // Room for 600 quads, 36000 floats. Clearing the vector keeps that memory, so the batch
    // reallocates just when a run is longer than this.
    gl.batch.reserve(600 * 6 * kVertexFloats);
    // Set last, so FlushWebGl does nothing until the program and buffer exist.
    gl.started = true;
    return true;
}

void FlushWebGl() {
    if (!gl.started || gl.batch.empty()) return;
    // The state the quads were collected under, not current, which may have changed since.
    ApplyState(gl.batched);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(gl.batch.size() * sizeof(float)), gl.batch.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(gl.batch.size() / kVertexFloats));
    gl.batch.clear();
}

void ReadWebGlPixels(int width, int height, unsigned char* rgba) {
    // Quads still waiting in the batch belong to the picture, so they are drawn first. The
    // caller's buffer needs width * height * 4 bytes.
    FlushWebGl();
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void WebGlBegin(GLenum mode) {
    if (mode != GL_QUADS || gl.inside) return;
    // State is compared here and not in the setters, so switching a setting off and on again
    // between two quads costs no extra draw call. The old batch is drawn before batched is
    // overwritten, as it still needs the old state.
    if (!SameState(gl.current, gl.batched)) {
        FlushWebGl();
        gl.batched = gl.current;
    }
    // Computed once per glBegin and applied to each vertex; the modelview is on the right and so
    // acts first.
    gl.transform = MultiplyMatrices(gl.projection[gl.projectionTop], gl.modelview[gl.modelviewTop]);
    gl.cornerCount = 0;
    gl.inside = true;
}

// Finished quads stay in the batch, so the next glBegin with matching state adds to them.
void WebGlEnd() {
    gl.inside = false;
    gl.cornerCount = 0;  // an unfinished quad draws nothing
}

void WebGlVertex2f(GLfloat x, GLfloat y) {
    AddVertex(x, y, 0.0f);
}

void WebGlVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    AddVertex(x, y, z);
}

void WebGlTexCoord2f(GLfloat s, GLfloat t) {
    // Kept until set again, across glEnd too, so one call can serve several vertices.
    gl.texCoord[0] = s;
    gl.texCoord[1] = t;
}

void WebGlColor3f(GLfloat red, GLfloat green, GLfloat blue) {
    WebGlColor4f(red, green, blue, 1.0f);
}

void WebGlColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    gl.colour[0] = Clamped(red);
    gl.colour[1] = Clamped(green);
    gl.colour[2] = Clamped(blue);
    gl.colour[3] = Clamped(alpha);
}

void WebGlMatrixMode(GLenum mode) {
    // Other modes are ignored, so matrixMode holds one of the two values that CurrentMatrix and
    // the push and pop functions tell apart.
    if (mode == GL_MODELVIEW || mode == GL_PROJECTION) gl.matrixMode = mode;
}

void WebGlLoadIdentity() {
    *CurrentMatrix() = IdentityMatrix();
}

void WebGlPushMatrix() {
    if (gl.matrixMode == GL_PROJECTION) {
        if (gl.projectionTop + 1 >= kStackDepth) return;  // GL's stack overflow: nothing happens
        // The copy becomes the working matrix and the original stays below it for glPopMatrix.
        // With a depth of 32, 31 pushes fit above the first matrix.
        gl.projection[gl.projectionTop + 1] = gl.projection[gl.projectionTop];
        gl.projectionTop++;
    } else {
        if (gl.modelviewTop + 1 >= kStackDepth) return;
        gl.modelview[gl.modelviewTop + 1] = gl.modelview[gl.modelviewTop];
        gl.modelviewTop++;
    }
}

void WebGlPopMatrix() {
    int* top = gl.matrixMode == GL_PROJECTION ? &gl.projectionTop : &gl.modelviewTop;
    // The bottom matrix stays, so the index cannot go below 0 and a surplus pop does nothing.
    if (*top > 0) (*top)--;
}

void WebGlOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearZ, GLdouble farZ) {
    MultiplyCurrent(OrthoMatrix(left, right, bottom, top, nearZ, farZ));
}

void WebGlTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    MultiplyCurrent(TranslationMatrix(x, y, z));
}

void WebGlRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    MultiplyCurrent(RotationMatrix(angle, x, y, z));
}

void WebGlEnable(GLenum capability) {
    // Like the other state setters, this records the wish without calling WebGL; it reaches WebGL
    // when a batch collected under it is drawn.
    if (capability == GL_TEXTURE_2D) gl.current.texturing = true;
    if (capability == GL_BLEND) gl.current.blending = true;
    if (capability == GL_DEPTH_TEST) gl.current.depthTest = true;
    // Culling stays off and there is no lighting: the scene only ever disables them.
}

void WebGlDisable(GLenum capability) {
    if (capability == GL_TEXTURE_2D) gl.current.texturing = false;
    if (capability == GL_BLEND) gl.current.blending = false;
    if (capability == GL_DEPTH_TEST) gl.current.depthTest = false;
}

void WebGlBlendFunc(GLenum source, GLenum destination) {
    gl.current.blendSource = source;
    gl.current.blendDestination = destination;
}

void WebGlDepthFunc(GLenum function) {
    gl.current.depthFunction = function;
}

void WebGlDepthMask(GLboolean on) {
    // Any nonzero value becomes GL_TRUE, so SameState does not see two different true values as a
    // change.
    gl.current.depthMask = on ? GL_TRUE : GL_FALSE;
}

void WebGlClear(GLbitfield mask) {
    // Quads collected before the clear must be drawn before it, or they would appear on top of the
    // cleared picture.
    FlushWebGl();
    // The depth mask also guards a depth clear.
    if (!gl.appliedValid || gl.applied.depthMask != gl.current.depthMask) {
        // Starts from what WebGL already holds so that the depth mask alone changes; other pending
        // settings wait for their batch. Before anything has been applied, current is sent in full
        // instead.
        DrawState state = gl.appliedValid ? gl.applied : gl.current;
        state.depthMask = gl.current.depthMask;
        ApplyState(state);
    }
    glClear(mask);
}

void WebGlClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    // Needs no flush, since the clear colour has no effect on waiting quads.
    glClearColor(red, green, blue, alpha);
}

void WebGlViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    // Clip coordinates are mapped to the viewport when drawn, so waiting quads must go out under
    // the old one.
    FlushWebGl();
    glViewport(x, y, width, height);
}

void WebGlGenTextures(GLsizei count, GLuint* names) {
    glGenTextures(count, names);
}

void WebGlBindTexture(GLenum target, GLuint name) {
    if (target == GL_TEXTURE_2D) gl.current.texture = name;
}

void WebGlTexParameteri(GLenum target, GLenum name, GLint value) {
    // Waiting quads may use this texture and must be drawn with its old parameters.
    FlushWebGl();
    glBindTexture(GL_TEXTURE_2D, gl.current.texture);
    // The bind above bypasses ApplyState. Without this record, a later ApplyState could take the
    // previous texture for still bound and skip the bind it needs.
    gl.applied.texture = gl.current.texture;
    glTexParameteri(target, name, value);
}

void WebGluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    MultiplyCurrent(PerspectiveMatrix(fovy, aspect, zNear, zFar));
}

void WebGluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY, GLdouble centreZ,
                  GLdouble upX, GLdouble upY, GLdouble upZ) {
    MultiplyCurrent(LookAtMatrix(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ));
}

GLint WebGluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                           GLenum type, const void* pixels) {
    (void)internalFormat;  // WebGL 1 keeps RGBA as given
    // Bad arguments are turned away before any WebGL call, so the bound texture keeps its picture;
    // 0 at the end means success.
    if (target != GL_TEXTURE_2D || format != GL_RGBA || type != GL_UNSIGNED_BYTE) return GL_INVALID_ENUM;
    if (width < 1 || height < 1 || !pixels) return GL_INVALID_VALUE;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    std::vector<MipLevel> chain = BuildMipChain(static_cast<const uint8_t*>(pixels), width, height, maxSize);
    // Waiting quads may show this texture's old picture, so they are drawn before it is replaced.
    FlushWebGl();
    glBindTexture(GL_TEXTURE_2D, gl.current.texture);
    gl.applied.texture = gl.current.texture;
    // The index in the chain is the mipmap level. An 8 x 2 picture uploads four levels: 8 x 2, 4 x
    // 1, 2 x 1 and 1 x 1. WebGL 1 needs the chain complete down to 1 x 1 for mipmap filtering.
    for (size_t level = 0; level < chain.size(); level++) {
        glTexImage2D(GL_TEXTURE_2D, GLint(level), GL_RGBA, chain[level].width, chain[level].height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, chain[level].pixels.data());
    }
    return 0;
}
