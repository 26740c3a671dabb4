/*
 * Exercises the platform layer that maps DOS-style paths onto the Linux filesystem and wraps file
 * access, directory listing, file times, program runs and a four-byte date record. Each test works
 * in its own TempDir, and the tests that map a drive or change directory undo it, with unsetenv or
 * DirSaver, before they end.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/file.h"
#include "test_util.h"

using testutil::read_file;
using testutil::TempDir;
using testutil::write_file;

// ZEB7_DRIVE_Q maps drive Q to the temporary directory. native() matches each existing component
// regardless of case and uses its stored spelling; from the first component that does not exist,
// as with nope/Dir/x, the given spelling is kept.
TEST(Platform, NativePathsMapSeparatorsDrivesAndCase) {
  TempDir t;
  testutil::make_dirs(t / "Host/Sub");
  write_file(t / "Host/Sub/Numb.DAT", "x");
  write_file(t / "Host/7plus", "p");
  ::setenv("ZEB7_DRIVE_Q", t.path().c_str(), 1);
  struct Case {
    std::string in, want;
  } cases[] = {
      {"Q:\\HOST\\SUB\\numb.dat", t / "Host/Sub/Numb.DAT"},
      {"q:/host/sub/NUMB.dat", t / "Host/Sub/Numb.DAT"},
      {"Q:\\HOST\\7plus.exe", t / "Host/7plus.exe"},  // only a program is found without .exe
      {"Q:\\HOST\\new file.txt", t / "Host/new file.txt"},  // new names keep their spelling
      {"Q:\\nope\\Dir\\x", t / "nope/Dir/x"},
      {t.path() + "\\HOST\\sub\\", t / "Host/Sub"},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::native(c.in), c.want) << c.in;
  // program_path also finds the program when the name with .EXE dropped is what exists; for the
  // data file it agrees with native.
  EXPECT_EQ(plat::program_path("Q:\\HOST\\7PLUS.EXE"), t / "Host/7plus");
  EXPECT_EQ(plat::program_path("Q:\\HOST\\SUB\\numb.dat"), t / "Host/Sub/Numb.DAT");
  ::unsetenv("ZEB7_DRIVE_Q");
  // An unmapped drive letter is dropped and the path taken from the root.
  EXPECT_EQ(plat::native("Q:\\tmp"), "/tmp");
}

// same_file compares what two spellings resolve to; a missing file is not the same as itself, and
// the .EXE spelling reaches 7plus only through program_path.
TEST(Platform, SameFileWhateverTheSpelling) {
  TempDir t;
  testutil::make_dirs(t / "Host");
  write_file(t / "Host/7plus", "p");
  write_file(t / "Host/other", "p");
  EXPECT_TRUE(plat::same_file(t / "Host/7plus", t.path() + "\\host\\7PLUS"));
  EXPECT_FALSE(plat::same_file(t / "Host/7plus", t.path() + "\\host\\7PLUS.EXE"));
  EXPECT_TRUE(plat::same_file(t / "Host/7plus", plat::program_path(t.path() + "\\host\\7PLUS.EXE")));
  EXPECT_TRUE(plat::same_file(t / "Host/7plus", t / "Host/../Host/7Plus"));
  EXPECT_FALSE(plat::same_file(t / "Host/7plus", t / "Host/other"));
  EXPECT_FALSE(plat::same_file(t / "Host/missing", t / "Host/missing"));
}

TEST(Platform, PlainNames) {
  struct Case {
    const char* name;
    bool plain;
  } cases[] = {{"FRED.P01", true},   {"a b.txt", true},  {"", false},
               {".", false},         {"..", false},      {"..\\x.p01", false},
               {"C:X", false},       {"a/b", false},     {"tab\there", false},
               {"$(id).p01", true},  {"12345678901234", true}, {"123456789012345", false}};
  // The limit is 14 characters: 14 digits pass, 15 do not. Shell characters such as $( ) are
  // allowed, while separators, drive prefixes, dot names and tabs are not.
  for (const auto& c : cases) EXPECT_EQ(plat::is_plain_name(c.name, 14), c.plain) << c.name;
}

TEST(Platform, TextModeTurnsCrLfIntoLfAndLinesSplitAt80) {
  TempDir t;
  std::string long_line(85, 'a');
  write_file(t / "f", "one\r\ntwo\rthree\n" + long_line + "\r\nend");
  plat::File f(t / "f", "rt");
  std::vector<std::string> lines;
  std::string l;
  while (f.read_line(l, 80)) lines.push_back(l);
  // CR LF becomes LF, a lone CR stays inside its line, the 85-character line comes back as 80
  // characters and then the other 5 with the newline, and the unterminated last line is returned
  // as is.
  std::vector<std::string> want = {"one\n", "two\rthree\n", std::string(80, 'a'), "aaaaa\n", "end"};
  EXPECT_EQ(lines, want);

  plat::File b(t / "f", "rb");
  char buf[8] = {};
  EXPECT_EQ(b.read(buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 5), "one\r\n");  // binary mode reads bytes as stored
}

TEST(Platform, ADirectoryCannotBeOpenedAsAFile) {
  TempDir t;
  testutil::make_dirs(t / "Dir");
  for (const char* mode : {"rt", "rb", "rt+", "r+b", "at"}) {
    plat::File f;
    // The directory was made as Dir and is opened as dir, so case-insensitive lookup finds it;
    // every mode, writing ones included, must fail and leave the File closed.
    EXPECT_FALSE(f.open(t / "dir", mode)) << mode;
    EXPECT_FALSE(f.is_open()) << mode;
  }
}

TEST(Platform, DirectorySearchYieldsPlainFilesInNameOrder) {
  TempDir t;
  for (const char* n : {"b.p02", "a.p01", ".hidden", "c.p03"}) write_file(t / n, "x");
  testutil::make_dirs(t / "adir");
  EXPECT_EQ(plat::list_files(t.path()), (std::vector<std::string>{"a.p01", "b.p02", "c.p03"}));
}

TEST(Platform, CurrentDirectoryIsRestored) {
  TempDir t;
  std::string before = plat::current_dir();
  {
    plat::DirSaver saver;
    ASSERT_TRUE(plat::change_dir(t.path()));
    EXPECT_EQ(plat::current_dir(), t.path());
  }
  EXPECT_EQ(plat::current_dir(), before);
}

TEST(Platform, FileTimesReadAndSet) {
  TempDir t;
  write_file(t / "f", "x");
  ASSERT_TRUE(plat::set_file_time(t / "f", 1704164646));
  EXPECT_EQ(plat::file_time(t / "f").value(), 1704164646);
  EXPECT_FALSE(plat::file_time(t / "missing").has_value());
}

TEST(Platform, RunsProgramsWithoutShellAndCapturesStdout) {
  TempDir t;
  plat::DirSaver saver;
  // The output file is created in the current directory, so the test changes into the TempDir and
  // DirSaver switches back at the end.
  ASSERT_TRUE(plat::change_dir(t.path()));
  std::string script = t / "s.sh";
  write_file(script, "echo \"[$1]\" \"[$2]\"\n");
  int rc = plat::run_program("/bin/sh", {script, "a;touch x", "$(touch y)"}, "7presu");
  EXPECT_EQ(rc, 0);
  // Each argument reaches the script as one word with its shell characters intact, and neither
  // touch command ran.
  EXPECT_EQ(read_file(t / "7presu"), "[a;touch x] [$(touch y)]\n");
  EXPECT_FALSE(testutil::file_exists(t / "x"));
  EXPECT_FALSE(testutil::file_exists(t / "y"));
  EXPECT_EQ(plat::run_program(t / "no-such-program", {}, "out"), 127);
}

TEST(Platform, DateRecordIsFourLittleEndianBytes) {
  plat::DateRec d{1995, 31, 12};
  unsigned char b[4];
  plat::put_date(d, b);
  // The year is stored as 16 bits, low byte first, so 0x07CB gives 0xCB then 0x07; the other two
  // fields follow a byte each, and get_date reads the same record back.
  EXPECT_EQ(b[0], 0xCB);
  EXPECT_EQ(b[1], 0x07);
  EXPECT_EQ(b[2], 31);
  EXPECT_EQ(b[3], 12);
  EXPECT_EQ(plat::get_date(b), d);
  plat::DateRec now = plat::today();
  EXPECT_GE(now.da_year, 2024);
  EXPECT_GE(now.da_mon, 1);
  EXPECT_LE(now.da_mon, 12);
}

TEST(Platform, FreeMemoryIsReported) { EXPECT_GT(plat::free_memory(), 1024UL * 1024UL); }

TEST(Platform, CreatingNameDotExeNeverLandsOnTheNameWithout) {
  TempDir t;
  write_file(t / "LOGBOOK", "decoded file waiting");
  {
    // Opening LOGBOOK.EXE for writing creates that name even though LOGBOOK exists, a file that a
    // program lookup would accept for it.
    plat::File f(t.path() + "\\LOGBOOK.EXE", "wt");
    ASSERT_TRUE(f.is_open());
    f.write("from the air\n");
  }
  EXPECT_EQ(read_file(t / "LOGBOOK"), "decoded file waiting");
  EXPECT_EQ(read_file(t / "LOGBOOK.EXE"), "from the air\n");
}
