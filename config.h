/* config.h: the machine model of the interpreter.
 *
 * The interpreter is an ILP32 program: IV, UV, pointers and STRLEN are 32
 * bits, NV is an IEEE double.  Everything that depends on these widths takes
 * them from here.
 */
#ifndef ZARN_CONFIG_H
#define ZARN_CONFIG_H

#include <stddef.h>
#include <stdint.h>
#include <limits.h>
#include <float.h>

#ifdef __cplusplus
#  define ZN_START_EXTERN_C extern "C" {
#  define ZN_END_EXTERN_C }
#  define ZN_EXTERN_C extern "C"
#else
#  define ZN_START_EXTERN_C
#  define ZN_END_EXTERN_C
#  define ZN_EXTERN_C extern
#endif

typedef int8_t    I8;
typedef uint8_t   U8;
typedef int16_t   I16;
typedef uint16_t  U16;
typedef int32_t   I32;
typedef uint32_t  U32;
typedef int64_t   I64;
typedef uint64_t  U64;

typedef int32_t   IV;
typedef uint32_t  UV;
typedef double    NV;
typedef uint32_t  STRLEN;
typedef int32_t   SSize_t;
typedef uint32_t  Size_t;
typedef int64_t   Off_t;           /* file offsets are 64 bits */
typedef bool      zbool;

#define I8SIZE    1
#define U8SIZE    1
#define I16SIZE   2
#define U16SIZE   2
#define I32SIZE   4
#define U32SIZE   4
#define I64SIZE   8
#define IVSIZE    4
#define UVSIZE    4
#define NVSIZE    8
#define PTRSIZE   4
#define LONGSIZE  4
#define INTSIZE   4
#define SHORTSIZE 2
#define DOUBLESIZE 8
#define SIZE_SIZE 4
#define LSEEKSIZE 8
#define STRLEN_SIZE 4

#define I8_MAX    INT8_MAX
#define I8_MIN    INT8_MIN
#define U8_MAX    UINT8_MAX
#define I16_MAX   INT16_MAX
#define I16_MIN   INT16_MIN
#define U16_MAX   UINT16_MAX
#define I32_MAX   INT32_MAX
#define I32_MIN   INT32_MIN
#define U32_MAX   UINT32_MAX
#define IV_MAX    INT32_MAX
#define IV_MIN    INT32_MIN
#define UV_MAX    UINT32_MAX
#define UV_MIN    0u
#define NV_MAX    DBL_MAX
#define NV_MIN    DBL_MIN
#define NV_DIG    DBL_DIG
#define NV_MANT_DIG DBL_MANT_DIG
#define STRLEN_MAX UINT32_MAX
#define SSize_t_MAX INT32_MAX

/* printf formats for the interpreter's integer types (C library printf) */
#define IVdf   "d"
#define UVuf   "u"
#define UVof   "o"
#define UVxf   "x"
#define UVXf   "X"
#define NVef   "e"
#define NVff   "f"
#define NVgf   "g"

/* pointer <-> integer, width-safe */
#define PTR2IV(p)   ((IV)(intptr_t)(p))
#define PTR2UV(p)   ((UV)(uintptr_t)(p))
#define PTR2nat(p)  ((uintptr_t)(p))
#define INT2PTR(t, i) ((t)(uintptr_t)(i))
#define NUM2PTR(t, i) INT2PTR(t, i)

#if defined(__GNUC__)
#  define likely(x)   __builtin_expect(!!(x), 1)
#  define unlikely(x) __builtin_expect(!!(x), 0)
#  define ZN_NORETURN __attribute__((noreturn))
#  define ZN_PRINTF(f, a) __attribute__((format(printf, f, a)))
#  define ZN_UNUSED __attribute__((unused))
#else
#  define likely(x)   (x)
#  define unlikely(x) (x)
#  define ZN_NORETURN
#  define ZN_PRINTF(f, a)
#  define ZN_UNUSED
#endif

#define ZN_ARCHNAME "sun4-solaris"
#define ZN_OSNAME   "solaris"
#define ZN_REVISION 5
#define ZN_VERSION  12
#define ZN_SUBVERSION 2
#define ZN_VERSION_STRING "5.12.2"

#endif /* ZARN_CONFIG_H */
