// The image writers of the view (the quick shot and the screenshots' writer) on a "full disk"
// (a small file size limit in a child process) and with formats they cannot write: each
// reports the failure and an older image of that name keeps its bytes.

#include "view/nyImageFile.h"
#include "view/nyGlWidget.h"

#include "nyChildProcess.h"
#include "nyTestDir.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Smaller than any image below.
constexpr qint64 kLimit = 8;
const QByteArray kOld = "an older image";

// A small picture with enough detail that every format writes more than the limit.
QImage picture()
{
    QImage image(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(5 * x, 7 * y, (x * y) & 0xff));
    return image;
}

struct Writer
{
    const char* name;
    const char* file;   // in the test folder, which is the current folder
    const char* readAs; // the format the written file must read back in
    std::function<bool(const QString& target, const QImage& image)> write;
};

QStringList hiddenFiles(const QString& folder)
{
    return QDir(folder)
        .entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot)
        .filter(QRegularExpression("^\\."));
}

} // namespace

TEST(ImageWriters, OnAFullDiskReportFailureAndKeepTheOlderImage)
{
    nyTestDir dir;
    const QImage image = picture();
    const Writer writers[] = {
        {"quick shot", "shot.png", "PNG",
         [](const QString&, const QImage& i) { return nyGlWidget::writeShot(i); }},
        {"PNG screenshot", "scrsht00.png", "PNG",
         [](const QString& t, const QImage& i) { return writeImageAtomically(i, t, "PNG", 100); }},
        {"BMP screenshot", "scrsht01.bmp", "BMP",
         [](const QString& t, const QImage& i) { return writeImageAtomically(i, t, "BMP", 100); }},
        {"format from the suffix", "other.bmp", "BMP",
         [](const QString& t, const QImage& i) { return writeImageAtomically(i, t, nullptr); }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const QString target = dir.file(w.file);
        ASSERT_TRUE(dir.write(w.file, kOld));

        EXPECT_EQ(runWithFileSizeLimit(kLimit, [&] { return int(w.write(target, image)); }), 0);
        EXPECT_EQ(dir.read(w.file), kOld);
        EXPECT_EQ(hiddenFiles(dir.path()), QStringList());

        // Without the limit the same call writes the image.
        EXPECT_TRUE(w.write(target, image));
        EXPECT_GT(dir.read(w.file).size(), kLimit);
        QImage back;
        ASSERT_TRUE(back.load(target, w.readAs));
        EXPECT_EQ(back.size(), image.size());
        EXPECT_EQ(back.pixel(40, 20), image.pixel(40, 20));
    }
}

TEST(ImageWriters, RefuseWhatTheyCannotWriteAndKeepTheOlderFile)
{
    nyTestDir dir;
    const QImage image = picture();
    const struct
    {
        const char* name;
        const char* file;
        QImage image;
        const char* format;
    } cases[] = {
        {"no format in the name", "picture", image, nullptr},
        {"a suffix no writer knows", "picture.nope", image, nullptr},
        {"a format no writer knows", "picture.png", image, "NOPE"},
        {"an empty image", "empty.png", QImage(), "PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dir.write(c.file, kOld));
        EXPECT_FALSE(writeImageAtomically(c.image, dir.file(c.file), c.format));
        EXPECT_EQ(dir.read(c.file), kOld);
    }
    // A folder that does not exist.
    EXPECT_FALSE(writeImageAtomically(image, dir.file("missing/a.png"), "PNG"));
    EXPECT_EQ(hiddenFiles(dir.path()), QStringList());
}
