// The shared icon table and its loaders, and the window's other images: every name the tool
// bars, trees and window use resolves to an image of the program's resources.

#include "ui/nyIconTable.h"
#include "core/nyResources.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

TEST(IconTable, EveryEntryLoadsAsAnImage)
{
    nyInitResources();
    EXPECT_STREQ(nyIconTable[0], ":ico_fastenings.png");
    EXPECT_STREQ(nyIconTable[61], ":rainbow_g.png");
    EXPECT_STREQ(nyIconTable[102], ":tb_gap_arrows.png");
    for (int i = 0; i < ICON_TABLE_SIZE; ++i) {
        QPixmap image;
        EXPECT_TRUE(image.load(QString::fromLatin1(nyIconTable[i]))) << nyIconTable[i];
        EXPECT_EQ(iconTableIndex(QString::fromLatin1(nyIconTable[i])), i);
        EXPECT_FALSE(loadIcon32(i).isNull());
    }
    EXPECT_EQ(iconTableIndex(":nothing.png"), -1);
}

TEST(IconTable, LoadersKeepTheImageSizeAndFallBackToAnEmptyPixmap)
{
    nyInitResources();
    // The images are 32 x 32: the 16-pixel loader keeps that size.
    EXPECT_EQ(loadIcon16(23).size(), QSize(32, 32));
    EXPECT_EQ(loadIcon32(23).size(), QSize(32, 32));
    for (int bad : {-1, ICON_TABLE_SIZE}) {
        const QPixmap small = loadIcon16(bad);
        const QPixmap large = loadIcon32(bad);
        EXPECT_EQ(small.size(), QSize(16, 16));
        EXPECT_EQ(large.size(), QSize(32, 32));
        EXPECT_EQ(qAlpha(large.toImage().pixel(5, 5)), 0);
    }
}

TEST(IconTable, TheWindowsOwnImagesExist)
{
    nyInitResources();
    for (const char* name :
         {":ostrel_sim.png", ":tb_calc_grey.png", ":tb_calc_green.png", ":tb_calc_red.png",
          ":cur_fastener.png", ":cur_rivet.png", ":cur_drill.png", ":cur_clamp.png",
          ":cur_probe.png", ":cur_zoom.png", ":cur_plus.png", ":cur_minus.png"}) {
        QImage image;
        EXPECT_TRUE(image.load(name)) << name;
        EXPECT_EQ(image.size(), QSize(32, 32)) << name;
    }
}

} // namespace
