#pragma once

#include <QImage>
#include <vector>

// The texture of a drawable: the pixel bytes stay with it after the upload, and it owns the GL
// texture name (which belongs to the context current when the texture was made).
class nyGlTextureImage
{
public:
    nyGlTextureImage() = default;
    ~nyGlTextureImage();
    nyGlTextureImage(const nyGlTextureImage&) = delete;
    nyGlTextureImage& operator=(const nyGlTextureImage&) = delete;

    // Takes the pixels of the image and uploads them; false when there are no pixels to take
    // (a null image or no memory). Needs a current GL context.
    bool fromImage(const QImage& image);
    // Converts the image's pixels into tightly packed GL_RGB or GL_RGBA bytes, top row first,
    // without touching GL; false when there are no pixels to take.
    bool loadPixels(const QImage& image);
    // Creates the GL texture name and uploads the held pixels with nearest filtering and the wrap
    // mode; replaces an earlier name. Needs a current GL context.
    void upload();
    // Uploads when a GL context is current; otherwise the pixels wait for uploadIfPending.
    // True when the texture has a GL name afterwards.
    bool uploadIfContext();
    // Uploads held pixels that have no GL name yet (drawing calls it with its context current).
    void uploadIfPending();
    // Frees the pixel bytes and the GL texture; the wrap mode stays.
    void release();

    // True when pixel bytes exist (the drawable then draws textured).
    bool isTextured() const { return !m_pixels.empty(); }

    int m_width = 0;
    int m_height = 0;
    // GL_RGB or GL_RGBA; 0 when empty.
    int m_format = 0;
    std::vector<unsigned char> m_pixels;
    // GL texture name, -1 when none.
    int m_name = -1;
    // 0 GL_REPEAT, 1 GL_CLAMP, any other value keeps the GL defaults.
    int m_wrapMode = 0;
};

// Makes a 512 x 512 GL_RGBA texture from a caller's buffer of 512 * 512 * 4 bytes, copied as they
// are, and uploads it when a GL context is current (else at its first draw); false when the pixel
// memory cannot be obtained or pixels is null.
bool makeFlatTexture(nyGlTextureImage& texture, const unsigned char* pixels);
