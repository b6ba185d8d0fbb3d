#include "scene/nyGlTextureImage.h"

#include <GL/gl.h>
#include <QOpenGLContext>
#include <cstring>
#include <new>

namespace {

const int FLAT_TEXTURE_SIZE = 512;

// Resizes the byte buffer; false when the memory cannot be obtained.
bool reserveBytes(std::vector<unsigned char>& bytes, size_t count)
{
    try {
        bytes.assign(count, 0);
    } catch (const std::bad_alloc&) {
        bytes.clear();
        return false;
    }
    return true;
}

} // namespace

nyGlTextureImage::~nyGlTextureImage()
{
    release();
}

bool nyGlTextureImage::loadPixels(const QImage& source)
{
    release();
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return false;

    // 24-bit images stay 3 bytes per pixel; everything else becomes 32-bit RGBA, keeping an alpha
    // channel when there is one (premultiplied alpha is undone first).
    QImage image;
    if (source.format() == QImage::Format_RGB888)
        image = source;
    else if (source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32)
        image = source;
    else if (source.hasAlphaChannel())
        image = source.convertToFormat(QImage::Format_ARGB32);
    else
        image = source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return false;

    const bool rgb = image.format() == QImage::Format_RGB888;
    const int bytesPerPixel = rgb ? 3 : 4;
    const size_t rowBytes = size_t(image.width()) * bytesPerPixel;
    if (!reserveBytes(m_pixels, rowBytes * size_t(image.height())))
        return false;

    m_width = image.width();
    m_height = image.height();
    m_format = rgb ? GL_RGB : GL_RGBA;
    for (int y = 0; y < m_height; ++y) {
        unsigned char* out = m_pixels.data() + rowBytes * size_t(y);
        if (rgb) {
            std::memcpy(out, image.constScanLine(y), rowBytes);
            continue;
        }
        // The image holds 0xAARRGGBB words (blue, green, red, alpha in memory): GL wants red,
        // green, blue, alpha.
        const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < m_width; ++x) {
            out[4 * x + 0] = static_cast<unsigned char>(qRed(in[x]));
            out[4 * x + 1] = static_cast<unsigned char>(qGreen(in[x]));
            out[4 * x + 2] = static_cast<unsigned char>(qBlue(in[x]));
            out[4 * x + 3] = static_cast<unsigned char>(qAlpha(in[x]));
        }
    }
    return true;
}

void nyGlTextureImage::upload()
{
    if (m_name != -1) {
        GLuint old = static_cast<GLuint>(m_name);
        glDeleteTextures(1, &old);
        m_name = -1;
    }
    glEnable(GL_TEXTURE_2D);
    GLuint name = 0;
    glGenTextures(1, &name);
    m_name = static_cast<int>(name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (m_wrapMode == 0 || m_wrapMode == 1) {
        const GLint wrap = m_wrapMode == 0 ? GL_REPEAT : GL_CLAMP;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }
    // Rows are tightly packed (a 3-byte row need not be a multiple of 4).
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, m_format, m_width, m_height, 0, static_cast<GLenum>(m_format),
                 GL_UNSIGNED_BYTE, m_pixels.empty() ? nullptr : m_pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    // The upload's own errors are not reported; the flag is cleared for the caller.
    glGetError();
}

bool nyGlTextureImage::uploadIfContext()
{
    // GL calls without a current context are undefined: a model loaded without a view keeps the
    // pixels until it is drawn.
    if (!QOpenGLContext::currentContext())
        return false;
    upload();
    return true;
}

void nyGlTextureImage::uploadIfPending()
{
    if (m_name == -1 && !m_pixels.empty())
        upload();
}

bool nyGlTextureImage::fromImage(const QImage& image)
{
    if (!loadPixels(image))
        return false;
    upload();
    return true;
}

void nyGlTextureImage::release()
{
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    m_width = 0;
    m_height = 0;
    m_format = 0;
    if (m_name != -1) {
        GLuint name = static_cast<GLuint>(m_name);
        glDeleteTextures(1, &name);
        m_name = -1;
    }
}

bool makeFlatTexture(nyGlTextureImage& texture, const unsigned char* pixels)
{
    texture.release();
    if (!pixels)
        return false;
    const size_t count = size_t(FLAT_TEXTURE_SIZE) * FLAT_TEXTURE_SIZE * 4;
    if (!reserveBytes(texture.m_pixels, count))
        return false;
    std::memcpy(texture.m_pixels.data(), pixels, count);
    texture.m_width = FLAT_TEXTURE_SIZE;
    texture.m_height = FLAT_TEXTURE_SIZE;
    texture.m_format = GL_RGBA;
    texture.uploadIfContext();
    return true;
}
