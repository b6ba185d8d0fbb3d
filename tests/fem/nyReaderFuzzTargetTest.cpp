// The bulk-data fuzz target's own code, run in this process: libFuzzer reads the corpus folders
// of its command line, given relative to the current folder, after the first input has run, so
// the target must leave the current folder as it found it.

#define NYRO_FUZZ_READER "bdf_model"
#define NYRO_FUZZ_EMBEDDED
#include "fuzz/nyReaderFuzz.cpp"

#include "nyBdfDeck.h"
#include "nyTestDir.h"

#include <gtest/gtest.h>

namespace {

TEST(ReaderFuzzTarget, KeepsTheCurrentFolderAndWritesItsLogAside)
{
    nyTestDir folder; // the current folder while it lives
    const QString current = QDir::currentPath();
    const QString logName = nyAppLog::fileName();

    const QByteArray decks[] = {
        deck({line8({"GRID", "1", "", "0.", "0.", "0."}), line8({"MAT1", "1", "7.e4", "", ".3"}),
              line8({"PSHELL", "1", "1", "1."}), line8({"CROD", "1", "1", "1", "1"})}),
        QByteArray("INCLUDE 'deck.bdf'\r\n"),
        QByteArray("\x01\x02"),
    };
    for (const QByteArray& input : decks) {
        runReader(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
        EXPECT_EQ(QDir::currentPath(), current);
    }
    // The recognised-records log went to the target's own folder, not the current one.
    EXPECT_FALSE(QFileInfo::exists(folder.file("Recognized_BDF.log")));
    EXPECT_TRUE(QFileInfo::exists(world().dir.filePath("Recognized_BDF.log")));

    nyDialogs::install(nullptr);
    nyAppLog::setFileName(logName);
}

} // namespace
