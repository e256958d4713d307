/*
 * Vorize: PBX call-record driver. The whole public surface.
 *
 * Conventions
 * -----------
 * Strings. Every text that crosses this boundary is a length-prefixed string:
 *   byte 0 holds the length n (0..255), bytes 1..n hold the characters, single
 *   bytes with no terminator and no encoding. The driver reads at most the
 *   first 80 characters of any text argument.
 *
 * Ownership. The host owns every pointer it passes (line list, record array,
 *   date buffer, counters) and keeps it valid for the duration of the call; the
 *   driver never keeps a host pointer after a call returns, nor a line pointer
 *   after the next call of `get`. The driver owns the handle table, the
 *   configurations (DrvGetHandle .. DrvProcessClose) and the run state
 *   (DrvProcessStart .. DrvProcessEnd). All state is process-wide and unlocked:
 *   call the entry points from one thread at a time.
 *
 * Record array. Slots of VZ_SLOT_SIZE bytes; slot k starts at byte
 *   k * VZ_SLOT_SIZE; the driver reads and writes only the first
 *   VZ_RECORD_SIZE bytes of a slot. Slot 0 is the working record, which the
 *   driver never clears: the host decides what it holds at entry. Provide at
 *   least VZ_SLOT_COUNT slots.
 *
 * Abnormal ends. No exception or signal of the driver's own crosses this
 *   boundary. Where a call cannot complete (memory exhausted, a side file that
 *   cannot be created, written or closed) it returns with the driver's state
 *   as left by the failing step and records the operating system's error code
 *   (errno on POSIX, GetLastError() on Windows). DrvLastError returns the code
 *   recorded by the most recent call of any other entry point, 0 when that call
 *   ended normally. DrvProcessStart also answers 0 in that case.
 *
 * Misuse. A handle that is 0, negative, above 10, closed, or (for
 *   DrvProcessLine) never initialised, and null pointers, are refused without
 *   touching anything: DrvProcessLine then answers VZ_RESULT_REJECTED with
 *   VZ_ERR_BAD_CALL, DrvProcessStart answers 0. Misuse is not an abnormal
 *   end: DrvLastError stays 0.
 */
#ifndef VORIZE_VORIZE_H_
#define VORIZE_VORIZE_H_

#include <stdint.h>
#if defined(_WIN32)
#  define VZ_CALL __stdcall
#else
#  define VZ_CALL
#endif
#ifdef __cplusplus
extern "C" {
#endif

/* Sizes of the call record and the host's record array. */
#define VZ_RECORD_SIZE 184
#define VZ_SLOT_SIZE 195
#define VZ_SLOT_COUNT 20
#define VZ_DATE_SIZE 7    /* length byte + 6 characters (YYMMDD) */
#define VZ_VERSION_SIZE 9 /* length byte + "ZELTO 13" */
#define VZ_MAX_HANDLES 10

/* Results of DrvProcessLine. */
#define VZ_RESULT_REJECTED 1
#define VZ_RESULT_ACCEPTED 2

/* Error codes of DrvProcessLine (argument error_code). */
#define VZ_ERR_NONE 0
#define VZ_ERR_EXTENSION 12
#define VZ_ERR_DATE 20
#define VZ_ERR_TIME 22
#define VZ_ERR_DURATION 24
#define VZ_ERR_PULSES 31
#define VZ_ERR_COST 32
/* Our own: a handle that is not open and initialised, or a null pointer. */
#define VZ_ERR_BAD_CALL 90

/* Bits of the record's Flags field. */
#define VZ_FLAG_OUTGOING 0x0001u
#define VZ_FLAG_INCOMING 0x0002u
#define VZ_FLAG_CONVERTED 0x0020u
#define VZ_FLAG_PRIVATE 0x0100u
#define VZ_FLAG_BIT9 0x0200u
#define VZ_FLAG_BIT11 0x0800u
#define VZ_FLAG_BIT12 0x1000u
#define VZ_FLAG_BIT13 0x2000u

typedef struct VzLineList {
    void *context;
    int32_t (VZ_CALL *count)(void *context);
    /* line `index` (from 0) as a length-prefixed string, valid until the next call of get */
    const uint8_t *(VZ_CALL *get)(void *context, int32_t index);
} VzLineList;

int32_t VZ_CALL DrvGetHandle(void);                                              /* ordinal 1 */
void    VZ_CALL DrvProcessClose(int32_t handle);                                 /* ordinal 2 */
void    VZ_CALL DrvProcessVer(uint8_t *result);       /* caller's buffer, >= 9 bytes;   ordinal 3 */
void    VZ_CALL DrvProcessEnd(const uint8_t *run_dir);                           /* ordinal 4 */
uint8_t VZ_CALL DrvProcessStart(const uint8_t *run_dir);                         /* ordinal 5 */
void    VZ_CALL DrvInitDriver(int32_t handle, const uint8_t *ini_file, int32_t unused); /* ordinal 6 */
int32_t VZ_CALL DrvProcessLine(int32_t handle, const VzLineList *lines, int32_t spare,
                               uint8_t *records,        /* slot k at byte k * 195 */
                               uint8_t *date,           /* length byte + 6 characters */
                               int32_t *record_count, int32_t *reserved,
                               int32_t *error_code);                             /* ordinal 7 */
int32_t VZ_CALL DrvLastError(void);                                              /* ordinal 8 */

#ifdef __cplusplus
}
#endif

#endif /* VORIZE_VORIZE_H_ */
