/* A host outside the project, built against an installed Vorize (through the
 * CMake package or pkg-config): it finds the header and links the library,
 * takes and gives back a handle and prints the driver's identity. Exits 1
 * when a call does not answer as the header promises. */
#include <stdio.h>

#include <vorize/vorize.h>

int main(void) {
  uint8_t version[VZ_VERSION_SIZE];
  int32_t handle = DrvGetHandle();
  if (handle < 1 || handle > VZ_MAX_HANDLES) {
    fprintf(stderr, "DrvGetHandle answered %d\n", (int)handle);
    return 1;
  }
  DrvProcessClose(handle);
  DrvProcessVer(version);
  if (version[0] != VZ_VERSION_SIZE - 1 || DrvLastError() != 0) {
    fprintf(stderr, "DrvProcessVer answered %u characters\n",
            (unsigned)version[0]);
    return 1;
  }
  printf("%.*s\n", (int)version[0], (const char *)version + 1);
  return 0;
}
