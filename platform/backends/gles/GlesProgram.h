/*
 * Wraps a shader program and a streaming vertex buffer for the renderer's passes. A program is
 * built once, made current with Use, and then given uniforms through the Set overloads, which
 * share one cache of locations. A stream buffer is created first, has its attributes described
 * once, and is then refilled by Upload, which grows the storage when the data no longer fits.
 */
#pragma once

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

// The GL objects every pass of the renderer is built on.
namespace zorvi::gles {

// A linked program with its uniform locations looked up by name on demand.
class Program {
public:
    // Returns false on a compile or link failure and describes it in error, which may be null.
    // After a failed link the program object is still held, so Release can free it.
    bool Build(const char* name, const char* vertex, const char* fragment, std::string* error) {
        const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, name, error);
        const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, name, error) : 0;
        if (!vs || !fs) {
            // Deleting shader 0 is a no-op, so this also covers a failed vertex shader.
            glDeleteShader(vs);
            return false;
        }
        id_ = glCreateProgram();
        glAttachShader(id_, vs);
        glAttachShader(id_, fs);
        glLinkProgram(id_);
        // Shaders attached to a program are only marked here; GL frees them once the program no
        // longer holds them.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(id_, GL_LINK_STATUS, &ok);
        if (!ok) {
            if (error)
                *error = std::string("cannot link the ") + name + " shader: " + Log(id_, true);
            return false;
        }
        return true;
    }
    void Release() {
        if (id_) glDeleteProgram(id_);
        id_ = 0;
    }
    void Use() const { glUseProgram(id_); }
    // Asks GL once per name and keeps the answer, even the -1 of a name the program does not use,
    // which the glUniform calls silently ignore.
    GLint At(const char* uniform) {
        auto it = locations_.find(uniform);
        if (it == locations_.end())
            it = locations_.emplace(uniform, glGetUniformLocation(id_, uniform)).first;
        return it->second;
    }
    // The Set overloads write to whichever program is current, so Use must come first.
    void Set(const char* u, const glm::mat4& m) {
        glUniformMatrix4fv(At(u), 1, GL_FALSE, glm::value_ptr(m));
    }
    void Set(const char* u, const glm::mat3& m) {
        glUniformMatrix3fv(At(u), 1, GL_FALSE, glm::value_ptr(m));
    }
    void Set(const char* u, const glm::vec4& v) { glUniform4fv(At(u), 1, glm::value_ptr(v)); }
    void Set(const char* u, const glm::vec3& v) { glUniform3fv(At(u), 1, glm::value_ptr(v)); }
    void Set(const char* u, const glm::vec2& v) { glUniform2fv(At(u), 1, glm::value_ptr(v)); }
    void Set(const char* u, float v) { glUniform1f(At(u), v); }
    void Set(const char* u, int v) { glUniform1i(At(u), v); }

private:
    static std::string Log(GLuint object, bool program) {
        GLint length = 0;
        program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
                : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
        // At least one byte is allocated, so an empty log still reads as a terminated string.
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        program ? glGetProgramInfoLog(object, length, nullptr, log.data())
                : glGetShaderInfoLog(object, length, nullptr, log.data());
        // Going through a C string drops the terminator that GL counts in the length.
        return log.c_str();
    }
    // Returns 0 on failure, with the failed shader already deleted.
    static GLuint Compile(GLenum type, const char* source, const char* name, std::string* error) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            if (error) {
                *error = std::string("cannot compile the ") + name +
                         (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                         " shader: " + Log(shader, false);
            }
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    }

    GLuint id_ = 0;
    // The transparent comparator lets a plain C string be looked up without building a
    // std::string.
    std::map<std::string, GLint, std::less<>> locations_;
};

// A vertex array over one streaming buffer, refilled each frame.
struct StreamBuffer {
    GLuint vao = 0, vbo = 0;
    // Bytes of storage allocated on the GL side, which may exceed what the last upload filled.
    std::size_t capacity = 0;

    void Create() {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
    }
    void Release() {
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
    }
    // Leaves the vertex array bound, so a draw call can follow directly.
    template <typename T>
    void Upload(const std::vector<T>& data) {
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        const std::size_t bytes = data.size() * sizeof(T);
        if (bytes > capacity) {
            // At least doubling keeps reallocations rare: from 1000 bytes, a need of 1200
            // allocates 2000, while a need of 5000 allocates exactly that.
            capacity = std::max(bytes, capacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr,
                         GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data.data());
    }
    // Float attribute of `count` components at `offset` within a vertex of `stride` bytes.
    void Attribute(GLuint location, int count, std::size_t stride, std::size_t offset) const {
        glBindVertexArray(vao);
        // The attribute call below records the buffer bound at that moment in the vertex array,
        // and reads its pointer argument as a byte offset into it.
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, count, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(offset));
    }
};

}  // namespace zorvi::gles
