/* The least a program can do to leave N files of SIZE bytes in DIR, none of
 * them ever seen half written, as 7plus writes its parts: each made without
 * a name (O_TMPFILE), written and linked under its final name; where the
 * file system has no unnamed files, written under a temporary name created
 * with O_EXCL and renamed. The floor of encoding into parts, with no
 * encoding at all. The names are those of parts (base.p01...).
 * Usage: files_floor DIR N SIZE */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int put_all(int fd, const char* data, size_t size) {
  return write(fd, data, size) == (ssize_t)size ? 0 : -1;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: files_floor DIR N SIZE\n");
    return 2;
  }
  const int n = atoi(argv[2]);
  const size_t size = (size_t)atol(argv[3]);
  char* data = malloc(size ? size : 1);
  if (!data) return 2;
  memset(data, '!', size);
  const int dir = open(argv[1], O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    perror(argv[1]);
    return 2;
  }
  int unnamed = 1;
  for (int i = 1; i <= n; ++i) {
    char tmp[64], name[64];
    snprintf(name, sizeof name, "floor.p%02x", i & 0xFF);
    if (unnamed) {
      const int fd = openat(dir, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
      if (fd >= 0) {
        if (put_all(fd, data, size) != 0 || linkat(fd, "", dir, name, AT_EMPTY_PATH) != 0 || close(fd) != 0) {
          perror(name);
          return 1;
        }
        continue;
      }
      unnamed = 0;
    }
    snprintf(tmp, sizeof tmp, ".floor-%d-%d", (int)getpid(), i);
    const int fd = openat(dir, tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || put_all(fd, data, size) != 0 || close(fd) != 0 || renameat(dir, tmp, dir, name) != 0) {
      perror(tmp);
      return 1;
    }
  }
  return 0;
}
