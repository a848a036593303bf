#include "devices/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "devices/drives.h"
#include "devices/io_status.h"
#include "devices/process.h"
#include "tests/harness/harness.h"

namespace {

using namespace devices;
namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  harness::TempDir dir;
  void SetUp() override {
    harness::Boot();
    harness::WriteFile(dir / "installer", "");
    harness::MapDrives("C=" + dir.path.string(), "", (dir / "installer").string(),
                       dir.path.string());
  }
};

TEST_F(FilesTest, DosCodesForFailures) {
  File f;
  OpenFile(f, "C:\\MISSING.TXT"_cp, 1);
  EXPECT_EQ(IOResult(), kFileNotFound);
  OpenFile(f, "C:\\NODIR\\FILE.TXT"_cp, 1);
  EXPECT_EQ(IOResult(), kPathNotFound);
  OpenFile(f, "K:\\FILE.TXT"_cp, 1);
  EXPECT_EQ(IOResult(), kInvalidDrive);
  char buf[4];
  EXPECT_EQ(ReadRecords(f, buf, 4), 0u);
  EXPECT_EQ(IOResult(), kFileNotOpen);
  ReadRecord(f, buf);
  EXPECT_EQ(IOResult(), kFileNotOpen);
  SeekRecord(f, 1);
  EXPECT_EQ(IOResult(), kFileNotOpen);
  EXPECT_FALSE(AtEndOfFile(f));
  EXPECT_EQ(IOResult(), kFileNotOpen);
  EXPECT_EQ(FileSize(f), 0);
  EXPECT_EQ(IOResult(), kFileNotOpen);
  CloseFile(f);
  EXPECT_EQ(IOResult(), kFileNotOpen);
  fs::create_directory(dir / "SUB");
  CreateFile(f, "C:\\SUB"_cp, 1);
  EXPECT_EQ(IOResult(), kAccessDenied);
}

TEST_F(FilesTest, RecordsSeekEndOfFileAndSize) {
  File f;
  CreateFile(f, "c:\\data.bin"_cp, 10);
  EXPECT_EQ(IOResult(), 0);
  std::string records = "0123456789abcdefghijABCDEFGHIJ";
  EXPECT_EQ(WriteRecords(f, records.data(), 3), 3u);
  EXPECT_EQ(FileSize(f), 3);
  CloseFile(f);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_TRUE(fs::exists(dir / "data.bin")) << "created under the name as given";

  OpenFile(f, "C:\\DATA.BIN"_cp, 10);
  EXPECT_EQ(IOResult(), 0);
  char rec[10];
  SeekRecord(f, 2);
  EXPECT_FALSE(AtEndOfFile(f));
  ReadRecord(f, rec);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(std::string(rec, 10), "ABCDEFGHIJ");
  EXPECT_TRUE(AtEndOfFile(f));
  ReadRecord(f, rec);  // past the end
  EXPECT_EQ(IOResult(), kReadError);
  OpenFile(f, "C:\\DATA.BIN"_cp, 10);  // reopening rewinds
  ReadRecord(f, rec);
  EXPECT_EQ(std::string(rec, 10), "0123456789");
  CloseFile(f);
}

TEST_F(FilesTest, ShortRecordReadFailsAndBlockReadsCountWholeRecords) {
  harness::WriteFile(dir / "SHORT.HIX", std::string(86 + 40, 'x'));
  File f;
  OpenFile(f, "C:\\SHORT.HIX"_cp, 86);
  char rec[86];
  ReadRecord(f, rec);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_FALSE(AtEndOfFile(f));
  ReadRecord(f, rec);
  EXPECT_EQ(IOResult(), kReadError) << "a partial last record fails";

  OpenFile(f, "C:\\SHORT.HIX"_cp, 1);
  std::string buf(2048, '\0');
  EXPECT_EQ(ReadRecords(f, buf.data(), 2048), 126u);
  EXPECT_EQ(ReadRecords(f, buf.data(), 2048), 0u);
  EXPECT_EQ(IOResult(), 0) << "a short block read is no failure";
}

TEST_F(FilesTest, ReadOnlyModeAndDirectoriesThatOpenButCannotBeRead) {
  harness::WriteFile(dir / "SRC", "abc");
  File f;
  FileMode = 0;
  OpenFile(f, "C:\\SRC"_cp, 1);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(WriteRecords(f, "x", 1), 0u);
  EXPECT_EQ(IOResult(), kAccessDenied);
  fs::create_directory(dir / "TAVOREN3.001");
  OpenFile(f, "C:\\TAVOREN3.001"_cp, 1);
  EXPECT_EQ(IOResult(), 0) << "a directory opens read-only, as the host allows";
  char buf[16];
  ReadRecords(f, buf, 16);
  EXPECT_EQ(IOResult(), kReadError);
  FileMode = 2;
  OpenFile(f, "C:\\TAVOREN3.001"_cp, 1);
  EXPECT_EQ(IOResult(), kAccessDenied);
}

TEST_F(FilesTest, CreateTruncatesAndBufferedDataReachesTheDisk) {
  harness::WriteFile(dir / "OUT", std::string(10000, 'o'));
  // Small blocks that fill the platform's buffer several times over, then one block larger
  // than the buffer, read back in small and in large pieces.
  std::string expected;
  for (int i = 0; i < 600; ++i) expected += std::string(2048, static_cast<char>('a' + i % 26));
  std::string big(3 << 20, 'Z');
  for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>(i % 251);
  File f;
  CreateFile(f, "C:\\OUT"_cp, 1);
  for (int i = 0; i < 600; ++i) ASSERT_EQ(WriteRecords(f, expected.data() + i * 2048, 2048), 2048u);
  ASSERT_EQ(WriteRecords(f, big.data(), static_cast<std::uint32_t>(big.size())), big.size());
  EXPECT_EQ(FileSize(f), static_cast<std::int64_t>(expected.size() + big.size()));
  CloseFile(f);
  EXPECT_EQ(IOResult(), 0);
  expected += big;
  EXPECT_TRUE(harness::ReadFile(dir / "OUT") == expected);

  OpenFile(f, "C:\\OUT"_cp, 1);
  std::string back(expected.size(), '\0');
  std::size_t at = 0;
  for (int i = 0; i < 300; ++i) at += ReadRecords(f, back.data() + at, 2048);
  at += ReadRecords(f, back.data() + at, static_cast<std::uint32_t>(back.size() - at));
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(at, expected.size());
  EXPECT_TRUE(back == expected);
  CloseFile(f);
}

TEST_F(FilesTest, OpenFilesAreClosedAndFlushedWhenTheProcessEnds) {
  File f;
  CreateFile(f, "C:\\PARTIAL"_cp, 1);
  WriteRecords(f, "partial", 7);
  auto r = harness::Run([] { Halt(0); });
  EXPECT_TRUE(r.ended);
  EXPECT_FALSE(IsOpen(f));
  EXPECT_EQ(harness::ReadFile(dir / "PARTIAL"), "partial");
}

}  // namespace
