#include "fem/export/nyBdfMerge.h"
#include "nyTestDir.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(BdfMerge, OutputNames)
{
    const struct
    {
        const char* input;
        nyBdfMergeKind kind;
        const char* output;
    } cases[] = {
        {"/d/wing.bdf", nyBdfMergeKind::ContactForces, "/d/wing_contForce.bdf"},
        {"/d/WING.BDF", nyBdfMergeKind::ContactForces, "/d/WING_contForce.bdf"},
        {"/d/wing.Bdf", nyBdfMergeKind::ContactConstraints, "/d/wing_contact.bdf"},
        // Only the file's own suffix changes, never a folder's name nor an inner ".bdf".
        {"/d/a.bdf.b.bdf", nyBdfMergeKind::ContactConstraints, "/d/a.bdf.b_contact.bdf"},
        {"/data/run.bdf.d/model.bdf", nyBdfMergeKind::ContactConstraints,
         "/data/run.bdf.d/model_contact.bdf"},
        {"/data/run.BDF.d/model.BDF", nyBdfMergeKind::ContactForces,
         "/data/run.BDF.d/model_contForce.bdf"},
        {"/data/x.bdf/model.bdf.bak", nyBdfMergeKind::ContactForces,
         "/data/x.bdf/model.bdf.bak_contForce.bdf"},
        // Without ".bdf" the name would equal the input: the suffix is appended instead.
        {"/d/wing.dat", nyBdfMergeKind::ContactForces, "/d/wing.dat_contForce.bdf"},
        {"/d/wing", nyBdfMergeKind::ContactConstraints, "/d/wing_contact.bdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(bdfMergeFileName(c.input, c.kind), QString::fromLatin1(c.output));
    }
}

TEST(BdfMerge, HeadStopsAtTheStopLineAndDropsEmptyLines)
{
    const QByteArray input = "GRID    1\n\r\nMPCADD  9\r\nCQUAD4  5\r\n$ enddata\r\n"
                             "ENDDATA\r\nGRID    2\r\n";
    EXPECT_EQ(bdfMergeHead(input, nyBdfMergeKind::ContactForces),
              QByteArray("GRID    1\r\nMPCADD  9\r\nCQUAD4  5\r\n$ enddata\r\n"));
    // The deck's own MPCADD is one of its cards: the constraint copy keeps it too.
    EXPECT_EQ(bdfMergeHead(input, nyBdfMergeKind::ContactConstraints),
              QByteArray("GRID    1\r\nMPCADD  9\r\nCQUAD4  5\r\n$ enddata\r\n"));
    // Only card lines stop the copy: comments and other cards that name the word are copied.
    EXPECT_EQ(bdfMergeHead("$ MPCADD and ENDDATA follow\r\nGRID    1\r\nB  ENDDATA\r\n"
                           "INCLUDE 'MPCADD.bdf'\r\nMPCADD* 3\r\nENDDATA*\r\nC\r\n",
                           nyBdfMergeKind::ContactConstraints),
              QByteArray("$ MPCADD and ENDDATA follow\r\nGRID    1\r\nB  ENDDATA\r\n"
                         "INCLUDE 'MPCADD.bdf'\r\nMPCADD* 3\r\n"));
    EXPECT_EQ(bdfMergeHead("$ ENDDATA\r\nGRID    1\r\nENDDATA \r\nGRID    2\r\n",
                           nyBdfMergeKind::ContactForces),
              QByteArray("$ ENDDATA\r\nGRID    1\r\n"));
    EXPECT_TRUE(bdfMergeHead("ENDDATA\r\nGRID\r\n", nyBdfMergeKind::ContactForces).isEmpty());
}

// The copy ends where the reader (and a solver) ends the bulk data: the ENDDATA card in any
// letter case, after leading blanks, with a tab or a free-field comma after it.
TEST(BdfMerge, HeadStopsAtEndDataAsTheReaderReadsIt)
{
    for (const char* end : {"ENDDATA", "enddata", "EndData", "  ENDDATA", "enddata\t", "ENDDATA,",
                            "ENDDATA*", "ENDDATA  $ end"}) {
        SCOPED_TRACE(end);
        const QByteArray input = "GRID    1\r\n" + QByteArray(end) + "\r\nGRID    2\r\n";
        for (const nyBdfMergeKind kind :
             {nyBdfMergeKind::ContactForces, nyBdfMergeKind::ContactConstraints})
            EXPECT_EQ(bdfMergeHead(input, kind), QByteArray("GRID    1\r\n"));
    }
    // Cards that only begin with the word, or hold it later, are cards of the deck.
    for (const char* card : {"ENDDATAX", "B  ENDDATA", "$ENDDATA"}) {
        SCOPED_TRACE(card);
        const QByteArray input = "GRID    1\r\n" + QByteArray(card) + "\r\n";
        EXPECT_EQ(bdfMergeHead(input, nyBdfMergeKind::ContactForces), input);
    }
}

TEST(BdfMerge, WritesHeadAndCardsBesideTheInput)
{
    nyTestDir dir;
    dir.write("model.BDF", "GRID    1\n\nENDDATA\n");
    const QString input = dir.file("model.BDF");
    const QString output = bdfMergeFileName(input, nyBdfMergeKind::ContactForces);
    EXPECT_EQ(output, dir.file("model_contForce.bdf"));
    ASSERT_TRUE(writeBdfMerge(input, output, nyBdfMergeKind::ContactForces, "FORCE*  1\r\n"));
    EXPECT_EQ(dir.read("model_contForce.bdf"), QByteArray("GRID    1\r\nFORCE*  1\r\n"));
    // A first line holding ENDDATA leaves only the cards.
    dir.write("end.bdf", "ENDDATA\r\nGRID    1\r\n");
    ASSERT_TRUE(writeBdfMerge(dir.file("end.bdf"), dir.file("end_contForce.bdf"),
                              nyBdfMergeKind::ContactForces, "CARDS\r\n"));
    EXPECT_EQ(dir.read("end_contForce.bdf"), QByteArray("CARDS\r\n"));

    // An input without ".bdf" is kept whole: the merge goes to a new file.
    dir.write("deck.dat", "GRID    7\r\nENDDATA\r\n");
    const QString plain = dir.file("deck.dat");
    ASSERT_TRUE(writeBdfMerge(plain, bdfMergeFileName(plain, nyBdfMergeKind::ContactConstraints),
                              nyBdfMergeKind::ContactConstraints, "MPCADD\r\n"));
    EXPECT_EQ(dir.read("deck.dat"), QByteArray("GRID    7\r\nENDDATA\r\n"));
    EXPECT_EQ(dir.read("deck.dat_contact.bdf"), QByteArray("GRID    7\r\nMPCADD\r\n"));

    EXPECT_FALSE(writeBdfMerge(dir.file("missing.bdf"), dir.file("missing_contact.bdf"),
                               nyBdfMergeKind::ContactConstraints, "X\r\n"));
    EXPECT_FALSE(QFile::exists(dir.file("missing_contact.bdf")));
}

// The constraint copy ends at a contact section a merge wrote (with its marker line, or in the
// form merges wrote before the marker) and keeps every other card, MPCADD cards included.
TEST(BdfMerge, ConstraintCopyCutsOnlyAContactSectionAMergeWrote)
{
    const QByteArray user = "GRID    1               0.      0.      0.\r\n"
                            "MPCADD  7       1\r\n"
                            "MAT1    1       70000.          0.3\r\n";
    const QByteArray oldSection = "$ Multipoint Constraints of Group : \r\n"
                                  "MPCADD  3       1       2       \r\n"
                                  "MPC     1       5       1       1.0     6       1       -1.0\r\n"
                                  "$ MPC Constraints for Points : \r\n"
                                  "MPC     2       10      3       -1.0000 \r\n";
    const QByteArray marker = QByteArray(bdfContactSectionMarker);
    const struct
    {
        const char* name;
        QByteArray input;
        QByteArray head;
    } cases[] = {
        {"the deck's own MPCADD before its other cards", user + "ENDDATA\r\n", user},
        {"a section with its marker", user + marker + "\r\n" + oldSection + "ENDDATA\r\n", user},
        {"the marker with blanks after it", user + marker + "  \r\nGRID    2\r\n", user},
        {"a section written before the marker", user + oldSection + "ENDDATA\r\n", user},
        {"that section with its cards in lower case",
         user + "$ Multipoint Constraints of Group : \r\n"
                "mpcadd  3       1       2       \r\n"
                "mpc     1       5       1       1.0     6       1       -1.0\r\n"
                "$ MPC Constraints for Points : \r\n"
                "mpc     2       10      3       -1.0000 \r\nenddata\r\n",
         user},
        {"that section as large fields",
         user + "$ Multipoint Constraints of Group :\r\n"
                "MPCADD* 3               1\r\n"
                "$ MPC Constraints for Points :\r\n",
         user},
        {"the comment before another MPCADD set",
         user + "$ Multipoint Constraints of Group : \r\nMPCADD  8       1\r\n"
                "$ MPC Constraints for Points : \r\n",
         user + "$ Multipoint Constraints of Group : \r\nMPCADD  8       1\r\n"
                "$ MPC Constraints for Points : \r\n"},
        {"the comment and MPCADD 3 without the section's points",
         user + "$ Multipoint Constraints of Group : \r\nMPCADD  3       1\r\nENDDATA\r\n"
                "$ MPC Constraints for Points : \r\n",
         user + "$ Multipoint Constraints of Group : \r\nMPCADD  3       1\r\n"},
        {"the marker inside a comment's text", user + "$ see " + marker + "\r\n",
         user + "$ see " + marker + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bdfMergeHead(c.input, nyBdfMergeKind::ContactConstraints), c.head);
    }
    // The forces copy knows no contact section: it stops at ENDDATA only.
    EXPECT_EQ(bdfMergeHead(user + oldSection, nyBdfMergeKind::ContactForces), user + oldSection);
}
