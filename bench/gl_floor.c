/* The driver's own floor for the footprint goals: a bare SDL window with the game's GL context
 * (3.3 core, double buffered, 24-bit depth) at 1280 x 720 that clears and draws T small triangles
 * in one draw a frame, with one trivial program, for F frames. goals.sh runs it beside the game
 * under the malloc counter, so the game's figures can be read against what any GL program pays
 * on this driver (with llvmpipe: its LLVM code, and a heap block per few hundred triangles).
 * VARYINGS (0 to 8) vec4 values go from the vertex to the fragment stage, as the game's shading
 * passes its normal, world position and colour.
 * Usage: pf_gl_floor TRIANGLES FRAMES [VARYINGS] */
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    const int triangles = argc > 1 ? atoi(argv[1]) : 0, frames = argc > 2 ? atoi(argv[2]) : 100;
    const int varyings = argc > 3 ? atoi(argv[3]) : 0;
    if (triangles < 0 || frames < 0 || varyings < 0 || varyings > 8 || SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* w = SDL_CreateWindow("floor", 0, 0, 1280, 720, SDL_WINDOW_OPENGL);
    if (!w || !SDL_GL_CreateContext(w)) return 1;
    char vs[1024], fs[1024];
    snprintf(vs, sizeof vs,
             "#version 330 core\nlayout(location = 0) in vec2 p;\n#define N %d\n#if N > 0\nout vec4 v[N];\n#endif\n"
             "void main() {\n#if N > 0\n for (int i = 0; i < N; ++i) v[i] = vec4(p, float(i), 1.0);\n#endif\n"
             " gl_Position = vec4(p, 0.0, 1.0);\n}\n",
             varyings);
    snprintf(fs, sizeof fs,
             "#version 330 core\nout vec4 o;\nuniform vec4 c;\n#define N %d\n#if N > 0\nin vec4 v[N];\n#endif\n"
             "void main() {\n o = c;\n#if N > 0\n for (int i = 0; i < N; ++i) o += v[i] * 0.001;\n#endif\n}\n",
             varyings);
    const char* vsp = vs;
    const char* fsp = fs;
    GLuint prog = glCreateProgram(), v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(v, 1, &vsp, NULL);
    glShaderSource(f, 1, &fsp, NULL);
    glCompileShader(v);
    glCompileShader(f);
    glAttachShader(prog, v);
    glAttachShader(prog, f);
    glLinkProgram(prog);
    /* Triangles about 30 pixels across, spread over the screen like pieces on a board. */
    float* xy = malloc(sizeof(float) * 6 * (size_t)(triangles ? triangles : 1));
    for (int i = 0; i < triangles; ++i) {
        const float x = (float)((i * 37) % 100) / 100.0f * 1.6f - 0.8f, y = (float)((i * 61) % 100) / 100.0f * 1.6f - 0.8f;
        const float a[6] = {x, y, x + 0.05f, y, x, y + 0.08f};
        for (int k = 0; k < 6; ++k) xy[i * 6 + k] = a[k];
    }
    GLuint vao, vbo;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(sizeof(float) * 6 * (size_t)triangles), xy, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, NULL);
    glUseProgram(prog);
    glUniform4f(glGetUniformLocation(prog, "c"), 0.9f, 0.9f, 0.85f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    for (int i = 0; i < frames; ++i) {
        glClearColor(0.1f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (triangles) glDrawArrays(GL_TRIANGLES, 0, 3 * triangles);
        SDL_GL_SwapWindow(w);
        SDL_PumpEvents();
    }
    free(xy);
    SDL_Quit();
    return 0;
}
