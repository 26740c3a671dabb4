// The only place that talks to the operating system. Everything else in the
// server asks here, so that DOS-style paths, drive letters and case-blind
// names work the same way wherever they come from.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plat {

// --- paths -----------------------------------------------------------------

// Turns a DOS-style path ("C:\HOST\mail.in", "capture/x.p01") into the path
// to use on this machine: `\` and `/` both separate, a leading drive "X:" maps
// to $ZEB7_DRIVE_X (dropped when unset), and every component that exists is
// found without regard to case. New names keep the spelling given.
std::string native(const std::string& path);
// Resolves these directories once; paths inside them (the directory as
// given here, a separator, the rest) are then resolved from what was found,
// without looking up the directory's own components again. For the run's
// configured directories, which do not move while it runs. Replaces any
// earlier set.
void pin_dirs(const std::vector<std::string>& dirs);
// The same for a program to run: a name ending in ".exe" that is not found is
// tried without the extension, so "7plus.exe" finds a program named "7plus".
// Only programs are found this way: a file created as "X.EXE" never lands on
// an existing "X".
std::string program_path(const std::string& path);

// True when `name` is a plain file name that can be used inside a directory
// without reaching anywhere else: not empty, no `\`, `/` or `:`, not "." or
// "..", no control characters, and at most `max_len` characters.
bool is_plain_name(const std::string& name, size_t max_len);

// --- files and directories -------------------------------------------------

bool exists(const std::string& path);
// True when both paths reach one and the same existing file, whatever the
// spelling, case or links on the way.
bool same_file(const std::string& a, const std::string& b);
bool is_directory(const std::string& path);
// The identity (device and inode) of the file or link at `path`, links not
// followed; nothing when there is none. Two names with one identity are one file.
std::optional<std::pair<uint64_t, uint64_t>> file_identity(const std::string& path);
bool remove_file(const std::string& path);
// A second name `to` for the existing file `from` (a hard link: both names
// reach the same data, on the same file system). Fails when `to` exists.
bool link_file(const std::string& from, const std::string& to);
// Removes `path` and, when it is a directory, everything below it. Symbolic
// links are removed, never followed.
bool remove_tree(const std::string& path);
// Renames in one step, replacing `to` when it exists.
bool rename_file(const std::string& from, const std::string& to);
// Puts the directory's entries on disk (after a rename, creation or removal
// that must survive a power cut).
bool sync_dir(const std::string& dir);
bool make_dir(const std::string& path);
bool remove_dir(const std::string& path);
// Plain files (no directories, no dot-files) in `dir`, sorted by name.
std::vector<std::string> list_files(const std::string& dir);
// Size in bytes, or -1 when the file cannot be examined.
long long file_size(const std::string& path);
// Size and inode of an existing file, to tell later whether it is the same
// file, grown or cut.
struct FileId {
  long long size = 0;
  unsigned long long ino = 0;
};
std::optional<FileId> file_id(const std::string& path);
// Directories (no dot-names) in `dir`, sorted by name.
std::vector<std::string> list_dirs(const std::string& dir);
// Cuts the file back to its first `size` bytes.
bool truncate_file(const std::string& path, long long size);

// Modification time, read and set.
std::optional<std::time_t> file_time(const std::string& path);
bool set_file_time(const std::string& path, std::time_t t);
// The time of the last change to the file's data, in nanoseconds.
std::optional<long long> file_mtime_ns(const std::string& path);

// --- current directory -----------------------------------------------------

std::string current_dir();
// Makes the directory (with its drive) current; false when it cannot.
bool change_dir(const std::string& path);

// Saves the current directory and restores it when it goes out of scope.
class DirSaver {
 public:
  DirSaver();
  ~DirSaver();
  DirSaver(const DirSaver&) = delete;
  DirSaver& operator=(const DirSaver&) = delete;
  const std::string& saved() const { return saved_; }
  void restore();

 private:
  std::string saved_;
};

// --- programs --------------------------------------------------------------

// Runs `program` with `args`, each its own word, without a shell, and waits.
// Its standard output goes to `stdout_file` (created or truncated, relative to
// the current directory). Returns the exit status, or -1 when it could not run.
int run_program(const std::string& program, const std::vector<std::string>& args,
                const std::string& stdout_file);
// The same, but the program may create, write, rename or delete files only
// inside `write_dir` (and write to the devices under /dev): a program that
// takes a path such as "../mail.in" from its input cannot reach out of it.
// Reading is not limited. Where the kernel cannot confine (no Landlock), the
// program runs like run_program's; can_confine_writes() tells which.
int run_program_confined(const std::string& program, const std::vector<std::string>& args,
                         const std::string& stdout_file, const std::string& write_dir);
bool can_confine_writes();

// This process's id, for names that must differ between concurrent runs.
long process_id();

// --- the host's keystroke ----------------------------------------------------

// Pushes one carriage return into the controlling terminal's input, for the
// host to read after this program ends. Returns false when there is no
// terminal or the kernel refuses; callers ignore that.
bool push_carriage_return();

// --- memory and dates --------------------------------------------------------

// Bytes this process could still allocate.
unsigned long free_memory();

// The 4-byte date record: year (signed 16-bit), day, month.
struct DateRec {
  int16_t da_year = 0;
  uint8_t da_day = 0;
  uint8_t da_mon = 0;
  bool operator==(const DateRec&) const = default;
};
DateRec today();
DateRec date_of(std::time_t t);
// Explicit little-endian form, as stored in files.
void put_date(const DateRec& d, unsigned char out[4]);
DateRec get_date(const unsigned char in[4]);

}  // namespace plat
