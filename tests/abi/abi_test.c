/* The C ABI from plain C: the header compiles as C, the shared library links,
 * and the handle table and the identity string behave as a host expects. */
#include <stdio.h>
#include <string.h>

#include "vorize/vorize.h"

static int failures = 0;

#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__,     \
              __LINE__, #cond);                                  \
      ++failures;                                                \
    }                                                            \
  } while (0)

int main(void) {
  int32_t h;
  uint8_t version[16];
  memset(version, 0xAA, sizeof version);

  for (h = 1; h <= 10; ++h) CHECK(DrvGetHandle() == h);
  CHECK(DrvGetHandle() == 0);
  DrvProcessClose(4);
  CHECK(DrvGetHandle() == 4);
  CHECK(DrvGetHandle() == 0);

  /* Out-of-range and double closes change nothing. */
  DrvProcessClose(0);
  DrvProcessClose(-1);
  DrvProcessClose(11);
  CHECK(DrvGetHandle() == 0);
  DrvProcessClose(7);
  DrvProcessClose(7);
  CHECK(DrvGetHandle() == 7);

  DrvProcessVer(version);
  CHECK(version[0] == 8);
  CHECK(memcmp(version + 1, "ZELTO 13", 8) == 0);
  CHECK(version[9] == 0xAA);
  CHECK(DrvLastError() == 0);

  /* The event sink's layout as C sees it, and removing a sink never set. */
  CHECK(sizeof(VzEvent) == (sizeof(void *) == 4 ? 28u : 40u));
  DrvSetEventSink(NULL, NULL);
  CHECK(DrvLastError() == 0);

  for (h = 1; h <= 10; ++h) DrvProcessClose(h);
  return failures == 0 ? 0 : 1;
}
