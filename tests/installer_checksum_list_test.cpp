// The medium's checksum list: the lines read as xxh128sum -c reads them (run beside the
// parser over the same lists), the hash of a file as xxh128sum prints it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/files.h"
#include "devices/io_status.h"
#include "installer/checksum_list.h"
#include "tests/harness/harness.h"

namespace {

namespace fs = std::filesystem;

bool HaveTool() {
  return std::system("command -v xxh128sum >/dev/null 2>&1") == 0;
}

// xxh128sum's output for the file, its first 32 characters: the hash.
std::string ToolHash(const fs::path& file) {
  std::string command = "xxh128sum '" + file.string() + "'";
  std::FILE* p = popen(command.c_str(), "r");
  char line[256] = {};
  if (p == nullptr || std::fgets(line, sizeof line, p) == nullptr) line[0] = '\0';
  if (p) pclose(p);
  return std::string(line).substr(0, 32);
}

// xxh128sum -c over the list, in the list's directory: its exit status.
int ToolCheck(const fs::path& dir) {
  std::string command = "cd '" + dir.string() + "' && xxh128sum -c LIST >/dev/null 2>&1";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

class ChecksumListTest : public ::testing::Test {
 protected:
  harness::TempDir dir;
  std::string a, b, a64;
  void SetUp() override {
    if (!HaveTool()) {
      if (harness::UnderCi()) FAIL() << "xxh128sum is missing, which CI must install (xxhash)";
      GTEST_SKIP() << "xxh128sum is missing (Debian package xxhash)";
    }
    harness::WriteFile(dir / "A", "hello");
    harness::WriteFile(dir / "B", "x");
    a = ToolHash(dir / "A");
    b = ToolHash(dir / "B");
    std::FILE* p = popen(("xxh64sum '" + (dir / "A").string() + "'").c_str(), "r");
    char line[256] = {};
    if (p && std::fgets(line, sizeof line, p)) a64 = std::string(line).substr(0, 16);
    if (p) pclose(p);
    ASSERT_EQ(a.size(), 32u);
    ASSERT_EQ(a64.size(), 16u);
  }
};

// Each list goes to the parser and to xxh128sum -c. The lines both read as XXH128 lines are
// taken; the lines the tool lets pass as something else, or reads with a CR in the name, make
// the list damaged here.
TEST_F(ChecksumListTest, ReadsTheLinesXxh128sumReadsAsXxh128) {
  struct Case {
    const char* what;
    std::string list;
    bool parsed;  // the parser's verdict: read, not damaged
    int tool;     // xxh128sum -c's status
  } cases[] = {
      {"two spaces", a + "  A\n", true, 0},
      {"upper-case digits", Upper(a) + "  A\n", true, 0},
      {"a space and a star", a + " *A\n", true, 0},
      {"two files", a + "  A\n" + b + "  B\n", true, 0},
      {"a file that is not there", a + "  A\n" + b + "  C\n", true, 1},
      {"a hash that differs", b + "  A\n", true, 1},
      {"a name with a space at the end", a + "  A \n", true, 1},
      {"an XXH64 line", a64 + "  A\n", false, 0},
      {"the name given twice", a + "  A\n" + a + "  A\n", false, 0},
      {"an empty line", "\n" + a + "  A\n", false, 0},
      {"a last line without its end", a + "  A", false, 0},
      {"the BSD form", "XXH128 (A) = " + a + "\n", true, 0},
      {"the BSD form, upper-case digits", "XXH128 (A) = " + Upper(a) + "\n", true, 0},
      {"./ before the name", a + "  ./A\n", true, 0},
      {"both forms", a + "  A\nXXH128 (B) = " + b + "\n", true, 0},
      {"the BSD form of XXH64", "XXH64 (A) = " + a64 + "\n", false, 0},
      {"the BSD form with 16 digits", "XXH128 (A) = " + a64 + "\n", false, 1},
      {"the BSD form without its spaces", "XXH128 (A)=" + a + "\n", false, 1},
      {"names that differ only in case", a + "  A\n" + a + "  a\n", false, 1},
      {"one space before a longer name", a + " AB\n", false, 1},
      {"CR LF", a + "  A\r\n", false, 1},
      {"one space", a + " A\n", false, 1},
      {"33 digits", a + "0  A\n", false, 1},
      {"a tab", a + "\tA\n", false, 1},
      {"an empty list", "", false, 1},
  };
  for (const Case& c : cases) {
    harness::WriteFile(dir / "LIST", c.list);
    std::vector<installer::ListedFile> files;
    EXPECT_EQ(static_cast<bool>(installer::ParseChecksumList(c.list, files)), c.parsed) << c.what;
    EXPECT_EQ(ToolCheck(dir.path), c.tool) << c.what << ": xxh128sum -c";
  }
}

// The names as the installer finds its files: a leading ./ dropped, case ignored. The hash
// of upper-case digits is the one xxh128sum printed in lower case.
TEST_F(ChecksumListTest, TakesEachLinesNameAndHash) {
  std::vector<installer::ListedFile> files;
  ASSERT_TRUE(installer::ParseChecksumList(
      Upper(a) + "  ./A\n" + b + " * B x\nXXH128 (C (1)) = " + b + "\n", files));
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "A");
  EXPECT_EQ(files[1].name, " B x") << "everything after the star, spaces too";
  EXPECT_EQ(files[2].name, "C (1)") << "up to the last \") = \"";
  EXPECT_EQ(files[2].line, 3);
  EXPECT_TRUE(files[2].hash == files[1].hash);
  installer::ChecksumList = files;
  const devices::Hash128* hash = installer::ListedHash("A");
  ASSERT_NE(hash, nullptr);
  EXPECT_EQ(installer::ListedHash("a"), hash) << "names compare without regard to case";
  EXPECT_EQ(installer::ListedHash("./A"), nullptr);
  devices::File file;
  harness::Boot();
  harness::MapDrives("C=" + dir.path.string(), "", (dir / "A").string(), dir.path.string());
  devices::OpenFileToRead(file, "C:\\A"_cp, 1);
  ASSERT_EQ(devices::IOResult(), 0);
  devices::StartHash();
  devices::HashFileBytes(file, 0, 5);
  devices::Hash128 got = devices::FinishHash();
  EXPECT_TRUE(got == *hash) << "the hash xxh128sum printed, read from upper-case digits";
  installer::ChecksumList.clear();
}

// The log names the first line that is wrong, and why.
TEST_F(ChecksumListTest, ADamagedListNamesItsLineAndWhy) {
  struct Case {
    std::string list;
    int line;
    const char* reason;
  } cases[] = {
      {"", 0, "it has no lines"},
      {a + "  A\n" + a + "  A", 2, "line 2: the last line has no line end"},
      {a + "  A\r\n", 1, "line 1: a CR in the line"},
      {a + "  A\n\n", 2, "line 2: not an XXH128 line (32 hex digits, two spaces, the name)"},
      {a + "  A\n" + b + "  B\n" + b + "  ./a\n", 3,
       "line 3: names the file of line 1 again (names are compared without regard to case)"},
  };
  for (const Case& c : cases) {
    std::vector<installer::ListedFile> files;
    installer::ListReading r = installer::ParseChecksumList(c.list, files);
    EXPECT_FALSE(r.sound) << c.reason;
    EXPECT_EQ(r.line, c.line) << c.reason;
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_TRUE(files.empty()) << c.reason;
  }
}

}  // namespace
