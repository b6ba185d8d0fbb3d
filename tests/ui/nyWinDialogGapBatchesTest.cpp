// The batch slots of the random gap generator: clouds for a (G, Alpha) list and their
// verification, modulation of existing clouds, and the cloud of the skin / splice / bar /
// corners assembly. The slots no control reaches are invoked by name, as the program's own
// callers do.

#include "arrange/nyFourPartGapCloud.h"
#include "arrange/nyGapCloudModulation.h"
#include "arrange/nyGapParamList.h"
#include "arrange/nyRandomGapField.h"
#include "core/nyRandom.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "ui/nyWinDialogGenerateGap.h"
#include "ui/nyWinWork.h"

#include "nyUiProjectFixture.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QtTest>

#include <functional>

#include <sys/stat.h>

namespace {

// Calls a slot by name with a direct connection and reads its bool result. If invokeMethod finds
// no such slot, the expectation fails naming it and false is returned.
bool invoke(nyWinDialogGenerateGap& dialog, const char* slot)
{
    bool result = false;
    EXPECT_TRUE(
        QMetaObject::invokeMethod(&dialog, slot, Qt::DirectConnection, Q_RETURN_ARG(bool, result)))
        << slot;
    return result;
}

QStringList filesIn(const QString& folder)
{
    // Only files are listed, sorted by name, so comparisons with fixed lists do not depend on
    // directory order. Subfolders such as earlier modulation outputs are left out.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A stacked project (Skin over Frame unless renamed) opened as the dialog's scene, with a fixed
// sound seed.
class GapBatchTest : public nyUiProjectFixture
{
protected:
    // Builds a stack of parts with a gap slope, makes it the scene the dialogs work on, and fixes
    // the seed clock at 00:00:00.001. Each time-seeded draw then starts from the same seed, so
    // tests can repeat a dialog's draws after calling seedRandomFromTime.
    bool openStack(int parts, int columns = 3)
    {
        nyTestProjectLayout layout;
        layout.partCount = parts;
        layout.columns = columns;
        layout.gapSlope = 0.05;
        if (!open(layout))
            return false;
        nyWinWork::overrideScene(m_scene.get());
        setRandomSeedClock([] { return QTime(0, 0, 0, 1); });
        return true;
    }
    void TearDown() override
    {
        // The clock and the scene override are global; both are undone so later tests see neither.
        setRandomSeedClock(nullptr);
        nyWinWork::overrideScene(nullptr);
    }

    // Initial gaps of the gap file path (the model left as it was).
    QVector<float> gapsOfFile(const QString& path)
    {
        // Loads the file's gaps into the model to read them, then puts the previous field back,
        // checking that the model's gaps are unchanged.
        const QVector<float> before = initialGaps();
        nyGapField kept;
        m_scene->initialGapField(kept);
        EXPECT_TRUE(m_scene->loadInitialGapFromBin(path, false)) << path.toStdString();
        const QVector<float> gaps = initialGaps();
        m_scene->setInitialGapField(kept);
        EXPECT_EQ(initialGaps(), before);
        return gaps;
    }
    // A source cloud of count gap files, file i with every initial gap raised by 0.1 * i.
    QString writeSourceCloud(int count)
    {
        // File i is the current field raised by 0.1 * i: for a count of 2, g0.bin holds the field
        // as is and g1.bin holds it plus 0.1. The model's field is restored afterwards.
        const QString folder = m_dir.file("cloud");
        QDir().mkpath(folder);
        nyGapField kept;
        m_scene->initialGapField(kept);
        for (int i = 0; i < count; ++i) {
            nyGapField raised = kept;
            for (QVector<float>& row : raised)
                for (float& g : row)
                    g += 0.1f * float(i);
            m_scene->setInitialGapField(raised);
            EXPECT_TRUE(
                m_scene->saveRandomGapToBinFile(folder + "/g" + QString::number(i) + ".bin", true));
        }
        m_scene->setInitialGapField(kept);
        return folder;
    }
    QStringList boxes() const
    {
        // Each shown dialog becomes "kind|title|text", so a whole message is compared as one
        // string.
        QStringList shown;
        for (const auto& s : m_dialogs.m_shown)
            shown << s.kind + "|" + s.title + "|" + s.text;
        return shown;
    }
};

TEST(GapParamList, ParsesProductAndPairModesAsTheLastLineLeavesThem)
{
    using Sets = QVector<nyGapParamSet>;
    struct Row
    {
        const char* what;
        QByteArray text;
        bool verification;
        Sets sets;
        int numTests;
    };
    // Whether the sets are a product or pairs depends on the last line. A final keyword line
    // multiplies G by Alpha, G outermost (0.1 x {0.01, 0.02}, then 0.2). A trailing line break
    // leaves an empty last line, so the values pair up by position. Only verification reads
    // numTest and ends lines at a lone carriage return. Generation reports 0 tests.
    const Row rows[] = {
        {"keyword lines without a final line break: product",
         "G 0.1 0.2\nalpha = 0.01; 0.02\nnumTest 300", false,
         Sets{{0.1f, 0.01f}, {0.1f, 0.02f}, {0.2f, 0.01f}, {0.2f, 0.02f}}, 0},
        {"the same ending in a line break: the empty last line pairs them",
         "G 0.1 0.2\nalpha = 0.01; 0.02\nnumTest 300\n", false, Sets{{0.1f, 0.01f}, {0.2f, 0.02f}},
         0},
        {"data lines pair up", "0.1 0.01\n0.3, 0.02", false, Sets{{0.1f, 0.01f}, {0.3f, 0.02f}}, 0},
        {"an alpha line without numbers empties the list", "G 0.1 0.2\nalpha", false, Sets{}, 0},
        {"non-numeric tokens contribute nothing", "0.1 x\nfoo 0.03\n0.2\t0.04", false,
         Sets{{0.1f, 0.03f}, {0.2f, 0.04f}}, 0},
        {"carriage returns before the line feeds", "0.1 0.01\r\n0.2 0.02\r\n", false,
         Sets{{0.1f, 0.01f}, {0.2f, 0.02f}}, 0},
        {"verification: numTest and lines ending at carriage returns", "numTest 250\r0.1 0.01\r",
         true, Sets{{0.1f, 0.01f}}, 250},
        {"generation: a carriage return ends no line", "numTest 250\r0.1 0.01", false, Sets{}, 0},
        {"numTest without a value or with a non-integer keeps the last one",
         "numTest 300\nnumTest\nnumTest 2.5\n0.5 0.01", true, Sets{{0.5f, 0.01f}}, 300},
        {"a shorter Alpha list pairs up to its length", "G 0.1 0.2 0.3\nalpha 0.01\n", false,
         Sets{{0.1f, 0.01f}}, 0},
        {"a zero byte ends the text", QByteArray("0.1 0.01\n\0 0.2 0.02", 19), false,
         Sets{{0.1f, 0.01f}}, 0},
    };
    for (const Row& row : rows) {
        // The second argument selects verification parsing.
        const nyGapParamList list = parseGapParamList(row.text, row.verification);
        EXPECT_EQ(list.sets, row.sets) << row.what;
        EXPECT_EQ(list.numTests, row.numTests) << row.what;
    }
}

// A list of 1000 G values and 1000 Alpha values in product mode asks for a million sets: it is
// counted, and no set is built; the limit itself is still taken.
TEST(GapParamList, AProductBeyondTheLimitBuildsNoSet)
{
    // Builds a line such as "G 0.001 0.002 ..." with count values.
    const auto keywordLine = [](const char* keyword, int count) {
        QByteArray line = keyword;
        for (int i = 1; i <= count; ++i)
            line += " " + QByteArray::number(0.001 * i);
        return line;
    };
    // 1000 x 1000 gives 1000000 requested sets. The parser records that count but builds no set.
    const nyGapParamList huge =
        parseGapParamList(keywordLine("G", 1000) + "\n" + keywordLine("alpha", 1000), false);
    EXPECT_TRUE(huge.product);
    EXPECT_EQ(huge.requested, 1000000);
    EXPECT_TRUE(huge.sets.isEmpty());

    // 1000 x 100 is exactly maxGapParamSets, and a product equal to the limit is still built in
    // full.
    const nyGapParamList limit =
        parseGapParamList(keywordLine("G", 1000) + "\n" + keywordLine("alpha", 100), true);
    EXPECT_EQ(limit.requested, maxGapParamSets);
    EXPECT_EQ(limit.sets.size(), maxGapParamSets);
}

TEST(GapParamList, VerificationFolderNamesTrimZerosAndUseADecimalComma)
{
    // Alpha keeps at least three decimals (0.01 as "0,010", 0.0025 as "0,0025"). G drops trailing
    // zeros (1 as "1", 0.5 as "0,5"). n is the test count divided by 100 (200 as 2, 250 as "2,5",
    // 0 as 0), all with a decimal comma.
    EXPECT_EQ(paramListVerificationFolderName(0.0025f, 0.5f, 200),
              QString("randGap_al=0,0025_g=0,5_n=2"));
    EXPECT_EQ(paramListVerificationFolderName(0.01f, 1.0f, 250),
              QString("randGap_al=0,010_g=1_n=2,5"));
    EXPECT_EQ(paramListVerificationFolderName(0.01f, 1.0f, 0), QString("randGap_al=0,010_g=1_n=0"));
}

TEST_F(GapBatchTest, VerificationRunsOnlyOnTheListedCloudsThatExist)
{
    ASSERT_TRUE(openStack(2));
    nyWinDialogGenerateGap dialog(nullptr);
    QStringList verified;
    bool answer = true;
    // The verification callback replaces the real check, records each folder's name and returns
    // answer.
    dialog.m_verify = [&](nyNetScene* scene, const QString& folder) {
        EXPECT_EQ(scene, m_scene.get());
        verified << QDir(folder).dirName();
        return answer;
    };
    // The product gives four sets with 250 tests each, but only two of the matching folders are
    // created, so only those two are verified, in list order.
    ASSERT_TRUE(m_dir.write("list.txt", "G 0.5 1\nalpha 0.0025 0.01\nnumTest 250"));
    QDir().mkpath(m_dir.file("gaps_TEST/randGap_al=0,0025_g=0,5_n=2,5"));
    QDir().mkpath(m_dir.file("gaps_TEST/randGap_al=0,010_g=1_n=2,5"));

    m_dialogs.answer(m_dir.file("list.txt"));
    EXPECT_TRUE(invoke(dialog, "onVerifyWithDiffParameters"));
    EXPECT_EQ(verified,
              (QStringList{"randGap_al=0,0025_g=0,5_n=2,5", "randGap_al=0,010_g=1_n=2,5"}));
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown.at(0).kind, QString("open"));
    EXPECT_EQ(m_dialogs.m_shown.at(0).title, QString("Open File with Gaps for Stg Points..."));
    // The open dialog starts in the project folder's gaps_TEST subfolder.
    EXPECT_EQ(m_dialogs.m_shown.at(0).dir, m_dir.path() + "/gaps_TEST/");

    // The first failing verification ends the batch.
    verified.clear();
    // With answer false, the first set stops the batch and the second is never reached.
    answer = false;
    m_dialogs.answer(m_dir.file("list.txt"));
    EXPECT_FALSE(invoke(dialog, "onVerifyWithDiffParameters"));
    EXPECT_EQ(verified, QStringList{"randGap_al=0,0025_g=0,5_n=2,5"});

    // No file chosen, a file that cannot be opened, a folder, no project: nothing verified.
    verified.clear();
    // Nothing is queued here, so the file dialog returns no file.
    EXPECT_FALSE(invoke(dialog, "onVerifyWithDiffParameters"));
    m_dialogs.answer(m_dir.file("missing.txt"));
    EXPECT_FALSE(invoke(dialog, "onVerifyWithDiffParameters"));
    m_dialogs.answer(m_dir.file("gaps_TEST"));
    EXPECT_FALSE(invoke(dialog, "onVerifyWithDiffParameters"));
    // Without a scene override there is no project, so the slot returns false.
    nyWinWork::overrideScene(nullptr);
    EXPECT_FALSE(invoke(dialog, "onVerifyWithDiffParameters"));
    EXPECT_TRUE(verified.isEmpty());
}

TEST_F(GapBatchTest, SetOfParamsMakesOneCloudPerSetWithTheDialogsOtherSettings)
{
    ASSERT_TRUE(openStack(2));
    const QVector<float> before = initialGaps();
    nyWinDialogGenerateGap dialog(nullptr);
    dialog.m_spinNumTestsGap->setValue(2);
    // The trailing line break gives the pairs (0.5, 0.01) and (1, 0.02), each run with the spin
    // box's two tests. Each cloud folder then holds four files.
    ASSERT_TRUE(m_dir.write("list.txt", "0.5 0.01\n1 0.02\n"));
    m_dialogs.answer(m_dir.file("list.txt"));
    QTest::mouseClick(dialog.m_setOfParams, Qt::LeftButton);

    EXPECT_EQ(m_dialogs.m_shown.at(0).title, QString("Open file with list of (G, Alpha) values"));
    const QStringList clouds =
        QDir(m_dir.file("gaps_TEST")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The G 1 folder is named "g=1." and the test count appears as "n = 2", a different pattern
    // from the verification folders.
    EXPECT_EQ(clouds, (QStringList{"randGap_Skin_Frame_g=0.5_a=0.010_n = 2",
                                   "randGap_Skin_Frame_g=1._a=0.020_n = 2"}));
    for (const QString& cloud : clouds)
        EXPECT_EQ(filesIn(m_dir.file("gaps_TEST/" + cloud)).size(), 4) << cloud.toStdString();
    // Isotropic: Beta follows each Alpha; the spin boxes still show the old values.
    EXPECT_FLOAT_EQ(dialog.m_alpha, 0.02f);
    EXPECT_FLOAT_EQ(dialog.m_beta, 0.02f);
    EXPECT_FLOAT_EQ(dialog.m_amplitude, 1.0f);
    EXPECT_DOUBLE_EQ(dialog.m_spinMaxGap->value(), 5.0);
    EXPECT_EQ(initialGaps(), before);

    // A slot without points stops the batch at its first set.
    dialog.m_lowPartIndex = 0;
    m_dialogs.answer(m_dir.file("list.txt"));
    EXPECT_FALSE(dialog.onGenerateWithDiffParameters());

    // A list asking for more sets than can be run is refused with a box before any cloud.
    QByteArray g = "G", alpha = "alpha";
    for (int i = 1; i <= 400; ++i) {
        g += " " + QByteArray::number(0.01 * i);
        alpha += " " + QByteArray::number(0.0001 * i);
    }
    ASSERT_TRUE(m_dir.write("huge.txt", g + "\n" + alpha));
    const auto cloudFolders = [this] {
        return QDir(m_dir.file("gaps_TEST")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    };
    const QStringList foldersBefore = cloudFolders();
    m_dialogs.m_shown.clear();
    m_dialogs.answer(m_dir.file("huge.txt"));
    EXPECT_FALSE(dialog.onGenerateWithDiffParameters());
    // The two boxes are the file dialog and the critical refusal. The folder list is unchanged, so
    // no cloud was started.
    ASSERT_EQ(m_dialogs.m_shown.size(), 2);
    EXPECT_EQ(m_dialogs.m_shown.at(1).kind, QString("critical"));
    EXPECT_EQ(m_dialogs.m_shown.at(1).text,
              QString("The list gives 160000 parameter sets (G, Alpha); at most 100000 can be "
                      "run"));
    EXPECT_EQ(cloudFolders(), foldersBefore);
}

TEST_F(GapBatchTest, ModulationOfTheSlotWritesModFilesAndTextCopiesAndRestoresTheModel)
{
    ASSERT_TRUE(openStack(2));
    const QString source = writeSourceCloud(2);
    const QVector<float> before = initialGaps();
    nyWinDialogGenerateGap dialog(nullptr);

    // The answers are the source folder, then Yes to use the dialog's current parameters (G 5,
    // Alpha 0.0025, as the output folder name shows). The output goes to a subfolder of the
    // source, with a text copy per gap file.
    m_dialogs.answer(source);
    m_dialogs.answer(int(QMessageBox::Yes));
    EXPECT_TRUE(dialog.onModulateExistingGaps());
    const QString out = source + "/Mod Skin_Frame, G=5 a=0.0025";
    EXPECT_EQ(filesIn(out), (QStringList{"g0.bin", "g1.bin", "txtg0_initgap_net0.dat",
                                         "txtg1_initgap_net0.dat"}));
    EXPECT_EQ(initialGaps(), before);
    // The model's gaps are restored, but the scene is left marked for computation with calculation
    // state 1.
    EXPECT_TRUE(m_scene->m_needsComputation);
    EXPECT_EQ(m_services.m_lastCalcState, 1);
    ASSERT_GE(m_dialogs.m_shown.size(), 2);
    EXPECT_EQ(m_dialogs.m_shown.at(1).title, QString("Modulate existing gaps"));
    EXPECT_EQ(m_dialogs.m_shown.at(1).text,
              QString("Do you want to modulate gaps with current parameters?"));
    // Each modulated file differs from its source, and the sources differ by 0.1.
    const QVector<float> mod0 = gapsOfFile(out + "/g0.bin");
    const QVector<float> src0 = gapsOfFile(source + "/g0.bin");
    ASSERT_EQ(mod0.size(), src0.size());
    EXPECT_NE(mod0, src0);

    // With a tolerance: G half of it and Alpha 0.02; the earlier output is not a source.
    m_dialogs.m_shown.clear();
    m_dialogs.answer(source);
    // No asks for a tolerance, and 0.25 gives G = 0.125 (half of it) while Alpha becomes 0.02. The
    // three shown dialogs are the folder, the question and the tolerance input.
    m_dialogs.answer(int(QMessageBox::No));
    m_dialogs.answer(0.25);
    EXPECT_TRUE(dialog.onModulateExistingGaps());
    EXPECT_EQ(filesIn(source + "/Mod Skin_Frame, G=0.125(Tol=0.25),a=0.02").size(), 4);
    ASSERT_EQ(m_dialogs.m_shown.size(), 3);
    EXPECT_EQ(m_dialogs.m_shown.at(2).title, QString("Tolarance data"));
    EXPECT_EQ(m_dialogs.m_shown.at(2).text,
              QString("The alpha value is 0.02 means approximately two pick for 100 "
                      "mm.\r\nEnter full tolerance value for profile of a line:"));
    EXPECT_EQ(initialGaps(), before);

    // Beta apart from Alpha is named.
    dialog.m_chkIsotropic->setChecked(false);
    dialog.m_spinBetta->setValue(0.04);
    m_dialogs.answer(source);
    m_dialogs.answer(int(QMessageBox::Yes));
    EXPECT_TRUE(dialog.onModulateExistingGaps());
    EXPECT_TRUE(QDir(source + "/Mod Skin_Frame, G=5 a=0.0025 b=0.04").exists());

    // Cancelled question or tolerance: nothing written.
    m_dialogs.answer(source);
    EXPECT_FALSE(dialog.onModulateExistingGaps());
    m_dialogs.answer(source);
    m_dialogs.answer(int(QMessageBox::No));
    EXPECT_FALSE(dialog.onModulateExistingGaps());
    EXPECT_EQ(QDir(source).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);
}

TEST_F(GapBatchTest, ModulationRestoresTheModelAfterAnUnreadableFileAndRefusesUnsafeNames)
{
    ASSERT_TRUE(openStack(2));
    const QString source = writeSourceCloud(1);
    // h_broken.bin sorts after g0.bin, so g0 is modulated and written before the unreadable file
    // stops the run.
    ASSERT_TRUE(m_dir.write("cloud/h_broken.bin", "not a gap file"));
    const QVector<float> before = initialGaps();
    nyWinDialogGenerateGap dialog(nullptr);
    m_dialogs.answer(source);
    m_dialogs.answer(int(QMessageBox::Yes));
    EXPECT_FALSE(dialog.onModulateExistingGaps());
    EXPECT_EQ(initialGaps(), before);
    EXPECT_TRUE(boxes().last().startsWith("critical|Error|Cannot read gap from file:"));
    // The file before the unreadable one was written.
    EXPECT_TRUE(QFile::exists(source + "/Mod Skin_Frame, G=5 a=0.0025/g0.bin"));
    QFile::remove(source + "/h_broken.bin");

    // Separators in a part name stay inside the folder; ".." is refused.
    m_scene->m_project.partNames[0] = "left/skin";
    m_dialogs.answer(source);
    m_dialogs.answer(int(QMessageBox::Yes));
    EXPECT_TRUE(dialog.onModulateExistingGaps());
    EXPECT_TRUE(QDir(source + "/Mod left_skin_Frame, G=5 a=0.0025").exists());
    // A part name of ".." writes nothing. Only the two earlier output folders exist, and no "Mod "
    // folder appears beside the source.
    m_scene->m_project.partNames[0] = "..";
    m_dialogs.answer(source);
    m_dialogs.answer(int(QMessageBox::Yes));
    EXPECT_FALSE(dialog.onModulateExistingGaps());
    EXPECT_EQ(QDir(source).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
    EXPECT_FALSE(QDir(m_dir.path() + "/Mod ").exists());
}

TEST(GapCloudModulation, AlphaListIsSummedInSinglePrecision)
{
    // Starting at 0.01 and adding 0.01 in float up to 0.05 gives five values, the last equal to
    // 0.05. Equal bounds or a zero step give an empty list.
    const QVector<float> list = modulationAlphaList(0.01f, 0.05f, 0.01f);
    ASSERT_EQ(list.size(), 5);
    EXPECT_FLOAT_EQ(list.last(), 0.05f);
    EXPECT_TRUE(modulationAlphaList(0.05f, 0.05f, 0.01f).isEmpty());
    EXPECT_TRUE(modulationAlphaList(0.01f, 0.05f, 0.0f).isEmpty());
    EXPECT_EQ(modulationAlphaFolderName(0.15f, 0.01f, 0.05f),
              QString("Mod G=0.15,a from 0.01 to 0.05"));
}

TEST_F(GapBatchTest, ModulationOverAlphasAlternatesTheAlphasOfEachStep)
{
    ASSERT_TRUE(openStack(2));
    const QString source = writeSourceCloud(3);
    nyWinDialogGenerateGap dialog(nullptr);
    // The answers are the source folder, G 0.15, minimum Alpha 0.01, maximum Alpha 0.025 and step
    // 0.01. That gives two steps, 0.01 and 0.02, since 0.03 passes the maximum, and each output
    // folder is named after its step's maximum.
    for (const QVariant& v :
         {QVariant(source), QVariant(0.15), QVariant(0.01), QVariant(0.025), QVariant(0.01)})
        m_dialogs.answer(v);
    seedRandomFromTime();
    EXPECT_TRUE(invoke(dialog, "onModulateWithDiffAlpha"));
    ASSERT_EQ(m_dialogs.m_shown.size(), 5);
    EXPECT_EQ(m_dialogs.m_shown.at(4).title, QString("Modualtion parameters"));
    EXPECT_EQ(m_dialogs.m_shown.at(4).text, QString("Step between min and max alpha:"));
    EXPECT_EQ(QDir(source).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"Mod G=0.15,a from 0.01 to 0.01", "Mod G=0.15,a from 0.01 to 0.02"}));
    const QString last = source + "/Mod G=0.15,a from 0.01 to 0.02";
    // The text copies in this modulation are named tmp_ plus the gap file's name.
    EXPECT_EQ(filesIn(last),
              (QStringList{"g0.bin", "g1.bin", "g2.bin", "tmp_g0.bin_initgap_net0.dat",
                           "tmp_g1.bin_initgap_net0.dat", "tmp_g2.bin_initgap_net0.dat"}));

    // The same draws again: step 0 takes 0.01 three times, step 1 takes 0.01, 0.02, 0.01; the
    // field lies over the top part's nodes and is added to the top pair.
    QVector<nyV3d> points;
    // The field is drawn over the first (top) node of each complex node, in the net's node order.
    const nyCalcNet* net = m_scene->multinet()->currentNet();
    for (const qint32 index : net->complexNodes())
        points.append(m_scene->m_netNodes.at(m_scene->complexNode(index).nodeAt(0)).m_position);
    seedRandomFromTime();
    QVector<float> field;
    // These three draws repeat step 0, which uses 0.01 for every file, so the random stream
    // reaches step 1 in the same state as in the slot.
    for (int i = 0; i < 3; ++i)
        randomGapField(nullptr, points, 0.01f, 0.01f, 0.15f, field);
    const float alphas[] = {0.01f, 0.02f, 0.01f};
    for (int i = 0; i < 3; ++i) {
        randomGapField(nullptr, points, alphas[i], alphas[i], 0.15f, field);
        const QString name = "/g" + QString::number(i) + ".bin";
        const QVector<float> source_ = gapsOfFile(source + name);
        const QVector<float> modulated = gapsOfFile(last + name);
        ASSERT_EQ(modulated.size(), field.size());
        for (int j = 0; j < field.size(); ++j)
            EXPECT_FLOAT_EQ(modulated.at(j), source_.at(j) + field.at(j)) << i << " " << j;
    }
    // The members' gaps were the run's own: the project's initial gap is back.
    EXPECT_EQ(initialGaps(), gapsOfFile(source + "/g0.bin"));
}

TEST_F(GapBatchTest, ModulationOverAlphasRefusesAZeroStepAndPassesOverNodesWithoutTheUpperPair)
{
    ASSERT_TRUE(openStack(2));
    const QString source = writeSourceCloud(1);
    nyWinDialogGenerateGap dialog(nullptr);
    // A step of 0 is refused with false and no folder.
    for (const QVariant& v :
         {QVariant(source), QVariant(0.15), QVariant(0.01), QVariant(0.05), QVariant(0.0)})
        m_dialogs.answer(v);
    EXPECT_FALSE(invoke(dialog, "onModulateWithDiffAlpha"));
    EXPECT_TRUE(QDir(source).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // An empty range: true, nothing written.
    for (const QVariant& v :
         {QVariant(source), QVariant(0.15), QVariant(0.05), QVariant(0.01), QVariant(0.0)})
        m_dialogs.answer(v);
    EXPECT_TRUE(invoke(dialog, "onModulateWithDiffAlpha"));
    EXPECT_TRUE(QDir(source).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // The lower part's stack position has a node but no pair below it: gaps pass unchanged.
    dialog.m_upPartIndex = 1;
    for (const QVariant& v :
         {QVariant(source), QVariant(0.15), QVariant(0.01), QVariant(0.015), QVariant(0.01)})
        m_dialogs.answer(v);
    EXPECT_TRUE(invoke(dialog, "onModulateWithDiffAlpha"));
    EXPECT_EQ(gapsOfFile(source + "/Mod G=0.15,a from 0.01 to 0.01/g0.bin"),
              gapsOfFile(source + "/g0.bin"));
}

// Parts renamed skin, splice, bar and corners; in the first column the splice is taken out
// of the stack, so that the skin lies on the bar there, and in the third the skin.
class FourPartTest : public GapBatchTest
{
protected:
    void SetUp() override
    {
        // Each complex node starts with four nodes. At x = 20 the skin's node, part and pair are
        // removed, leaving the splice on top. At x = 0 the splice is removed, so the skin's node
        // sits directly on the bar, with two rebuilt pairs.
        ASSERT_TRUE(openStack(4));
        const char* names[] = {"skin", "splice", "bar", "corners"};
        for (int p = 0; p < 4; ++p)
            m_scene->m_project.partNames[p] = names[p];
        const nyCalcNet* net = m_scene->multinet()->currentNet();
        for (const qint32 index : net->complexNodes()) {
            nyComplexNode c = m_scene->complexNode(index);
            ASSERT_EQ(c.m_nodes.size(), 4);
            const float x = m_scene->m_netNodes.at(c.m_nodes.at(0)).m_position.x;
            if (x == 20.0f) {
                // The splice on the bar with no skin above it.
                c.m_nodes.removeFirst();
                c.m_parts.removeFirst();
                c.m_pairs.removeFirst();
                m_scene->setComplexNode(index, c);
                m_withoutSkin.append(index);
                continue;
            }
            if (x != 0.0f)
                continue;
            c.m_nodes = {c.m_nodes.at(0), c.m_nodes.at(2), c.m_nodes.at(3)};
            c.m_parts = {0, 2, 3};
            c.m_pairs = {{c.m_nodes.at(0), c.m_nodes.at(1), -1.0f, 0.1f},
                         {c.m_nodes.at(1), c.m_nodes.at(2), -1.0f, 0.1f}};
            m_scene->setComplexNode(index, c);
            ++m_withoutSplice;
        }
        ASSERT_GT(m_withoutSplice, 0);
        ASSERT_FALSE(m_withoutSkin.isEmpty());
    }
    // The number of complex nodes without a splice, at least one.
    int m_withoutSplice = 0;
    // The indices of complex nodes without a skin, never empty after SetUp.
    QVector<qint32> m_withoutSkin;
};

TEST_F(FourPartTest, SkinFieldIsSharedBetweenSkinSpliceAndSpliceBar)
{
    const QVector<float> before = initialGaps();
    QVector<float> barOnCorners;
    QVector<float> beforeFirst;
    // Records the first and last pair of each complex node, in net order, to show what the
    // generator leaves untouched.
    for (const qint32 index : m_scene->multinet()->currentNet()->complexNodes()) {
        barOnCorners.append(m_scene->complexNode(index).m_pairs.last().initialGap);
        beforeFirst.append(m_scene->complexNode(index).m_pairs.first().initialGap);
    }
    nyWinDialogGenerateGap dialog(nullptr);
    int calculations = 0;
    // The injected calculation callback counts runs. With the cloud box cleared, the generator
    // changes the model's gaps and calculates once.
    dialog.m_calculate = [&] { ++calculations; };
    dialog.m_spinAlpha->setValue(0.05);
    dialog.m_spinMaxGap->setValue(0.5);
    dialog.m_chkCloudGaps->setChecked(false);
    EXPECT_TRUE(invoke(dialog, "onGenerateComplexGap"));
    EXPECT_EQ(calculations, 1);
    EXPECT_TRUE(m_scene->m_needsComputation);

    // The fields drawn again from the same seed over the skin and splice points (x-z plane).
    const nyCalcNet* net = m_scene->multinet()->currentNet();
    // The positions are stored as (x, z, y), so the fields lie in the x-z plane. Nodes without a
    // skin are left out, and only nodes with four parts give splice points.
    QVector<nyV3d> skinPoints;
    QVector<nyV3d> splicePoints;
    for (const qint32 index : net->complexNodes()) {
        const nyComplexNode c = m_scene->complexNode(index);
        if (m_withoutSkin.contains(index))
            continue;
        const nyV3d s = m_scene->m_netNodes.at(c.m_nodes.at(0)).m_position;
        skinPoints.append(nyV3d{s.x, s.z, s.y});
        if (c.m_nodes.size() == 4) {
            const nyV3d p = m_scene->m_netNodes.at(c.m_nodes.at(1)).m_position;
            splicePoints.append(nyV3d{p.x, p.z, p.y});
        }
    }
    // Skin is drawn before splice from the same seed, matching the order the slot must use for the
    // values to agree.
    seedRandomFromTime();
    QVector<float> skin;
    QVector<float> splice;
    randomGapField(nullptr, skinPoints, 0.05f, 0.05f, 0.5f, skin);
    randomGapField(nullptr, splicePoints, 0.05f, 0.05f, 0.5f, splice);

    int s = 0;
    int q = 0;
    int position = 0;
    for (const qint32 index : net->complexNodes()) {
        const nyComplexNode c = m_scene->complexNode(index);
        if (m_withoutSkin.contains(index)) {
            // Skipped: takes no value from either field.
            EXPECT_EQ(c.m_pairs.first().initialGap, beforeFirst.at(position));
            EXPECT_EQ(c.m_pairs.last().initialGap, barOnCorners.at(position++));
            continue;
        }
        // With all four parts, the skin-splice pair takes the splice field and the splice-bar pair
        // takes the rest, so the two together equal the skin field. Without a splice, the skin-bar
        // pair takes the skin field.
        if (c.m_nodes.size() == 4) {
            EXPECT_FLOAT_EQ(c.m_pairs.at(0).initialGap, splice.at(q));
            EXPECT_NEAR(c.m_pairs.at(0).initialGap + c.m_pairs.at(1).initialGap, skin.at(s), 1e-6);
            ++q;
        } else {
            EXPECT_FLOAT_EQ(c.m_pairs.at(0).initialGap, skin.at(s));
        }
        // Bar on corners is no pair of the table.
        EXPECT_EQ(c.m_pairs.last().initialGap, barOnCorners.at(position++));
        ++s;
    }
    EXPECT_EQ(q, splice.size());
    EXPECT_NE(initialGaps(), before);
}

TEST_F(FourPartTest, CloudIsWrittenUnderGapsTestAndTheModelKept)
{
    const QVector<float> before = initialGaps();
    nyWinDialogGenerateGap dialog(nullptr);
    dialog.m_spinNumTestsGap->setValue(2);
    dialog.m_chkIsotropic->setChecked(false);
    dialog.m_spinBetta->setValue(0.02);
    dialog.m_spinMaxGap->setValue(0.5);
    dialog.m_spinAlpha->setValue(0.01);
    // The test count is 2, and Beta 0.02 apart from Alpha gives "_bet=0.0200" in the folder name.
    // The gap files are testGap_N.bin with txt_testGapN text copies, and the model gets its gaps
    // back.
    EXPECT_TRUE(invoke(dialog, "onGenerateComplexGap"));
    const QString folder = m_dir.file("gaps_TEST/randgap_for_K27_g=0.5_al=0.0100_bet=0.0200_n=2");
    EXPECT_EQ(filesIn(folder),
              (QStringList{"testGap_0.bin", "testGap_1.bin", "txt_testGap0_initgap_net0.dat",
                           "txt_testGap1_initgap_net0.dat"}));
    EXPECT_EQ(initialGaps(), before);
    EXPECT_NE(gapsOfFile(folder + "/testGap_1.bin"), before);
    nyFourPartGapSettings iso;
    iso.amplitude = 0.5f;
    iso.alpha = 0.01f;
    iso.tests = 100;
    // An isotropic setting has no bet part, and n is the raw test count (100), not a division by
    // 100.
    EXPECT_EQ(fourPartCloudFolderName(iso), QString("randgap_for_K27_g=0.5_al=0.0100_n=100"));
}

// A cloud file that cannot be written (a file stands where the cloud's folder would be made)
// ends the generation with "Can't write " and the file; the model keeps its initial gaps.
TEST_F(FourPartTest, CloudFileThatCannotBeWrittenIsReported)
{
    const QVector<float> before = initialGaps();
    nyWinDialogGenerateGap dialog(nullptr);
    dialog.m_spinNumTestsGap->setValue(2);
    dialog.m_spinMaxGap->setValue(0.5);
    dialog.m_spinAlpha->setValue(0.01);
    ASSERT_TRUE(dialog.m_chkCloudGaps->isChecked());
    // The slot cloud's folder is computed from the dialog's own settings, so that the case puts
    // its blocking file exactly where that cloud would go.
    const nyGapSlotSettings slot = dialog.slotSettings();
    nyFourPartGapSettings fourParts;
    fourParts.tests = 2;
    fourParts.amplitude = 0.5f;
    fourParts.alpha = fourParts.beta = 0.01f;
    fourParts.cloud = true;
    const struct
    {
        const char* generator;
        std::function<void()> run;
        QString folder;
    } cases[] = {
        {"slot cloud", [&] { dialog.onButtonAccepted(); },
         gapCloudFolderName(m_scene->netPartName(slot.upPart), m_scene->netPartName(slot.lowPart),
                            slot)},
        {"four-part cloud", [&] { EXPECT_FALSE(dialog.onGenerateComplexGap()); },
         fourPartCloudFolderName(fourParts)},
    };
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("gaps_TEST"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.generator);
        // A plain file stands at the cloud folder's path, so the folder cannot be made and the
        // first gap file cannot be written.
        ASSERT_TRUE(m_dir.write("gaps_TEST/" + c.folder, "a file"));
        m_dialogs.m_shown.clear();
        c.run();
        // Each generator shows exactly one warning box naming its first file, and the model's gaps
        // are unchanged.
        ASSERT_EQ(m_dialogs.m_shown.size(), 1);
        EXPECT_EQ(m_dialogs.m_shown[0].kind, QStringLiteral("warning"));
        EXPECT_EQ(m_dialogs.m_shown[0].title, QStringLiteral("Generate"));
        EXPECT_EQ(m_dialogs.m_shown[0].text,
                  "Can't write " + m_dir.file("gaps_TEST/" + c.folder + "/testGap_0.bin"));
        EXPECT_EQ(initialGaps(), before);
    }
}

TEST_F(FourPartTest, NamesMustMatchExactlyAndTheProjectHaveFourParts)
{
    const QVector<float> before = initialGaps();
    nyWinDialogGenerateGap dialog(nullptr);
    dialog.m_chkCloudGaps->setChecked(false);
    int calculations = 0;
    dialog.m_calculate = [&] { ++calculations; };
    // "Skin" differs from "skin" only in case and is refused.
    m_scene->m_project.partNames[0] = "Skin";
    EXPECT_FALSE(invoke(dialog, "onGenerateComplexGap"));
    m_scene->m_project.partNames[0] = "skin";
    // A fifth part is refused too. Neither refusal calculates or changes gaps.
    m_scene->m_project.partNames[4] = "extra";
    m_scene->m_project.partCount = 5;
    EXPECT_FALSE(invoke(dialog, "onGenerateComplexGap"));
    m_scene->m_project.partCount = 4;
    EXPECT_EQ(initialGaps(), before);
    EXPECT_EQ(calculations, 0);
    // Without a scene, the slot returns false.
    nyWinWork::overrideScene(nullptr);
    EXPECT_FALSE(invoke(dialog, "onGenerateComplexGap"));
}

} // namespace

// Input that gives nothing to make is refused with a box that says what is missing, and
// nothing is written: a cloud folder without gap files for both modulations, a test count of
// 0 for the generators, a (G, Alpha) list that is missing, no regular file or gives no set.
TEST_F(GapBatchTest, EmptyInputIsNamedAndWritesNothing)
{
    ASSERT_TRUE(openStack(2));
    const QVector<float> before = initialGaps();
    nyWinDialogGenerateGap dialog(nullptr);
    const QString empty = m_dir.file("empty");
    QDir().mkpath(empty);
    ASSERT_TRUE(m_dir.write("empty/notes.txt", "no gap file"));
    // The folder holds one file that is not a gap file, and the expected box names the folder.
    const QString noGaps = "warning|Choose folder|Cannot read gap from folder:\r\n" + empty;

    m_dialogs.answer(empty);
    m_dialogs.answer(int(QMessageBox::Yes));
    EXPECT_FALSE(dialog.onModulateExistingGaps());
    // mid(1) skips the folder dialog. For both modulations the refusal comes right after the
    // folder is chosen, before any other question is shown, so the unused answers are cleared.
    EXPECT_EQ(boxes().mid(1), QStringList{noGaps});
    m_dialogs.m_shown.clear();
    m_dialogs.m_answers.clear();
    m_dialogs.answer(empty);
    EXPECT_FALSE(invoke(dialog, "onModulateWithDiffAlpha"));
    EXPECT_EQ(boxes().mid(1), QStringList{noGaps});
    // Nothing was added beside notes.txt.
    EXPECT_EQ(QDir(empty).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"notes.txt"});
    m_dialogs.m_answers.clear();

    // No test: the Apply button, the list and the four-part cloud make nothing.
    dialog.m_spinNumTestsGap->setValue(0);
    ASSERT_TRUE(m_dir.write("list.txt", "0.5 0.01\n"));
    const QString noTests = "warning|Generate|The number of tests is 0: there is no gap to generate";
    m_dialogs.m_shown.clear();
    dialog.onButtonAccepted();
    // The whole box list is just the warning, so the test count is checked before any file dialog
    // opens. The queued list answer is therefore unused and cleared.
    EXPECT_EQ(boxes(), QStringList{noTests});
    m_dialogs.m_shown.clear();
    m_dialogs.answer(m_dir.file("list.txt"));
    EXPECT_FALSE(dialog.onGenerateWithDiffParameters());
    EXPECT_EQ(boxes(), QStringList{noTests});
    m_dialogs.m_answers.clear();
    EXPECT_TRUE(
        QDir(m_dir.file("gaps_TEST")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // Lists: missing, a FIFO (refused at once, never waited on), a folder, an endless device,
    // no set.
    dialog.m_spinNumTestsGap->setValue(2);
    const QString fifo = m_dir.file("fifo.txt");
    // A FIFO opened for reading would block until a writer appears, so the test would hang if the
    // list reader waited on it.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = m_dir.file("folder.txt");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString zero = m_dir.file("zero.txt");
    // A link to /dev/zero has no end, and a folder named like a list is no regular file. Both must
    // be refused with a box.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    // A list with only a numTest line gives no (G, Alpha) set.
    ASSERT_TRUE(m_dir.write("none.txt", "numTest 300\n"));
    struct Case
    {
        QString file;
        QString box;
    };
    const Case cases[] = {
        {m_dir.file("missing.txt"), "critical|Error|Cannot read file:\r\n" + m_dir.file("missing.txt")},
        {fifo, "critical|Error|Cannot read file:\r\n" + fifo},
        {folder, "critical|Error|Cannot read file:\r\n" + folder},
        {zero, "critical|Error|Cannot read file:\r\n" + zero},
        {m_dir.file("none.txt"),
         "critical|Error|The list gives no parameter set (G, Alpha):\r\n" + m_dir.file("none.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        m_dialogs.m_shown.clear();
        m_dialogs.answer(c.file);
        EXPECT_FALSE(dialog.onGenerateWithDiffParameters());
        // Each case shows the file dialog, then exactly one critical box naming the file.
        EXPECT_EQ(boxes().mid(1), QStringList{c.box});
    }
    EXPECT_EQ(initialGaps(), before);
}

// A modulated file that cannot be written ends the modulation with the file named and the
// project's initial gap back, in both modulations.
TEST_F(GapBatchTest, AModulatedFileThatCannotBeWrittenIsNamed)
{
    ASSERT_TRUE(openStack(2));
    const QString source = writeSourceCloud(2);
    const QVector<float> before = initialGaps();
    nyWinDialogGenerateGap dialog(nullptr);
    const QString blocked = source + "/Mod Skin_Frame, G=5 a=0.0025/g1.bin";
    // A folder stands at g1.bin's path, so g0 is written and g1 fails. The box names the blocked
    // path, and the project's gaps are restored.
    ASSERT_TRUE(QDir().mkpath(blocked));
    m_dialogs.answer(source);
    m_dialogs.answer(int(QMessageBox::Yes));
    EXPECT_FALSE(dialog.onModulateExistingGaps());
    EXPECT_EQ(boxes().last(), "warning|Generate|Can't write " + blocked);
    EXPECT_EQ(initialGaps(), before);

    // In the Alpha modulation the first step's first file is blocked, so the run stops before any
    // file of that step is written.
    const QString alphaBlocked = source + "/Mod G=0.15,a from 0.01 to 0.01/g0.bin";
    ASSERT_TRUE(QDir().mkpath(alphaBlocked));
    m_dialogs.m_shown.clear();
    for (const QVariant& v :
         {QVariant(source), QVariant(0.15), QVariant(0.01), QVariant(0.025), QVariant(0.01)})
        m_dialogs.answer(v);
    EXPECT_FALSE(invoke(dialog, "onModulateWithDiffAlpha"));
    EXPECT_EQ(boxes().last(), "warning|Generate|Can't write " + alphaBlocked);
    EXPECT_EQ(initialGaps(), before);
}
