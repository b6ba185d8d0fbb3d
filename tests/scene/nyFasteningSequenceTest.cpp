#include "scene/nyNetScene.h"

#include <gtest/gtest.h>

using Holes = QVector<qint32>;

TEST(FasteningSequence, EverySeparatorKeepsFirstOccurrences)
{
    const QByteArray separators[] = {";", ",", " ", "\t", "\n", "\r\n", " ;\t, "};
    for (const QByteArray& sep : separators) {
        SCOPED_TRACE(sep.toPercentEncoding().constData());
        const QByteArray text = "3" + sep + "3" + sep + "5";
        EXPECT_EQ(nyNetScene::parseFasteningSequence(text), Holes({3, 5}));
    }
}

TEST(FasteningSequence, IgnoresOtherPiecesAndStopsAtZeroByte)
{
    EXPECT_EQ(nyNetScene::parseFasteningSequence("hole 7; 2x, -1; 12;7;0"), Holes({7, -1, 12, 0}));
    EXPECT_EQ(nyNetScene::parseFasteningSequence(QByteArray("4;5\0;6", 6)), Holes({4, 5}));
    EXPECT_EQ(nyNetScene::parseFasteningSequence("99999999999;1.5;;"), Holes());
    EXPECT_EQ(nyNetScene::parseFasteningSequence(""), Holes());
}
