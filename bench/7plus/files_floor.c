/* The least a program can do to leave N files of SIZE bytes in DIR, each
 * written under a temporary name created with O_EXCL and renamed onto its
 * final name, as 7plus writes its parts: the floor of encoding into parts,
 * with no encoding at all. The names are those of parts (base.p01...).
 * Usage: files_floor DIR N SIZE */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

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
  for (int i = 1; i <= n; ++i) {
    char tmp[64], name[64];
    snprintf(tmp, sizeof tmp, ".floor-%d-%d", (int)getpid(), i);
    snprintf(name, sizeof name, "floor.p%02x", i & 0xFF);
    const int fd = openat(dir, tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, data, size) != (ssize_t)size || close(fd) != 0 || renameat(dir, tmp, dir, name) != 0) {
      perror(tmp);
      return 1;
    }
  }
  return 0;
}
