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
 * Events. DrvSetEventSink registers one process-wide sink (NULL removes it).
 *   The driver calls it synchronously, on the caller's thread, from inside the
 *   entry point that causes the event; its pointers are valid during that call
 *   only. An entry point called from inside the sink is misuse.
 *
 * Misuse. A handle that is 0, negative, above 10, closed, or (for
 *   DrvProcessLine) never initialised, and null pointers, are refused without
 *   touching anything: DrvProcessLine then answers VZ_RESULT_REJECTED with
 *   VZ_ERR_BAD_CALL, DrvProcessStart answers 0. A call of any entry point
 *   but DrvLastError from inside the event sink is refused the same way, and
 *   DrvSetEventSink is then ignored. Misuse is not an abnormal end:
 *   DrvLastError stays 0.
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
/* The run directory text for which DrvProcessEnd writes no store. */
#define VZ_RUN_DIR_DUMMY "dummy"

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

/* Entries of the two pending-call stores, as the event sink sees them. */
#define VZ_SV_ENTRY_SIZE 211      /* PROC.SV entry; its call record starts at byte 27 */
#define VZ_SV_RECORD_OFFSET 27
#define VZ_OF_ENTRY_SIZE 241      /* PROC.OF entry; its call record starts at byte 57 */
#define VZ_OF_RECORD_OFFSET 57
#define VZ_EVENT_DROPPED 1   /* a held entry left a store without going on in a call */
#define VZ_EVENT_DAMAGED 2   /* a side file could not be read as written */
/* reason of VZ_EVENT_DROPPED */
#define VZ_DROP_UNMATCHED 1  /* a record with its key took it but did not continue it
                                (start time, or for PROC.OF also the ORG or TER text, differ) */
#define VZ_DROP_REPLACED 2   /* a newer entry with the same key replaced it */
#define VZ_DROP_EVICTED 3    /* the store was full: the oldest entry made room */
#define VZ_DROP_DISCARDED 4  /* the store was emptied unsaved: DrvInitDriver, or a Load over
                                a store still open after a "dummy" end */
#define VZ_DROP_UNUSED 5     /* a matching record took it, but the call it joined was refused
                                and no Put carried it on, or the rule that took it does not use it */
/* reason of VZ_EVENT_DAMAGED (the first that applies) */
#define VZ_DAMAGE_UNREADABLE 1 /* the file exists but could not be opened or read */
#define VZ_DAMAGE_ENTRY_SIZE 2 /* the header's entry-size field is wrong */
#define VZ_DAMAGE_COUNT 3      /* the header's count is negative or above the capacity */
#define VZ_DAMAGE_SIZE 4       /* the file is not count + 1 whole records (table: shorter) */
#define VZ_DAMAGE_LENGTH 5     /* a table entry's length byte is above its field */
#define VZ_DAMAGE_INTERRUPTED 6 /* the last run ended inside its save (PROC.SAVE was left):
                                   PROC.SV and PROC.OF may not be a pair; one event each */
#define VZ_STORE_SV 1
#define VZ_STORE_OF 2
#define VZ_STORE_TABLE 3
typedef struct VzEvent {
    int32_t kind;           /* VZ_EVENT_* */
    int32_t reason;         /* VZ_DROP_* or VZ_DAMAGE_* */
    int32_t store;          /* VZ_STORE_* */
    int32_t entry_size;     /* DROPPED: VZ_SV_ENTRY_SIZE or VZ_OF_ENTRY_SIZE; DAMAGED: 0 */
    const uint8_t *entry;   /* DROPPED: the entry's bytes as stored; DAMAGED: NULL */
    const uint8_t *file;    /* DAMAGED: length-prefixed file name as opened; DROPPED: NULL */
    const uint8_t *kept_as; /* DAMAGED: length-prefixed name of the kept copy, length 0 if
                               none was made; DROPPED: NULL */
} VzEvent;
typedef void (VZ_CALL *VzEventSink)(void *context, const VzEvent *event);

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
void    VZ_CALL DrvSetEventSink(VzEventSink sink, void *context);   /* ordinal 9; NULL removes */

#ifdef __cplusplus
}
#endif

#endif /* VORIZE_VORIZE_H_ */
